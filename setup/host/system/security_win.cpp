/*
 * Wraps the Win32 calls for network shares, account SIDs and object access lists behind the
 * WinSecurity seam. Share calls resolve their netapi32 entry once and pass the NET_API_STATUS
 * through unchanged. SIDs leave as "S-1-…" text, so callers never hold raw SID memory. ReadAccess
 * and WriteAccess form a pair: ReadAccess turns a DACL into an AccessList of allowed and denied
 * entries, and WriteAccess rebuilds a DACL from such a list, writing only the entries not marked
 * inherited.
 */
#include "system/security_win.h"

#include <windows.h>
#include <aclapi.h>
#include <lm.h>
#include <sddl.h>

#include <memory>
#include <vector>

#include "win32/com.h"
#include "win32/handle.h"
#include "win32/system_library.h"

namespace pkw {

namespace {

template <class T>
using LocalPtr = winlib::unique_hlocal_ptr<T>;

// The share functions come from netapi32, which nothing else needs: bound at their first call.
decltype(&::NetShareAdd) ShareAdd() {
  // A function-local static, so the lookup runs once; a missing export is cached as null and every
  // later call sees it too.
  static const auto fn = winlib::SystemProc<decltype(&::NetShareAdd)>("netapi32.dll", "NetShareAdd");
  return fn;
}
decltype(&::NetShareDel) ShareDel() {
  static const auto fn = winlib::SystemProc<decltype(&::NetShareDel)>("netapi32.dll", "NetShareDel");
  return fn;
}

// The server for the share functions: none means this computer.
LPWSTR ServerOrNull(std::wstring& server) { return server.empty() ? nullptr : server.data(); }

// ConvertSidToStringSidW allocates with LocalAlloc; the owner releases it when this returns, after
// the 8-bit copy is made. A failed conversion gives nullopt.
std::optional<std::string> SidText(PSID sid) {
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return std::nullopt;
  const LocalPtr<wchar_t> owner(text);
  return winlib::WideToAnsi(text);
}

// Only the registry view changes the answer for registry keys; the view is ignored for every other
// kind.
SE_OBJECT_TYPE ObjectType(SecuredObject kind, uint32_t registryView) {
  switch (kind) {
    case SecuredObject::File:
      return SE_FILE_OBJECT;
    case SecuredObject::Share:
      return SE_LMSHARE;
    case SecuredObject::Service:
      return SE_SERVICE;
    case SecuredObject::Printer:
      return SE_PRINTER;
    case SecuredObject::RegistryKey:
      break;
  }
  if (registryView == KEY_WOW64_32KEY) return SE_REGISTRY_WOW64_32KEY;
  // A 32-bit program reaches the 64-bit view through the type the headers here do not name.
  if (registryView == KEY_WOW64_64KEY && sizeof(void*) == 4) return static_cast<SE_OBJECT_TYPE>(13);
  return SE_REGISTRY_KEY;
}

}  // namespace

// The wide strings must outlive the NetShareAdd call, because the info record points into their
// buffers. A max-uses value of -1 means no limit on connections.
uint32_t WinSecurity::CreateShare(const ShareRequest& request) {
  std::wstring path = winlib::AnsiToWide(request.path), name = winlib::AnsiToWide(request.name),
               remark = winlib::AnsiToWide(request.remark), server = winlib::AnsiToWide(request.server);
  SHARE_INFO_2 info{};
  info.shi2_netname = name.data();
  info.shi2_type = request.printer ? STYPE_PRINTQ : STYPE_DISKTREE;
  info.shi2_remark = remark.data();
  info.shi2_permissions = ACCESS_ALL;
  info.shi2_max_uses = static_cast<DWORD>(-1);
  info.shi2_path = path.data();
  info.shi2_passwd = nullptr;
  DWORD badParameter = 0;
  // Returns ERROR_PROC_NOT_FOUND when netapi32 lacks the export, instead of calling through null.
  if (!ShareAdd()) return ERROR_PROC_NOT_FOUND;
  return ShareAdd()(ServerOrNull(server), 2, reinterpret_cast<LPBYTE>(&info), &badParameter);
}

uint32_t WinSecurity::DeleteShare(std::string_view name, std::string_view server) {
  std::wstring wideName = winlib::AnsiToWide(name), wideServer = winlib::AnsiToWide(server);
  if (!ShareDel()) return ERROR_PROC_NOT_FOUND;
  return ShareDel()(ServerOrNull(wideServer), wideName.data(), 0);
}

// The first lookup passes no buffers and only learns the sizes. A SID size of 0 means the account
// was not found, and nullopt follows. The domain gets one spare character.
std::optional<std::string> WinSecurity::AccountSid(std::string_view account) {
  const std::wstring name = winlib::AnsiToWide(account);
  if (name.empty()) return std::nullopt;
  DWORD sidSize = 0, domainSize = 0;
  SID_NAME_USE use;
  LookupAccountNameW(nullptr, name.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use);
  if (sidSize == 0) return std::nullopt;
  std::vector<BYTE> sid(sidSize);
  std::wstring domain(domainSize + 1, L'\0');
  if (!LookupAccountNameW(nullptr, name.c_str(), sid.data(), &sidSize, domain.data(), &domainSize, &use))
    return std::nullopt;
  return SidText(sid.data());
}

// Reads the process token, not a thread's impersonation token. The first query only learns the
// buffer size.
std::optional<std::string> WinSecurity::CurrentUserSid() {
  winlib::unique_handle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return std::nullopt;
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return std::nullopt;
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return std::nullopt;
  return SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

// GetNamedSecurityInfoW allocates one descriptor, and dacl points into it. The owner must
// therefore live until the loop has copied every entry. A null DACL gives present=false; an empty
// one gives present=true with no entries.
std::optional<AccessList> WinSecurity::ReadAccess(SecuredObject kind, std::string_view name, uint32_t registryView) {
  std::wstring wide = winlib::AnsiToWide(name);
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(wide.data(), ObjectType(kind, registryView), DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return std::nullopt;
  const LocalPtr<void> owner(descriptor);
  AccessList list;
  list.present = dacl != nullptr;
  if (!dacl) return list;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) return std::nullopt;
    const auto* header = static_cast<ACE_HEADER*>(ace);
    const bool allowed = header->AceType == ACCESS_ALLOWED_ACE_TYPE;
    if (!allowed && header->AceType != ACCESS_DENIED_ACE_TYPE) {
      // An own entry of another kind would be lost on the next write: refuse the object.
      if (!(header->AceFlags & INHERITED_ACE)) return std::nullopt;
      continue;
    }
    // Allowed and denied entries share their layout.
    auto* entry = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    auto sid = SidText(&entry->SidStart);
    if (!sid) return std::nullopt;
    list.entries.push_back({std::move(*sid), entry->Mask, header->AceFlags, allowed});
  }
  return list;
}

// Two passes over the list, both skipping inherited entries so that sids[next] lines up with the
// entry. The first pass converts SIDs and sums the size; the second adds the entries in list
// order. A list that is not present writes a null DACL.
uint32_t WinSecurity::WriteAccess(SecuredObject kind, std::string_view name, uint32_t registryView,
                                  const AccessList& list) {
  std::wstring wide = winlib::AnsiToWide(name);
  const SE_OBJECT_TYPE type = ObjectType(kind, registryView);
  if (!list.present)
    return SetNamedSecurityInfoW(wide.data(), type, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr);
  std::vector<LocalPtr<void>> sids;
  DWORD size = sizeof(ACL);
  for (const AccessEntry& e : list.entries) {
    if (e.flags & INHERITED_ACE) continue;
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(winlib::AnsiToWide(e.sid).c_str(), &sid)) return GetLastError();
    sids.emplace_back(sid);
    // Each entry takes the structure minus its SidStart placeholder plus the SID. Example:
    // S-1-5-32-544 is 16 bytes, so 12 - 4 + 16 = 24; with the 8-byte ACL header one entry needs
    // 32.
    size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
  }
  // The size is rounded up to whole DWORDs so the ACL sits DWORD-aligned: 32 bytes give (32+3)/4 =
  // 8 DWORDs.
  std::vector<DWORD> buffer((size + sizeof(DWORD) - 1) / sizeof(DWORD));
  auto* acl = reinterpret_cast<PACL>(buffer.data());
  if (!InitializeAcl(acl, size, ACL_REVISION)) return GetLastError();
  size_t next = 0;
  for (const AccessEntry& e : list.entries) {
    if (e.flags & INHERITED_ACE) continue;
    PSID sid = sids[next++].get();
    const BOOL added = e.allowed ? AddAccessAllowedAceEx(acl, ACL_REVISION, e.flags, e.mask, sid)
                                 : AddAccessDeniedAceEx(acl, ACL_REVISION, e.flags, e.mask, sid);
    if (!added) return GetLastError();
  }
  return SetNamedSecurityInfoW(wide.data(), type, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr);
}

}  // namespace pkw
