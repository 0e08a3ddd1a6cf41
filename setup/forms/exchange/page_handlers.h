#pragma once
// The page's published handlers by name (page_handlers.def): each a function over the
// component whose event ran it.
#include <string_view>

#include "forms/exchange/dialog_exchange.h"

namespace pkw::forms {

struct HandlerCall {
  PageExchange& exchange;
  Page& page;
  FormComponent& c;  // the form for a form's handler
  std::string_view handler;
  bool hasWindowSelection;  // MaskEdit1KeyUp: the masked edit has selected text
};

struct HandlerEntry {
  std::string_view name;
  void (*run)(HandlerCall& call);
  bool whileBusy;  // runs while the page fills, refreshes or detaches
};

// The handler of that name (exact spelling); nullptr when none.
const HandlerEntry* FindHandler(std::string_view name);

// ---- The handlers (value_handlers.cpp, page_handlers.cpp) ----
void Nothing(HandlerCall& call);
void Click(HandlerCall& call);
void MaskEditKeyUp(HandlerCall& call);
void HotSpotClicked(HandlerCall& call);
void EditChange(HandlerCall& call);
void MemoChange(HandlerCall& call);
void RichEditChange(HandlerCall& call);
void CheckBoxClick(HandlerCall& call);
void RadioButtonClick(HandlerCall& call);
void ListBoxClick(HandlerCall& call);
void ComboBoxChange(HandlerCall& call);
void TrackBarChange(HandlerCall& call);
void CheckListBoxClick(HandlerCall& call);
void CheckListBoxClickCheck(HandlerCall& call);
void TreeViewChange(HandlerCall& call);
void FileChosen(HandlerCall& call);
void FolderChosen(HandlerCall& call);
void DriveChosen(HandlerCall& call);

}  // namespace pkw::forms
