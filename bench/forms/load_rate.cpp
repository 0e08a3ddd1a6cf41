// Pages per second: a 40-control designer file and a stock page (setup/pages/Destination.dfm),
// both form resources as the builder ships pages, read and built into the page model, each beside the
// bare copy of its bytes as the baseline. --json prints the rows for scripts/bench.
#include <chrono>
#include <string>
#include <utility>

#include "figures.h"
#include "forms/model/form_model.h"
#include "stock_page.h"

namespace {

std::string FortyControlPage() {
  static const char* const kClasses[] = {"TLabel",         "TEdit",    "TButton",   "TRzCheckBox",
                                         "TRzRadioButton", "TListBox", "TComboBox", "TMemo"};
  std::string text = "object Page: TForm\n  Caption = 'Setup of $TITLE$'\n  ClientWidth = 462\n";
  for (int k = 0; k < 40; ++k) {
    const std::string cls = kClasses[k % 8];
    text += "  object C" + std::to_string(k) + ": " + cls + "\n    Left = " + std::to_string(8 + k) +
            "\n    Top = " + std::to_string(4 * k) + "\n    Width = 120\n    Height = 21\n    Hint = 'VAR" +
            std::to_string(k) + "'\n    Tag = " + std::to_string(k % 3) + "\n    Caption = 'Control " +
            std::to_string(k) + " of $TITLE$'\n    Font.Style = [fsBold]\n";
    if (cls == "TListBox" || cls == "TComboBox")
      text += "    Items.Strings = (\n      'One'\n      'Two'\n      'Three')\n";
    text += "  end\n";
  }
  return pkw::forms::WriteDesignerFile(pkw::forms::ReadTextForm(text + "end\n", "page.txt"));
}

template <class F>
double PerSecond(int rounds, F&& f) {
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < rounds; ++k) f();
  return rounds / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The page loaded rounds times, and its bytes copied as often: pages and copies per second.
std::pair<double, double> LoadRate(const std::string& page, int rounds, size_t& seen) {
  const double pages =
      PerSecond(rounds, [&] { seen += pkw::forms::LoadFormModel(page, "page.dfm").components.size(); });
  const double copies = PerSecond(rounds, [&] { seen += std::string(page).size(); });
  return {pages, copies};
}

}  // namespace

int main(int argc, char** argv) {
  size_t seen = 0;
  const int rounds = 20000;
  const auto [pages, copies] = LoadRate(FortyControlPage(), rounds, seen);
  // The builder ships the pages converted to form resources.
  const std::string shipped = pkw::forms::WriteDesignerFile(pkw::forms::ReadTextForm(kStockPage, "Destination.dfm"));
  const auto [stock, stockCopies] = LoadRate(shipped, rounds, seen);
  if (seen == 0) return 1;  // keeps the work from being optimised away
  bench::PrintFigures(
      {{"designer file load, 40 controls (goal >= 20000 pages/s)", pages, "pages/s", "copy of its bytes", copies},
       {"designer file load, stock page Destination.dfm (goal >= 30000 pages/s)", stock, "pages/s", "copy of its bytes",
        stockCopies}},
      bench::JsonWanted(argc, argv));
  return 0;
}
