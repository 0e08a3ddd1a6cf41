// Shares and access control: "Create Share" and "Delete Share" on this computer or a named
// server, and "Set Access Control" editing the access list of a file or folder, share,
// registry key, service or printer. Names and account names reach the system only as API
// arguments. A refused operation is logged and the script goes on.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_state.h"
#include "core/variables.h"
#include "install/recorded_actions.h"
#include "script/script_run.h"
#include "script/statement_param_names.h"
#include "script/statement_params.h"
#include "script/statements_registry.h"
#include "seams/host.h"
#include "statements/access_lists.h"

namespace pkw {

namespace {

// The text before the first "|" and the text after it.
std::pair<std::string, std::string> SplitAtBar(std::string_view text) {
  // Only the first bar splits, so "C:\Data|srv" gives {"C:\Data", "srv"} and "a|b|c" gives {"a",
  // "b|c"}. Text without a bar comes back whole, with an empty second half.
  const size_t bar = text.find('|');
  if (bar == std::string_view::npos) return {std::string(text), {}};
  return {std::string(text.substr(0, bar)), std::string(text.substr(bar + 1))};
}

// An error of 0 means the operation succeeded and nothing is logged. Any other code is logged with
// its number, and the statement still returns normally.
void LogRefusal(TScriptRun& run, std::string_view what, uint32_t error) {
  if (error != 0)
    run.host.Log("    " + run.command + ": " + std::string(what) + " refused (" + std::to_string(error) + ")");
}

// One parameter carries the folder and the server joined by a bar. Without a bar, the server is
// empty.
void CreateShare(TScriptRun& run) {
  // Held in a local, so redirection stays off until the statement returns.
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  auto [folder, server] = SplitAtBar(run.Param(kCreateShareFolderAndServer));
  ShareRequest request;
  request.path = ExpandPath(run.state, folder);
  request.server = ExpandPath(run.state, server);
  request.name = ExpandPath(run.state, TranslatedParam(run, kCreateShareShareName, 1));
  request.remark = ExpandPath(run.state, TranslatedParam(run, kCreateShareRemark, 2));
  // A path shares a folder, a bare name a printer.
  request.printer = request.path.find_first_of("\\:") == std::string::npos;
  if (!request.printer) {
    // "D:" becomes "D:\" and "C:\Data\" becomes "C:\Data". A root such as "C:\" has size 3, so it
    // keeps its backslash.
    if (request.path.size() == 2 && request.path[1] == ':')
      request.path += '\\';
    else if (request.path.size() > 3 && request.path.back() == '\\')
      request.path.pop_back();
  }
  LogRefusal(run, "sharing \"" + request.path + "\" as \"" + request.name + "\"",
             run.host.Security().CreateShare(request));
}

void DeleteShare(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  // The share name and server arrive joined by a bar in one translated parameter. Each half is
  // expanded on its own.
  const auto [name, server] = SplitAtBar(TranslatedParam(run, kDeleteShareShareNameAndServer, 1));
  const std::string share = ExpandPath(run.state, name);
  LogRefusal(run, "deleting share \"" + share + "\"",
             run.host.Security().DeleteShare(share, ExpandPath(run.state, server)));
}

// Holds one object's access list as read, with its kind and system name fixed at construction.
// Callers edit through List() and then call WriteBack, which sends the list as it stands right
// then. It keeps a reference to the run, so it must not outlive the statement.
class AccessEditor {
 public:
  AccessEditor(TScriptRun& run, SecuredObject kind, std::string name, AccessList list)
      : run_(run), kind_(kind), name_(std::move(name)), list_(std::move(list)) {}
  AccessList& List() { return list_; }
  void WriteBack() {
    LogRefusal(run_, "writing the access list of \"" + name_ + "\"",
               run_.host.Security().WriteAccess(kind_, name_, run_.state.recorded.RegistryViewFlag, list_));
  }

 private:
  TScriptRun& run_;
  SecuredObject kind_;
  std::string name_;
  AccessList list_;
};

// Parameters are read by number: 12 to 16 choose the object kind. 9, 10 and 11 choose the action,
// tested in that order, so only the first one set takes effect.
void SetAccessControl(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  const auto view = StatementRegistryViewScope(run.host.SystemProbes(), run.state);
  const std::string name = TranslatedParam(run, kSetAccessControlObjectName, 1);
  const std::string account = TranslatedParam(run, kSetAccessControlAccountName, 2);
  const auto flag = [&run](int n) { return TextToBool(PathParam(run, n)); };
  ISecurity& security = run.host.Security();

  // The last kind asked for wins.
  std::optional<SecuredObject> kind;
  // With both 12 and 14 set, the loop ends on RegistryKey.
  const std::pair<int, SecuredObject> kinds[] = {{12, SecuredObject::File},
                                                 {13, SecuredObject::Share},
                                                 {14, SecuredObject::RegistryKey},
                                                 {15, SecuredObject::Service},
                                                 {16, SecuredObject::Printer}};
  for (const auto& [n, k] : kinds)
    if (flag(n)) kind = k;
  if (!kind) {
    run.host.Log("    " + run.command + ": no kind of object is named; nothing changed");
    return;
  }
  std::string objectName = ExpandPath(run.state, name);
  // A registry key is converted to the name the security calls take. A name with no such form ends
  // the statement unchanged.
  if (*kind == SecuredObject::RegistryKey) {
    const auto systemName = RegistrySecurityName(objectName);
    if (!systemName) {
      run.host.Log("    " + run.command + ": \"" + objectName + "\" names no registry key; nothing changed");
      return;
    }
    objectName = *systemName;
  }
  auto list = security.ReadAccess(*kind, objectName, run.state.recorded.RegistryViewFlag);
  if (!list) {
    run.host.Log("    " + run.command + ": the access list of \"" + objectName + "\" cannot be read; nothing changed");
    return;
  }
  AccessEditor editor(run, *kind, objectName, std::move(*list));

  // Grant: the SIDs come from flags 2 to 5. A missing current-user SID is skipped silently, while
  // an account that does not resolve is logged and skipped.
  if (flag(9)) {
    std::vector<std::string> sids;
    if (flag(2)) sids.emplace_back(kEveryoneSid);
    if (flag(3)) {
      if (auto sid = security.CurrentUserSid()) sids.push_back(std::move(*sid));
    }
    if (flag(4)) sids.emplace_back(kAuthenticatedUsersSid);
    if (flag(5)) {
      const std::string named = ExpandPath(run.state, account);
      if (auto sid = security.AccountSid(named))
        sids.push_back(std::move(*sid));
      else
        run.host.Log("    " + run.command + ": the account \"" + named + "\" does not resolve");
    }
    // Flag 16 is the last kind flag, so when it is set the kind is always Printer.
    const bool printer = flag(16);
    for (const std::string& sid : sids) {
      // Each SID gets two passes, limited access (flag 7) and then full access (flag 8). WriteBack
      // runs after every pass, even when its flag is off, so each SID causes two writes.
      for (const bool full : {false, true}) {
        if (flag(full ? 8 : 7)) {
          if (printer)
            SetPrinterAccess(editor.List(), sid, full);
          else
            SetFileAccess(editor.List(), sid, full);
        }
        editor.WriteBack();
      }
    }
  } else if (flag(10)) {
    // Straight to the empty list: never through a stored null list, which would leave the
    // object open to everyone meanwhile.
    MakeEmptyAccess(editor.List());
    // The empty list is stored first. The list is then cleared in memory and written again.
    editor.WriteBack();
    ClearAccess(editor.List());
    editor.WriteBack();
  } else if (flag(11)) {
    MakeEmptyAccess(editor.List());
    editor.WriteBack();
    // Ends on a stored null list, but only after an empty list has been written in between.
    MakeNullAccess(editor.List());
    editor.WriteBack();
  }
}

}  // namespace

void RegisterSecurityStatements() {
  RegisterStatement("Create Share", CreateShare);
  RegisterStatement("Delete Share", DeleteShare);
  RegisterStatement("Set Access Control", SetAccessControl);
}

}  // namespace pkw
