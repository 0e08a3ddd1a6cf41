// Comma text: writing a list and reading it back gives the same list, for any items; reading
// any text never fails, and what it reads survives another round trip; the variable store's
// import of its own export restores it.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>

#include "core/engine_state.h"
#include "portable/string_list.h"
#include "core/variables.h"

namespace {

// The store's pairs in a fixed order: import defines them in export order, which can reverse
// entries that share a bucket.
std::vector<std::string> SortedPairs(const pkw::EngineState& engine) {
  winlib::TStringList list;
  engine.variables.ExportPairs(list);
  std::vector<std::string> pairs;
  for (int i = 0; i + 1 < list.Count(); i += 2) pairs.push_back(list[i] + '\0' + list[i + 1]);
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<std::string> items;
  while (in.remaining_bytes() > 0 && items.size() < 64) items.push_back(in.ConsumeRandomLengthString(64));

  auto parsed = winlib::ParseCommaText(winlib::ToCommaText(items));
  if (!parsed.wellFormed || parsed.items != items) std::abort();

  std::string raw(reinterpret_cast<const char*>(data), size);
  auto any = winlib::ParseCommaText(raw);
  if (winlib::ParseCommaText(winlib::ToCommaText(any.items)).items != any.items) std::abort();

  static pkw::EngineState engine;
  engine.variables.Clear();
  for (size_t i = 0; i + 1 < items.size(); i += 2) engine.variables.Define(items[i], items[i + 1]);
  std::string exported = pkw::ExportVariables(engine);
  std::vector<std::string> before = SortedPairs(engine);
  engine.variables.Clear();
  engine.variables.Define("STALE", "x");
  bool taken = pkw::ImportVariables(engine, exported);
  if (exported.empty()) {
    if (taken || !pkw::IsVariableDefined(engine, "STALE")) std::abort();  // nothing returned: store kept
  } else if (!taken || SortedPairs(engine) != before) {
    std::abort();
  }
  return 0;
}
