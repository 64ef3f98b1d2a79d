#pragma once
// The reward announcement: what a rewarded video that paid out tells the game. A subscriber is an
// operation bound to its receiver; two delegates are the same subscriber when both match.
#include "engine/core/object.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace ws {

class Rewarded_video_delegate {
public:
    using Function = void (*)(int value, const std::string& name);

    Rewarded_video_delegate() = default;
    // A class-wide function: no receiver.
    Rewarded_video_delegate(Function fn) : op_(reinterpret_cast<const void*>(fn)), fn_(fn) {}

    // `Method` of `receiver`. A component receiver is held by handle: once it is destroyed the
    // announcement passes it by instead of calling into freed memory.
    template <auto Method, class T>
    static Rewarded_video_delegate bind(T& receiver) {
        Rewarded_video_delegate d;
        d.receiver_ = &receiver;
        d.op_ = &opTag<Method>;
        d.thunk_ = [](void* r, int value, const std::string& name) {
            (static_cast<T*>(r)->*Method)(value, name);
        };
        if constexpr (std::is_base_of_v<Component, T>) {
            d.life_ = static_cast<Component&>(receiver).weak_from_this();
            d.tracked_ = !d.life_.expired();
        }
        return d;
    }

    explicit operator bool() const { return fn_ || thunk_; }
    bool operator==(const Rewarded_video_delegate& o) const { return receiver_ == o.receiver_ && op_ == o.op_; }

    // False when the receiver is gone (nothing was called).
    bool operator()(int value, const std::string& name) const;

private:
    template <auto Method>
    static constexpr char opTag = 0;

    void* receiver_ = nullptr;
    const void* op_ = nullptr;
    Function fn_ = nullptr;
    void (*thunk_)(void*, int, const std::string&) = nullptr;
    std::weak_ptr<Component> life_;
    bool tracked_ = false;
};

// An ordered list of subscribers: one added twice is called twice, and unsubscribing removes one
// matching entry (the last one added, as a multicast delegate would).
class RewardedAnnouncementEvent {
public:
    void subscribe(const Rewarded_video_delegate& d);
    void unsubscribe(const Rewarded_video_delegate& d);
    RewardedAnnouncementEvent& operator+=(const Rewarded_video_delegate& d) {
        subscribe(d);
        return *this;
    }
    RewardedAnnouncementEvent& operator-=(const Rewarded_video_delegate& d) {
        unsubscribe(d);
        return *this;
    }
    bool empty() const { return subscribers_.empty(); }
    size_t size() const { return subscribers_.size(); }
    // Calls every subscriber in subscription order. The list is taken as it stands when the
    // announcement starts, so a subscriber that (un)subscribes during it changes only later ones.
    void invoke(int value, const std::string& name) const;
    void clear() { subscribers_.clear(); }

private:
    std::vector<Rewarded_video_delegate> subscribers_;
};

} // namespace ws
