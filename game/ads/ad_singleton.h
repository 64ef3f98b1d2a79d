#pragma once
// The one-per-run rule the ad controllers share: a controller lives on its own object kept across
// scene loads, and any further controller of the same class removes its own object as it is made.
#include "engine/core/engine.h"

#include <functional>
#include <utility>

namespace ws::ad_singleton {

// The first controller of type T on an active object of the loaded scenes.
template <class T>
T* findLoaded() {
    T* found = nullptr;
    Engine::get().forEachObject([&](SceneObject& o) {
        if (found || o.isDestroyed() || !o.activeInHierarchy()) return;
        found = o.getComponent<T>();
    });
    return found;
}

// Called when a controller is created: the first one takes the slot and keeps its object across
// loads; a later one destroys its own object. Returns whether `self` holds the slot.
template <class T>
bool claim(T& self, Handle<T>& slot) {
    if (slot && slot.get() != &self) {
        SceneObject::destroy(self.object());
        return false;
    }
    slot = self.object().handleOf(&self);
    SceneObject::dontDestroyOnLoad(self.object());
    return true;
}

// The live controller in `slot`, else one found in the loaded scenes, else a new one on an object
// named `objectName`; `created` tells the caller that it made the controller itself. Null only
// when no engine runs.
template <class T>
T* instance(Handle<T>& slot, const char* objectName, bool& created) {
    created = false;
    if (slot) return slot.get();
    if (!Engine::exists()) return nullptr;
    if (T* found = findLoaded<T>()) {
        slot = found->object().handleOf(found);
        return found;
    }
    SceneObject& holder = SceneObject::create(objectName);
    T& made = holder.addComponent<T>();
    slot = holder.handleOf(&made); // also when its creation hook did not run (inactive holder)
    SceneObject::dontDestroyOnLoad(holder);
    created = true;
    return &made;
}

// An SDK callback that reaches the controller (a member function, or a function of it) only while
// the controller exists.
template <class T, class F>
auto whileAlive(T& self, F body) {
    return [h = self.object().handleOf(&self), body](auto&&... args) {
        if (T* c = h.get()) std::invoke(body, *c, std::forward<decltype(args)>(args)...);
    };
}

} // namespace ws::ad_singleton
