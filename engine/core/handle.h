#pragma once
// A reference to an object or component that reads as empty once its target is destroyed.
// Components keep these across frames instead of raw pointers.
//
// A read costs one load of the owner count and the target's destroyed flag: the handle keeps the
// target's address beside its weak reference, which is valid for as long as an owner holds the
// target (the same guarantee a pointer taken from a lock and the lock dropped again gives). Taking
// and dropping a lock on every read were two atomic read-modify-writes per read, a few hundred
// reads a frame.
#include <memory>

namespace ws {

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(const std::shared_ptr<T>& p) : ptr_(p), raw_(p.get()) {}
    template <class U>
    Handle(const Handle<U>& other) : ptr_(other.weak()), raw_(other.get()) {}

    T* get() const {
        if (!raw_ || ptr_.expired() || raw_->isDestroyed()) return nullptr;
        return raw_;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Handle& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() {
        ptr_.reset();
        raw_ = nullptr;
    }
    const std::weak_ptr<T>& weak() const { return ptr_; }

private:
    std::weak_ptr<T> ptr_;
    T* raw_ = nullptr;
};

} // namespace ws
