/*
 * Builds the texts and decisions of a Windows Installer run from plain values. The reserved-name
 * check keeps variables out of the properties file, whose records the record writer escapes. One
 * quoting helper serves the source list, the common part and the command line of each run kind.
 * Result codes, error texts and the log's encoding are classified without calling the installer.
 * The only state is in BusyInstallerRetry: one object per run counts the waits and cycles the
 * progress dots across calls.
 */
#include "msi/msi_run_text.h"

#include <algorithm>
#include <utility>

#include "seams/install_system.h"
#include "core/guid_text.h"
#include "core/path_text.h"
#include "portable/string_list.h"

namespace pkw {

// ---- Reserved property names ------------------------------------------------------------------

const std::vector<std::string_view>& ReservedMsiProperties() {
  // clang-format off
  static const std::vector<std::string_view> names = {
    "", "MSIDISABLEEEUI", "MSIUNINSTALLSUPERSEDEDCOMPONENTS", "MSIRESTARTMANAGERCONTROL",
    "MSIARPSETTINGSIDENTIFIER", "MsiLogging", "MsiLogFileLocation", "MsiSystemRebootPending",
    "MsiRunningElevated", "MsiRestartManagerSessionKey", "MSIDISABLERMRESTART", "MSIRMSHUTDOWN",
    "MSIUSEREALADMINDETECTION", "MinorUpdateTargetRTM", "MSIDISABLELUAPATCHING",
    "MSIENFORCEUPGRADECOMPONENTRULES", "MSIPATCHREMOVE", "MsiPatchRemovalList", "MsiUISourceResOnly",
    "MsiUIHideCancel", "MsiUIProgressOnly", "ACTION", "ALLUSERS", "ARPAUTHORIZEDCDFPREFIX",
    "ARPCOMMENTS", "ARPCONTACT", "ARPINSTALLLOCATION", "ARPNOMODIFY", "ARPNOREMOVE", "ARPNOREPAIR",
    "ARPPRODUCTICON", "ARPREADME", "ARPSIZE", "ARPSYSTEMCOMPONENT", "ARPURLINFOABOUT",
    "ARPURLUPDATEINFO", "AVAILABLEFREEREG", "CCP_DRIVE", "DEFAULTUIFONT", "DISABLEADVTSHORTCUTS",
    "DISABLEMEDIA", "DISABLEROLLBACK", "EXECUTEACTION", "EXECUTEMODE", "FASTOEM", "INSTALLLEVEL",
    "LIMITUI", "LOGACTION", "MEDIAPACKAGEPATH", "MSINODISABLEMEDIA", "PRIMARYFOLDER", "PRIVILEGED",
    "PROMPTROLLBACKCOST", "REBOOT", "REBOOTPROMPT", "ROOTDRIVE", "SEQUENCE", "SHORTFILENAMES",
    "TRANSFORMS", "TRANSFORMSATSOURCE", "TRANSFORMSSECURE", "DATE", "TIME", "ADDDEFAULT", "ADDLOCAL",
    "ADDSOURCE", "ADVERTISE", "COMPADDLOCAL", "COMPADDSOURCE", "FILEADDDEFAULT", "FILEADDLOCAL",
    "FILEADDSOURCE", "PATCH", "REINSTALL", "REINSTALLMODE", "REMOVE", "ALPHA", "BORDERSIDE", "BORDERTOP",
    "CAPTIONHEIGHT", "COLORBITS", "INTEL", "INTEL64", "MSIAMD64", "PHYSICALMEMORY", "SCREENX", "SCREENY",
    "TEXTHEIGHT", "VIRTUALMEMORY", "AFTERREBOOT", "COSTINGCOMPLETE", "INSTALLED", "MSICHECKCRCS",
    "MSIUIHIDECANCEL", "MSIUIPROGRESSONLY", "MSIUISOURCERESONLY", "NOCOMPANYNAME", "NOUSERNAME",
    "OUTOFDISKSPACE", "OUTOFNORBDISKSPACE", "PRESELECTED", "PRIMARYVOLUMEPATH",
    "PRIMARYVOLUMESPACEAVAILABLE", "PRIMARYVOLUMESPACEREMAINING", "PRIMARYVOLUMESPACEREQUIRED",
    "PRODUCTLANGUAGE", "REPLACEINUSEFILES", "RESUME", "ROLLBACKDISABLED", "UILEVEL", "UPDATESTARTED",
    "UPGRADINGPRODUCTCODE", "VERSIONMSI", "ADMINPROPERTIES", "COMPANYNAME", "LOGONUSER",
    "MSIHIDDENPROPERTIES", "PIDKEY", "PRODUCTID", "USERLANGUAGEID", "USERNAME", "USERSID",
    "ADMINTOOLSFOLDER", "APPDATAFOLDER", "COMMONAPPDATAFOLDER", "COMMONFILES64FOLDER",
    "COMMONFILESFOLDER", "DESKTOPFOLDER", "FAVORITESFOLDER", "FONTSFOLDER", "LOCALAPPDATAFOLDER",
    "MYPICTURESFOLDER", "PERSONALFOLDER", "PROGRAMFILES64FOLDER", "PROGRAMFILESFOLDER",
    "PROGRAMMENUFOLDER", "SENDTOFOLDER", "STARTMENUFOLDER", "STARTUPFOLDER", "SYSTEM16FOLDER",
    "SYSTEM64FOLDER", "SYSTEMFOLDER", "TEMPFOLDER", "TEMPLATEFOLDER", "WINDOWSFOLDER", "WINDOWSVOLUME",
    "PATCHNEWPACKAGECODE", "PATCHNEWSUMMARYCOMMENTS", "PATCHNEWSUMMARYSUBJECT", "ARPHELPLINK",
    "ARPHELPTELEPHONE", "DISKPROMPT", "ISADMINPACKAGE", "LEFTUNI", "MANUFACTURER", "MediaSourceDir",
    "MSIINSTANCEGUID", "MSINEWINSTANCE", "PIDTEMPLATE", "PRODUCTCODE", "PRODUCTNAME", "PRODUCTSTATE",
    "PRODUCTVERSION", "UPGRADECODE", "ADMINUSER", "COMPUTERNAME", "MSINTPRODUCTTYPE",
    "MSINTSUITEBACKOFFICE", "MSINTSUITEDATACENTER", "MSINTSUITEENTERPRISE", "MSINTSUITESMALLBUSINESS",
    "MSINTSUITESMALLBUSINESSRESTRICTED", "MSINTSUITEWEBSERVER", "MSINTSUITEPERSONAL",
    "MSINETASSEMBLYSUPPORT", "MSIWIN32ASSEMBLYSUPPORT", "OLEADVTSUPPORT", "REDIRECTEDDLLSUPORT",
    "REMOTEADMINTS", "SERVICEPACKLEVEL", "SERVICEPACKLEVELMINOR", "SHAREDWINDOWS", "SHELLADVTSUPPORT",
    "SYSTEMLANGUAGEID", "TERMINALSERVER", "TTCSUPPORT", "VERSION9X", "VERSIONDATABASE", "VERSIONNT",
    "VERSIONNT64", "WINDOWSBUILD", "ORIGINALDATABASE", "SourceDir", "SRCDIR", "CLEANUPUNINSTALLROLLBACK",
    "CLIENTPROCESSID", "CLIENTUILEVEL", "CURRENTDIRECTORY", "DATABASE", "SUPPORTDIR", "PACKAGECODE",
    "PACKAGECODECHANGING", "SOURCEDIRPRODUCT",
  };
  // clang-format on
  return names;
}

// A linear, case-insensitive scan; the list's empty entry makes an empty name reserved.
bool IsReservedProperty(std::string_view name) {
  for (std::string_view reserved : ReservedMsiProperties())
    if (winlib::AnsiSameText(reserved, name)) return true;
  return false;
}

// ---- Properties file --------------------------------------------------------------------------

namespace {

void AppendLine(std::string& text, std::string_view line) {
  text.append(line);
  text += "\r\n";
}

bool HoldsLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

// Example: value "a\r\nb\n$ex" gives the lines name, a, b, $DOLLAR$ex, $ex; only a line equal to
// the end marker is escaped, so "$ex2" passes unchanged. An empty value still gives one empty
// line, and a value ending in a break gives a final empty line.
void AppendPropertiesRecord(std::string& text, std::string_view name, std::string_view value) {
  AppendLine(text, name);
  size_t start = 0;
  for (;;) {
    const size_t end = value.find_first_of("\r\n", start);
    const std::string_view line =
        value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (line == kPropertiesRecordEnd)
      AppendLine(text, std::string(kPropertiesDollar) + std::string(line.substr(1)));
    else
      AppendLine(text, line);
    if (end == std::string_view::npos) break;
    start = end + 1;
    // CR followed by LF is one break; a lone CR or LF is one break each, so "x\n\ry" gives x, an
    // empty line, then y.
    if (value[end] == '\r' && start < value.size() && value[start] == '\n') ++start;
  }
  AppendLine(text, kPropertiesRecordEnd);
}

// SourceDir always comes first. A variable named SourceDir is reserved and skipped, but a recorded
// property line is checked only for line breaks, so such a line is written as a second record.
PropertiesFile BuildPropertiesFile(const PropertiesFileInput& input) {
  PropertiesFile file;
  if (input.patchMode) {
    AppendPropertiesRecord(file.text, "SourceDir", input.patchSourceDir);
    AppendPropertiesRecord(file.text, "SRCDIREX", input.patchSourceDir);
  } else {
    AppendPropertiesRecord(file.text, "SourceDir", input.dataDir);
    AppendPropertiesRecord(file.text, "MEDIAPACKAGEPATH", input.mediaFolder);
  }
  for (const InstallerProperty& line : input.parLines)
    if (!HoldsLineBreak(line.name)) AppendPropertiesRecord(file.text, line.name, line.pathValue);
  for (const InstallerProperty& variable : input.variables) {
    const std::string& name = variable.name;
    // SILENT and TITLE are read before the reserved check; a later variable of the same name
    // overwrites the earlier value.
    if (winlib::AnsiSameText(name, "SILENT")) file.suppressBoxes = winlib::AnsiSameText(variable.value, "TRUE");
    if (winlib::AnsiSameText(name, "TITLE")) file.boxCaption = variable.value;
    if (IsReservedProperty(name) || HoldsLineBreak(name)) continue;
    AppendPropertiesRecord(file.text, name, variable.pathValue);
  }
  return file;
}

std::optional<std::string> PropertiesFilePath(std::string_view tempDir, std::string_view productCode) {
  if (!IsBracedGuid(productCode)) return std::nullopt;
  return IncludeBackslash(tempDir) + std::string(productCode);
}

// ---- Folders ----------------------------------------------------------------------------------

bool IsFullFolderPath(std::string_view folder) {
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // A drive letter needs its backslash: "C:" or "C:data" is not full.
  if (folder.size() >= 3 && letter(folder[0]) && folder[1] == ':' && folder[2] == '\\') return true;
  // Two backslashes then a server name; three leading backslashes, or fewer than three characters,
  // are rejected.
  return folder.size() >= 3 && folder[0] == '\\' && folder[1] == '\\' && folder[2] != '\\';
}

std::string MediaFolderOf(std::string_view dataDir) {
  std::string_view dir = dataDir;
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.remove_suffix(1);
  const std::string parent(ExtractFolderPart(dir));
  // The drive: "X:" or the "\\server\share" of a network path.
  size_t drive = 0;
  // Trace: "C:\SETUP\DATA\" loses its trailing slash, its parent "C:\SETUP\" has a two-character
  // drive, giving "\SETUP\". "\\srv\share\setup\data" has parent "\\srv\share\setup\"; drive stops
  // at the backslash after share, giving "\setup\".
  if (parent.size() >= 2 && parent[1] == ':') {
    drive = 2;
  } else if (parent.size() >= 2 && parent[0] == '\\' && parent[1] == '\\') {
    const size_t server = parent.find('\\', 2);
    const size_t share = server == std::string::npos ? std::string::npos : parent.find('\\', server + 1);
    // A parent with no backslash after the share, such as "\\srv\share", leaves an empty result.
    drive = share == std::string::npos ? parent.size() : share;
  }
  return parent.substr(drive);
}

bool IsPatchFile(std::string_view path) {
  return path.size() >= 4 && winlib::AnsiSameText(path.substr(path.size() - 4), ".msp");
}

// ---- Command lines ----------------------------------------------------------------------------

std::string QuoteInstallerValue(std::string_view value, bool alwaysQuote) {
  // Bytes up to the space, so blanks, tabs and line breaks, force quotes; bytes of 0x80 and above,
  // compared unsigned, do not. Example: a"b becomes "a""b", and an empty value becomes two quotes.
  bool quote = alwaysQuote || value.empty();
  for (char c : value)
    if (static_cast<unsigned char>(c) <= ' ' || c == '"') quote = true;
  if (!quote) return std::string(value);
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string InstallerSourceList(const InstallerCommandInput& input) {
  // The semicolon alone never forces quotes; either flag, or a blank, control character or quote
  // in a folder, does.
  return QuoteInstallerValue(input.dataDir + ";" + input.msiDir, input.quoteDataDirs || input.quoteMsiDir);
}

std::string InstallerCommonPart(const InstallerCommandInput& input) {
  // Exact, case-sensitive compare: "true" gives ALLUSERS="", a per-user install.
  std::string line = input.allUsers == "TRUE" ? "ALLUSERS=1 " : "ALLUSERS=\"\" ";
  if (input.disableRollback == "TRUE") line += "DISABLEROLLBACK=1 ";
  if (input.disableRestartManager == "TRUE") line += "MSIRESTARTMANAGERCONTROL=Disable ";
  return line;
}

namespace {

std::string FolderPiece(std::string_view property, std::string_view folder, bool quote) {
  return std::string(property) + "=" + QuoteInstallerValue(folder, quote) + " ";
}

// SRCDIR, SOURCELIST, MEDIAPACKAGEPATH and REBOOT of the install and remove runs.
std::string SourcePieces(const InstallerCommandInput& input) {
  return FolderPiece("SRCDIR", input.dataDir, input.quoteDataDirs) + "SOURCELIST=" + InstallerSourceList(input) + " " +
         FolderPiece("MEDIAPACKAGEPATH", input.mediaFolder, input.quoteDataDirs) + "REBOOT=R ";
}

}  // namespace

std::string InstallerCommandLine(InstallerRunKind kind, const InstallerCommandInput& input) {
  switch (kind) {
    case InstallerRunKind::Patch:
      // A patch run has no ARP or source-list pieces; SRCDIR and SRCDIREX both take
      // patchSourceDir.
      return "ADDLOCAL=ALL " + InstallerCommonPart(input) +
             FolderPiece("SRCDIR", input.patchSourceDir, input.quoteDataDirs) +
             FolderPiece("SRCDIREX", input.patchSourceDir, input.quoteDataDirs);
    case InstallerRunKind::Install: {
      std::string line;
      // A product already installed for the user is added from the existing administrative cache
      // with advertising off, else reinstalled with mode vomus; only a new install honours
      // advertise.
      if (input.installedForUser)
        line = input.adminCacheExists ? "ADDLOCAL=ALL ADVERTISE=\"\" " : "REINSTALL=ALL REINSTALLMODE=vomus ";
      else
        line = input.advertise ? "ADVERTISE=ALL " : "ADDLOCAL=ALL ";
      line += InstallerCommonPart(input);
      line += "ARPSYSTEMCOMPONENT=1 ARPNOREMOVE=1 ARPNOMODIFY=1 ARPNOREPAIR=1 ";
      line += FolderPiece("ARPINSTALLLOCATION", input.installLocation, true);
      line += SourcePieces(input);
      return line;
    }
    case InstallerRunKind::Remove:
      return "REMOVE=ALL " + InstallerCommonPart(input) + SourcePieces(input);
  }
  return std::string();
}

// ---- Outcome ----------------------------------------------------------------------------------

InstallerCodeOutcome ClassifyInstallerCode(unsigned code, bool onlyZeroSucceeds) {
  if (code == kErrorSuccess) return InstallerCodeOutcome::Complete;
  if (!onlyZeroSucceeds && (code == kErrorSuccessRebootRequired || code == kErrorSuccessRebootInitiated))
    return InstallerCodeOutcome::RebootNeeded;
  return InstallerCodeOutcome::Failed;
}

std::string FailedRunErrorText(std::string_view systemText, std::string_view lastInstallerError,
                               std::string_view generalFailure) {
  std::string text(!systemText.empty()           ? systemText
                   : !lastInstallerError.empty() ? lastInstallerError
                                                 : generalFailure);
  // Only a dot that is both the first and the last in the text is removed: "Disk full." gives
  // "Disk full", while "Version 1.2 failed." keeps its final dot.
  const size_t dot = text.find('.');
  if (dot != std::string::npos && dot + 1 == text.size()) text.pop_back();
  return text;
}

int InstallerRunResult(bool cancelled, bool failed, bool rebootNeeded) {
  // Cancellation outranks failure, and failure outranks a needed reboot.
  if (cancelled) return kInstallerCancelled;
  if (failed) return kInstallerFailed;
  return rebootNeeded ? kInstallerRebootNeeded : kInstallerComplete;
}

std::string TrimSystemErrorText(std::string_view text) {
  while (!text.empty() && (static_cast<unsigned char>(text.back()) < '!' || text.back() == '.')) text.remove_suffix(1);
  return std::string(text);
}

// ---- Installer log ----------------------------------------------------------------------------

bool InstallerLogIsUtf16(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return true;
  // At most 512 bytes, rounded down to even so every odd index has its pair; 7 bytes sample 6.
  const size_t sample = std::min<size_t>(bytes.size(), 512) & ~size_t{1};
  size_t zeros = 0;
  for (size_t i = 1; i < sample; i += 2)
    if (bytes[i] == '\0') ++zeros;
  // ASCII text in UTF-16LE has a zero at each odd index; half the odd places suffice: 512 sampled
  // bytes have 256 and need 128 zeros. Input under two bytes gives false.
  return sample > 0 && zeros * 2 >= sample / 2;
}

// ---- Busy installer ---------------------------------------------------------------------------

BusyInstallerRetry::BusyInstallerRetry(bool silent, Hooks hooks) : silent_(silent), hooks_(std::move(hooks)) {}

bool BusyInstallerRetry::RetryBusyInstaller(unsigned code) {
  // Any other code, success included, ends the wait at once without counting it.
  if (code != kErrorInstallAlreadyRunning) return true;
  // From empty the dots go ".", "..", "...", then back to ".".
  dots_ = dots_ == "..." ? "." : dots_ + ".";
  if (hooks_.progress) hooks_.progress(std::string(kInstallerProgressText) + dots_);
  if (hooks_.sleep) hooks_.sleep(kBusyInstallerDelayMs);
  ++waits_;
  // Checked after the sleep and the count, so Waits() includes the wait the user cut short.
  if (hooks_.cancelled && hooks_.cancelled()) return true;
  // Nobody is there to cancel an unattended run.
  return silent_ && waits_ >= kSilentBusyInstallerTries;
}

}  // namespace pkw
