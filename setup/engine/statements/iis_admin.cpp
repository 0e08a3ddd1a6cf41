/*
 * Administers the local web server through late-bound automation calls. Every public function
 * builds its own chain of objects: the namespace object, then the service, then a numbered site,
 * then a virtual folder under "Root" where needed. No object is kept between calls. Property
 * writes reach the server only through the "SetInfo" call that follows them. Each public function
 * wraps its work in a try block and answers its error result on any std::exception, while
 * TryInvoke is used where one failed call must not end the work, such as probing a site number or
 * enabling an optional extension.
 */
#include "statements/iis_admin.h"

#include <exception>

#include "core/int_text.h"
#include "portable/string_list.h"

namespace pkw {

namespace {

using Args = AutomationValue::Array;

// The web service of a new root object.
AutomationObject Service(IAutomation& automation) {
  // The namespace object is created anew on every call, and its GetObject, given a class and a
  // path, hands back the web service.
  const AutomationObject root = automation.CreateObject("IISNamespace");
  return AsObject(root->Invoke("GetObject", {"IIsWebService", "localhost/w3svc"}));
}

// A failed GetObject throws; callers catch AutomationError to treat the number as not taken, then
// create or skip the site.
AutomationObject Site(IAutomationObject& service, int32_t n) {
  return AsObject(service.Invoke("GetObject", {"IIsWebServer", n}));
}

// The folder is looked up by its "Root" path, so "app" becomes "Root/app" and the empty path the
// site's root itself.
AutomationObject Folder(IAutomationObject& site, std::string_view path) {
  return AsObject(site.Invoke("GetObject", {"IIsWebVirtualDir", VirtualFolderPath(path)}));
}

// The method called; false when it fails, which the caller may pass over.
bool TryInvoke(IAutomationObject& object, std::string_view method, const Args& args) {
  try {
    object.Invoke(method, args);
    return true;
  } catch (const AutomationError&) {
    return false;
  }
}

// An int32 value is taken as it is; other values are parsed from their text, so "3" also gives 3.
// Anything else throws AutomationError.
int32_t AsInteger(const AutomationValue& v) {
  if (const auto* n = std::get_if<int32_t>(&v.value)) return *n;
  if (const auto n = TryStrToInt(AsText(v))) return *n;
  throw AutomationError(-1, "not an integer");
}

// Calls each web site among the service's children until visit answers false.
template <class Visit>
void ForEachWebSite(IAutomationObject& service, Visit visit) {
  // Only children whose Class equals "IIsWebServer", compared without case, reach visit; all other
  // children are passed over.
  const auto children = service.Enumerate();
  while (const auto child = children->Next()) {
    const AutomationObject object = AsObject(*child);
    if (winlib::AnsiSameText(AsText(object->GetProperty("Class")), "IIsWebServer") && !visit(*object)) return;
  }
}

// The site's property object: the site itself, or its virtual folder.
AutomationObject PropertyObject(IAutomation& automation, int32_t site, bool siteLevel, std::string_view folder) {
  // siteLevel picks the site object itself; otherwise the folder is looked up under that site, so
  // a missing folder throws and the caller answers its error result.
  const AutomationObject s = Site(*Service(automation), site);
  return siteLevel ? s : Folder(*s, folder);
}

// Step 4 of a virtual folder: the pool named, made when missing; '' when that fails.
std::string EnsurePool(IAutomationObject& service, const std::string& name) {
  try {
    // A failure getting the pools container, or creating or saving a pool, reaches the outer
    // handler and gives '', so the caller leaves AppPoolId unset.
    const AutomationObject pools = AsObject(service.Invoke("GetObject", {"IISApplicationPools", "AppPools"}));
    try {
      // A failed lookup is taken to mean the pool is missing; it is then created and saved before
      // its name is returned.
      pools->Invoke("GetObject", {"IISApplicationPool", name});
    } catch (const AutomationError&) {
      AsObject(pools->Invoke("Create", {"IISApplicationPool", name}))->Invoke("SetInfo", {});
    }
    return name;
  } catch (const std::exception&) {
    return std::string();
  }
}

// Each MIME item appended to the folder's map and saved on its own.
void AddMimeTypes(IAutomation& automation, IAutomationObject& folder, std::string_view list) {
  for (const std::string& item : winlib::ParseCommaText(list).items) {
    // An item without '=' is all extension with an empty type: ".log" gives extension ".log", type
    // "". "x=text/plain" gives "x" and "text/plain".
    const size_t eq = item.find('=');
    // The map is read again for each item, so each append builds on the map the previous SetInfo
    // saved.
    Args map = AsArray(folder.GetProperty("MimeMap"));
    const AutomationObject entry = automation.CreateObject("MimeMap");
    entry->PutProperty("Extension", item.substr(0, eq));
    entry->PutProperty("MimeType", eq == std::string::npos ? std::string() : item.substr(eq + 1));
    map.emplace_back().value = entry;
    folder.PutProperty("MimeMap", map);
    folder.Invoke("SetInfo", {});
  }
}

// The application mode of AppCreate2 for a protection number.
int32_t ApplicationMode(int32_t protection) {
  // Protection 1 (in process) becomes mode 0 and 3 (isolated) mode 1. Protection 2 (pooled) and
  // any other value pass through unchanged.
  if (protection == 1) return 0;
  if (protection == 3) return 1;
  return protection;
}

}  // namespace

std::string VirtualFolderPath(std::string_view path) {
  // For example, "app/img" gives "Root/app/img".
  return path.empty() ? std::string("Root") : "Root/" + std::string(path);
}

int32_t NextFreeSiteNumber(IAutomation& automation) {
  try {
    const AutomationObject service = Service(automation);
    // Numbers are probed from 1, and the first whose GetObject fails is free: with sites 1 and 2
    // present the answer is 3.
    for (int32_t n = 1; n <= kMaxSiteProbes; ++n)
      if (!TryInvoke(*service, "GetObject", {"IIsWebServer", n})) return n;
    return -1;
  } catch (const std::exception&) {
    return -1;  // no server
  }
}

bool CreateWebSite(IAutomation& automation, const WebSiteSettings& s) {
  try {
    // A site number that is not numeric text, such as "", falls back to the first free number. A
    // number that exists already is reused, and its settings are overwritten.
    std::optional<int32_t> n = TryStrToInt(s.siteNumber);
    if (!n) n = NextFreeSiteNumber(automation);
    const AutomationObject service = Service(automation);
    AutomationObject site;
    try {
      // The existing site is taken when GetObject succeeds; a failed lookup creates the site under
      // that number instead.
      site = Site(*service, *n);
    } catch (const AutomationError&) {
      site = AsObject(service->Invoke("Create", {"IIsWebServer", *n}));
    }
    site->PutProperty("ServerComment", s.description);
    // Bindings are "ip:port:host", so an empty address and host with port 80 give ":80:". The
    // secure bindings reuse address and host with sslPort.
    site->PutProperty("ServerBindings", s.ipAddress + ":" + s.port + ":" + s.hostHeader);
    site->PutProperty("SecureBindings", s.ipAddress + ":" + s.sslPort + ":" + s.hostHeader);
    site->PutProperty("ConnectionTimeout", s.connectionTimeout);
    site->PutProperty("AllowKeepAlive", s.keepAlive);
    // Logging on sets LogType 1 and clears DontLog. Logging off only sets LogType 0 and leaves
    // DontLog as it was.
    if (s.logging) {
      site->PutProperty("LogType", 1);
      site->PutProperty("DontLog", false);
    } else {
      site->PutProperty("LogType", 0);
    }
    // A server without these extensions still gets the site.
    if (s.enableAsp) TryInvoke(*service, "EnableWebServiceExtension", {"ASP"});
    if (s.enablePrograms) TryInvoke(*service, "EnableExtensionFile", {"*.exe"});
    // The service is saved only when an extension call was tried. Unlike those calls, a failing
    // SetInfo here ends the function with false.
    if (s.enableAsp || s.enablePrograms) service->Invoke("SetInfo", {});
    // -1 stands for unlimited and takes the place of maxConnections.
    site->PutProperty("MaxConnections", s.unlimitedConnections ? -1 : s.maxConnections);
    site->PutProperty("ServerSize", s.serverSize);
    // None of the site's properties reaches the server before this SetInfo.
    site->Invoke("SetInfo", {});
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string GetWebSiteList(IAutomation& automation) {
  std::string list;
  bool first = true;
  try {
    ForEachWebSite(*Service(automation), [&](IAutomationObject& site) {
      const std::string description = AsText(site.GetProperty("ServerComment"));
      // The separator goes only between entries: sites "A" and "B" give "A$NEWLINE$B".
      list += (first ? "" : "$NEWLINE$") + description;
      first = false;
      return true;
    });
  } catch (const std::exception&) {
    // No web server, or one that fails midway: the sites listed before it failed.
    return list;
  }
  return list;
}

int32_t FindWebSiteIndex(IAutomation& automation, std::string_view description) {
  try {
    int32_t found = 0;
    // The match is exact and case-sensitive. Returning false on it stops the enumeration at the
    // first matching site.
    ForEachWebSite(*Service(automation), [&](IAutomationObject& site) {
      if (AsText(site.GetProperty("ServerComment")) != description) return true;
      // The site's Name property holds its number, read through AsInteger.
      found = AsInteger(site.GetProperty("Name"));
      return false;
    });
    return found;
  } catch (const std::exception&) {
    return 0;
  }
}

std::string GetIISProperty(IAutomation& automation, int32_t site, bool siteLevel, std::string_view folder,
                           std::string_view name) {
  try {
    // The generic Get takes the property name as text, so any property of the object can be read;
    // any failure gives kIisPropertyError.
    return AsText(PropertyObject(automation, site, siteLevel, folder)->Invoke("Get", {std::string(name)}));
  } catch (const std::exception&) {
    return std::string(kIisPropertyError);
  }
}

bool SetIISProperty(IAutomation& automation, int32_t site, bool siteLevel, std::string_view folder,
                    std::string_view name, std::string_view value) {
  try {
    const AutomationObject object = PropertyObject(automation, site, siteLevel, folder);
    // The value is always passed as text and saved with SetInfo. When Put fails, nothing is saved.
    object->Invoke("Put", {std::string(name), std::string(value)});
    object->Invoke("SetInfo", {});
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool CreateVirtualFolder(IAutomation& automation, const VirtualFolderSettings& s) {
  try {
    const AutomationObject service = Service(automation);
    const AutomationObject site = Site(*service, s.site);
    AutomationObject folder;
    try {
      // An existing folder is updated in place; a failed lookup creates one at the same Root path.
      folder = Folder(*site, s.folderPath);
    } catch (const AutomationError&) {
      folder = AsObject(site->Invoke("Create", {"IIsWebVirtualDir", VirtualFolderPath(s.folderPath)}));
    }
    folder->PutProperty("Path", s.physicalPath);
    folder->PutProperty("AccessSource", s.readSource);
    folder->PutProperty("AccessRead", s.read);
    folder->PutProperty("AccessWrite", s.write);
    folder->PutProperty("EnableDirBrowsing", s.browse);
    folder->PutProperty("DontLog", !s.log);
    folder->PutProperty("ContentIndexed", s.index);
    // An empty pool name skips EnsurePool. A pool that could not be made leaves AppPoolId alone,
    // and the folder is still set up.
    const std::string pool = s.poolName.empty() ? std::string() : EnsurePool(*service, s.poolName);
    if (!pool.empty()) folder->PutProperty("AppPoolId", pool);
    // Any nonzero protection makes the folder an application; its friendly name is the pool name,
    // which may be empty.
    if (s.protection != 0) {
      folder->Invoke("AppCreate2", {ApplicationMode(s.protection)});
      folder->PutProperty("AppFriendlyName", s.poolName);
    }
    // Both flags are cleared first, so executeLevel alone decides them: 0 gives neither, 1
    // scripts, and 2 or more scripts and programs.
    folder->PutProperty("AccessScript", false);
    folder->PutProperty("AccessExecute", false);
    if (s.executeLevel > 0) folder->PutProperty("AccessScript", true);
    if (s.executeLevel > 1) folder->PutProperty("AccessExecute", true);
    folder->PutProperty("EnableDefaultDoc", s.defaultDocumentOn);
    folder->PutProperty("DefaultDoc", s.defaultDocuments);
    // The footer switch follows whether footer text was given; the footer itself is written only
    // when there is text.
    folder->PutProperty("EnableDocFooter", !s.footer.empty());
    if (!s.footer.empty()) folder->PutProperty("DefaultDocFooter", s.footer);
    folder->PutProperty("AuthAnonymous", s.anonymous);
    folder->PutProperty("AuthNTLM", s.ntlm);
    folder->PutProperty("AuthBasic", s.basic);
    // The folder is saved before the MIME types, which AddMimeTypes saves one at a time. A failure
    // there answers false although the folder already exists.
    folder->Invoke("SetInfo", {});
    if (!s.mimeList.empty()) AddMimeTypes(automation, *folder, s.mimeList);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool DeleteVirtualFolder(IAutomation& automation, int32_t site, std::string_view folder) {
  try {
    // The delete is asked of the site by class and Root path; a missing site or folder throws and
    // gives false.
    Site(*Service(automation), site)->Invoke("Delete", {"IIsWebVirtualDir", VirtualFolderPath(folder)});
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int32_t GetWebSiteStatus(IAutomation& automation, int32_t site) {
  try {
    // Failing to reach the site or read its Status gives -1. ControlWebSite takes that as no site
    // to control.
    return AsInteger(Site(*Service(automation), site)->GetProperty("Status"));
  } catch (const std::exception&) {
    return -1;
  }
}

bool ControlWebSite(IAutomation& automation, int32_t site, int32_t action) {
  // A site whose status cannot be read is not touched at all.
  if (GetWebSiteStatus(automation, site) == -1) return false;
  static const char* const kMethods[] = {"Start", "Stop", "Pause", "Continue"};
  try {
    const AutomationObject s = Site(*Service(automation), site);
    // Pause and continue (2 and 3) start the site first. An action above 3 only starts it, and a
    // negative action does nothing; both still answer true.
    if (action > 1) s->Invoke("Start", {});
    if (action >= 0 && action <= 3) s->Invoke(kMethods[action], {});
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool DeleteWebSite(IAutomation& automation, int32_t site) {
  try {
    // The whole site is removed through the service by its number.
    Service(automation)->Invoke("Delete", {"IIsWebServer", site});
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string GetDefaultAnonymousUser(IAutomation& automation) {
  // The temporary site needs a free number. With none, '' is returned without creating anything.
  const int32_t n = NextFreeSiteNumber(automation);
  if (n == -1) return std::string();
  AutomationObject service;
  bool saved = false;
  try {
    service = Service(automation);
    const AutomationObject site = AsObject(service->Invoke("Create", {"IIsWebServer", n}));
    // The new site is saved before its AnonymousUserName is read.
    site->Invoke("SetInfo", {});
    saved = true;
    const std::string user = AsText(site->GetProperty("AnonymousUserName"));
    // saved is cleared before the delete, so a failing delete is not tried a second time in the
    // handler.
    saved = false;
    service->Invoke("Delete", {"IIsWebServer", n});
    return user;
  } catch (const std::exception&) {
    // The temporary site does not outlive a failed read.
    if (saved) TryInvoke(*service, "Delete", {"IIsWebServer", n});
    return std::string();
  }
}

}  // namespace pkw
