#pragma once
// The local web server administered through its automation objects, late-bound: the service
// "localhost/w3svc" of the "IISNamespace" object, its sites by number, their virtual folders and
// the application pools. Each function makes its own objects and catches every error itself,
// answering its error result, so that no web server problem stops the script.
#include <cstdint>
#include <string>
#include <string_view>

#include "seams/automation.h"

namespace pkw {

inline constexpr std::string_view kIisPropertyError = "!ERROR!";

struct WebSiteSettings {
  std::string description;
  // Not a number: the first free site number counted from 1.
  std::string siteNumber;
  std::string ipAddress, hostHeader, port, sslPort;
  int32_t connectionTimeout = 0;
  bool keepAlive = false, logging = false, enableAsp = false, enablePrograms = false, unlimitedConnections = false;
  int32_t maxConnections = 0, serverSize = 0;
};

struct VirtualFolderSettings {
  // "" is the site's root folder.
  std::string folderPath;
  int32_t site = 0;
  std::string physicalPath;
  bool readSource = false, read = false, write = false, browse = false, log = false, index = false;
  // 0 none, 1 in process, 2 pooled, 3 isolated.
  int32_t protection = 0;
  // 0 none, 1 scripts, 2 scripts and programs.
  int32_t executeLevel = 0;
  bool defaultDocumentOn = false;
  std::string defaultDocuments, footer;
  bool anonymous = false, ntlm = false, basic = false;
  // Comma text of "extension=type" items.
  std::string mimeList;
  std::string poolName;
};

// "Root" for the empty path, else "Root/" + path.
std::string VirtualFolderPath(std::string_view path);

// Each answers its error result on any failure: False, -1, 0, '' or "!ERROR!".
bool CreateWebSite(IAutomation& automation, const WebSiteSettings& settings);
// The descriptions of the service's sites in enumeration order, "$NEWLINE$" between them; on an
// error what was collected before it.
std::string GetWebSiteList(IAutomation& automation);
std::string GetIISProperty(IAutomation& automation, int32_t site, bool siteLevel, std::string_view folder,
                           std::string_view name);
bool SetIISProperty(IAutomation& automation, int32_t site, bool siteLevel, std::string_view folder,
                    std::string_view name, std::string_view value);
bool CreateVirtualFolder(IAutomation& automation, const VirtualFolderSettings& settings);
bool DeleteVirtualFolder(IAutomation& automation, int32_t site, std::string_view folder);
int32_t GetWebSiteStatus(IAutomation& automation, int32_t site);
// Action 0 start, 1 stop, 2 pause (started first), 3 continue (started first).
bool ControlWebSite(IAutomation& automation, int32_t site, int32_t action);
bool DeleteWebSite(IAutomation& automation, int32_t site);
// The number of the first site whose description is exactly this one; 0 when none.
int32_t FindWebSiteIndex(IAutomation& automation, std::string_view description);
// The anonymous user a new site gets, read from a temporary site that is deleted again.
std::string GetDefaultAnonymousUser(IAutomation& automation);
// Site numbers from 1 are tried until one is not taken; -1 when the service cannot be reached
// or kMaxSiteProbes numbers are all taken.
inline constexpr int32_t kMaxSiteProbes = 100000;
int32_t NextFreeSiteNumber(IAutomation& automation);

}  // namespace pkw
