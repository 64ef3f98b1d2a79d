// Cost of the preference store's save, which the game calls from button handlers on the frame
// thread: it has to stay well inside a frame.
#include "engine/prefs/preference_store.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct TempStore {
    fs::path dir;
    ws::PreferenceStore store;
    TempStore() {
        std::string pattern = (fs::temp_directory_path() / "ws-prefs-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir = pattern;
        store.open(dir / "prefs.sqlite3");
    }
    ~TempStore() {
        store.close();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Ten changed keys besides `range(0)` unchanged ones, one durable save per iteration.
void BM_PrefsSaveTenChangedKeys(benchmark::State& state) {
    TempStore t;
    if (!t.store.isOpen()) {
        state.SkipWithError("store did not open");
        return;
    }
    const int stored = int(state.range(0));
    for (int i = 0; i < stored; ++i) t.store.setString("key" + std::to_string(i), "value " + std::to_string(i));
    for (int k = 0; k < 10; ++k) t.store.setInt("changed" + std::to_string(k), 0);
    t.store.save();
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int k = 0; k < 10; ++k) t.store.setInt("changed" + std::to_string(k), round * 10 + k);
        t.store.save();
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_PrefsSaveTenChangedKeys)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Reads and writes touch only the in-memory map; this is what a frame pays per access.
void BM_PrefsReadWrite(benchmark::State& state) {
    ws::PreferenceStore store;
    store.setInt("unlocking_no_pref", 1);
    int v = 0;
    for (auto _ : state) {
        store.setInt("Level", v++ & 7);
        benchmark::DoNotOptimize(store.getInt("unlocking_no_pref"));
    }
}
BENCHMARK(BM_PrefsReadWrite);

} // namespace
