#pragma once
// An on/off switch. A click flips it; onValueChanged bindings receive the new state when they
// have no value of their own. `graphic` (the check mark) is shown only while on.
#include "engine/ui/binding.h"
#include "engine/ui/selectable.h"

#include <functional>
#include <vector>

namespace ws {

class Toggle : public Selectable {
public:
    Handle<SceneObject> graphic;
    std::vector<Binding> onValueChanged;

    bool isOn() const { return isOn_; }
    void setIsOn(bool on); // notifies when it changes
    void setIsOnWithoutNotify(bool on);
    void addListener(std::function<void(bool)> fn) { listeners_.push_back(std::move(fn)); }

    void onEnable() override { syncGraphic(); }
    void onPointerClick(const PointerEvent& e) override;

private:
    friend void registerUiTypes();
    bool isOn_ = true; // scene field "isOn"
    void syncGraphic();
    std::vector<std::function<void(bool)>> listeners_;
};

} // namespace ws
