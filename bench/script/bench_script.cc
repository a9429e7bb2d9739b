// Loading the largest script the tables hold: 801 file entries, 64 of each
// other record, 64 comment groups of 16 lines and 5 profile files of 16
// groups of 110 entries, plain and scrambled. Counts the heap allocations
// of one load, which should be the model, its pool's first block and the
// pool's few geometric growths, never one per line.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "script/script_scrambler.h"
#include "script/script_sections.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

// The replacements pair malloc with free; GCC cannot see through the
// replaced operators and warns of a mismatch that is not there.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::string LargestScript() {
  std::string s = "[setup]\nPACKAGENAME,P\nCAPTIONNAME,C\nAPPNAME,A\nRELEASESTRING,R\nCOPYRIGHTSTR,C\n";
  s += "[disks]\n";
  for (int i = 0; i < varno::kMaxDisks; ++i) s += std::to_string(i) + ",A:\\,D" + std::to_string(i) + "\n";
  s += "[directories]\n0,C:\\PROG\n";
  for (int i = 1; i < varno::kMaxDirectories; ++i) s += "K" + std::to_string(i) + ",\\K\n";
  s += "[apps]\n";
  for (int i = 0; i < varno::kMaxFileEntries; ++i) s += "0,R,0,,F" + std::to_string(i) + ",,,,1\n";
  s += "[progman]\n";
  for (int i = 0; i < varno::kMaxProgramGroups; ++i) s += "1,G\n";
  s += "[exec]\nRUN.EXE\n[comments]\n";
  for (int g = 0; g < varno::kMaxCommentGroups; ++g) {
    s += "@" + std::to_string(g) + "\n";
    for (int l = 0; l < varno::kMaxCommentLines; ++l) s += "c\n";
  }
  s += "[ini]\n";
  for (int f = 0; f < varno::kMaxProfileFiles; ++f) {
    s += "IniFileName:f" + std::to_string(f) + "\n";
    for (int g = 0; g < varno::kMaxProfileGroups; ++g) {
      s += "[g]\n";
      for (int e = 0; e < varno::kMaxProfileEntries; ++e) s += "k=v\n";
    }
  }
  return s;
}

void Load(benchmark::State& state, const std::string& file) {
  long perLoad = 0;
  std::size_t pool = 0;
  for (auto _ : state) {
    const long before = allocations.load(std::memory_order_relaxed);
    std::unique_ptr<varno::ScriptModel> model = varno::CreateScriptModel();
    varno::MemoryByteSource source(file);
    const int accepted = varno::ParseScript(source, *model);
    perLoad = allocations.load(std::memory_order_relaxed) - before;
    pool = model->PoolUsed();
    if (!accepted || model->profileFileIndex != varno::kMaxProfileFiles ||
        model->profileFiles[4].groups[15].entries[109] == 0) {
      state.SkipWithError("the largest script did not load whole");
      break;
    }
    benchmark::DoNotOptimize(model.get());
  }
  state.counters["allocs_per_load"] = static_cast<double>(perLoad);
  state.counters["pool_bytes"] = static_cast<double>(pool);
  state.counters["model_bytes"] = static_cast<double>(sizeof(varno::ScriptModel));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

void BM_LoadLargestScript(benchmark::State& state) {
  static const std::string file = LargestScript();
  Load(state, file);
}
BENCHMARK(BM_LoadLargestScript)->Unit(benchmark::kMicrosecond);

void BM_LoadLargestScriptScrambled(benchmark::State& state) {
  static const std::string file = varno::ScrambleScript(LargestScript());
  Load(state, file);
}
BENCHMARK(BM_LoadLargestScriptScrambled)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
