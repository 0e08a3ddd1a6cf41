#pragma once
// Whether a registry key may be deleted: the one check behind every key the setup removes (a
// tree, a key without subkeys, an empty key). A key path built from an empty variable can name
// a hive or one of the system's own keys; no spelling of one of those gets through.
#include <string>
#include <string_view>

namespace pkw {

// Why the key may not be deleted ('' when it may). fullKey starts with its root, long or short
// ("HKEY_USERS\S-1-5-18", "HKLM\SOFTWARE"); its names are read as the registry reads them
// (any case, blanks around a name and empty names between separators do not count).
// Refused: a root, a hive's top (every key directly below HKEY_USERS: a user's SID, its
// "_Classes" twin, ".DEFAULT"), every first-level key of a user's or the machine's hive
// (Software, Control Panel, Environment, SOFTWARE, SYSTEM, SAM...), the class roots ("*",
// CLSID, Interface...) wherever the classes are seen from, and the system's standard keys
// below Software (Microsoft, Policies, the 32-bit view's Wow6432Node, Windows\CurrentVersion
// and Windows NT\CurrentVersion with every key directly below them), the control sets and each
// key directly below a control set's Control.
std::string WhyNotToDeleteKey(std::string_view fullKey);

}  // namespace pkw
