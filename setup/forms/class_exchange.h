#pragma once
// The data exchange's columns of the class catalogue (control_classes.def): for each class the
// function that fills its component from the variables before the page shows, the one that
// unhooks its handlers as the page goes, the events fired once the fill is over, and the event
// a rule's change of a field fires.
#include <optional>
#include <string>
#include <string_view>

#include "dialog_exchange.h"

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

struct ClassExchange {
  void (*fill)(FillStep& step) = nullptr;
  void (*detach)(FormComponent& c) = nullptr;
  void (*filled)(PageExchange& exchange, Page& page, int index) = nullptr;
  // The event the control fires when the property behind field changes under it; '' for none.
  std::string_view (*changed)(Field field) = nullptr;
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

}  // namespace pkw::forms
