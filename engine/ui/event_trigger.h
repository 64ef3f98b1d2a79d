#pragma once
// Bindings for the raw pointer events of a widget (hold-to-steer buttons): each list runs when its
// event reaches the object.
#include "engine/ui/binding.h"

#include <vector>

namespace ws {

class EventTrigger : public Behaviour {
public:
    std::vector<Binding> onPointerDownBindings;
    std::vector<Binding> onPointerUpBindings;
    std::vector<Binding> onPointerClickBindings;
    std::vector<Binding> onDragBindings;

    void onPointerDown(const PointerEvent&) override { invokeAll(onPointerDownBindings); }
    void onPointerUp(const PointerEvent&) override { invokeAll(onPointerUpBindings); }
    void onPointerClick(const PointerEvent&) override { invokeAll(onPointerClickBindings); }
    void onDrag(const PointerEvent&) override { invokeAll(onDragBindings); }
};

} // namespace ws
