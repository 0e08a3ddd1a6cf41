// The web server statements: sites listed, found, created, controlled and deleted, virtual
// folders made and removed, properties read and written, and the anonymous user of new sites.
// Nothing is recorded for the installer run and no statement fails: a machine without the web
// server, a refused access or a missing site gives the empty list, "0", "!ERROR!", the empty
// user, or no change.
#include <string>

#include "core/program_text.h"
#include "core/errors.h"
#include "core/int_text.h"
#include "core/variables.h"
#include "install/recorded_actions.h"
#include "portable/string_list.h"
#include "script/script_model.h"
#include "script/script_run.h"
#include "script/statement_params.h"
#include "script/statements_registry.h"
#include "seams/host.h"
#include "statements/assembly_statements.h"
#include "statements/iis_admin.h"

namespace pkw {

namespace {

// A result variable named as NAME or $NAME$, written under the upper-case name.
void WriteNamedResult(const TScriptRun& run, int n, std::string_view value) {
  std::string name = StripVariableMarks(run.Param(n));
  if (name.empty()) name = run.Param(n);
  DefineVariable(winlib::AnsiUpperCase(name), value, ActionContext(run));
}

bool BoolParam(const TScriptRun& run, int n) { return TextToBool(PathParam(run, n)); }

// Text before and after the first "|"; the whole text is the first part when there is none.
std::pair<std::string, std::string> SplitAtBar(const std::string& text) {
  const size_t bar = text.find('|');
  if (bar == std::string::npos) return {text, std::string()};
  return {text.substr(0, bar), text.substr(bar + 1)};
}

void GetSiteList(TScriptRun& run) { WriteNamedResult(run, 1, GetWebSiteList(run.host.Automation())); }

void GetSiteIndex(TScriptRun& run) {
  const std::string description = ExpandPath(TranslatedParam(run, 1, 1));
  WriteNamedResult(run, 2, std::to_string(FindWebSiteIndex(run.host.Automation(), description)));
}

void GetProperty(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.InstallSystem());
  const std::optional<int32_t> site = TryStrToInt(PathParam(run, 3));
  const std::string value =
      site ? GetIISProperty(run.host.Automation(), *site, BoolParam(run, 1), PathParam(run, 4), PathParam(run, 5))
           : std::string(kIisPropertyError);
  WriteNamedResult(run, 6, value);
}

void SetProperty(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.InstallSystem());
  if (const std::optional<int32_t> site = TryStrToInt(PathParam(run, 3)))
    SetIISProperty(run.host.Automation(), *site, BoolParam(run, 1), PathParam(run, 4), PathParam(run, 5),
                   PathParam(run, 6));
}

void CreateSite(TScriptRun& run) {
  try {
    WebSiteSettings s;
    s.description = ExpandPath(TranslatedParam(run, 1, 1));
    s.siteNumber = PathParam(run, 2);
    s.ipAddress = PathParam(run, 3);
    s.hostHeader = PathParam(run, 4);
    s.port = PathParam(run, 5);
    s.sslPort = PathParam(run, 6);
    s.connectionTimeout = StrToInt(PathParam(run, 7));
    s.keepAlive = BoolParam(run, 8);
    s.logging = BoolParam(run, 9);
    s.enableAsp = BoolParam(run, 10);
    s.enablePrograms = BoolParam(run, 11);
    s.unlimitedConnections = BoolParam(run, 12);
    s.maxConnections = StrToInt(PathParam(run, 14));
    s.serverSize = StrToInt(PathParam(run, 15));
    CreateWebSite(run.host.Automation(), s);
  } catch (const EConvertError& e) {
    run.host.Log("    Create IIS Site: " + std::string(e.what()));
  }
}

// aspnet_regiis of the framework version registers ASP.NET for the new folder.
void RegisterAspNet(TScriptRun& run, const std::string& framework, const std::string& folderPath) {
  const std::string version = framework == "1" ? "v1.1.4322" : framework == "2" ? "v2.0.50727" : framework;
  const std::string metabase = "w3svc/" + PathParam(run, 18) + "/" + VirtualFolderPath(folderPath);
  const auto quoted = QuotedArgument(metabase);
  if (!quoted) {
    run.host.Log("    Create Virtual Folder: \"" + metabase + "\" cannot be quoted; ASP.NET is not registered");
    return;
  }
  const std::string folder = run.host.SystemProbes().WindowsDir() + "Microsoft.NET\\Framework\\" + version + "\\";
  RunTool(run, folder + "aspnet_regiis.exe", "-s " + *quoted, folder);
}

void CreateFolder(TScriptRun& run) {
  try {
    VirtualFolderSettings s;
    const auto [protection, pool] = SplitAtBar(PathParam(run, 9));
    auto [level, framework] = SplitAtBar(PathParam(run, 10));
    if (framework.empty()) framework = "0";
    s.protection = StrToInt(protection);
    s.poolName = pool;
    s.executeLevel = StrToInt(level);
    const auto redirection = FsRedirectionOffScope(run.host.InstallSystem());
    s.folderPath = ExpandPath(TranslatedParam(run, 1, 1));
    s.physicalPath = PathParam(run, 2);
    s.readSource = BoolParam(run, 3);
    s.read = BoolParam(run, 4);
    s.write = BoolParam(run, 5);
    s.browse = BoolParam(run, 6);
    s.log = BoolParam(run, 7);
    s.index = BoolParam(run, 8);
    s.defaultDocumentOn = BoolParam(run, 11);
    s.defaultDocuments = ExpandPath(TranslatedParam(run, 12, 2));
    s.footer = ExpandPath(TranslatedParam(run, 13, 3));
    s.anonymous = BoolParam(run, 14);
    s.ntlm = BoolParam(run, 15);
    s.basic = BoolParam(run, 16);
    s.mimeList = PathParam(run, 17);
    s.site = StrToInt(PathParam(run, 18));
    if (CreateVirtualFolder(run.host.Automation(), s) && framework != "0") RegisterAspNet(run, framework, s.folderPath);
  } catch (const EConvertError& e) {
    run.host.Log("    Create Virtual Folder: " + std::string(e.what()));
  }
}

void DeleteSite(TScriptRun& run) {
  if (const std::optional<int32_t> site = TryStrToInt(PathParam(run, 1))) DeleteWebSite(run.host.Automation(), *site);
}

void DeleteFolder(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.InstallSystem());
  if (const std::optional<int32_t> site = TryStrToInt(PathParam(run, 1)))
    DeleteVirtualFolder(run.host.Automation(), *site, PathParam(run, 2));
}

void ControlSite(TScriptRun& run) {
  const std::optional<int32_t> site = TryStrToInt(PathParam(run, 1));
  const std::optional<int32_t> action = TryStrToInt(run.Param(2));
  if (site && action) ControlWebSite(run.host.Automation(), *site, *action);
}

void AnonymousUser(TScriptRun& run) {
  if (run.Param(1).empty()) return;
  WriteResultVariable(run.Param(1), GetDefaultAnonymousUser(run.host.Automation()), ActionContext(run));
}

}  // namespace

void RegisterIisStatements() {
  RegisterStatement("Get IIS Site List", GetSiteList);
  RegisterStatement("Get IIS Site Index", GetSiteIndex);
  RegisterStatement("Get IIS Property", GetProperty);
  RegisterStatement("Set IIS Property", SetProperty);
  RegisterStatement("Create IIS Site", CreateSite);
  RegisterStatement("Create Virtual Folder", CreateFolder);
  RegisterStatement("Delete IIS Site", DeleteSite);
  RegisterStatement("Delete Virtual Folder", DeleteFolder);
  RegisterStatement("Control IIS Site", ControlSite);
  RegisterStatement("IIS Anonymous User", AnonymousUser);
}

}  // namespace pkw
