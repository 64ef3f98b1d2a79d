#include "game/menus/career_summary.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/text.h"
#include "game/play/catalogue.h"

#include <algorithm>

namespace ws {

namespace career {

int levelsCompleted(int progress) { return std::clamp(progress - 1, 0, kLevelCount); }

int continueLevel(int progress) { return std::clamp(progress, 1, kLevelCount); }

} // namespace career

namespace {

void show(const Handle<Text>& h, const std::string& s) {
    if (Text* t = h.get()) t->text = s;
}

bool trainOpen(size_t i) {
    // The green train is always open; the picker writes the other two keys when they open.
    if (i == 0) return true;
    const char* key = i == 1 ? keys::RedTrainLock : keys::YellowTrainLock;
    return prefs().getString(key) == values::Unlocked;
}

} // namespace

void CareerSummary::onStart() { ShowProgress(); }

void CareerSummary::ShowProgress() {
    const int progress = prefs().getInt(keys::UnlockedLevels);
    const int next = career::continueLevel(progress);
    show(CompletedText,
         fmt::format("Levels completed: {} of {}", career::levelsCompleted(progress), kLevelCount));
    show(OpenText, fmt::format("Levels open: {} of {}", next, kLevelCount));
    show(ContinueText, fmt::format("Continue: level {}", next));
    for (size_t i = 0; i < TrainStates.size() && i < std::size(values::Trains); ++i) {
        const bool open = trainOpen(i);
        show(TrainStates[i], open ? "Unlocked" : "Locked");
        // Open in green, locked in a muted red: the state reads before the word does.
        if (Text* t = TrainStates[i].get()) parseColorValue(open ? "#aed581" : "#ef9a9a", t->color);
    }
}

void CareerSummary::Continue() {
    auto& store = prefs();
    const int level = career::continueLevel(store.getInt(keys::UnlockedLevels));
    store.setInt(keys::Level, level);
    // The level shows the train the store names; with none of ours named it would have no train.
    const std::string chosen = store.getString(keys::SelectedCars);
    if (values::trainIndex(chosen) < 0) {
        store.setString(keys::SelectedCars, values::GreenTrain);
        logInfo("career: no train chosen (\"{}\"), {} stored", chosen, values::GreenTrain);
    }
    store.save();
    logInfo("career: level {}", level);
    loadScene(scenes::GamePlay);
    if (SceneObject* img = Loading_image.get()) img->setActive(true);
}

void registerCareerSummary() {
    types()
        .add<CareerSummary>("CareerSummary")
        .field("CompletedText", &CareerSummary::CompletedText)
        .field("OpenText", &CareerSummary::OpenText)
        .field("ContinueText", &CareerSummary::ContinueText)
        .field("TrainStates", &CareerSummary::TrainStates)
        .field("Loading_image", &CareerSummary::Loading_image)
        .op("ShowProgress", &CareerSummary::ShowProgress)
        .op("Continue", &CareerSummary::Continue);
}

} // namespace ws
