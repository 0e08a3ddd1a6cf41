#pragma once
// The data exchange's functions by family, which class_exchange.cpp sets in the class
// catalogue's exchange columns (exchange_columns.h).
#include <string>

#include "forms/exchange/dialog_exchange.h"
#include "forms/exchange/exchange_columns.h"

namespace pkw::forms {

// ---- The fill functions (fill_text_controls.cpp, fill_list_controls.cpp) ----
void FillCaption(FillStep& s);
void FillLabel(FillStep& s);
void FillStaticText(FillStep& s);
void FillButton(FillStep& s);
void FillBitBtn(FillStep& s);
void FillSpeedButton(FillStep& s);
void FillImage(FillStep& s);
void FillShape(FillStep& s);
void FillCheckBox(FillStep& s);
void FillRadioButton(FillStep& s);
void FillEdit(FillStep& s);
void FillMaskEdit(FillStep& s);
void FillMemo(FillStep& s);
void FillRichEdit(FillStep& s);
void FillHtmlViewer(FillStep& s);
void FillFlashFrame(FillStep& s);
void FillListBox(FillStep& s);
void FillComboBox(FillStep& s);
void FillCheckListBox(FillStep& s);
void FillTreeView(FillStep& s);
void FillTrackBar(FillStep& s);
void FillGauge(FillStep& s);
void FillProgressBar(FillStep& s);
void FillFileListBox(FillStep& s);
void FillShellList(FillStep& s);
void FillDirectoryListBox(FillStep& s);
void FillShellTree(FillStep& s);
void FillDriveComboBox(FillStep& s);
void FillShellCombo(FillStep& s);

// ---- The page's refreshes (page_refresh.cpp) ----
void RefreshLabel(ProgressStep& s);
void RefreshButton(ProgressStep& s);
void RefreshCaption(ProgressStep& s);
void RefreshStaticText(ProgressStep& s);
void RefreshProgressBar(ProgressStep& s);
void RefreshGauge(ProgressStep& s);
void ShowBoundText(PageExchange& exchange, FormComponent& c, const std::string& value);
void ShowBoundFile(PageExchange& exchange, FormComponent& c, const std::string& value);
void ShowBoundFolder(PageExchange& exchange, FormComponent& c, const std::string& value);
void ShowBoundDrive(PageExchange& exchange, FormComponent& c, const std::string& value);

// ---- The folder controls (folder_controls.cpp) ----
extern const FolderView kFolderList;   // the directory list box: ".." and the folder's folders
extern const FolderView kFolderTree;   // the shell tree: the drives, the way down, the folders
extern const FolderView kFolderCombo;  // the shell combo box: the drives and the way down

}  // namespace pkw::forms
