// Hash table against std::unordered_map with the same key folding; the locked variable store;
// expansion of a long text.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/engine_state.h"
#include "core/hash_table.h"
#include "core/variables.h"

namespace {

// Odd i gets "Var_", even i gets "QARN_VALUE_", and i * 7919 keeps every number distinct: i = 0
// gives "QARN_VALUE_0", i = 1 gives "Var_7919".
std::vector<std::string> MakeKeys(size_t n) {
  std::vector<std::string> keys;
  keys.reserve(n);
  for (size_t i = 0; i < n; ++i) keys.push_back((i % 2 ? "Var_" : "QARN_VALUE_") + std::to_string(i * 7919));
  return keys;
}

// Both functors route the standard map through pkw::HashTextKey and pkw::SameTextKey, so the
// baseline hashes and compares keys with the same functions as the table it is measured against.
struct FoldedHash {
  size_t operator()(const std::string& s) const { return pkw::HashTextKey(s); }
};
struct FoldedEqual {
  bool operator()(const std::string& a, const std::string& b) const { return pkw::SameTextKey(a, b); }
};
using FoldedMap = std::unordered_map<std::string, std::string, FoldedHash, FoldedEqual>;

// The table is built anew in every iteration, so the time covers growing it from empty as well as
// the puts; with SetItemsProcessed counting range(0) keys per iteration, the rate reads as puts
// per second.
void BM_HashTablePut(benchmark::State& state) {
  auto keys = MakeKeys(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    pkw::TStringHashTable t(false, 2.0, 0);
    for (const auto& k : keys) t.Put(k, "value");
    benchmark::DoNotOptimize(t.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Mirrors BM_HashTablePut: a fresh map per iteration, the same keys and value.
void BM_UnorderedMapPut(benchmark::State& state) {
  auto keys = MakeKeys(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    FoldedMap m;
    for (const auto& k : keys) m[k] = "value";
    benchmark::DoNotOptimize(m.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The table is filled once, before timing, so only the lookups are measured; v is reused for every
// key.
void BM_HashTableGet(benchmark::State& state) {
  auto keys = MakeKeys(static_cast<size_t>(state.range(0)));
  pkw::TStringHashTable t(false, 2.0, 0);
  for (const auto& k : keys) t.Put(k, "value");
  std::string v;
  for (auto _ : state) {
    for (const auto& k : keys) {
      t.TryGetValue(k, v);
      benchmark::DoNotOptimize(v.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The found value is assigned to v, the same string both lookup benchmarks pass to DoNotOptimize.
void BM_UnorderedMapGet(benchmark::State& state) {
  auto keys = MakeKeys(static_cast<size_t>(state.range(0)));
  FoldedMap m;
  for (const auto& k : keys) m[k] = "value";
  std::string v;
  for (auto _ : state) {
    for (const auto& k : keys) {
      auto it = m.find(k);
      if (it != m.end()) v = it->second;
      benchmark::DoNotOptimize(v.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_HashTablePut)->Arg(200)->Arg(10000)->Arg(100000);
BENCHMARK(BM_UnorderedMapPut)->Arg(200)->Arg(10000)->Arg(100000);
BENCHMARK(BM_HashTableGet)->Arg(200)->Arg(10000)->Arg(100000);
BENCHMARK(BM_UnorderedMapGet)->Arg(200)->Arg(10000)->Arg(100000);

// The store's real size: a few hundred variables, every read through its lock. The threads
// share the one state, as worker threads share the setup's.
void BM_GetVariable(benchmark::State& state) {
  // Static, so every thread of ThreadRange works on the one store and its reads meet on the same
  // lock.
  static pkw::EngineState engine;
  engine.variables.Clear();
  auto keys = MakeKeys(300);
  for (const auto& k : keys) engine.variables.Define(k, "C:\\Program Files\\Tarvell\\");
  // Each thread cycles through the 300 keys on its own: i = 299 wraps to 0.
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pkw::GetVariable(engine, keys[i]));
    i = (i + 1) % keys.size();
  }
  state.SetItemsProcessed(state.iterations());
  engine.variables.Clear();
}
BENCHMARK(BM_GetVariable)->ThreadRange(1, 4);

// A text of n references to the store's few hundred variables, each value holding one more
// reference: time linear in n.
void BM_ExpandVariables(benchmark::State& state) {
  pkw::EngineState engine;
  // Every DIRk value holds a $LEAF$ reference, so each reference in the text needs a second
  // expansion.
  for (int i = 0; i < 300; ++i) {
    std::string n = std::to_string(i);
    engine.variables.Define("DIR" + n, "C:\\d" + n + "\\$LEAF$");
  }
  engine.variables.Define("LEAF", "x");
  std::string text;
  // The text cycles through the 300 names: n = 1000 names DIR0 to DIR99 four times and the rest
  // three times.
  for (int i = 0; i < state.range(0); ++i) text += "$DIR" + std::to_string(i % 300) + "$;";
  for (auto _ : state) benchmark::DoNotOptimize(pkw::ExpandVariables(engine, text));
  // Complexity() fits the measured times against this n.
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExpandVariables)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
