#pragma once
// Entry points for the fuzz targets: each takes one input of outside data and hands it to the
// game's own reader for it, the same code as in the game. libFuzzer drives them (`make fuzz`); the
// test build replays the committed corpus through them (CTest fuzz.replay.*).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ws::fuzz {

struct Target {
    const char* name;
    void (*run)(const std::uint8_t* data, std::size_t size);
};

// Registers the types the readers need; safe to call more than once.
void setUp();
const std::vector<Target>& targets();
const Target* findTarget(const std::string& name);

} // namespace ws::fuzz
