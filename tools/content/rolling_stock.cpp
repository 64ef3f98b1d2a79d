/*
 * Describes the cars of the three trains: a model for each kind of car, made of primitives, and a
 * table of where its wheels stand. Bodies and wheels are kept apart so that the wheels can turn;
 * carWheels makes the wheel objects from a CarDesign, while rollingStockModels hands out the
 * models by name. The two halves share no numbers in code, so bogies, rods and running boards must
 * be kept in step by hand with the axle positions and radii in Designs. In the models y is height
 * above the rails and z runs along the car, front at +z.
 */
#include "tools/content/rolling_stock.h"

#include <fmt/format.h>

#include <cmath>
#include <map>

namespace ws::content {

namespace {

// One part of a model: a primitive (or another model), its place, size and turn, and its material
// ("": the renderer's material, which is the train's livery).
Json part(const char* mesh, Vec3 at, Vec3 size, const char* material = "", Vec3 turn = Vec3(0)) {
    Json p{{"mesh", mesh}, {"position", vec(at)}, {"scale", vec(size)}};
    // A zero turn and an empty material are left out of the document, so such a part keeps the
    // defaults.
    if (turn != Vec3(0)) p["rotation"] = vec(turn);
    if (*material) p["material"] = material;
    return p;
}
// A part on both sides of the car (x and -x).
void both(Json& parts, const char* mesh, Vec3 at, Vec3 size, const char* material = "", Vec3 turn = Vec3(0)) {
    // Only the position is mirrored, not the turn. That suits turns about x, which are the ones
    // passed in this file; a part turned about y or z would lean the same way on both sides. An x
    // of 0 would lay two parts in one place.
    parts.push_back(part(mesh, at, size, material, turn));
    parts.push_back(part(mesh, Vec3(-at.x, at.y, at.z), size, material, turn));
}
// The comment is written into the document itself, ahead of the parts.
Json model(const char* comment, Json parts) {
    Json doc;
    doc["comment"] = comment;
    doc["parts"] = std::move(parts);
    return doc;
}
// A cylinder's length is the y of its size, before the turn. The boiler's (1.9, 6.4, 1.9)
// therefore becomes 6.4 long on z and 1.9 across.
const Vec3 kAlongZ(90, 0, 0); // a cylinder lying along the car
const Vec3 kAlongX(0, 0, 90); // a cylinder lying across it

// ---- wheels ----
// Diameter 1, axle along x: a steel tyre round a dark centre, a cross of steel spokes, the hub
// and a gold crank pin, so a turning wheel reads as turning.
Json wheel() {
    // The parts widen towards the middle so that each shows past the one before: tyre 0.12, dark
    // centre 0.16, spokes 0.18, hub 0.22. The centre is 0.84 across, which leaves a steel rim of
    // 0.08. carWheels doesn't scale x, so these widths are the real ones at any radius.
    Json p = Json::array();
    p.push_back(part("cylinder", Vec3(0), Vec3(1, 0.12f, 1), "Steel", kAlongX));
    p.push_back(part("cylinder", Vec3(0), Vec3(0.84f, 0.16f, 0.84f), "TrainDark", kAlongX));
    p.push_back(part("box", Vec3(0), Vec3(0.18f, 0.78f, 0.08f), "Steel"));
    p.push_back(part("box", Vec3(0), Vec3(0.18f, 0.08f, 0.78f), "Steel"));
    p.push_back(part("cylinder", Vec3(0), Vec3(0.24f, 0.22f, 0.24f), "Steel", kAlongX));
    // Off centre on purpose: a pin on the axle would look the same at every angle.
    p.push_back(part("box", Vec3(0, 0.27f, 0.1f), Vec3(0.24f, 0.12f, 0.12f), "Gold"));
    return model(
        "A wheel of the player's trains (diameter 1, axle along x), scaled and turned by the train prefabs.",
        std::move(p));
}

// Axles at the given distances along the car, a wheel each side.
std::vector<WheelSpot> axles(std::initializer_list<double> zs, double radius, double track) {
    // `track` is the distance from the middle of the car to a wheel, half the full spacing. Height
    // equals radius, so the wheels touch the rails at y = 0. Each axle adds its +x wheel and then
    // its -x one, and carWheels numbers them in that order.
    std::vector<WheelSpot> w;
    for (double z : zs)
        for (double side : {1.0, -1.0})
            w.push_back({Vec3(float(side * track), float(radius), float(z)), radius});
    return w;
}

// ---- the green train: a steam locomotive and two coaches of its age ----
Json steamLoco() {
    // The underpinnings follow the driving wheels in Designs (radius 0.68, axles at -1.8, 0 and
    // 1.8), so change them together. The boiler, cab and other parts with no material take the
    // train's livery.
    Json p = Json::array();
    p.push_back(part("box", Vec3(0, 0.95f, 0), Vec3(2.2f, 0.5f, 10), "TrainDark"));           // frame
    // The underside is at 1.38, just over the driving wheels' top at 1.36 (twice 0.68). Larger
    // wheels would cut through.
    both(p, "box", Vec3(1.32f, 1.42f, 0.6f), Vec3(0.5f, 0.08f, 7.8f), "TrainDark");           // running boards
    // At axle height, 0.68, and 3.9 long, so the rods reach from -1.95 to 1.95, a little past the
    // outer driving axles.
    both(p, "box", Vec3(1.13f, 0.68f, 0), Vec3(0.06f, 0.14f, 3.9f), "Steel");                 // coupling rods
    p.push_back(part("cylinder", Vec3(0, 2.15f, 1.0f), Vec3(1.9f, 6.4f, 1.9f), "", kAlongZ)); // boiler
    p.push_back(
        part("cylinder", Vec3(0, 2.15f, 4.4f), Vec3(1.96f, 0.8f, 1.96f), "TrainDark", kAlongZ)); // smokebox
    p.push_back(part("cylinder", Vec3(0, 3.5f, 3.9f), Vec3(0.62f, 1.2f, 0.62f), "TrainDark"));   // chimney
    p.push_back(part("cylinder", Vec3(0, 4.15f, 3.9f), Vec3(0.85f, 0.18f, 0.85f), "TrainDark"));
    p.push_back(part("sphere", Vec3(0, 3.1f, 1.6f), Vec3(0.9f, 0.8f, 0.9f), "Gold"));     // dome
    p.push_back(part("cylinder", Vec3(0, 3.05f, -0.2f), Vec3(0.5f, 0.5f, 0.5f), "Gold")); // safety valve
    // 1.98 across against the boiler's 1.9, so the bands stand 0.04 proud of it.
    p.push_back(part("cylinder", Vec3(0, 2.15f, -0.8f), Vec3(1.98f, 0.18f, 1.98f), "Gold", kAlongZ)); // bands
    p.push_back(part("cylinder", Vec3(0, 2.15f, 2.4f), Vec3(1.98f, 0.18f, 1.98f), "Gold", kAlongZ));
    both(p, "cylinder", Vec3(1.0f, 1.1f, 3.7f), Vec3(0.55f, 1.3f, 0.55f), "TrainDark", kAlongZ); // cylinders
    p.push_back(part("box", Vec3(0, 2.5f, -3.3f), Vec3(2.6f, 2.8f, 3.2f)));                      // cab
    p.push_back(part("box", Vec3(0, 3.98f, -3.3f), Vec3(2.9f, 0.2f, 3.6f), "TrainDark"));
    // The cab's side is at 1.3 and the pane's outer face at 1.34. Flush faces would flicker
    // against each other.
    both(p, "box", Vec3(1.31f, 3.0f, -3.0f), Vec3(0.06f, 0.9f, 1.3f), "Glass");
    p.push_back(part("box", Vec3(0, 3.0f, -1.69f), Vec3(1.8f, 0.8f, 0.06f), "Glass"));
    p.push_back(part("box", Vec3(0, 1.9f, -5.15f), Vec3(2.4f, 1.4f, 0.9f), "TrainDark")); // coal bunker
    p.push_back(part("sphere", Vec3(0, 2.6f, -5.15f), Vec3(2.0f, 0.5f, 0.8f), "Rock"));
    p.push_back(part("box", Vec3(0, 1.0f, 5.15f), Vec3(2.6f, 0.45f, 0.3f), "TrainRed"));     // buffer beam
    both(p, "cylinder", Vec3(0.85f, 1.0f, 5.45f), Vec3(0.3f, 0.4f, 0.3f), "Steel", kAlongZ); // buffers
    p.push_back(part("wedge", Vec3(0, 0.55f, 5.55f), Vec3(2.0f, 0.6f, 0.6f), "TrainDark", Vec3(0, 180, 0)));
    p.push_back(part("box", Vec3(0, 3.2f, 4.75f), Vec3(0.4f, 0.35f, 0.2f), "Lamp")); // headlamp
    return model("The green train's steam locomotive, without its wheels (the prefab adds them).",
                 std::move(p));
}

// The cars stand 12.5 apart, so a body 12 long leaves a gap of 0.5 between the two coaches.
// Lengthening it eats into that gap.
Json steamCoach() {
    Json p = Json::array();
    p.push_back(part("box", Vec3(0, 0.85f, 0), Vec3(2.2f, 0.4f, 11), "TrainDark"));
    // Each bogie is centred between two axles of Designs: 4 lies midway between 3.2 and 4.8. It is
    // 0.65 to a side, and the tyres begin at 0.70.
    for (float z : {-4.0f, 4.0f}) {
        p.push_back(
            part("box", Vec3(0, 0.5f, z), Vec3(1.3f, 0.45f, 2.6f), "TrainDark")); // bogie, inside the wheels
        both(p, "box", Vec3(0.9f, 0.95f, z), Vec3(0.1f, 0.12f, 2.4f), "Steel");
    }
    p.push_back(part("box", Vec3(0, 2.05f, 0), Vec3(2.6f, 2.1f, 12)));
    // After the turn, the z of the size is the height, so this is a flattened tube 0.7 high. Its
    // centre is level with the body's top at 3.1; the lower half is hidden and the upper half
    // makes a curved roof up to 3.45.
    p.push_back(part("cylinder", Vec3(0, 3.1f, 0), Vec3(2.66f, 12.1f, 0.7f), "Cream", kAlongZ)); // roof
    p.push_back(part("box", Vec3(0, 3.55f, 0), Vec3(1.2f, 0.36f, 10.4f), "Cream"));              // clerestory
    both(p, "box", Vec3(0.61f, 3.55f, 0), Vec3(0.04f, 0.2f, 9.6f), "Glass");
    // Slightly wider and longer than the body (2.63 against 2.6, 12.02 against 12), so the stripe
    // shows all round instead of sharing the body's faces.
    p.push_back(part("box", Vec3(0, 1.45f, 0), Vec3(2.63f, 0.16f, 12.02f), "Cream"));
    for (float z : {-3.6f, -1.8f, 0.0f, 1.8f, 3.6f})
        both(p, "box", Vec3(1.3f, 2.45f, z), Vec3(0.06f, 0.75f, 1.25f), "Glass");
    for (float z : {-5.2f, 5.2f})
        both(p, "box", Vec3(1.3f, 1.95f, z), Vec3(0.06f, 1.7f, 0.85f), "TrainDark"); // doors
    both(p, "box", Vec3(1.38f, 1.0f, 0), Vec3(0.3f, 0.06f, 10), "Wood");             // footboards
    return model("A coach of the green train (panelled, with a clerestory roof), without its wheels.",
                 std::move(p));
}

// ---- the red train: a diesel with intercity coaches ----
Json dieselLoco() {
    // Bogies at 3.7 sit midway between the axles at 2.8 and 4.6 in Designs. The body is three
    // blocks in a row: hood, cab and nose.
    Json p = Json::array();
    p.push_back(part("box", Vec3(0, 1.05f, 0), Vec3(2.5f, 0.45f, 11.4f), "TrainDark")); // underframe
    for (float z : {-3.7f, 3.7f}) {
        p.push_back(part("box", Vec3(0, 0.6f, z), Vec3(1.5f, 0.55f, 3.4f), "TrainDark")); // bogies
        both(p, "box", Vec3(1.0f, 1.05f, z), Vec3(0.12f, 0.14f, 3.2f), "Steel");
    }
    // The tank ends at 1.6 from the middle; the nearest wheels, at 2.8 with radius 0.5, begin at
    // 2.3.
    p.push_back(part("box", Vec3(0, 0.6f, 0), Vec3(1.9f, 0.75f, 3.2f), "TrainDark")); // fuel tank
    // Runs from -5.5 to 1.1, exactly where the cab begins (2.4 less 1.3). Move one and the other
    // has to follow.
    p.push_back(part("box", Vec3(0, 2.3f, -2.2f), Vec3(2.1f, 2.1f, 6.6f)));           // hood
    p.push_back(part("box", Vec3(0, 3.42f, -2.2f), Vec3(1.9f, 0.15f, 6.4f), "TrainDark"));
    // The nose carries a stripe at the same height and width, so the two read as one line broken
    // by the cab.
    p.push_back(part("box", Vec3(0, 1.55f, -2.2f), Vec3(2.14f, 0.22f, 6.62f), "Cream")); // stripe
    both(p, "box", Vec3(1.06f, 2.45f, -4.3f), Vec3(0.04f, 1.1f, 1.8f), "TrainDark");     // radiator grilles
    both(p, "box", Vec3(1.06f, 2.3f, -1.0f), Vec3(0.04f, 0.9f, 1.6f), "Steel");          // louvres
    for (float z : {-1.4f, -3.0f})
        p.push_back(part("cylinder", Vec3(0, 3.62f, z), Vec3(0.32f, 0.4f, 0.32f), "TrainDark"));
    both(p, "box", Vec3(1.2f, 2.05f, -2.2f), Vec3(0.05f, 0.05f, 6.6f), "Steel"); // handrails
    p.push_back(part("box", Vec3(0, 2.6f, 2.4f), Vec3(2.8f, 2.7f, 2.6f)));       // cab
    p.push_back(part("box", Vec3(0, 4.02f, 2.4f), Vec3(2.9f, 0.18f, 2.8f), "TrainDark"));
    p.push_back(part("box", Vec3(0, 3.2f, 3.71f), Vec3(2.2f, 0.8f, 0.06f), "Glass"));
    both(p, "box", Vec3(1.41f, 3.2f, 2.4f), Vec3(0.06f, 0.8f, 1.6f), "Glass");
    p.push_back(part("cylinder", Vec3(0.6f, 4.25f, 2.4f), Vec3(0.16f, 0.5f, 0.16f), "Steel", kAlongZ)); // horn
    p.push_back(part("box", Vec3(0, 1.95f, 4.6f), Vec3(2.1f, 1.4f, 1.7f)));                             // nose
    p.push_back(part("box", Vec3(0, 1.55f, 4.6f), Vec3(2.14f, 0.22f, 1.72f), "Cream"));
    p.push_back(part("box", Vec3(0, 2.68f, 4.6f), Vec3(2.0f, 0.06f, 1.6f), "TrainDark"));
    p.push_back(part("box", Vec3(0, 2.3f, 5.46f), Vec3(0.55f, 0.3f, 0.08f), "Lamp")); // headlight
    both(p, "box", Vec3(0.75f, 1.5f, 5.46f), Vec3(0.2f, 0.2f, 0.08f), "Lamp");
    for (float z : {-5.75f, 5.75f})
        p.push_back(part("box", Vec3(0, 1.05f, z), Vec3(2.6f, 0.45f, 0.3f), "Gold")); // beams
    return model(
        "The red train's diesel locomotive (a long hood behind the cab, a short nose), without its wheels.",
        std::move(p));
}

// Bogies at 4.2 match the axle pairs at 3.4 and 5.0 in Designs, and the boxes between them end at
// 2.2, short of the wheels.
Json intercityCoach() {
    Json p = Json::array();
    p.push_back(part("box", Vec3(0, 0.95f, 0), Vec3(2.4f, 0.35f, 11.6f), "TrainDark"));
    for (float z : {-4.2f, 4.2f}) {
        p.push_back(part("box", Vec3(0, 0.55f, z), Vec3(1.3f, 0.5f, 2.6f), "TrainDark"));
        both(p, "box", Vec3(0.9f, 0.92f, z), Vec3(0.1f, 0.12f, 2.4f), "Steel");
    }
    for (float z : {-1.3f, 1.3f})
        p.push_back(part("box", Vec3(0, 0.6f, z), Vec3(1.6f, 0.5f, 1.8f), "TrainDark"));
    p.push_back(part("box", Vec3(0, 2.38f, 0), Vec3(2.75f, 2.55f, 11.8f)));                      // body
    p.push_back(part("cylinder", Vec3(0, 3.64f, 0), Vec3(2.7f, 11.8f, 0.5f), "Steel", kAlongZ)); // roof
    // Band and glass are layers: the band's face is at 1.41 and the glass's at 1.425, over a body
    // side at 1.375. The glass is also 0.25 lower and 0.2 shorter, so a dark frame shows round it.
    both(p, "box", Vec3(1.385f, 2.75f, 0), Vec3(0.05f, 0.95f, 9.4f), "TrainDark");               // window band
    both(p, "box", Vec3(1.4f, 2.75f, 0), Vec3(0.05f, 0.7f, 9.2f), "Glass");
    p.push_back(part("box", Vec3(0, 1.85f, 0), Vec3(2.78f, 0.18f, 11.82f), "Cream"));
    for (float z : {-5.15f, 5.15f}) {
        both(p, "box", Vec3(1.4f, 2.1f, z), Vec3(0.07f, 2.0f, 0.9f), "TrainDark"); // doors
        both(p, "box", Vec3(1.42f, 2.7f, z), Vec3(0.05f, 0.5f, 0.5f), "Glass");
        // The gangway belongs at the car's end, not at the door, so z gives only the sign here. It
        // reaches 6.05, or 0.15 past the body.
        p.push_back(
            part("box", Vec3(0, 2.3f, z > 0 ? 5.95f : -5.95f), Vec3(1.4f, 2.2f, 0.2f), "TrainDark")); // gangway
    }
    return model("A coach of the red train (intercity: a window band, doors at the ends), without its wheels.",
                 std::move(p));
}

// ---- the yellow train: a modern unit, a cab at each end ----
// The unit's body: a skirt over the underframe, grey roof, dark window band and a lower stripe.
void unitBody(Json& p, float from, float to, bool pantograph) {
    // `from` is the rear end and `to` the front: -5.8 and 2.6 give a middle of -1.6 and a length
    // of 8.4. The length must stay well above 1.4, which is taken off it for the glass.
    const float mid = (from + to) / 2, len = to - from;
    p.push_back(part("box", Vec3(0, 2.55f, mid), Vec3(2.85f, 2.5f, len)));
    p.push_back(part("box", Vec3(0, 3.85f, mid), Vec3(2.7f, 0.2f, len - 0.2f), "Steel"));
    p.push_back(part("box", Vec3(0, 1.55f, mid), Vec3(2.87f, 0.2f, len + 0.02f), "TrainDark"));
    both(p, "box", Vec3(1.42f, 2.9f, mid), Vec3(0.05f, 0.9f, len - 1.2f), "TrainDark");
    both(p, "box", Vec3(1.435f, 2.9f, mid), Vec3(0.05f, 0.7f, len - 1.4f), "Glass");
    if (pantograph) {
        // Measured from the rear end, so the pantograph moves with it: -5.8 puts it at -3.5.
        const float z = from + 2.3f;
        p.push_back(part("box", Vec3(0, 4.03f, z), Vec3(1.4f, 0.15f, 1.2f), "TrainDark"));
        // Folded low: its head stays under 5 above the rails.
        p.push_back(part("box", Vec3(0, 4.3f, z + 0.25f), Vec3(0.08f, 0.08f, 1.3f), "Steel", Vec3(-18, 0, 0)));
        p.push_back(part("box", Vec3(0, 4.69f, z + 0.4f), Vec3(0.08f, 0.08f, 1.0f), "Steel", Vec3(22, 0, 0)));
        // The head is the highest part: 4.9 and half its thickness make 4.93.
        p.push_back(part("box", Vec3(0, 4.9f, z - 0.1f), Vec3(1.8f, 0.06f, 0.25f), "Steel"));
    }
}
void unitRunningGear(Json& p, float front, float rear, float from, float to) {
    // `front` and `rear` are bogie centres and have to lie midway between the axle pairs in
    // Designs: the cab's 3.6 is between 2.8 and 4.4, its -4.2 between -5.0 and -3.4. `from` and
    // `to` bound the skirt alone.
    p.push_back(
        part("box", Vec3(0, 1.15f, (from + to) / 2), Vec3(2.6f, 0.3f, to - from), "TrainDark")); // skirt
    for (float z : {front, rear}) {
        p.push_back(part("box", Vec3(0, 0.55f, z), Vec3(1.3f, 0.5f, 2.6f), "TrainDark"));
        both(p, "box", Vec3(0.9f, 0.92f, z), Vec3(0.1f, 0.12f, 2.4f), "Steel");
    }
}

Json unitCab() {
    Json p = Json::array();
    // The body stops at 2.6 and the nose takes over there, so the skirt runs on beneath it to 5.2.
    unitRunningGear(p, 3.6f, -4.2f, -5.6f, 5.2f);
    unitBody(p, -5.8f, 2.6f, true);
    // The nose slopes down from the roof line to the skirt; the windscreen lies on the slope.
    const float slope = glm::degrees(std::atan2(2.5f, 2.8f)); // 41.8
    // Same width and height as the body and 2.8 long, so it joins at 2.6 without a step and ends
    // at 5.4. The slope above is worked out from this height and length; change them together.
    p.push_back(part("wedge", Vec3(0, 2.55f, 4.0f), Vec3(2.85f, 2.5f, 2.8f)));
    // At z = 3.44 the slope is 3.8 - 0.84 * 2.5 / 2.8 = 3.05 high, and the pane's centre is at
    // 3.1, just clear of it. The lamps below are placed the same way: the slope is at 1.70 there,
    // and they are at 1.72.
    p.push_back(part("box", Vec3(0, 3.1f, 3.44f), Vec3(2.3f, 0.06f, 1.5f), "Glass", Vec3(slope, 0, 0)));
    both(p, "box", Vec3(0.85f, 1.72f, 4.95f), Vec3(0.45f, 0.06f, 0.3f), "Lamp", Vec3(slope, 0, 0));
    for (float z : {-4.6f, 1.4f}) {
        // The door's face, at 1.475, lies outside the window strip's glass at 1.46, so the strip
        // doesn't run across the doors. The door's own pane is further out again, at 1.485.
        both(p, "box", Vec3(1.44f, 2.2f, z), Vec3(0.07f, 2.0f, 1.2f), "TrainDark"); // doors
        both(p, "box", Vec3(1.46f, 2.75f, z), Vec3(0.05f, 0.6f, 0.8f), "Glass");
    }
    p.push_back(part("box", Vec3(0, 4.12f, 0.2f), Vec3(1.6f, 0.35f, 2.0f), "Steel")); // roof unit
    p.push_back(part("box", Vec3(0, 2.3f, -5.95f), Vec3(1.4f, 2.2f, 0.2f), "TrainDark"));
    return model("The yellow unit's driving car (a sloping nose, a pantograph), without its wheels.",
                 std::move(p));
}

// Both ends are alike, and the roof carries no pantograph; the driving car has the unit's.
Json unitCar() {
    Json p = Json::array();
    unitRunningGear(p, 4.2f, -4.2f, -5.8f, 5.8f);
    unitBody(p, -5.9f, 5.9f, false);
    for (float z : {-2.6f, 2.6f}) {
        both(p, "box", Vec3(1.44f, 2.2f, z), Vec3(0.07f, 2.0f, 1.2f), "TrainDark");
        both(p, "box", Vec3(1.46f, 2.75f, z), Vec3(0.05f, 0.6f, 0.8f), "Glass");
    }
    for (float z : {-3.0f, 3.0f}) p.push_back(part("box", Vec3(0, 4.12f, z), Vec3(1.6f, 0.35f, 2.0f), "Steel"));
    for (float z : {-5.95f, 5.95f})
        p.push_back(part("box", Vec3(0, 2.3f, z), Vec3(1.4f, 2.2f, 0.2f), "TrainDark"));
    return model("A middle car of the yellow unit, without its wheels.", std::move(p));
}

Json unitCabRear() {
    Json p = Json::array();
    // Refers to the driving car by its model name, so changes to unitCab show here as well. The
    // name must stay the one rollingStockModels gives it.
    p.push_back(Json{{"mesh", "UnitCab"}, {"position", vec(0, 0, 0)}, {"rotation", yaw(180)}});
    return model("The yellow unit's rear driving car: the driving car turned round.", std::move(p));
}

// A half turn flips x as well as z, but the wheels come in pairs at x and -x, so flipping z is
// enough. The argument is a copy; the caller's list stays as it was.
std::vector<WheelSpot> mirrored(std::vector<WheelSpot> w) {
    for (auto& s : w) s.axle.z = -s.axle.z;
    return w;
}

// The table is indexed by train (green, red, yellow) and then by car, locomotive or leading car
// first. The names must be among those rollingStockModels returns.
struct Designs {
    CarDesign cars[3][3];
    Designs() {
        CarDesign steam{"SteamLoco", axles({-1.8, 0, 1.8}, 0.68, 1.0)};
        // The small leading wheels are appended after the six driving wheels, so they become
        // wheels 6 to 9 in carWheels.
        for (auto& s : axles({3.6, 4.5}, 0.38, 0.9)) steam.wheels.push_back(s);
        CarDesign coach{"SteamCoach", axles({-4.8, -3.2, 3.2, 4.8}, 0.45, 0.76)};
        CarDesign diesel{"DieselLoco", axles({-4.6, -2.8, 2.8, 4.6}, 0.5, 0.92)};
        CarDesign intercity{"IntercityCoach", axles({-5.0, -3.4, 3.4, 5.0}, 0.42, 0.8)};
        CarDesign cab{"UnitCab", axles({-5.0, -3.4, 2.8, 4.4}, 0.42, 0.8)};
        CarDesign middle{"UnitCar", axles({-5.0, -3.4, 3.4, 5.0}, 0.42, 0.8)};
        // Taken from the cab's own wheels, so this has to come after `cab`, and the two ends can't
        // drift apart.
        CarDesign rear{"UnitCabRear", mirrored(cab.wheels)};
        cars[0][0] = steam, cars[0][1] = coach, cars[0][2] = coach;
        cars[1][0] = diesel, cars[1][1] = intercity, cars[1][2] = intercity;
        cars[2][0] = cab, cars[2][1] = middle, cars[2][2] = rear;
    }
};
const Designs& designs() {
    // Built at the first call and kept until the program ends, so references from carDesign stay
    // valid.
    static const Designs d;
    return d;
}

} // namespace

// The indices aren't checked: both must be 0 to 2.
const CarDesign& carDesign(int train, int car) { return designs().cars[train][car]; }

std::vector<std::pair<std::string, Json>> rollingStockModels() {
    // Other code finds the models by these names: "Wheel" is used in carWheels, "UnitCab" in
    // unitCabRear and the rest in Designs.
    return {{"Wheel", wheel()},           {"SteamLoco", steamLoco()},           {"SteamCoach", steamCoach()},
            {"DieselLoco", dieselLoco()}, {"IntercityCoach", intercityCoach()}, {"UnitCab", unitCab()},
            {"UnitCar", unitCar()},       {"UnitCabRear", unitCabRear()}};
}

// Makes one object per wheel and lets the first of each size drive the others, as wheels of
// different radius turn at different rates. `carPath` must be the path of the car this group is
// hung under, since the wheels' paths are built from it. No wheels gives an empty group.
Json carWheels(const CarDesign& design, const std::string& carPath) {
    Json group = object("Wheels");
    // Sets by size, in the order their first wheel comes.
    std::vector<double> sizes;
    // Keyed by the exact radius. This works because the wheels of a size get the same value from
    // axles; a radius worked out in two ways could split a set.
    std::map<double, std::vector<int>> sets;
    for (int i = 0; i < int(design.wheels.size()); ++i) {
        double r = design.wheels[size_t(i)].radius;
        if (!sets.count(r)) sizes.push_back(r);
        sets[r].push_back(i);
    }
    std::vector<Json> wheels(design.wheels.size());
    for (int i = 0; i < int(design.wheels.size()); ++i) {
        const auto& s = design.wheels[size_t(i)];
        Json w = object(fmt::format("Wheel{}", i), vec(s.axle));
        // The model's diameter is 1, so height and length are scaled by twice the radius: 0.68
        // gives 1.36. Width stays as modelled.
        w["scale"] = vec(1, 2 * s.radius, 2 * s.radius);
        addComponent(w, renderer("Wheel", "", false));
        wheels[size_t(i)] = std::move(w);
    }
    for (double r : sizes) {
        const auto& set = sets[r];
        // For the steam locomotive, Wheel0 drives 1 to 5 (radius 0.68) and Wheel6 drives 7 to 9
        // (radius 0.38).
        Json& driver = wheels[size_t(set.front())];
        addComponent(driver, Json{{"type", "DriverWheel"}, {"car", carPath}, {"radius", round3(r)}});
        Json copies = Json::array();
        // Starts at 1 because the component sits on the first wheel itself. A size with a single
        // wheel gets an empty list.
        for (size_t k = 1; k < set.size(); ++k)
            copies.push_back(fmt::format("{}/Wheels/Wheel{}", carPath, set[k]));
        addComponent(driver, Json{{"type", "RotationForWheel"},
                                  {"Wheeeel", "."},
                                  {"wheeelarray", copies},
                                  {"FrontWheelArray", Json::array()}});
    }
    // The wheels are moved out only now: the loop above still adds components to them in place.
    for (auto& w : wheels) addChild(group, std::move(w));
    return group;
}

} // namespace ws::content
