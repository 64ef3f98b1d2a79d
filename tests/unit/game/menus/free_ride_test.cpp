#include "engine/ui/text.h"
#include "game/menus/free_ride.h"
#include "tests/unit/game/menus/menu_fixture.h"

namespace ws::test {
namespace {

// Three trains as the scene data leaves them (active or not), the controller after them in the
// scene, and a label for the train's name.
std::string rideScene(bool trainsActive, bool withGreen = true) {
    const std::string a = trainsActive ? "true" : "false";
    std::string trains, refs;
    for (const char* t : {"AircraftPropellerGreen", "AircraftPropellerred", "AircraftPropelleryello"}) {
        if (!withGreen && std::string(t) == "AircraftPropellerGreen") continue;
        trains += std::string(trains.empty() ? "" : ",") + R"({"name": ")" + t + R"(", "active": )" + a + "}";
        refs += std::string(refs.empty() ? "" : ",") + "\"/Trains/" + t + "\"";
    }
    return R"({"objects": [{"name": "Trains", "children": [)" + trains + R"(]},
        {"name": "Label", "components": [{"type": "Text"}]},
        {"name": "Ride", "components": [{"type": "FreeRideController", "TrainName": "/Label",
            "Trains": [)" +
           refs + R"(]}]}]})";
}

class FreeRideTest : public MenuFixture {
public:
    std::vector<std::string> riding() {
        std::vector<std::string> out;
        for (auto& t : obj("/Trains")->children())
            if (t->activeSelf()) out.push_back(t->name());
        return out;
    }
};

// Exactly one train rides, whatever the scene data left active: a stored train of ours, else green.
TEST_F(FreeRideTest, OnlyTheStoredTrainRides) {
    struct Case {
        const char* stored;
        bool trainsActive;
        const char* rides;
        const char* label;
        bool fallback;
    };
    const Case cases[] = {
        {"", false, "AircraftPropellerGreen", "Green Train", true},
        {"AircraftPropellerred", false, "AircraftPropellerred", "Red Train", false},
        {"AircraftPropelleryello", true, "AircraftPropelleryello", "Yellow Train", false},
        {"AircraftPropellerred", true, "AircraftPropellerred", "Red Train", false},
        {"aircraftpropellerred", true, "AircraftPropellerGreen", "Green Train", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.trainsActive ? " (all active)" : ""));
        setPrefs(nullptr);
        log.clear();
        prefs().setString("SelectedCArs", c.stored);
        scenes["Ride"] = rideScene(c.trainsActive);
        open("Ride");
        EXPECT_EQ(riding(), std::vector<std::string>{c.rides});
        EXPECT_EQ(obj("/Label")->getComponent<Text>()->text, c.label);
        const std::string why = std::string("free ride: no train \"") + c.stored + "\", the green train runs";
        EXPECT_EQ(count(why), c.fallback ? 1u : 0u);
    }
}

// Scene data without the green train cannot fall back: it says so, and nothing rides.
TEST_F(FreeRideTest, MissingFallbackTrainIsAnError) {
    scenes["Ride"] = rideScene(true, false);
    open("Ride");
    EXPECT_TRUE(riding().empty());
    EXPECT_TRUE(logged("free ride: the scene has no train named AircraftPropellerGreen"));
}

} // namespace
} // namespace ws::test
