// Registration of the UI widget types and the sprite assets.
#include "engine/core/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/image.h"
#include "engine/ui/joystick.h"
#include "engine/ui/navigation.h"
#include "engine/ui/picture.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"

#include <string>
#include <utility>
#include <vector>

namespace ws {

// The argument is never read; its type alone selects the overload. Nothing ties the list to the
// enum at compile time, so a new enumerator needs its own pair here.
std::vector<std::pair<std::string, TextAnchor>> enumNames(TextAnchor) {
    return {{"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
            {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
            {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
            {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
            {"LowerRight", TextAnchor::LowerRight}};
}
// BoldItalic is a value of its own rather than a combination of flags, so it needs its own name;
// Text::runs tests for it in both the bold and the italic check.
std::vector<std::pair<std::string, FontStyle>> enumNames(FontStyle) {
    return {{"Normal", FontStyle::Normal},
            {"Bold", FontStyle::Bold},
            {"Italic", FontStyle::Italic},
            {"BoldItalic", FontStyle::BoldItalic}};
}
// "Overflow" also names a VerticalWrapMode value. The separate overloads keep the two apart, so
// each name resolves within its own enum.
std::vector<std::pair<std::string, HorizontalWrapMode>> enumNames(HorizontalWrapMode) {
    return {{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}};
}
std::vector<std::pair<std::string, VerticalWrapMode>> enumNames(VerticalWrapMode) {
    return {{"Truncate", VerticalWrapMode::Truncate}, {"Overflow", VerticalWrapMode::Overflow}};
}
// Both fields of ContentSizeFitter share this list, one for each axis.
std::vector<std::pair<std::string, FitMode>> enumNames(FitMode) {
    return {{"Unconstrained", FitMode::Unconstrained}, {"PreferredSize", FitMode::PreferredSize}};
}
std::vector<std::pair<std::string, CanvasScaleMode>> enumNames(CanvasScaleMode) {
    return {{"ConstantPixelSize", CanvasScaleMode::ConstantPixelSize},
            {"ScaleWithScreenSize", CanvasScaleMode::ScaleWithScreenSize}};
}
// The names tell where the value grows towards: RightToLeft has minValue at the right edge, and
// the helpers in widgets.cpp turn each direction into an axis and a reversal.
std::vector<std::pair<std::string, SliderDirection>> enumNames(SliderDirection) {
    return {{"LeftToRight", SliderDirection::LeftToRight},
            {"RightToLeft", SliderDirection::RightToLeft},
            {"BottomToTop", SliderDirection::BottomToTop},
            {"TopToBottom", SliderDirection::TopToBottom}};
}

// Ties the type, field and operation names to C++ members. The strings are independent of the
// member names: renaming a member leaves existing data readable, while changing a string does not.
// Toggle and Slider declare this function a friend because it takes the addresses of their private
// isOn_ and value_; moving those registrations into another function would break that access.
void registerUiTypes() {
    registerUiScenarioCommands();
    registerSpriteAssets();
    // The reference matters: the chained calls below must reach the registry itself, not a copy.
    auto& t = types();
    // Other widgets write some of these fields at run time: Slider::updateVisuals replaces the
    // anchors of its fill and handle, and ContentSizeFitter::fit replaces sizeDelta on the axes it
    // fits. Values given for them in a scene do not last there.
    t.add<RectTransform>("RectTransform")
        .field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta);
    t.add<Canvas>("Canvas")
        .field("sortingOrder", &Canvas::sortingOrder)
        .field("scaleMode", &Canvas::scaleMode)
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("scaleFactor", &Canvas::scaleFactor);
    // Selectable::isInteractable reads the interactable field of every enabled group from the
    // widget's object up to the root.
    t.add<CanvasGroup>("CanvasGroup")
        .field("alpha", &CanvasGroup::alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    // Has no fields to register, but the type still needs its name here.
    t.add<RectMask>("RectMask");
    // Covers every data member of Text. The alignment, style and wrap fields are enums, whose
    // names come from the enumNames overloads above.
    t.add<Text>("Text")
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("alignment", &Text::alignment)
        .field("richText", &Text::richText)
        .field("font", &Text::font)
        .field("fontStyle", &Text::fontStyle)
        .field("lineSpacing", &Text::lineSpacing)
        .field("horizontalOverflow", &Text::horizontalOverflow)
        .field("verticalOverflow", &Text::verticalOverflow)
        .field("raycastTarget", &Text::raycastTarget);
    // Both fields default to Unconstrained, so a fitter that sets neither leaves its rectangle
    // unchanged.
    t.add<ContentSizeFitter>("ContentSizeFitter")
        .field("horizontalFit", &ContentSizeFitter::horizontalFit)
        .field("verticalFit", &ContentSizeFitter::verticalFit);
    t.add<Image>("Image")
        .field("color", &Image::color)
        .field("sprite", &Image::sprite)
        .field("raycastTarget", &Image::raycastTarget)
        .field("preserveAspect", &Image::preserveAspect)
        .field("cornerRadius", &Image::cornerRadius);
    t.add<Selectable>("Selectable")
        .field("interactable", &Selectable::interactable)
        .field("normalColor", &Selectable::normalColor)
        .field("pressedColor", &Selectable::pressedColor)
        .field("disabledColor", &Selectable::disabledColor);
    // Selectable is named as the base, and its own fields are not repeated here. The Click
    // operation runs Button::click, which makes the same active and interactable checks as a
    // pointer click.
    t.add<Button, Selectable>("Button").field("onClick", &Button::onClick).op("Click", &Button::click);
    // The isOn field writes isOn_ directly, without notifying; onEnable then brings the graphic in
    // line. The SetIsOn operation goes through the setter, so it notifies on a change, and unlike
    // a click it does not ask whether the toggle is interactable.
    t.add<Toggle, Selectable>("Toggle")
        .field("isOn", &Toggle::isOn_)
        .field("graphic", &Toggle::graphic)
        .field("onValueChanged", &Toggle::onValueChanged)
        .op("SetIsOn", &Toggle::setIsOn);
    // The value field bypasses setValue, so it may arrive outside the range or before minValue and
    // maxValue are set. Slider::onCreate passes it through the clamp afterwards without notifying.
    t.add<Slider, Selectable>("Slider")
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("value", &Slider::value_)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("direction", &Slider::direction)
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .field("onValueChanged", &Slider::onValueChanged)
        .op("SetValue", &Slider::setValue);
    // The scroll position is not a stored field; it is reached through an operation that takes the
    // normalized value, where 1 is the top.
    t.add<ScrollRect>("ScrollRect")
        .field("content", &ScrollRect::content)
        .field("viewport", &ScrollRect::viewport)
        .field("horizontal", &ScrollRect::horizontal)
        .field("vertical", &ScrollRect::vertical)
        .field("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .op("SetVerticalNormalizedPosition", &ScrollRect::setVerticalNormalizedPosition);
    t.add<Joystick>("Joystick")
        .field("horizontalAxis", &Joystick::horizontalAxis)
        .field("verticalAxis", &Joystick::verticalAxis)
        .field("handle", &Joystick::handle)
        .field("handleRange", &Joystick::handleRange)
        .field("deadZone", &Joystick::deadZone);
    t.add<NavKeys>("NavKeys")
        .field("back", &NavKeys::back)
        .field("start", &NavKeys::start)
        .field("preferred", &NavKeys::preferred)
        .field("skip", &NavKeys::skip);
    // The field names drop the Bindings suffix that the members carry.
    t.add<EventTrigger>("EventTrigger")
        .field("onPointerDown", &EventTrigger::onPointerDownBindings)
        .field("onPointerUp", &EventTrigger::onPointerUpBindings)
        .field("onPointerClick", &EventTrigger::onPointerClickBindings)
        .field("onDrag", &EventTrigger::onDragBindings);
}

} // namespace ws
