/*
 * Tests the draft-file reader, the checks PrintDraftFile makes on its settings, the in-memory ini
 * reader and the stored settings, all against the real Windows file system, profile functions and
 * registry. Temporary files go into the user's temp folder through TempPath and WriteFile, and
 * each test that writes one deletes it at the end. The registry tests delete the settings key
 * before they start, so ReadStoredSettings begins with nothing stored, and delete it again when
 * they finish.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "ini_source.h"
#include "outputs.h"
#include "settings_store.h"
#include "win32/ini_file.h"
#include "win32/registry.h"

using namespace tvdraft;

namespace {
// Appends the bare file name to the temp folder, since GetTempPathA returns that folder with a
// trailing backslash.
std::string TempPath(const std::string& name) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + name;
}
void WriteFile(const std::string& path, const std::string& data) {
  // Binary mode keeps the \r\n pairs and any zero bytes exactly as given. The temporary stream is
  // closed, and so flushed, at the end of this statement, before any read.
  std::ofstream(path, std::ios::binary) << data;
}
}  // namespace

TEST(DraftFile, ReadsRegularFilesByteForByte) {
  std::string path = TempPath("tvdraft_read.dft");
  // The length 22 is passed explicitly because the data holds a zero byte, where a plain C-string
  // constructor would stop: 8 bytes of opening tag, 5 of "A\0B\r\n" and 9 of closing tag.
  std::string data("<body>\r\nA\0B\r\n</body>\r\n", 22);
  WriteFile(path, data);
  EXPECT_EQ(ReadDraftFile(path), data);
  DeleteFileA(path.c_str());
}

TEST(DraftFile, RefusesWhatIsNotARegularFile) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  // Device names, a device-namespace path, a folder and a file that does not exist must each throw
  // rather than be read.
  for (std::string bad : {std::string("NUL"), std::string("CON"), std::string("\\\\.\\NUL"), std::string(dir),
                          TempPath("tvdraft_missing.dft")}) {
    EXPECT_THROW(ReadDraftFile(bad), std::exception) << bad;
  }
}

TEST(PrintDraftFile, NamesWhatIsMissingFromTheSettings) {
  JobStop stop;
  JobSettings s;
  try {
    // With default JobSettings the printer is reported missing first. Setting only EntryText moves
    // the complaint on to the port, so EntryText is the field the printer check looks at.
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
  for (const char* port : {"WIN", "COMX"}) {
    s.Port = port;
    EXPECT_THROW(PrintDraftFile(path, s, stop), std::exception) << port;
  }
  s.Port = "TCP/IP";
  s.IPAddress = "127.0.0.1";
  // The address is valid, so only the port text decides. Empty, non-numeric, zero, 65536, negative
  // and a $-prefixed value must all be refused.
  for (const char* ipPort : {"", "abc", "0", "65536", "-1", "$10000"}) {
    s.IPPort = ipPort;
    EXPECT_THROW(PrintDraftFile(path, s, stop), std::exception) << ipPort;
  }
  DeleteFileA(path.c_str());
}

// Our in-memory reader must read ini files the way the profile functions do.
TEST(IniText, AgreesWithTheProfileFunctions) {
  // The text covers padding around keys and values, quotes, an empty value, a key repeated in
  // another case, a padded section name, and lookups in another case. The system reader's answers
  // are the reference, so the test states no expected values of its own.
  const std::string text =
      "; comment\r\n"
      "[Printers]\r\n"
      "VFI250=Verifone 250\r\n"
      "  EPSON  =  Epson TM \r\n"
      "Quoted=\"  spaced  \"\r\n"
      "Empty=\r\n"
      "vfi250=duplicate\r\n"
      "\r\n"
      "[ vfi250 ]\r\n"
      "Init=^[@\r\n"
      "Width=0x28\r\n";
  std::string path = TempPath("tvdraft_agree.ini");
  WriteFile(path, text);
  // The system reader opens the file written from the same text, so both readers see identical
  // bytes.
  winlib::IniFile real(path);
  IniText mine(text);
  EXPECT_EQ(mine.ReadKeys("printers"), real.ReadKeys("printers"));
  for (auto [section, key] : {std::pair{"Printers", "VFI250"}, {"printers", "epson"}, {"Printers", "Quoted"},
                              {"Printers", "Empty"}, {"Printers", "Missing"}, {"VFI250", "Init"}, {"vfi250", "WIDTH"},
                              {"Nowhere", "Init"}}) {
    EXPECT_EQ(mine.ReadString(section, key, "dflt"), real.ReadString(section, key, "dflt")) << section << "/" << key;
  }
  DeleteFileA(path.c_str());
}

TEST(StoredSettings, ApplyWritesIpValuesOnlyForTcpAndLoadReadsThemBack) {
  const char* key = "Software\\Tarvell Corporation\\TvDraft";
  // Deleting first makes the empty read certain; the error from deleting a key that is absent is
  // ignored.
  RegDeleteKeyA(HKEY_CURRENT_USER, key);
  EXPECT_FALSE(ReadStoredSettings().has_value());

  // The port is COM2, not TCP/IP, so the address and port passed here must come back empty.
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

TEST(StoredSettings, AValueOfAnotherTypeIsAnError) {
  const char* key = "Software\\Tarvell Corporation\\TvDraft";
  HKEY k;
  // A DWORD is put where Port is read as text, and ReadStoredSettings must throw rather than
  // return settings.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
  DWORD v = 5;
  RegSetValueExA(k, "Port", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v);
  RegCloseKey(k);
  EXPECT_THROW(ReadStoredSettings(), std::exception);
  RegDeleteKeyA(HKEY_CURRENT_USER, key);
}
