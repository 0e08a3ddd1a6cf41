#pragma once
// The data exchange's columns of the class catalogue (control_classes.def): for each class the
// function that fills its component from the variables before the page shows, the one that
// unhooks its handlers as the page goes, the events fired once the fill is over, the event a
// rule's change of a field fires, and what the page's refreshes do to it: the progress
// refresh, a bound (Tag 100) control showing its variable, a folder control showing a folder.
// The exchange reads them; class_exchange.cpp fills them from the families' functions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/model/form_model.h"

namespace pkw::forms {

class IFormSystem;
class PageExchange;
struct Page;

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

}  // namespace pkw::forms
