/*
 * Turns a designer Filter string into description and mask pairs, and uses them in two places. The
 * fill puts the descriptions into the combo box and clamps its choice. ApplyFilterMask then gives
 * the chosen mask to the file list box named by the combo's FileList and lists its folder again.
 * An empty Filter falls back to one all-files pair.
 */
#include "forms/exchange/filter_combo.h"

#include "forms/model/designed_values.h"

namespace pkw::forms {

namespace {

// What the class holds when the designer set no filter.
constexpr std::string_view kDefaultFilter = "All files (*.*)|*.*";

}  // namespace

std::vector<FileFilter> ParseFilter(std::string_view filter) {
  std::vector<FileFilter> out;
  std::vector<std::string> parts;
  for (size_t p = 0;;) {
    const size_t bar = filter.find('|', p);
    // Splits on every '|' and keeps empty parts, so "A|*.a|" gives three parts: "A", "*.a" and ''.
    parts.emplace_back(filter.substr(p, bar == std::string_view::npos ? std::string_view::npos : bar - p));
    if (bar == std::string_view::npos) break;
    p = bar + 1;
  }
  for (size_t k = 0; k < parts.size(); k += 2) {
    const std::string mask = k + 1 < parts.size() && !parts[k + 1].empty() ? parts[k + 1] : "*.*";
    // A trailing lone empty part, as left by a final '|', adds no pair, while an odd last
    // description still gets "*.*". An empty filter therefore yields no pairs.
    if (!parts[k].empty() || k + 1 < parts.size()) out.push_back({parts[k], mask});
  }
  return out;
}

std::string ChosenMask(const FormComponent& combo) {
  const std::vector<FileFilter> filters = ParseFilter(combo.filter.empty() ? kDefaultFilter : combo.filter);
  const int k = combo.itemIndex;
  return k >= 0 && static_cast<size_t>(k) < filters.size() ? filters[static_cast<size_t>(k)].mask : "*.*";
}

void ApplyFilterMask(PageExchange& exchange, Page& page, int combo) {
  const FormComponent& c = page.model.components[static_cast<size_t>(combo)];
  FormComponent* list = page.model.Find(DesignedText(c, "FileList"));
  if (!list || !IsA(*list->cls, "TFileListBox")) return;
  list->mask = ChosenMask(c);
  // The list is filled again only when it already shows a folder.
  if (!list->directory.empty()) exchange.FillFileList(*list, list->directory);
}

void FillFilterComboBox(FillStep& s) {
  FormComponent& c = s.c;
  const std::vector<FileFilter> filters = ParseFilter(c.filter.empty() ? kDefaultFilter : c.filter);
  c.items.clear();
  for (const FileFilter& f : filters) c.items.push_back(f.description);
  // An out-of-range choice resets to the first item, or to -1 when the filter gave no items.
  if (c.itemIndex < 0 || static_cast<size_t>(c.itemIndex) >= c.items.size()) c.itemIndex = c.items.empty() ? -1 : 0;
  c.caption = c.itemIndex >= 0 ? c.items[static_cast<size_t>(c.itemIndex)] : std::string();
  ApplyFilterMask(s.exchange, s.page, s.index);
}

void FillAnimate(FillStep& s) { ++s.c.starts; }

}  // namespace pkw::forms
