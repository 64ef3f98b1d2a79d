#pragma once
// A value between minValue and maxValue, set by pressing or dragging along the slider. The fill
// and handle widgets, when given, are re-anchored to show the value.
#include "engine/ui/binding.h"
#include "engine/ui/selectable.h"

#include <functional>
#include <vector>

namespace ws {

class RectTransform;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    Handle<RectTransform> fillRect;
    Handle<RectTransform> handleRect;
    std::vector<Binding> onValueChanged;

    float value() const { return value_; }
    void setValue(float v); // clamps, rounds for wholeNumbers, notifies when it changes
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float n);
    void addListener(std::function<void(float)> fn) { listeners_.push_back(std::move(fn)); }

    // Sets the value from a screen position along the slider, as a press or drag does.
    void setValueFromScreen(Vec2 position);

    void onCreate() override { setValueWithoutNotify(value_); }
    void onEnable() override { updateVisuals(); }
    void onPointerDown(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void updateVisuals();

private:
    friend void registerUiTypes();
    float value_ = 0; // scene field "value"
    float clampValue(float v) const;
    std::vector<std::function<void(float)>> listeners_;
};

} // namespace ws
