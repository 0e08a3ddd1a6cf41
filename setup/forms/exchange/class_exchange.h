#pragma once
// The data exchange's columns of the class catalogue (control_classes.def): for each class the
// function that fills its component from the variables before the page shows, the one that
// unhooks its handlers as the page goes, the events fired once the fill is over, the event a
// rule's change of a field fires, and what the page's refreshes do to it: the progress
// refresh, a bound (Tag 100) control showing its variable, a folder control showing a folder.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/exchange/dialog_exchange.h"

namespace pkw::forms {

// One component being filled.
struct FillStep {
  PageExchange& exchange;
  Page& page;
  FormComponent& c;
  int index;
  // The existing part of the target folder, with its trailing backslash; '' when none.
  const std::string& existingTarget;
  // The value of the variable the component's Hint names; nullopt when none is defined.
  std::optional<std::string> value;

  // A folder given and present.
  bool Exists(std::string_view folder) const;
};

// One component met by the progress refresh.
struct ProgressStep {
  PageExchange& exchange;
  Page& page;
  FormComponent& c;
  const std::string& text;  // the progress text
  bool numbers;             // the figures are integers (a published one that is none shows a full bar)
  int64_t position, max, min;

  // The control's text from its cached template, expanded, when a template is kept and the
  // expansion differs.
  void RefreshText() const;
};

// How a folder control shows a folder (with its trailing backslash, and the folders from the
// root down to it) and which folder its selection names ('' when none).
struct FolderView {
  void (*show)(FormComponent& c, const std::string& folder, const std::vector<std::string>& chain,
               IFormSystem& system) = nullptr;
  std::string (*chosen)(const FormComponent& c) = nullptr;
};

struct ClassExchange {
  void (*fill)(FillStep& step) = nullptr;
  void (*detach)(FormComponent& c) = nullptr;
  void (*filled)(PageExchange& exchange, Page& page, int index) = nullptr;
  // The event the control fires when the property behind field changes under it; '' for none.
  std::string_view (*changed)(Field field) = nullptr;
  void (*refresh)(ProgressStep& step) = nullptr;
  // A bound control shows value (the variable its Hint names, as an expanded path).
  void (*bound)(PageExchange& exchange, FormComponent& c, const std::string& value) = nullptr;
  const FolderView* folder = nullptr;
};

// The class's columns; all empty for the abstract classes and the form.
const ClassExchange& ExchangeOf(const ClassInfo& cls);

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
