/*
 * Builds station models as lists of boxes, cylinders, cones and spheres, and picks the style a
 * station gets. A style is a row of kStyles that refers to a platform and a building by model
 * name; stationStyle() finds a row by its own name and defaultStationStyle() picks one by index.
 * stationModels() runs the builders and pairs their documents with names that must match the
 * table's.
 */
#include "tools/content/station_looks.h"

#include "tools/content/model_parts.h"

namespace ws::content {

namespace {

// defaultStationStyle() picks rows by position, so their order matters.
const StationStyle kStyles[] = {
    {"country", "Platform", "StationHouse"},
    {"town", "PlatformCanopy", "StationHall"},
    {"halt", "PlatformTimber", "StationShelter"},
};

// The platform's frame: centred, 4 wide (x), 40 long (z), its top at y = 0.9, the track side at -x.
void platformBase(Json& p, const char* body) {
    p.push_back(part("box", Vec3(0, 0.45f, 0), Vec3(4, 0.9f, 40), body));
    // Spans x = -2 to -1.7 and rises 0.015 above the top at 0.9, so the two surfaces don't
    // coincide.
    p.push_back(part("box", Vec3(-1.85f, 0.905f, 0), Vec3(0.3f, 0.02f, 40), "PlatformEdge"));
}

// Under a canopy on a row of posts along the back half; the roof's front edge stays well clear of
// the trains' roofs.
Json platformCanopy() {
    Json p = Json::array();
    platformBase(p, "Concrete");
    for (float z : {-12.0f, -6.0f, 0.0f, 6.0f, 12.0f}) {
        // Posts run from the platform's top at 0.9 up to 4.2; the beam on each shares the roof's
        // tilt of -8, so it stays parallel to it.
        p.push_back(part("cylinder", Vec3(1.2f, 2.55f, z), Vec3(0.18f, 3.3f, 0.18f), "Steel"));
        p.push_back(part("box", Vec3(0.4f, 4.05f, z), Vec3(1.8f, 0.12f, 0.12f), "Steel", Vec3(0, 0, -8)));
    }
    p.push_back(part("box", Vec3(0.3f, 4.25f, 0), Vec3(3.3f, 0.12f, 27), "Roof", Vec3(0, 0, -8)));
    p.push_back(part("box", Vec3(-1.38f, 4.0f, 0), Vec3(0.08f, 0.35f, 27), "Cream")); // the canopy's valance
    // Signs hang midway between posts, at -9 and 3, and the benches below take the other two gaps,
    // -3 and 9.
    for (float z : {-9.0f, 3.0f}) {
        p.push_back(part("box", Vec3(0.9f, 3.55f, z), Vec3(0.1f, 0.5f, 1.4f), "#1f4e8c")); // hanging signs
        p.push_back(part("box", Vec3(0.84f, 3.55f, z), Vec3(0.02f, 0.1f, 1.1f), "Cream"));
    }
    // Lamps stand beyond the roof, which ends at z = 13.5 either way.
    for (float z : {-16.0f, 16.0f}) {
        p.push_back(part("cylinder", Vec3(0.9f, 2.2f, z), Vec3(0.12f, 2.6f, 0.12f), "LampPost"));
        p.push_back(part("box", Vec3(0.9f, 3.55f, z), Vec3(0.45f, 0.25f, 0.45f), "Lamp"));
    }
    for (float z : {-3.0f, 9.0f}) {
        p.push_back(part("box", Vec3(1.2f, 1.35f, z), Vec3(0.5f, 0.08f, 2.2f), "Wood"));
        for (float e : {-0.9f, 0.9f})
            p.push_back(part("box", Vec3(1.2f, 1.1f, z + e), Vec3(0.4f, 0.4f, 0.1f), "LampPost"));
    }
    return model("A station platform under a canopy (the town style), 4 by 40, its top at 0.9.", std::move(p));
}

// A timber deck on a stone base, old lamps on posts and flower tubs.
Json platformTimber() {
    Json p = Json::array();
    // Stone up to 0.8 and a deck of 0.1 on it give the same top of 0.9 as platformBase(), so the
    // edge strip keeps its height.
    p.push_back(part("box", Vec3(0, 0.4f, 0), Vec3(4, 0.8f, 40), "Rock"));
    p.push_back(part("box", Vec3(0, 0.85f, 0), Vec3(4.05f, 0.1f, 40.05f), "Wood"));
    p.push_back(part("box", Vec3(-1.85f, 0.905f, 0), Vec3(0.3f, 0.02f, 40), "PlatformEdge"));
    for (float z : {-14.0f, 0.0f, 14.0f}) {
        p.push_back(part("cylinder", Vec3(1.3f, 2.0f, z), Vec3(0.14f, 2.2f, 0.14f), "TrainDark"));
        p.push_back(part("box", Vec3(1.3f, 3.1f, z), Vec3(0.5f, 0.08f, 0.5f), "TrainDark"));
        p.push_back(part("sphere", Vec3(1.3f, 3.35f, z), Vec3(0.42f, 0.5f, 0.42f), "Lamp"));
    }
    for (float z : {-8.0f, 8.0f}) {
        p.push_back(part("cylinder", Vec3(1.35f, 1.15f, z), Vec3(0.8f, 0.5f, 0.8f), "Wood"));
        // The leaves reach down to 1.2, into the tub that ends at 1.4, so no gap shows.
        p.push_back(part("sphere", Vec3(1.35f, 1.5f, z), Vec3(0.9f, 0.6f, 0.9f), "LeavesLight"));
    }
    p.push_back(part("box", Vec3(1.3f, 1.35f, -18.0f), Vec3(0.5f, 0.08f, 2.2f), "Wood"));
    return model("A timber station platform (the halt style), 4 by 40, its top at 0.9.", std::move(p));
}

// A station house stands with its floor at the platform's top and its front (track side) at
// x = -3, within 6 by 10.
Json stationHall() {
    Json p = Json::array();
    const char* brick = "#a35f48";
    // Here y = 0 is the building's floor, while the platforms have their underside there.
    p.push_back(part("box", Vec3(0, 2.6f, 0), Vec3(6, 5.2f, 10), brick));
    p.push_back(part("box", Vec3(0, 5.35f, 0), Vec3(6.5f, 0.3f, 10.5f), "Roof"));
    p.push_back(part("box", Vec3(0, 2.75f, 0), Vec3(6.15f, 0.25f, 10.15f), "Cream"));
    // Its face is at x = -3.05, 0.05 proud of the wall at -3, with its back just inside the wall.
    p.push_back(part("box", Vec3(-3.02f, 1.25f, 0), Vec3(0.06f, 2.5f, 1.8f), "Door"));
    p.push_back(part("box", Vec3(-3.03f, 2.6f, 0), Vec3(0.06f, 0.2f, 2.2f), "Cream"));
    for (float z : {-3.3f, 3.3f})
        p.push_back(part("box", Vec3(-3.02f, 1.6f, z), Vec3(0.06f, 1.4f, 1.6f), "Glass"));
    for (float z : {-3.3f, 0.0f, 3.3f})
        p.push_back(part("box", Vec3(-3.02f, 4.0f, z), Vec3(0.06f, 1.2f, 1.1f), "Glass"));
    // The clock tower over the entrance.
    p.push_back(part("box", Vec3(-1.2f, 6.6f, 0), Vec3(1.8f, 2.3f, 1.8f), brick));
    p.push_back(part("cone", Vec3(-1.2f, 8.45f, 0), Vec3(2.3f, 1.4f, 2.3f), "Roof"));
    // The tower's front is at x = -2.1, so the dial reaches -2.15 and the hands, from -2.155
    // outwards, lie just in front of it.
    p.push_back(part("cylinder", Vec3(-2.12f, 6.7f, 0), Vec3(1.2f, 0.06f, 1.2f), "Cream", kAlongX));
    p.push_back(part("box", Vec3(-2.17f, 6.85f, 0), Vec3(0.03f, 0.4f, 0.07f), "TrainDark"));
    p.push_back(part("box", Vec3(-2.17f, 6.7f, 0.12f), Vec3(0.03f, 0.07f, 0.3f), "TrainDark"));
    return model("A brick station hall with a clock tower (the town style).", std::move(p));
}

Json stationShelter() {
    Json p = Json::array();
    // Set off centre so that a body 4.6 deep still has its front at x = -3: -0.7 - 2.3.
    p.push_back(part("box", Vec3(-0.7f, 1.4f, 0), Vec3(4.6f, 2.8f, 7), "Wood"));
    p.push_back(part("box", Vec3(-0.9f, 3.05f, 0), Vec3(5.6f, 0.2f, 8), "Roof", Vec3(0, 0, 10)));
    p.push_back(part("box", Vec3(-3.02f, 1.1f, 1.6f), Vec3(0.06f, 2.2f, 1.2f), "Door"));
    p.push_back(part("box", Vec3(-3.02f, 1.7f, -1.6f), Vec3(0.06f, 1.0f, 1.8f), "Glass"));
    p.push_back(part("box", Vec3(-3.04f, 1.7f, -1.6f), Vec3(0.04f, 1.1f, 0.08f), "Cream"));
    p.push_back(part("box", Vec3(-3.04f, 2.45f, 0), Vec3(0.05f, 0.35f, 2.6f), "#1f4e8c")); // its name board
    p.push_back(part("box", Vec3(1.2f, 3.3f, -2.5f), Vec3(0.5f, 0.9f, 0.5f), "Rock"));     // stove pipe
    return model("A small wooden shelter with a lean-to roof (the halt style).", std::move(p));
}

} // namespace

// The name must match exactly; an unknown one gives nullptr. The pointer leads into the static
// table, so the caller must not free it.
const StationStyle* stationStyle(const std::string& name) {
    for (auto& s : kStyles)
        if (name == s.name) return &s;
    return nullptr;
}

const StationStyle& defaultStationStyle(size_t index, bool last) {
    // Tested before the parity, so a lone station gets the town style too. Four stations in a row
    // give country, halt, country, town.
    if (last) return kStyles[1];
    return index % 2 == 0 ? kStyles[0] : kStyles[2];
}

std::vector<std::pair<std::string, Json>> stationModels() {
    return {{"PlatformCanopy", platformCanopy()},
            {"PlatformTimber", platformTimber()},
            {"StationHall", stationHall()},
            {"StationShelter", stationShelter()}};
}

} // namespace ws::content
