/*
 * Edits access lists in memory, before the system stores them: an account's own entries are
 * replaced by new allowed ones, or the list is made null or empty. Registry key names are
 * translated into the root names the security calls expect. New own entries always go ahead of
 * inherited ones.
 */
#include "statements/access_lists.h"

#include <algorithm>

#include "portable/string_list.h"

namespace pkw {

namespace {

void RemoveOwnEntries(AccessList& list, std::string_view sid) {
  // SIDs match ignoring ASCII case, and inherited entries are spared.
  std::erase_if(list.entries,
                [&](const AccessEntry& e) { return !(e.flags & kInheritedAce) && winlib::AsciiSameText(e.sid, sid); });
}

// New own entries go behind the other own entries and before the inherited ones, the order
// the system keeps.
void AddOwnEntry(AccessList& list, AccessEntry entry) {
  // An entry turns a null list into a present one.
  list.present = true;
  const auto firstInherited = std::find_if(list.entries.begin(), list.entries.end(),
                                           [](const AccessEntry& e) { return (e.flags & kInheritedAce) != 0; });
  // With entries [own A, inherited B] the new one lands between them, giving [A, new, B]; with no
  // inherited entry find_if gives end and the entry is appended.
  list.entries.insert(firstInherited, std::move(entry));
}

}  // namespace

void SetFileAccess(AccessList& list, std::string_view sid, bool full) {
  RemoveOwnEntries(list, sid);
  AddOwnEntry(list, {std::string(sid), full ? kFileFullAccess : kFileReadAccess,
                     static_cast<uint8_t>(kObjectInheritAce | kContainerInheritAce), true});
}

void SetPrinterAccess(AccessList& list, std::string_view sid, bool full) {
  RemoveOwnEntries(list, sid);
  if (!full) {
    AddOwnEntry(list, {std::string(sid), kPrinterUseAccess, 0, true});
    return;
  }
  AddOwnEntry(list, {std::string(sid), kPrinterAllAccess, 0, true});
  // Flags 0x9 (object inherit, inherit only) make the job entry apply to the printer's documents,
  // not the printer; it lands after the printer entry.
  AddOwnEntry(list, {std::string(sid), kJobAllAccess, static_cast<uint8_t>(kObjectInheritAce | kInheritOnlyAce), true});
}

void MakeEmptyAccess(AccessList& list) {
  if (list.present) return;
  list.present = true;
  list.entries.clear();
}

void MakeNullAccess(AccessList& list) {
  list.present = false;
  list.entries.clear();
}

void ClearAccess(AccessList& list) {
  MakeNullAccess(list);
  // Null first drops every entry, inherited ones too; empty then makes the list present.
  MakeEmptyAccess(list);
}

std::optional<std::string> RegistrySecurityName(std::string_view name) {
  const size_t slash = name.find('\\');
  if (slash == std::string_view::npos || slash + 1 >= name.size()) return std::nullopt;
  std::string_view root = name.substr(0, slash);
  // The prefix is stripped only when a root name follows, so "HKEY_USERS" becomes "USERS".
  if (root.size() > 5 && winlib::AsciiSameText(root.substr(0, 5), "HKEY_")) root.remove_prefix(5);
  struct Root {
    std::string_view names[3];
    std::string_view system;
  };
  static constexpr Root kRoots[] = {
      {{"LOCAL_MACHINE", "HKLM", "MACHINE"}, "MACHINE"},     {{"USERS", "HKU", ""}, "USERS"},
      {{"CURRENT_USER", "HKCU", "USER"}, "CURRENT_USER"},    {{"CURRENT_CONFIG", "HKCC", "CONFIG"}, "CURRENT_CONFIG"},
      {{"CLASSES_ROOT", "HKCR", "CLASSES"}, "CLASSES_ROOT"},
  };
  for (const Root& r : kRoots)
    for (std::string_view n : r.names)
      if (!n.empty() && winlib::AsciiSameText(root, n)) return std::string(r.system) + std::string(name.substr(slash));
  return std::nullopt;
}

}  // namespace pkw
