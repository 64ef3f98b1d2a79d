#include "game/play/level_countdown.h"

#include "engine/core/engine.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/text.h"
#include "game/play/catalogue.h"

#include <fmt/format.h>

#include <cmath>

namespace ws {

namespace countdown {

float limitMinutes(int level) {
    // The limit goes by the level's decimal text, so only "1" to "10" match.
    static const struct {
        const char* level;
        float minutes;
    } table[] = {{"1", 3}, {"2", 4}, {"3", 4}, {"4", 4}, {"5", 4},
                 {"6", 5}, {"7", 5}, {"8", 5}, {"9", 5}, {"10", 5}};
    std::string key = std::to_string(level);
    for (auto& row : table)
        if (key == row.level) return row.minutes;
    return 0;
}

void tick(float& minutes, float& seconds, float& miliseconds, float dt) {
    // Sixty steps of 100/60 leave a float remainder of a few millionths above zero; without the
    // slack every second would last one frame longer and level 1 would end 3 s late.
    constexpr float kSlack = 0.01f;
    if (miliseconds <= kSlack) {
        if (seconds <= 0) {
            seconds = 59;
            minutes -= 1;
        } else {
            seconds -= 1;
        }
        miliseconds = 100;
    }
    miliseconds -= 100 * dt;
}

bool runOut(float minutes, float seconds) { return minutes == 0 && seconds == 0; }

std::string text(float minutes, float seconds) {
    return fmt::format("{} : {}", static_cast<long long>(std::lround(minutes)),
                       static_cast<long long>(std::lround(seconds)));
}

} // namespace countdown

void Timer::onStart() {
    Time::timeScale = 1;
    auto& store = prefs();
    store.setString(keys::LevelEnd, "");
    store.save();
    store.setInt(keys::TimeUp, 0);
    store.save();
    minutes = countdown::limitMinutes(store.getInt(keys::Level));
}

void Timer::onUpdate() {
    countdown::tick(minutes, seconds, miliseconds, Time::deltaTime);
    if (Text* shown = getComponent<Text>()) {
        const long long m = std::lround(minutes), s = std::lround(seconds);
        if (!lineMade_ || m != lineMinutes_ || s != lineSeconds_) {
            line_ = countdown::text(minutes, seconds);
            lineMinutes_ = m, lineSeconds_ = s, lineMade_ = true;
        }
        if (shown->text != line_) shown->text = line_;
    }
    if (countdown::runOut(minutes, seconds)) {
        auto& store = prefs();
        store.setString(keys::LevelEnd, values::GameOver);
        store.setInt(keys::TimeUp, 1);
        store.save();
        loadScene(scenes::LevelEnd);
    }
}

} // namespace ws
