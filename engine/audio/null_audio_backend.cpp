// The backend for headless runs and machines without a sound device: no sound, but every voice
// keeps a play head advanced by the frame time, so a clip ends when it would have ended.
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ws {

namespace {

struct Voice {
    std::shared_ptr<const AudioClip> clip;
    double head = 0;
    bool playing = false;
};

struct NullSource {
    int id = 0;
    VoiceParams params;
    Voice main;
    std::vector<Voice> oneShots;
};

// Advances a voice by dt seconds at `pitch`; returns false when a non-looping voice has ended.
bool advance(Voice& v, double dt, float pitch, bool loop) {
    if (!v.playing || !v.clip) return false;
    double len = v.clip->length();
    v.head += dt * std::max(0.0f, pitch);
    if (v.head < len) return true;
    if (loop && len > 0) {
        v.head = std::fmod(v.head, len);
        return true;
    }
    v.head = 0;
    v.playing = false;
    return false;
}

class NullAudioBackend final : public AudioBackend {
public:
    const char* name() const override { return "null"; }
    int addSource() override {
        // Ids only grow, so the list stays in id order.
        sources_.push_back({});
        sources_.back().id = next_;
        return next_++;
    }
    void removeSource(int id) override {
        if (auto* s = find(id)) sources_.erase(sources_.begin() + (s - sources_.data()));
    }
    void setParams(int id, const VoiceParams& p) override {
        if (auto* s = find(id)) s->params = p;
    }
    void play(int id, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& p) override {
        if (auto* s = find(id)) {
            s->params = p;
            s->main = {clip, 0, clip != nullptr};
        }
    }
    void playOneShot(int id, const std::shared_ptr<const AudioClip>& clip, float,
                     const VoiceParams& p) override {
        if (auto* s = find(id); s && clip) {
            s->params = p;
            s->oneShots.push_back({clip, 0, true});
        }
    }
    void stop(int id) override {
        if (auto* s = find(id)) {
            s->main = {};
            s->oneShots.clear();
        }
    }
    bool isPlaying(int id) const override {
        const NullSource* s = find(id);
        return s && s->main.playing;
    }
    double playhead(int id) const override {
        const NullSource* s = find(id);
        return s ? s->main.head : 0.0;
    }
    void setListener(const Vec3&, const Quat&, float) override {}
    void setPaused(bool paused) override { paused_ = paused; }
    void update(double dt) override {
        if (paused_) return; // play heads stand still
        for (auto& s : sources_) {
            advance(s.main, dt, s.params.pitch, s.params.loop);
            std::erase_if(s.oneShots, [&, &s = s](Voice& v) { return !advance(v, dt, s.params.pitch, false); });
        }
    }

private:
    const NullSource* find(int id) const {
        auto it = std::lower_bound(sources_.begin(), sources_.end(), id,
                                   [](const NullSource& s, int key) { return s.id < key; });
        return it != sources_.end() && it->id == id ? &*it : nullptr;
    }
    NullSource* find(int id) { return const_cast<NullSource*>(std::as_const(*this).find(id)); }
    std::vector<NullSource> sources_; // by id

    int next_ = 1;
    bool paused_ = false;
};

} // namespace

std::unique_ptr<AudioBackend> makeNullAudioBackend() { return std::make_unique<NullAudioBackend>(); }

} // namespace ws
