#pragma once
// The access-list edits of "Set Access Control", apart from the system that stores the lists.
#include <optional>
#include <string>
#include <string_view>

#include "seams/security.h"

namespace pkw {

inline constexpr uint8_t kObjectInheritAce = 0x1, kContainerInheritAce = 0x2, kInheritOnlyAce = 0x8,
                         kInheritedAce = 0x10;
inline constexpr char kEveryoneSid[] = "S-1-1-0";
inline constexpr char kAuthenticatedUsersSid[] = "S-1-5-11";
inline constexpr uint32_t kFileReadAccess = 0x1200A9, kFileFullAccess = 0x1F01FF;
inline constexpr uint32_t kPrinterUseAccess = 0x20008, kPrinterAllAccess = 0xF000C, kJobAllAccess = 0xF0010;

// The account's own entries removed (inherited ones stay: they belong to the parent), then one
// allowed entry inherited by subfolders and files: read and execute, or full access.
void SetFileAccess(AccessList& list, std::string_view sid, bool full);
// The account's own entries removed, then: use of the printer, or managing it plus (for its
// documents) every job right.
void SetPrinterAccess(AccessList& list, std::string_view sid, bool full);
// A null list becomes an empty one; a present list is left as it is.
void MakeEmptyAccess(AccessList& list);
// The list dropped: everyone gets every right.
void MakeNullAccess(AccessList& list);
// Null, then empty: a present list without own entries.
void ClearAccess(AccessList& list);

// A registry key as the script names it ("HKLM\Software\X", "HKEY_LOCAL_MACHINE\...",
// "MACHINE\...") in the system's form for security calls ("MACHINE\Software\X"); none for an
// unknown root or a name without key path.
std::optional<std::string> RegistrySecurityName(std::string_view name);

}  // namespace pkw
