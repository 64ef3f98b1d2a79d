/*
 * Copies the stored level's line into the panel's text widget once at start; a level outside 1 to
 * `Briefs.size()` or an empty line leaves the widget as it was.
 */
#include "game/play/level_briefing.h"

#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/text.h"
#include "game/play/catalogue.h"

namespace ws {

void LevelBriefing::onStart() {
    const int level = prefs().getInt(keys::Level);
    if (level < 1 || size_t(level) > Briefs.size() || Briefs[size_t(level - 1)].empty()) return;
    auto* text = Line ? Line->getComponent<Text>() : nullptr;
    if (!text) {
        logError("{}: LevelBriefing has no text widget to write to", object().path());
        return;
    }
    text->text = Briefs[size_t(level - 1)];
}

} // namespace ws
