/*
 * Delivers a reward value and name to the subscribers in order, each through a plain function or a
 * bound thunk. A tracked receiver that is gone or destroyed is skipped.
 */
#include "game/ads/rewarded_video.h"

#include <algorithm>

namespace ws {

bool Rewarded_video_delegate::operator()(int value, const std::string& name) const {
    if (fn_) {
        fn_(value, name);
        return true;
    }
    if (!thunk_) return false;
    if (tracked_) {
        auto alive = life_.lock();
        if (!alive || alive->isDestroyed()) return false;
    }
    thunk_(receiver_, value, name);
    return true;
}

void RewardedAnnouncementEvent::subscribe(const Rewarded_video_delegate& d) {
    if (d) subscribers_.push_back(d);
}

void RewardedAnnouncementEvent::unsubscribe(const Rewarded_video_delegate& d) {
    auto it = std::find(subscribers_.rbegin(), subscribers_.rend(), d);
    // A reverse iterator's base() is one element further on, so next() comes first: in [A, B, A]
    // this erases index 2.
    if (it != subscribers_.rend()) subscribers_.erase(std::next(it).base());
}

void RewardedAnnouncementEvent::invoke(int value, const std::string& name) const {
    const auto snapshot = subscribers_;
    for (const auto& d : snapshot) d(value, name);
}

} // namespace ws
