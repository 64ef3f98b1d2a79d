/*
 * Turns values from the preference store into analytics events, and separately copies a few of
 * them into fields for other code to read. When a scene starts, the sender builds the whole event
 * list first, then sends each entry with the platform name and one typed value. The store is read
 * only at that moment, so a value that changes later in the scene is not reported until the
 * component starts again. The second component reads its own keys at creation and does not touch
 * the events.
 */
#include "game/telemetry/analytics_events.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "sdk/analytics/analytics.h"

namespace ws {

namespace analytics_events {

namespace {

// An empty key means the scene named none; the default comes back without asking the store.
int storedInt(const std::string& key) { return key.empty() ? 0 : prefs().getInt(key); }
float storedFloat(const std::string& key) { return key.empty() ? 0.0f : prefs().getFloat(key); }
std::string storedString(const std::string& key) {
    return key.empty() ? std::string() : prefs().getString(key);
}

} // namespace

// Reads the store afresh on each call and keeps nothing, so two calls can differ if a preference
// was written in between.
std::vector<Event> build(const Game_Custome_Events& k) {
    using K = Event::Kind;
    // The values are positional: name, parameter, kind, then the int, float and string slots. The
    // kind has to match the slot that is filled, because the sender reads only that one. A stored
    // level of 7 gives kind Int with 7 in the int slot, and goes out as "Level Number" = 7.
    return {
        {"Level Number Of Gameplay", "Level Number", K::Int, storedInt(k.Pref_Name_Level_Number_), 0, {}},
        {"Total Currency In Hand", "Total Currency", K::Float, 0, storedFloat(k.Pref_Name_Total_Currency_), {}},
        // The same parameter name as the event before: receivers already read it under this name.
        {"Currency Gained By Playing Game",
         "Total Currency",
         K::Float,
         0,
         storedFloat(k.Pref_Name_Currency_Gain_By_Play_),
         {}},
        {"Score-Points In Game", "Score-Points", K::Float, 0, storedFloat(k.Pref_Name_Score_Point_), {}},
        {"Character/Car Name", "Character-Car Name", K::String, 0, 0, storedString(k.Pref_Character_Name_)},
        {"Weapon Name/ID In Game", "Weapon Name-ID", K::String, 0, 0, storedString(k.Pref_Weapon_Name_)},
    };
}

} // namespace analytics_events

void Game_Custome_Events::onStart() {
    for (auto& e : analytics_events::build(*this)) {
        // Made anew for each event, so the value of one event is not carried into the next.
        analytics::Params params{{"App PlatForm", analytics::currentPlatform()}};
        // The switch keeps the value's own type, so a number is sent as a number and not as text.
        switch (e.kind) {
        case analytics_events::Event::Kind::Int: params[e.param] = e.i; break;
        case analytics_events::Event::Kind::Float: params[e.param] = e.f; break;
        case analytics_events::Event::Kind::String: params[e.param] = e.s; break;
        }
        analytics::customEvent(e.name, params); // fire and forget
    }
}

void Basic_Analytics_Manager::onCreate() {
    // The stored choice is a number kept as text: 3 becomes "3". With an empty key the field keeps
    // what the scene data gave it.
    if (!Pref_Name_selected_charatcer.empty())
        selected_charatcer_name = std::to_string(prefs().getInt(Pref_Name_selected_charatcer));
    logInfo("selected_charatcer_name{}", selected_charatcer_name);
    if (!Pref_selected_Level_no.empty()) selected_Level_no = prefs().getInt(Pref_selected_Level_no);
    // An object outside any scene leaves the name as it was.
    if (Scene* s = object().scene()) cuurent_Scene_name = s->name();
}

void Basic_Analytics_Manager::nextScene(const std::string& name) { loadScene(name); }

void registerAnalyticsEventTypes() {
    types()
        .add<Game_Custome_Events>("Game_Custome_Events")
        .field("is_Level_Number", &Game_Custome_Events::is_Level_Number)
        .field("Pref_Name_Level_Number_", &Game_Custome_Events::Pref_Name_Level_Number_)
        .field("is_Total_Currency", &Game_Custome_Events::is_Total_Currency)
        .field("Pref_Name_Total_Currency_", &Game_Custome_Events::Pref_Name_Total_Currency_)
        .field("is_Currency_Gain_By_Play", &Game_Custome_Events::is_Currency_Gain_By_Play)
        .field("Pref_Name_Currency_Gain_By_Play_", &Game_Custome_Events::Pref_Name_Currency_Gain_By_Play_)
        .field("is_Score_Point", &Game_Custome_Events::is_Score_Point)
        .field("Pref_Name_Score_Point_", &Game_Custome_Events::Pref_Name_Score_Point_)
        .field("is_Selected_Character_Name", &Game_Custome_Events::is_Selected_Character_Name)
        .field("Pref_Character_Name_", &Game_Custome_Events::Pref_Character_Name_)
        .field("is_Selected_Weapon_Name", &Game_Custome_Events::is_Selected_Weapon_Name)
        .field("Pref_Weapon_Name_", &Game_Custome_Events::Pref_Weapon_Name_);
    // The first three fields are results that creation may overwrite; the two Pref_ fields are the
    // keys that decide whether the character and level are read.
    types()
        .add<Basic_Analytics_Manager>("Basic_Analytics_Manager")
        .field("cuurent_Scene_name", &Basic_Analytics_Manager::cuurent_Scene_name)
        .field("selected_charatcer_name", &Basic_Analytics_Manager::selected_charatcer_name)
        .field("selected_Level_no", &Basic_Analytics_Manager::selected_Level_no)
        .field("Pref_Name_selected_charatcer", &Basic_Analytics_Manager::Pref_Name_selected_charatcer)
        .field("Pref_selected_Level_no", &Basic_Analytics_Manager::Pref_selected_Level_no)
        .op("nextScene", &Basic_Analytics_Manager::nextScene);
}

} // namespace ws
