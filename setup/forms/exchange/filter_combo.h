#pragma once
// The file filter combo box over the model: its Filter ("Text files (*.txt)|*.txt|All|*.*")
// becomes its items (the descriptions), the first chosen unless the designer chose another, and
// the chosen item's mask (masks parted by ';') is the mask of the file list box its FileList
// names, which then lists its folder again. And the animation, started at every fill.
#include <string>
#include <string_view>
#include <vector>

#include "forms/exchange/dialog_exchange.h"
#include "forms/exchange/exchange_columns.h"

namespace pkw::forms {

struct FileFilter {
  std::string description, mask;
};

// The filter's pairs; a description without a mask gets "*.*".
std::vector<FileFilter> ParseFilter(std::string_view filter);
// The mask of the combo box's chosen item; "*.*" when none is chosen.
std::string ChosenMask(const FormComponent& combo);
// The chosen mask given to the file list box the combo box names, which is listed again.
void ApplyFilterMask(PageExchange& exchange, Page& page, int combo);

void FillFilterComboBox(FillStep& s);
void FillAnimate(FillStep& s);

}  // namespace pkw::forms
