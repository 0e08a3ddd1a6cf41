#include "messages/messages.h"

#include <cstdio>

#include "portable/string_list.h"
#include "portable/threads.h"
#include "core/variables.h"

namespace pkw {

namespace {

struct MessageEntry {
  int blockLine;
  const char* english;
};

// Entry n is kEntries[n - 1]: its block line and its English default.
constexpr MessageEntry kEntries[kSetupMessageCount] = {
    {1, "Please install the common controls update from Microsoft before attempting to install this product."},  // 1
    {2, "Setup resource not found"},                                                                             // 2
    {3, "Setup resource decompression failure"},                                                                 // 3
    {4, "Setup database not found"},                                                                             // 4
    {5, "Runtime error in install: "},                                                                           // 5
    {6, "bytes"},                                                                                                // 6
    {7, "KB"},                                                                                                   // 7
    {8, "MB"},                                                                                                   // 8
    {9, "Attempting to get value of undefined variable "},                                                       // 9
    {10, "Attempting to set value of undefined variable "},                                                      // 10
    {11, "Copying: "},                                                                                           // 11
    {12, "Unable to copy installation data to local folders"},                                                   // 12
    {13, "Downloading Web Media: "},                                                                             // 13
    {14, "Unable to download installation data from the web"},                                                   // 14
    {15, "Extracting Web Media: "},                                                                              // 15
    {16, "Unable to extract installation data downloaded from the web"},                                         // 16
    {17, "Please locate your original setup sources to continue operation"},                                     // 17
    {18, "Original setup sources required to complete operation, sources not found"},                            // 18
    {19, "General setup failure"},                                                                               // 19
    {20, "Runtime error in setup script:"},                                                                      // 20
    {21, "% complete"},                                                                                          // 21
    {22, "bytes received"},                                                                                      // 22
    {40, "Are you sure you want to cancel?"},                                                                    // 23
    {43, "Fatal Error"},                                                                                         // 24
    {44, "Error"},                                                                                               // 25
    {45, "Warning"},                                                                                             // 26
    {46, "Message"},                                                                                             // 27
    {47, "Files in Use"},                                                                                        // 28
    {48, "Out of Disk Space"},                                                                                   // 29
    {54, ""},                                                                                                    // 30
    {55, "Locating resource"},                                                                                   // 31
    {56, "Connecting to"},                                                                                       // 32
    {57, "Redirecting to"},                                                                                      // 33
    {58, "Beginning data transfer"},                                                                             // 34
    {59, "Transferring data"},                                                                                   // 35
    {60, "Finishing data transfer"},                                                                             // 36
    {61, "Beginning component download"},                                                                        // 37
    {62, "Installing components"},                                                                               // 38
    {63, "Finishing component download"},                                                                        // 39
    {64, "Resuming broken download"},                                                                            // 40
    {65, "Requesting data"},                                                                                     // 41
    {66, "CLASSID available"},                                                                                   // 42
    {67, "Download data recognized"},                                                                            // 43
    {68, "Saving download information"},                                                                         // 44
    {69, "Beginning synchronous operation"},                                                                     // 45
    {70, "Finishing synchronous operation"},                                                                     // 46
    {71, "Beginning data upload"},                                                                               // 47
    {72, "Uploading data"},                                                                                      // 48
    {73, "Finishing data upload"},                                                                               // 49
    {74, "Protocol CLASSID"},                                                                                    // 50
    {75, "Encoding"},                                                                                            // 51
    {76, "Download data recognized and verified"},                                                               // 52
    {77, "Class install location"},                                                                              // 53
    {78, "Decoding"},                                                                                            // 54
    {79, "Loading data handler"},                                                                                // 55
    {80, "Content disposition attach"},                                                                          // 56
    {81, "Download data filtered"},                                                                              // 57
    {82, "CLSID can instantiate"},                                                                               // 58
    {83, "COM services unavailable"},                                                                            // 59
    {84, "Direct bind"},                                                                                         // 60
    {85, "Unrecognized download data"},                                                                          // 61
    {86, "Detecting proxy information"},                                                                         // 62
    {87, "Accept ranges"},                                                                                       // 63
    {88, "A previously executed setup still has pending operations on the system. Please restart your computer before "
         "attempting to install this product."},                                                          // 64
    {112, "Unable to play Flash movie"},                                                                  // 65
    {23, "Pakworth Wizard"},                                                                              // 66
    {24, "Pakworth is preparing the Pakworth Wizard which will install this application. Please wait."},  // 67
    {25, "Retry Download?"},                                                                              // 68
    {26, "Downloading of installation data from the web has failed. Would you like to try again?"},       // 69
    {27, " Proxy Information (optional) "},                                                               // 70
    {28, "Proxy &Server:"},                                                                               // 71
    {29, "Proxy &Port:"},                                                                                 // 72
    {30, "If you choose No, setup will exit. However, you will be able to resume your download from where it left off "
         "when you re-run setup."},                                                                          // 73
    {31, "&Yes"},                                                                                            // 74
    {32, "&No"},                                                                                             // 75
    {33, "Retry Extraction?"},                                                                               // 76
    {34, "Extraction of installation data downloaded from the web has failed. What would you like to do?"},  // 77
    {35, "&Download a fresh copy of the installation data."},                                                // 78
    {36, "Try to &extract the existing download data again."},                                               // 79
    {37, "If you choose Cancel, setup will exit. Your existing download data will be preserved."},           // 80
    {38, "&OK"},                                                                                             // 81
    {39, "&Cancel"},                                                                                         // 82
    {41, "Proxy &User:"},                                                                                    // 83
    {42, "Proxy Pass&word:"},                                                                                // 84
    {49, "Downloading of installation data from the web has failed. Please make sure you are connected to the "
         "Internet."},                                  // 85
    {50, "Would you like to:"},                         // 86
    {51, "Try to &resume the broken download?"},        // 87
    {52, "Download a &new copy of the data instead?"},  // 88
    {53, "If you choose Cancel, setup will exit. However, you will be able to resume your download from where it left "
         "off when you re-run setup."},                                  // 89
    {89, "Select Setup Language"},                                       // 90
    {90, "Please select the language to use during the installation:"},  // 91
    {113, "Will be &installed on local hard drive"},                     // 92
    {114, "&Entire feature will be installed on local hard drive"},      // 93
    {115, "Entire feature will be &unavailable"},                        // 94
};

winlib::Lock g_lock;  // guards the table and the caption state
SetupMessageTable g_table = DefaultSetupMessages();
std::string g_setupTitle;
bool g_hideProductCaption = false;

bool ValidEntry(int entry) { return entry >= 1 && entry <= kSetupMessageCount; }

}  // namespace

std::string_view SetupMessageDefault(int entry) {
  return ValidEntry(entry) ? std::string_view(kEntries[entry - 1].english) : std::string_view();
}

int SetupMessageBlockLine(int entry) { return ValidEntry(entry) ? kEntries[entry - 1].blockLine : 0; }

SetupMessageTable DefaultSetupMessages() {
  SetupMessageTable table;
  for (int i = 0; i < kSetupMessageCount; ++i) table[i] = kEntries[i].english;
  return table;
}

std::string SetupMessage(int entry) {
  if (!ValidEntry(entry)) return {};
  winlib::LockGuard hold(g_lock);
  return g_table[entry - 1];
}

SetupMessageTable CurrentSetupMessages() {
  winlib::LockGuard hold(g_lock);
  return g_table;
}

void ReplaceSetupMessages(const SetupMessageTable& table) {
  SetupMessageTable copy = table;
  winlib::LockGuard hold(g_lock);
  g_table.swap(copy);
}

void ResetSetupMessages() { ReplaceSetupMessages(DefaultSetupMessages()); }

void FinalizeTrans() {
  winlib::LockGuard hold(g_lock);
  for (auto& text : g_table) text.clear();
  g_setupTitle.clear();
}

// ---- Text files -----------------------------------------------------------------------------

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    size_t end = (lf > start && text[lf - 1] == '\r') ? lf - 1 : lf;
    lines.emplace_back(text.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string bytes;
  char buffer[16384];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return bytes;
}

// ---- Language files -------------------------------------------------------------------------

SetupMessageTable ReadLanguageBlock(const std::vector<std::string>& lines, size_t first) {
  SetupMessageTable table;
  for (int i = 0; i < kSetupMessageCount; ++i) {
    size_t line = first + static_cast<size_t>(kEntries[i].blockLine) - 1;
    if (line < lines.size()) table[i] = lines[line];
  }
  return table;
}

SetupMessageTable ParseLanguageFile(std::string_view text, std::string_view userLanguage) {
  const std::vector<std::string> lines = SplitTextLines(text);
  SetupMessageTable table = ReadLanguageBlock(lines, 0);
  size_t next = kLanguageBlockLines;
  while (next < lines.size()) {
    const std::string& name = lines[next];
    table = ReadLanguageBlock(lines, next + 1);
    next += 1 + kLanguageBlockLines;
    if (!userLanguage.empty() && winlib::AnsiSameText(name, userLanguage)) break;
  }
  return table;
}

void LoadLanguageFile(const std::string& path, std::string_view userLanguage) {
  std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) throw EInOutError("Cannot open language file " + path);
  ReplaceSetupMessages(ParseLanguageFile(*bytes, userLanguage));
}

// ---- Captions -------------------------------------------------------------------------------

void SetCaptionState(std::string_view setupTitle, bool hideProductCaption) {
  winlib::LockGuard hold(g_lock);
  g_setupTitle.assign(setupTitle);
  g_hideProductCaption = hideProductCaption;
}

void RefreshCaptionState(const EngineState& state) {
  SetCaptionState(GetVariable(state, "TITLE"), GetVariable(state, "QARNLOGO") == "TRUE");
}

std::string CaptionTitle() {
  winlib::LockGuard hold(g_lock);
  return g_setupTitle;
}

bool ProductCaptionHidden() {
  winlib::LockGuard hold(g_lock);
  return g_hideProductCaption;
}

std::string WindowCaption() {
  winlib::LockGuard hold(g_lock);
  if (g_hideProductCaption) return g_setupTitle;
  std::string caption;
  if (!g_setupTitle.empty()) caption = g_setupTitle + " - ";
  caption.append(kProductName);
  caption.append(kWizardResourceText);
  return caption;
}

std::string ProductCaptionSuffix() {
  std::string suffix = " - ";
  suffix.append(kProductName);
  suffix.append(kWizardResourceText);
  return suffix;
}

}  // namespace pkw
