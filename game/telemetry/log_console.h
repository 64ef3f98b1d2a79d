#pragma once
// The on-screen log console: mirrors the log stream into a rich-text box so messages can be read
// on a device without a debugger. It can be paused, cleared, hidden, filtered and dragged.
#include "engine/core/object.h"
#include "engine/log/log.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace ws {

class Text;
class ScrollRect;
class Button;

namespace console {

// The console keeps this many UTF-16 code units of text, markup included.
inline constexpr std::size_t kMaxUnits = 15000;

// Length of UTF-8 text in UTF-16 code units: characters beyond the basic plane count twice. A byte
// that starts no valid sequence counts as one unit, as its replacement character would.
std::size_t utf16Length(std::string_view utf8);

// Drops whole characters from the front until at most maxUnits UTF-16 units remain. A character
// that needs two units is dropped whole rather than split, so the result may fall one short.
void keepLastUnits(std::string& utf8, std::size_t maxUnits);

} // namespace console

class UpdateLogInText : public Behaviour {
public:
    Handle<Text> textBox;
    Handle<SceneObject> screenLoggerParent;
    Handle<ScrollRect> logArea;
    Handle<Button> hideCanvasBtn;
    bool showError = false;
    bool showStack = false;
    bool showScreenLogger = true;
    bool logging = true;

    ~UpdateLogInText() override;

    void HandleLog(const std::string& logString, const std::string& stackTrace, LogKind type);
    void clearFromTop();
    void clearAllLog();
    void PauseAndResumeLog(Handle<Text> txt);
    void toggleScreenLogger();
    void toggleErrorLog(bool status);
    void toggleStack(bool status);

    void onEnable() override;
    void onDisable() override;
    void onDrag(const PointerEvent& e) override;

private:
    int subscription_ = 0;
    void append(std::string_view s);
};

} // namespace ws
