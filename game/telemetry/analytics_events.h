#pragma once
// The game's analytics: `Game_Custome_Events` sends the six custom events each time its scene
// starts, each with the platform and one stored value under a key the scene names;
// `Basic_Analytics_Manager` gathers the chosen train, the level and the scene's name when it is
// created and sends nothing. The `is_` switches are kept with the scene data but gate nothing:
// every event goes out every time.
#include "engine/core/object.h"

#include <string>
#include <vector>

namespace ws {

class Game_Custome_Events : public Behaviour {
public:
    bool is_Level_Number = false;
    std::string Pref_Name_Level_Number_;
    bool is_Total_Currency = false;
    std::string Pref_Name_Total_Currency_;
    bool is_Currency_Gain_By_Play = false;
    std::string Pref_Name_Currency_Gain_By_Play_;
    bool is_Score_Point = false;
    std::string Pref_Name_Score_Point_;
    bool is_Selected_Character_Name = false;
    std::string Pref_Character_Name_;
    bool is_Selected_Weapon_Name = false;
    std::string Pref_Weapon_Name_;

    void onStart() override;
};

class Basic_Analytics_Manager : public Behaviour {
public:
    std::string cuurent_Scene_name;
    std::string selected_charatcer_name;
    int selected_Level_no = 0;
    std::string Pref_Name_selected_charatcer;
    std::string Pref_selected_Level_no;

    void onCreate() override;
    void nextScene(const std::string& name);
};

namespace analytics_events {

// One event as the sender builds it: its name, the parameter beside "App PlatForm" and its value.
struct Event {
    std::string name;
    std::string param;
    enum class Kind { Int, Float, String } kind;
    int i = 0;
    float f = 0;
    std::string s;
};

// The six events in their order, with the values read from the store under the scene's keys (an
// empty key, like a key never written, reads as 0, 0.0 or "").
std::vector<Event> build(const Game_Custome_Events& keys);

} // namespace analytics_events

void registerAnalyticsEventTypes();

} // namespace ws
