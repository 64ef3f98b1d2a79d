#pragma once
// Timed routines: C++20 coroutines owned by a behaviour and resumed by the engine between frames.
//
//   Routine blink() { co_await waitSeconds(1.0f); panel->setActive(false); }
//   startRoutine(blink());
//
// Waits run in scaled game time. A routine is never resumed after its owner's object was
// deactivated or destroyed or its scene unloaded; the step that is running always finishes.
#include <any>
#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

namespace ws {

class Behaviour;

class Routine {
public:
    struct promise_type;
    using handle_type = std::coroutine_handle<promise_type>;

    enum class Wait { None, Seconds, SecondsRealtime, NextFrame, Until, Child };

    struct promise_type {
        Wait wait = Wait::None;
        double wakeAt = 0;         // game time (or unscaled time for realtime waits)
        long long frameAfter = -1; // next-frame waits resume on a later frame than this
        std::function<bool()> until;
        handle_type child;                    // routine awaited by this one
        std::coroutine_handle<> continuation; // the routine awaiting this one
        std::any yielded;                     // last value handed out with co_yield
        bool finished = false;

        Routine get_return_object() { return Routine(handle_type::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(handle_type h) noexcept {
                h.promise().finished = true;
                if (auto c = h.promise().continuation) return c;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        template <class T>
        std::suspend_always yield_value(T&& value) {
            yielded = std::forward<T>(value);
            waitNextFrame();
            return {};
        }
        void waitNextFrame();
    };

    Routine() = default;
    explicit Routine(handle_type h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() { reset(); }

    // Awaiting a routine runs it at once as a child and continues when it has finished.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent);
    void await_resume();

    handle_type release() { return std::exchange(h_, {}); }
    bool valid() const { return bool(h_); }

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    handle_type h_;
};

// Awaitables.
struct WaitSeconds {
    double seconds;
    bool realtime = false;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};
inline WaitSeconds waitSeconds(double s) { return {s, false}; }
inline WaitSeconds waitSecondsRealtime(double s) { return {s, true}; }

struct WaitNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const { h.promise().waitNextFrame(); }
    void await_resume() const noexcept {}
};
inline WaitNextFrame nextFrame() { return {}; }

struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        h.promise().wait = Routine::Wait::Until;
        h.promise().until = condition;
    }
    void await_resume() const noexcept {}
};
inline WaitUntil waitUntil(std::function<bool()> c) { return {std::move(c)}; }

struct RoutineRecord;

// The running routine started with Behaviour::startRoutine.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineRecord> r) : rec_(std::move(r)) {}
    bool running() const;
    void stop();
    // Last value the routine handed out with co_yield (empty when none).
    const std::any& lastYielded() const;
    // Waits, inside another routine, until this one has ended.
    WaitUntil finished() const;

private:
    std::shared_ptr<RoutineRecord> rec_;
};

} // namespace ws
