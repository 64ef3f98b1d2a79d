/*
 * Copies log messages into a text box and keeps that text within a fixed length. While enabled,
 * the component holds one log subscription; each message passes the pause switch and the filter by
 * kind, is wrapped in colour markup where needed, and is appended. The box is then trimmed from
 * the front, so the newest text survives. Length is counted in UTF-16 units although the text is
 * stored as UTF-8, which is why the helpers walk it character by character.
 */
#include "game/telemetry/log_console.h"

#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace ws {
namespace console {
namespace {

// Bytes of the UTF-8 sequence that starts at s[i] and the UTF-16 units it stands for. Malformed
// input (a stray continuation byte, a sequence cut short) advances one byte as one unit.
struct Step {
    std::size_t bytes;
    std::size_t units;
};

// The caller must pass an index inside the text. The result is at least one byte, so loops built
// on it always move forward.
Step stepAt(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the length: 0xE2 shifted right by 4 is 0xE, so three
    // bytes. A stray 0x80 matches no pattern and gives 0.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return {1, 1};
    for (std::size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return {1, 1};
    // Four-byte sequences encode characters above U+FFFF, which UTF-16 writes as a surrogate pair.
    return {len, len == 4 ? 2u : 1u};
}

} // namespace

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        Step st = stepAt(utf8, i);
        units += st.units;
        i += st.bytes;
    }
    return units;
}

// For example, "a", a four-byte character and "b" make 4 units. With a limit of 2, two must go:
// "a" takes one, the wide character covers the other, and only "b" is left.
void keepLastUnits(std::string& utf8, std::size_t maxUnits) {
    std::size_t total = utf16Length(utf8);
    if (total <= maxUnits) return;
    std::size_t drop = total - maxUnits;
    std::size_t i = 0;
    while (drop > 0 && i < utf8.size()) {
        Step st = stepAt(utf8, i);
        // The comparison comes first because drop is unsigned: taking 2 from 1 would wrap to a
        // huge number and empty the text.
        drop = st.units >= drop ? 0 : drop - st.units;
        i += st.bytes;
    }
    utf8.erase(0, i);
}

} // namespace console

// Covers destruction without a preceding onDisable; after onDisable the id is 0 and nothing is
// released twice.
UpdateLogInText::~UpdateLogInText() {
    if (subscription_) Log::unsubscribe(subscription_);
}

void UpdateLogInText::onEnable() {
    // A second subscription would show each message twice and lose the first id.
    if (subscription_) return;
    // The handle, not `this`, so a message logged while the component is torn down finds nothing.
    Handle<UpdateLogInText> self = object().handleOf(this);
    subscription_ = Log::subscribe([self](const LogMessage& m) {
        if (auto* c = self.get()) c->HandleLog(m.text, m.stackTrace, m.kind);
    });
}

void UpdateLogInText::onDisable() {
    if (subscription_) Log::unsubscribe(subscription_);
    // Zero marks the component as unsubscribed, which lets the next onEnable subscribe again.
    subscription_ = 0;
}

void UpdateLogInText::append(std::string_view s) {
    if (auto* t = textBox.get()) t->text.append(s);
}

// Messages that arrive while paused are dropped, not queued, so resuming does not bring them back.
// Warnings, asserts and exceptions add no text but still trim the box.
void UpdateLogInText::HandleLog(const std::string& logString, const std::string& stackTrace, LogKind type) {
    if (!logging) return;
    switch (type) {
    case LogKind::Error:
        if (!showError) {
            clearFromTop();
            return;
        }
        append("<color=red>" + logString + "</color> \n");
        break;
    case LogKind::Log: append(logString + "\n"); break;
    case LogKind::Assert:
    case LogKind::Warning:
    case LogKind::Exception: clearFromTop(); return;
    }
    if (showStack) append("<color=green>" + stackTrace + "</color> \n");
    clearFromTop();
}

void UpdateLogInText::clearFromTop() {
    if (auto* t = textBox.get()) console::keepLastUnits(t->text, console::kMaxUnits);
}

void UpdateLogInText::clearAllLog() {
    if (auto* t = textBox.get()) t->text.clear();
}

void UpdateLogInText::PauseAndResumeLog(Handle<Text> txt) {
    logging = !logging;
    if (auto* t = txt.get()) t->text = logging ? "Pause" : "Resume";
}

// The label names what the next press will do: hiding a visible log changes it to "Show".
void UpdateLogInText::toggleScreenLogger() {
    const bool wasVisible = showScreenLogger;
    showScreenLogger = !showScreenLogger;
    if (auto* area = logArea.get()) area->object().setActive(!wasVisible);
    if (auto* btn = hideCanvasBtn.get())
        if (auto* label = btn->object().getComponentInChildren<Text>(true))
            label->text = wasVisible ? "Show" : "Hide";
}

void UpdateLogInText::toggleErrorLog(bool status) { showError = status; }

void UpdateLogInText::toggleStack(bool status) { showStack = status; }

void UpdateLogInText::onDrag(const PointerEvent& e) {
    if (auto* parent = screenLoggerParent.get()) {
        if (auto* rt = parent->getComponent<RectTransform>())
            rt->translateScreen(e.delta);
        else
            parent->transform().setLocalPosition(parent->transform().localPosition() +
                                                 Vec3(e.delta.x, e.delta.y, 0));
    }
    Log::info("On Drag");
}

} // namespace ws
