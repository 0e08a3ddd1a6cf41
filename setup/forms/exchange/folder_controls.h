#pragma once
// The folder controls of a page over the model: the directory list box (".." and the folders
// of its folder), the shell tree (the drives, the way down to its folder, and that folder's
// folders) and the shell combo box (the drives and the way down to its folder). Each shows one
// folder; the user's choice in it names the next folder to show. The page's lists of the file
// system (PageExchange's FillFileList, FillDirectoryList, FillDriveCombo) live beside them.
#include <string>
#include <string_view>

#include "forms/exchange/dialog_exchange.h"

namespace pkw::forms {

// The control shows folder (with a trailing backslash): its items or nodes and selection.
void ShowFolder(FormComponent& c, std::string_view folder, IFormSystem& system);
// The folder the control's selection names; '' when it names none.
std::string ChosenFolder(const FormComponent& c);
// The control is one of the three.
bool IsFolderControl(const FormComponent& c);

}  // namespace pkw::forms
