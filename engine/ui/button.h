#pragma once
// A push button: a click (press and release over it) runs its onClick bindings in order.
#include "engine/ui/binding.h"
#include "engine/ui/selectable.h"

#include <functional>
#include <vector>

namespace ws {

class Button : public Selectable {
public:
    std::vector<Binding> onClick;

    // Listeners added by code run after the scene's bindings. They must not outlive what they
    // capture: capture handles, not pointers.
    void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    void removeAllListeners() { listeners_.clear(); }

    // Runs the click, as a release over the button does (ignored when not interactable).
    void click();
    void onPointerClick(const PointerEvent& e) override;

private:
    std::vector<std::function<void()>> listeners_;
};

} // namespace ws
