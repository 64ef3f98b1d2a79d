// The backend for headless runs and machines without a sound device: no sound, but every voice
// keeps a play head advanced by the frame time, so a clip ends when it would have ended.
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace ws {

namespace {

struct Voice {
    std::shared_ptr<const AudioClip> clip;
    double head = 0;
    bool playing = false;
};

struct NullSource {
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
        sources_[next_] = {};
        return next_++;
    }
    void removeSource(int id) override { sources_.erase(id); }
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
        auto it = sources_.find(id);
        return it != sources_.end() && it->second.main.playing;
    }
    double playhead(int id) const override {
        auto it = sources_.find(id);
        return it == sources_.end() ? 0.0 : it->second.main.head;
    }
    void setListener(const Vec3&, const Quat&, float) override {}
    void setPaused(bool paused) override { paused_ = paused; }
    void update(double dt) override {
        if (paused_) return; // play heads stand still
        for (auto& [id, s] : sources_) {
            advance(s.main, dt, s.params.pitch, s.params.loop);
            std::erase_if(s.oneShots, [&, &s = s](Voice& v) { return !advance(v, dt, s.params.pitch, false); });
        }
    }

private:
    NullSource* find(int id) {
        auto it = sources_.find(id);
        return it == sources_.end() ? nullptr : &it->second;
    }
    std::map<int, NullSource> sources_;
    int next_ = 1;
    bool paused_ = false;
};

} // namespace

std::unique_ptr<AudioBackend> makeNullAudioBackend() { return std::make_unique<NullAudioBackend>(); }

} // namespace ws
