/*
 * Tests reading draft files, checking print-job settings, parsing ini text and storing settings in
 * the registry, using the real temp directory and HKEY_CURRENT_USER. File tests write their input
 * under a TempPath name with WriteFile and delete it at the end. The registry tests delete the
 * program's key before and after they run, so they replace any settings the current user has
 * stored. The ini test writes one text to disk and checks that IniText reads it the same way
 * winlib::IniFile reads the file.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ini_source.h"
#include "outputs.h"
#include "settings_store.h"
#include "win32/ini_file.h"
#include "win32/registry.h"

using namespace tvdraft;

namespace {
// GetTempPathA returns the directory with a trailing backslash, so the name is simply appended.
std::string TempPath(const std::string& name) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + name;
}
// Binary mode and the sized string keep CR LF pairs and embedded NUL bytes exactly as given.
void WriteFile(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }
}  // namespace

TEST(DraftFile, ReadsRegularFilesByteForByte) {
  std::string path = TempPath("tvdraft_read.dft");
  // The explicit length of 22 keeps the NUL between A and B, which a plain literal would cut off.
  std::string data("<body>\r\nA\0B\r\n</body>\r\n", 22);
  WriteFile(path, data);
  EXPECT_EQ(ReadDraftFile(path), data);
  DeleteFileA(path.c_str());
}

TEST(DraftFile, TakesFilesUpToTheLimitOnly) {
  std::string path = TempPath("tvdraft_large.dft");
  std::string data(static_cast<size_t>(kMaxDraftBytes), 'x');
  WriteFile(path, data);
  EXPECT_EQ(ReadDraftFile(path).size(), data.size());
  WriteFile(path, data + "x");
  EXPECT_THROW(ReadDraftFile(path), std::runtime_error);
  DeleteFileA(path.c_str());
}

TEST(DraftFile, RefusesWhatIsNotARegularFile) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  // Device names, the device path form, a directory and a missing file must each throw rather than
  // read.
  for (std::string bad : {std::string("NUL"), std::string("CON"), std::string("\\\\.\\NUL"), std::string(dir),
                          TempPath("tvdraft_missing.dft")}) {
    EXPECT_THROW(ReadDraftFile(bad), std::exception) << bad;
  }
}

// Both calls fail before the draft path is used: an empty printer is reported first, and a printer
// with no port is reported second.
TEST(PrintDraftFile, NamesWhatIsMissingFromTheSettings) {
  JobStop stop;
  JobSettings s;
  try {
    PrintDraftFile("x.dft", s, stop);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Printer not specified");
  }
  s.EntryText = "Model";
  try {
    PrintDraftFile("x.dft", s, stop);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Printer port not specified");
  }
}

TEST(PrintDraftFile, BadPortsEndTheJobBeforeAnythingOpens) {
  JobStop stop;
  std::string path = TempPath("tvdraft_ports.dft");
  WriteFile(path, "<body>\r\nx\r\n</body>\r\n");
  JobSettings s;
  s.EntryText = "Model";
  // Each invalid port must throw before the file is opened. The same file serves every case.
  for (const char* port : {"WIN", "COMX"}) {
    s.Port = port;
    EXPECT_THROW(PrintDraftFile(path, s, stop), std::exception) << port;
  }
  s.Port = "TCP/IP";
  s.IPAddress = "127.0.0.1";
  // The IP port must be rejected when empty, non-numeric, zero, negative, or outside the range
  // these values cover.
  for (const char* ipPort : {"", "abc", "0", "65536", "-1", "$10000"}) {
    s.IPPort = ipPort;
    EXPECT_THROW(PrintDraftFile(path, s, stop), std::exception) << ipPort;
  }
  DeleteFileA(path.c_str());
}

// Our in-memory reader must read ini files the way the profile functions do.
TEST(IniText, AgreesWithTheProfileFunctions) {
  // TvDraft reads its ini file through IniText: odd lines must read as the profile functions
  // read them.
  const std::string text = "; comment\r\n"
                           "orphan=1\r\n"
                           "[Printers]\r\n"
                           "VFI250=Verifone 250\r\n"
                           "  EPSON  =  Epson TM \r\n"
                           "Quoted=\"  spaced  \"\r\n"
                           "q='single'\r\n"
                           "key without equals\r\n"
                           "mixed=\"unbalanced'\r\n"
                           "=nameless\r\n"
                           "Empty=\r\n"
                           "vfi250=duplicate\r\n"
                           "  ; indented comment = no\r\n"
                           "\r\n"
                           "[ vfi250 ]\r\n"
                           "Init=^[@\r\n"
                           "Width=0x28\r\n"
                           "[printers]\n"
                           "late=never read\n";
  std::string path = TempPath("tvdraft_agree.ini");
  WriteFile(path, text);
  winlib::IniFile real(path);
  IniText mine(text);
  // Sections are looked up in a different case from the file, and one section does not exist.
  for (const char* section : {"printers", "VFI250", "Nowhere"}) {
    EXPECT_EQ(mine.ReadKeys(section), real.ReadKeys(section)) << section;
  }
  // These keys cover trimming, both quote styles, an empty value, a missing key, a key in a
  // repeated section, a key before any section and a line without "=".
  for (auto [section, key] : {std::pair{"Printers", "VFI250"},
                              {"printers", "epson"},
                              {"Printers", "Quoted"},
                              {"Printers", "q"},
                              {"Printers", "mixed"},
                              {"Printers", "Empty"},
                              {"Printers", "Missing"},
                              {"Printers", "late"},
                              {"Printers", "orphan"},
                              {"Printers", "key without equals"},
                              {"VFI250", "Init"},
                              {"vfi250", "WIDTH"},
                              {"Nowhere", "Init"}}) {
    EXPECT_EQ(mine.ReadString(section, key, "dflt"), real.ReadString(section, key, "dflt")) << section << "/" << key;
  }
  DeleteFileA(path.c_str());
}

TEST(StoredSettings, ApplyWritesIpValuesOnlyForTcpAndLoadReadsThemBack) {
  const char* key = "Software\\Tarvell Corporation\\TvDraft";
  // With the key deleted, ReadStoredSettings must report that nothing is stored.
  RegDeleteKeyA(HKEY_CURRENT_USER, key);
  EXPECT_FALSE(ReadStoredSettings().has_value());

  // With a COM port, the IP values passed in are not stored and read back empty.
  WriteStoredSettings("Verifone 250", "COM2", "127.0.0.1", "9100");
  auto s = ReadStoredSettings();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Printer, "Verifone 250");
  EXPECT_EQ(s->Port, "COM2");
  EXPECT_EQ(s->IPAddress, "");
  EXPECT_EQ(s->IPPort, "");

  WriteStoredSettings("Verifone 250", "TCP/IP", "127.0.0.1", "$3001");
  s = ReadStoredSettings();
  EXPECT_EQ(s->IPAddress, "127.0.0.1");
  EXPECT_EQ(s->IPPort, "$3001");
  RegDeleteKeyA(HKEY_CURRENT_USER, key);
}

TEST(StoredSettings, AValueOfAnotherTypeIsAbsentNeverAnError) {
  const char* key = "Software\\Tarvell Corporation\\TvDraft";
  struct Case {
    const char* what;
    DWORD type;
    std::string data;
  } cases[] = {
      {"REG_DWORD", REG_DWORD, std::string("\x05\0\0\0", 4)},
      {"REG_BINARY", REG_BINARY, "COM1"},
      {"REG_MULTI_SZ", REG_MULTI_SZ, std::string("127.0.0.1\0x\0\0", 14)},
      {"REG_QWORD", REG_QWORD, std::string(8, '\0')},
      {"REG_NONE", REG_NONE, ""},
  };
  // These are the registry value names, in the same order as the fields lambda.
  const char* names[] = {"Printer", "Port", "IP Address", "IP Port"};
  auto fields = [](const StoredSettings& s) { return std::vector{s.Printer, s.Port, s.IPAddress, s.IPPort}; };
  for (const Case& c : cases) {
    // For each value in turn, one name gets the wrong-typed data and the next name (wrapping
    // around) is left out. For example, odd = 3 puts the odd type on IP Port, leaves Printer
    // missing, and gives Port and IP Address "text".
    for (size_t odd = 0; odd < 4; ++odd) {
      SCOPED_TRACE(std::string(c.what) + " " + names[odd]);
      RegDeleteKeyA(HKEY_CURRENT_USER, key);
      HKEY k;
      ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
      for (size_t i = 0; i < 4; ++i) {
        if (i == odd) {
          RegSetValueExA(k, names[i], 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                         static_cast<DWORD>(c.data.size()));
        } else if (i != (odd + 1) % 4) {  // one value stays missing
          // Printer is written as REG_EXPAND_SZ so an expandable string must also read as text.
          // The size of 5 includes the terminating NUL.
          RegSetValueExA(k, names[i], 0, i == 0 ? REG_EXPAND_SZ : REG_SZ, reinterpret_cast<const BYTE*>("text"), 5);
        }
      }
      RegCloseKey(k);
      std::optional<StoredSettings> s;
      // A wrong type must neither throw nor make the whole read fail.
      ASSERT_NO_THROW(s = ReadStoredSettings());
      ASSERT_TRUE(s);
      std::vector<std::optional<std::string>> expected(4, std::string("text"));
      expected[odd] = std::nullopt;             // wrong type: the default is taken
      expected[(odd + 1) % 4] = std::string();  // missing: empty
      EXPECT_EQ(fields(*s), expected);
    }
  }
  RegDeleteKeyA(HKEY_CURRENT_USER, key);
}
