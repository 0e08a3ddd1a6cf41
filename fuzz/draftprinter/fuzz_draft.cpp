// Input: an ini text, a NUL, then a draft file. The ini's section [P] is the printer; every
// line of the draft's bodies (or of the whole draft when it has none) is laid out and sent
// to all three outputs. The draft bytes also go through the job intake.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formatter.h"
#include "job.h"
#include "print_sequence.h"
#include "printer_config.h"
#include "printer_list.h"

namespace {

using namespace tvdraft;

struct NullStream : IStreamSink {
  void Write(std::string_view) override {}
  void Pause(int32_t ms) override {
    if (ms < 0) std::abort();  // a negative pause must never reach the device
  }
};

struct NullSpool : ISpoolSink {
  void Write(std::string_view) override {}
  void StartPage() override {}
  void EndPage() override {}
};

struct NullText : ITextDevice {
  void BeginDocument() override {}
  void EndDocument() noexcept override {}
  void WriteChar(char) override {}
  void LineEnd() override {}
  void SetBold(bool) override {}
  void SetRed(bool) override {}
  void SetFont(const std::string&, int32_t) override {}
};

// Tag replacement as twelve whole-string passes in order: what the streamed one must equal.
std::string ReplaceTagsByPasses(std::string s, const TPrinterConfig& c, CodeSet set) {
  auto cmd = [](TextCommand t) { return std::string{'\x1b', static_cast<char>(t)}; };
  const bool p = set == CodeSet::Printer;
  ReplaceAll(s, "[INIT]", p ? c.Init : std::string());
  ReplaceAll(s, "[DRAFTINIT]", p ? c.DraftInit : std::string());
  ReplaceAll(s, "[BON]", p ? c.BoldOn : cmd(kCmdBoldOn));
  ReplaceAll(s, "[BOFF]", p ? c.BoldOff : cmd(kCmdBoldOff));
  ReplaceAll(s, "[RON]", p ? c.RedOn : cmd(kCmdRedOn));
  ReplaceAll(s, "[ROFF]", p ? c.RedOff : cmd(kCmdRedOff));
  ReplaceAll(s, "[2WON]", p ? c.DoubleWideOn : cmd(kCmdDoubleOn));
  ReplaceAll(s, "[2WOFF]", p ? c.DoubleWideOff : cmd(kCmdDoubleOff));
  ReplaceAll(s, "[L]", p ? c.AlignLeft : cmd(kCmdAlignLeft));
  ReplaceAll(s, "[C]", p ? c.AlignCenter : cmd(kCmdAlignCenter));
  ReplaceAll(s, "[R]", p ? c.AlignRight : cmd(kCmdAlignRight));
  ReplaceAll(s, "[FORMFEED]", p ? c.FormFeed + c.DraftInit : cmd(kCmdFormFeed));
  return s;
}

void CheckLayout(const std::string& line, const TPrinterConfig& config) {
  const std::vector<std::string> pieces = LayOutBodyLine(line, config);
  if (pieces.empty()) std::abort();
  // Without brackets every column is a byte: no piece may be wider than the line.
  if (config.Width >= 1 && line.find_first_of("[]") == std::string::npos) {
    for (const std::string& p : pieces) {
      if (p.size() > static_cast<size_t>(config.Width)) std::abort();
    }
  }
  for (const std::string& p : pieces) {
    for (CodeSet set : {CodeSet::Printer, CodeSet::TextDevice}) {
      std::string streamed = p;
      ReplaceTags(streamed, config, set);
      if (streamed != ReplaceTagsByPasses(p, config, set)) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string_view iniText = input.substr(0, split);
  const std::string_view draft = split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);

  const IniText ini(iniText);
  TPrinterConfig config = ReadPrinterConfig(ini, "P");
  // Only for speed: padding is up to Width bytes per tag and the outputs repeat per copy
  // and margin line. The layout itself is sound for any width.
  config.Width = std::clamp<int32_t>(config.Width, -1000, 1000);
  config.Copies = std::clamp<int32_t>(config.Copies, -1, 3);
  config.Top = std::clamp<int32_t>(config.Top, -1, 20);
  config.Bottom = std::clamp<int32_t>(config.Bottom, -1, 20);

  const std::vector<std::string> lines = SplitDraftLines(draft);
  std::vector<std::string> bodyLines = ExtractDraftBody(lines);
  // The body walked from the text is the body taken from the split lines.
  const DraftBody fromDraft = DraftBody::FromDraft(std::string(draft));
  std::vector<std::string> walked;
  fromDraft.ForEachLine([&](std::string_view line) { walked.emplace_back(line); });
  if (walked != bodyLines) std::abort();
  if (bodyLines.empty()) bodyLines = lines;
  for (const std::string& line : bodyLines) CheckLayout(line, config);
  const DraftBody body(bodyLines);

  NullStream stream;
  SendStream(body, config, false, stream);
  SendStream(body, config, true, stream);
  NullSpool spool;
  SendSpool(body, config, spool);
  NullText text;
  SendTextDevice(body, config, text);

  LoadSettings(ini, std::nullopt, {"Laser", "receipt"}, "Laser");

  const std::vector<std::string> args = SplitCommandLine(draft);
  if (args.empty()) std::abort();
  ClassifyJob(JoinArguments(args));
  ClassifyJob(JobTextFromData(draft.data(), draft.size()));
  return 0;
}
