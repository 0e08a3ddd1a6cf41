// Any bytes as a rule file: every line parses, and the whole file evaluates over a page whose
// controls' handlers write variables and run the rules again, without a crash, a hang or a
// depth left behind.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/engine_state.h"
#include "core/variables.h"
#include "forms/exchange/dialog_rules.h"
#include "fake_files.h"

namespace {

// Nothing outside: folders and files do not exist (empty fake files), questions are answered No.
class NoSystem : public pkw::forms::IFormSystem {
 public:
  std::optional<std::string> ReadFile(std::string_view) override { return std::nullopt; }
  int64_t FreeBytes(std::string_view) override { return 0; }
  bool ConfirmCancel(std::string_view, std::string_view) override { return false; }
  std::optional<std::string> BrowseForFolder() override { return std::nullopt; }
  std::vector<std::string> ListFolders(std::string_view) override { return {}; }
  std::vector<std::string> Drives() override { return {}; }
  void PlaySoundFile(std::string_view) override {}
  void RunProgram(std::string_view) override {}
  void ShellOpen(std::string_view) override {}
};

constexpr char kPage[] = "object Page: TForm\n"
                         " object Accept: TRzCheckBox\n Hint = 'ACCEPT'\n OnClick = CheckBox1Click\n end\n"
                         " object Next: TButton\n Tag = 1\n end\n"
                         " object Licence: TMemo\n MaxLength = 7\n end\n"
                         " object Name: TEdit\n Hint = 'USER'\n OnChange = Edit1Change\n end\n"
                         " object Info: TLabel\n end\n"
                         " object Speed: TTrackBar\n Hint = 'SPEED'\n OnChange = TrackBar1Change\n end\n"
                         " object Mode: TComboBox\n Hint = 'MODE'\n OnChange = ComboBox1Change\n end\n"
                         "end\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const std::string& line : pkw::forms::RuleLines(bytes)) (void)pkw::forms::ParseDialogRule(line);

  static NoSystem system;
  static pkw::test::FakeFiles files;
  static pkw::EngineState engine;
  pkw::ClearVariables(engine);
  pkw::forms::DialogShared shared;
  pkw::forms::PageExchange exchange(shared, system, files, engine);
  pkw::forms::UseDialogRules(shared, exchange, [](std::string_view) {});
  pkw::forms::Page page;
  page.model = pkw::forms::LoadFormModel(kPage, "page.dfm");
  page.rules = bytes;
  shared.applyRules(page);
  if (page.ruleDepth != 0) std::abort();
  return 0;
}
