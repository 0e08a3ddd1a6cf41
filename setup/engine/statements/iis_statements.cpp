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
#include "core/script_model.h"
#include "script/statement_param_names.h"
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
  // The marks are stripped from the parameter. When that leaves nothing, the parameter is used as
  // written. Upper-casing makes "site" and "$SITE$" the same variable.
  std::string name = StripVariableMarks(run.Param(n));
  if (name.empty()) name = run.Param(n);
  DefineVariable(run.state, winlib::AnsiUpperCase(name), value, ActionContext(run));
}

// The parameter's text from PathParam, read by TextToBool.
bool BoolParam(const TScriptRun& run, int n) { return TextToBool(PathParam(run, n)); }

// Text before and after the first "|"; the whole text is the first part when there is none.
std::pair<std::string, std::string> SplitAtBar(const std::string& text) {
  // Only the first bar splits: "2|Pool" gives "2" and "Pool", "2" gives "2" and "", and "a|b|c"
  // gives "a" and "b|c".
  const size_t bar = text.find('|');
  if (bar == std::string::npos) return {text, std::string()};
  return {text.substr(0, bar), text.substr(bar + 1)};
}

// With no web server the list, and so the variable of parameter 1, is empty.
void GetSiteList(TScriptRun& run) { WriteNamedResult(run, 1, GetWebSiteList(run.host.Automation())); }

void GetSiteIndex(TScriptRun& run) {
  // The translated, expanded description must match a site's description exactly; no match writes
  // "0".
  const std::string description = ExpandPath(run.state, TranslatedParam(run, kGetIISSiteIndexSiteDescription, 1));
  WriteNamedResult(run, 2, std::to_string(FindWebSiteIndex(run.host.Automation(), description)));
}

void GetProperty(TScriptRun& run) {
  // The scope object is held until the statement returns, so the server call below runs inside it.
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  // A site number that is no integer skips the server and writes "!ERROR!", the same as a failed
  // read.
  const std::optional<int32_t> site = TryStrToInt(PathParam(run, kGetIISPropertySiteNumber));
  const std::string value =
      site ? GetIISProperty(run.host.Automation(), *site, BoolParam(run, kGetIISPropertySiteLevel),
                            PathParam(run, kGetIISPropertyVirtualFolder), PathParam(run, kGetIISPropertyPropertyName))
           : std::string(kIisPropertyError);
  // The result goes to the variable named by parameter 6.
  WriteNamedResult(run, 6, value);
}

void SetProperty(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  // A site number that is no integer writes nothing. The answer of SetIISProperty is not checked,
  // so a failed write goes unreported.
  if (const std::optional<int32_t> site = TryStrToInt(PathParam(run, kSetIISPropertySiteNumber)))
    SetIISProperty(run.host.Automation(), *site, BoolParam(run, kSetIISPropertySiteLevel),
                   PathParam(run, kSetIISPropertyVirtualFolder), PathParam(run, kSetIISPropertyPropertyName),
                   PathParam(run, kSetIISPropertyValue));
}

void CreateSite(TScriptRun& run) {
  // A number parameter StrToInt cannot read ends the statement with its EConvertError logged, and
  // CreateWebSite is never called.
  try {
    WebSiteSettings s;
    s.description = ExpandPath(run.state, TranslatedParam(run, kCreateIISSiteDescription, 1));
    s.siteNumber = PathParam(run, kCreateIISSiteSiteNumber);
    s.ipAddress = PathParam(run, kCreateIISSiteIPAddress);
    s.hostHeader = PathParam(run, kCreateIISSiteHostHeader);
    s.port = PathParam(run, kCreateIISSitePort);
    s.sslPort = PathParam(run, kCreateIISSiteSSLPort);
    s.connectionTimeout = StrToInt(PathParam(run, kCreateIISSiteConnectionTimeout));
    s.keepAlive = BoolParam(run, kCreateIISSiteKeepAlive);
    s.logging = BoolParam(run, kCreateIISSiteLogging);
    s.enableAsp = BoolParam(run, kCreateIISSiteEnableASP);
    s.enablePrograms = BoolParam(run, kCreateIISSiteEnablePrograms);
    s.unlimitedConnections = BoolParam(run, kCreateIISSiteUnlimitedConnections);
    s.maxConnections = StrToInt(PathParam(run, kCreateIISSiteMaximumConnections));
    s.serverSize = StrToInt(PathParam(run, kCreateIISSiteServerSize));
    // The answer is not used: a failed creation leaves no trace in the script.
    CreateWebSite(run.host.Automation(), s);
  } catch (const EConvertError& e) {
    run.host.Log("    Create IIS Site: " + std::string(e.what()));
  }
}

// aspnet_regiis of the framework version registers ASP.NET for the new folder.
void RegisterAspNet(TScriptRun& run, const std::string& framework, const std::string& folderPath) {
  // "1" and "2" name fixed framework folders; any other text is used as the folder name as given.
  const std::string version = framework == "1" ? "v1.1.4322" : framework == "2" ? "v2.0.50727" : framework;
  // For example, site "1" and folder "app" give "w3svc/1/Root/app".
  const std::string metabase =
      "w3svc/" + PathParam(run, kCreateVirtualFolderSiteNumber) + "/" + VirtualFolderPath(folderPath);
  const auto quoted = QuotedArgument(metabase);
  // A path that cannot be quoted is not passed to the tool. The refusal is only logged, and the
  // folder stays created.
  if (!quoted) {
    run.host.Log("    Create Virtual Folder: \"" + metabase + "\" cannot be quoted; ASP.NET is not registered");
    return;
  }
  // The tool runs from the framework folder under the Windows folder, which is also its working
  // folder.
  const std::string folder = run.host.SystemProbes().WindowsDir() + "Microsoft.NET\\Framework\\" + version + "\\";
  RunTool(run, folder + "aspnet_regiis.exe", "-s " + *quoted, folder);
}

void CreateFolder(TScriptRun& run) {
  try {
    VirtualFolderSettings s;
    // Two parameters each carry two values: "protection|pool" and "level|framework". A missing
    // framework becomes "0", which means no ASP.NET registration.
    const auto [protection, pool] = SplitAtBar(PathParam(run, kCreateVirtualFolderProtectionAndPool));
    auto [level, framework] = SplitAtBar(PathParam(run, kCreateVirtualFolderExecuteLevelAndFramework));
    if (framework.empty()) framework = "0";
    // A protection or level StrToInt cannot read throws EConvertError; it is logged and no folder
    // is made.
    s.protection = StrToInt(protection);
    s.poolName = pool;
    s.executeLevel = StrToInt(level);
    const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
    s.folderPath = ExpandPath(run.state, TranslatedParam(run, kCreateVirtualFolderFolderPath, 1));
    s.physicalPath = PathParam(run, kCreateVirtualFolderPhysicalPath);
    s.readSource = BoolParam(run, kCreateVirtualFolderReadSource);
    s.read = BoolParam(run, kCreateVirtualFolderRead);
    s.write = BoolParam(run, kCreateVirtualFolderWrite);
    s.browse = BoolParam(run, kCreateVirtualFolderDirectoryBrowsing);
    s.log = BoolParam(run, kCreateVirtualFolderLogVisits);
    s.index = BoolParam(run, kCreateVirtualFolderIndexContent);
    s.defaultDocumentOn = BoolParam(run, kCreateVirtualFolderDefaultDocumentOn);
    s.defaultDocuments = ExpandPath(run.state, TranslatedParam(run, kCreateVirtualFolderDefaultDocuments, 2));
    s.footer = ExpandPath(run.state, TranslatedParam(run, kCreateVirtualFolderDocumentFooter, 3));
    s.anonymous = BoolParam(run, kCreateVirtualFolderAnonymous);
    s.ntlm = BoolParam(run, kCreateVirtualFolderNTLM);
    s.basic = BoolParam(run, kCreateVirtualFolderBasic);
    s.mimeList = PathParam(run, kCreateVirtualFolderMIMEList);
    // The site number is read last; text StrToInt cannot read aborts the statement through the
    // same handler.
    s.site = StrToInt(PathParam(run, kCreateVirtualFolderSiteNumber));
    // ASP.NET is registered only when the folder was made and a framework other than "0" was
    // named.
    if (CreateVirtualFolder(run.host.Automation(), s) && framework != "0") RegisterAspNet(run, framework, s.folderPath);
  } catch (const EConvertError& e) {
    run.host.Log("    Create Virtual Folder: " + std::string(e.what()));
  }
}

void DeleteSite(TScriptRun& run) {
  // A site number that is no integer is ignored, and the result of the delete is not reported.
  if (const std::optional<int32_t> site = TryStrToInt(PathParam(run, kDeleteIISSiteSiteNumber)))
    DeleteWebSite(run.host.Automation(), *site);
}

void DeleteFolder(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  if (const std::optional<int32_t> site = TryStrToInt(PathParam(run, kDeleteVirtualFolderSiteNumber)))
    DeleteVirtualFolder(run.host.Automation(), *site, PathParam(run, kDeleteVirtualFolderVirtualFolder));
}

void ControlSite(TScriptRun& run) {
  const std::optional<int32_t> site = TryStrToInt(PathParam(run, kControlIISSiteSiteNumber));
  // Nothing happens unless both the site and the action parse as integers.
  const std::optional<int32_t> action = TryStrToInt(run.Param(kControlIISSiteAction));
  if (site && action) ControlWebSite(run.host.Automation(), *site, *action);
}

void AnonymousUser(TScriptRun& run) {
  // With no result variable named, the server is not asked, so no temporary site is created.
  if (run.Param(kIISAnonymousUserResultVariable).empty()) return;
  WriteResultVariable(run.state, run.Param(kIISAnonymousUserResultVariable),
                      GetDefaultAnonymousUser(run.host.Automation()), ActionContext(run));
}

}  // namespace

// Each statement name is bound to its handler here, so a script statement of that name runs it.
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
