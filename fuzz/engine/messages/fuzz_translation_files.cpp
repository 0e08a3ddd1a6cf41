// Translation lists and the parameter lookup over them. The input holds the key, text and
// original lists separated by 0x01 bytes; every key of the input is looked up for items 1 to 3
// under each #LOCMODE#.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/engine_state.h"
#include "fake_files.h"
#include "messages/language_select.h"
#include "seams/language_system.h"
#include "messages/messages.h"
#include "core/script_model.h"
#include "core/variables.h"

namespace {

class NoSystem : public pkw::ILanguageSystem {
 public:
  int DefaultLangID(bool, bool) override { return 0; }
  std::string LocaleEnglishLanguageName(int) override { return {}; }
  std::optional<int> ChooseLanguage(const std::vector<std::string>&, int) override { return std::nullopt; }
};

winlib::THashedStringList ToList(std::string_view bytes) {
  winlib::THashedStringList list;
  list.BeginUpdate();
  for (const auto& line : pkw::SplitTextLines(bytes)) list.Add(line);
  list.EndUpdate();
  return list;
}

// A language is switched on once with tiny real files; each input then replaces the lists.
void SwitchOnOnce(pkw::EngineState& engine) {
  static bool done = false;
  if (done) return;
  done = true;
  pkw::InitializeScriptExec(engine);
  auto dir = std::filesystem::temp_directory_path() / "pkw-fuzz-translations";
  std::filesystem::create_directories(dir);
  for (const char* name : {"F.mtx", "translations.Map", "translations.Original", "translations.X"})
    std::ofstream(dir / name) << "k\n";
  engine.paths.SupportDir = dir.string() + "/";
  engine.product.ProductTitle = "F";
  pkw::DefineVariable(engine, "LANGUAGE", "X", pkw::kContextInitialization);
  NoSystem system;
  pkw::test::FakeFiles files;  // no shared language file
  pkw::CheckLanguageChange(engine, system, files);
  if (pkw::ActiveLanguage(engine) != "X") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pkw::EngineState engine;
  SwitchOnOnce(engine);
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view parts[3];
  for (auto& part : parts) {
    size_t cut = input.find('\x01');
    part = input.substr(0, cut);
    input = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  }
  engine.translations.TranslationKeys = ToList(parts[0]);
  engine.translations.TranslationTexts = ToList(parts[1]);
  engine.translations.TranslationOriginals = ToList(parts[2]);
  for (const char* mode : {"", "VARSONLY", "NEWONLY"}) {
    engine.script.CompilerVariables = winlib::THashedStringList{"LOCMODE", mode, "P", "$P$#P#"};
    for (int k = 0; k < engine.translations.TranslationKeys.Count() && k < 16; ++k)
      for (int item = 1; item <= 3; ++item) {
        const std::string key = engine.translations.TranslationKeys[k];
        (void)pkw::LocalizeParam(engine, key, key, item);
      }
  }
  return 0;
}
