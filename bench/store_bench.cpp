// Cost of one store read and one written-through store write, as game code pays them on every
// property access (nothing is cached above the store).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/Log.h"
#include "platform/store/PersistentStore.h"

namespace {

namespace fs = std::filesystem;
using kezo::platform::PersistentStore;

class BenchStore {
  public:
    BenchStore() {
        std::string pattern = (fs::temp_directory_path() / "kezo-store-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) dir_ = pattern;
        std::string error;
        store_ = PersistentStore::Open((dir_ / "prefs.db").string(), &error);
        // A realistic number of keys: progress, volumes and one "bought" key per fighter.
        if (store_)
            for (int i = 0; i < 64; ++i)
                store_->SetInt("boughtFighter" + std::to_string(i), i & 1);
    }
    ~BenchStore() {
        store_.reset();
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    PersistentStore* Get() { return store_.get(); }

  private:
    fs::path dir_;
    std::unique_ptr<PersistentStore> store_;
};

void BM_StoreGetInt(benchmark::State& state) {
    BenchStore bench;
    PersistentStore* store = bench.Get();
    if (!store) return state.SkipWithError("cannot open a store");
    store->SetInt("levelReach", 7);
    const std::string key = "levelReach";
    for (auto _ : state)
        benchmark::DoNotOptimize(store->GetInt(key, 1));
}
BENCHMARK(BM_StoreGetInt);

void BM_StoreSetInt(benchmark::State& state) {
    BenchStore bench;
    PersistentStore* store = bench.Get();
    if (!store) return state.SkipWithError("cannot open a store");
    const std::string key = "Diamond";
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(store->SetInt(key, ++value));
}
BENCHMARK(BM_StoreSetInt);

}  // namespace

BENCHMARK_MAIN();
