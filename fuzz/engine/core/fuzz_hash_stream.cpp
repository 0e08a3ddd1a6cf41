// Loading a hash table stream never crashes or allocates by a length it was told; what loads
// saves and loads again to the same pairs.
#include <cstdlib>
#include <string>

#include "portable/byte_stream.h"

#include "core/errors.h"
#include "core/hash_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pkw::TStringHashTable table(false, 2.0, 0);
  table.Put("before", "load");
  winlib::TMemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    table.LoadFromStream(in);
  } catch (const pkw::EReadError&) {
    std::string v;
    if (table.Count() != 1 || !table.TryGetValue("before", v) || v != "load") std::abort();
    return 0;
  }
  winlib::TMemoryStream out;
  table.SaveToStream(out);
  pkw::TStringHashTable again(false, 2.0, 0);
  winlib::TMemoryStream back(out.Data());
  again.LoadFromStream(back);
  if (again.Count() != table.Count()) std::abort();
  for (auto it = table.GetEnumerator(); it.MoveNext();) {
    std::string v;
    if (!again.TryGetValue(it.CurrentKey(), v) || v != it.CurrentValue()) std::abort();
  }
  return 0;
}
