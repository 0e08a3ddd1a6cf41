#include "forms/exchange/class_exchange.h"
#include "forms/exchange/tag_roles.h"
#include "core/variables.h"
#include "forms/exchange/exchange_support.h"
#include "install/components.h"

// The refreshes of a page while it is up: the feature texts, the bound controls (Tag 100) and
// the progress of the page on screen.
namespace pkw::forms {

void PageExchange::RefreshFeatureTexts(Page& page) {
  const FreeBytesQuery freeBytes = [this](std::string_view path) { return system_.FreeBytes(path); };
  for (FormComponent& c : page.model.components) {
    if (c.cls->kind != ControlKind::StaticText || c.tag < kTagFeatureDescription || c.tag > kTagRemainingSpace)
      continue;
    try {
      switch (c.tag) {
        case kTagFeatureDescription:
          c.caption = NewlineMarkersToCrLf(GetComponentDescription(state_.components, page.currentFeature));
          break;
        case kTagFeatureSize:
          c.caption = FormatComponentSize(state_, page.currentFeature);
          break;
        case kTagRequiredSpace:
          c.caption = FormatRequiredSpace(state_);
          break;
        case kTagFreeSpace:
          c.caption = FormatFreeSpace(state_, freeBytes);
          break;
        case kTagRemainingSpace:
          c.caption = FormatRemainingSpace(state_, freeBytes);
          break;
      }
    } catch (const std::exception&) {
      c.caption.clear();  // a figure that cannot be computed shows nothing
    }
  }
}

void PageExchange::RefreshBoundControls(Page& page) {
  BusyScope busy(shared_.busy);
  for (FormComponent& c : page.model.components) {
    if (c.tag != kTagBound || c.hint.empty()) continue;
    if (const auto bound = ExchangeOf(*c.cls).bound)
      bound(*this, c, ExpandPath(state_, GetVariableValue(state_, c.hint)));
  }
}

void ShowBoundText(PageExchange&, FormComponent& c, const std::string& value) { c.caption = value; }

void ShowBoundFile(PageExchange& exchange, FormComponent& c, const std::string& value) {
  IFiles& files = exchange.files();
  if (files.FileExists(value) || files.FolderExists(value))
    exchange.FillFileList(c, files.FolderExists(value) ? value : FolderPart(value));
}

void ShowBoundFolder(PageExchange& exchange, FormComponent& c, const std::string& value) {
  if (exchange.files().FolderExists(value)) exchange.FillDirectoryList(c, value);
}

void ShowBoundDrive(PageExchange& exchange, FormComponent& c, const std::string& value) {
  if (!value.empty() && exchange.files().FolderExists(value.substr(0, 1) + ":\\")) exchange.FillDriveCombo(c, value[0]);
}

void PageExchange::RefreshProgress(Page* current, std::string_view textIn, bool publishCancel, int64_t position,
                                   int64_t max, int64_t min) {
  const bool cancelled = shared_.cancelFlag;
  if (publishCancel) DefineVariable(state_, "QARN_thCancelled", BoolToText(cancelled), "Progress");
  if (shared_.silent || !current) return;
  std::string text(textIn);
  // A published number that is no integer shows the main bar full.
  bool numbers = true;
  if (text == "$QARN$") {
    text = GetVariable(state_, "QARN_thProgressText");
    numbers = ParseInt(GetVariable(state_, "QARN_thProgress"), position) &&
              ParseInt(GetVariable(state_, "QARN_thMax"), max) && ParseInt(GetVariable(state_, "QARN_thMin"), min);
  }
  Page& page = *current;
  BusyScope busy(shared_.busy);
  for (FormComponent& c : page.model.components) {
    const auto refresh = ExchangeOf(*c.cls).refresh;
    if (c.name == kFormDesigner || !refresh) continue;
    ProgressStep step{*this, page, c, text, numbers, position, max, min};
    refresh(step);
  }
  // The page's own caption is none of the refreshed kinds: it keeps the product suffix its
  // fill gave it.
  Rules(page);
}

void ProgressStep::RefreshText() const {
  const std::string& form = page.model.form.hint;
  const std::string t = exchange.shared().texts.Lookup(form, c.name);
  if (t.empty()) return;
  if (std::string expanded = ExpandVariables(exchange.state(), t); expanded != c.caption)
    c.caption = std::move(expanded);
}

void RefreshLabel(ProgressStep& s) {
  s.c.Hook("OnClick", "Label1Click");
  s.RefreshText();
}

void RefreshButton(ProgressStep& s) {
  s.c.Hook("OnClick", "Button1Click");
  s.RefreshText();
}

void RefreshCaption(ProgressStep& s) { s.RefreshText(); }

// Tag 1 shows the progress text.
void RefreshStaticText(ProgressStep& s) {
  if (s.c.tag == kTagProgressText)
    s.c.caption = s.text;
  else
    s.RefreshText();
}

namespace {

// A bar bound to a percentage (Tag 100): full when its variable holds no integer.
void ShowBoundPercent(const EngineState& state, FormComponent& c) {
  c.max = 100, c.min = 0;
  int64_t n = 0;
  c.position = ParseInt(ExpandVariables(state, "$" + c.hint + "$"), n) ? n : c.max;
}

}  // namespace

// The main bar (Tag 1) shows the progress, scaled to fit its range, or runs as a marquee.
void RefreshProgressBar(ProgressStep& s) {
  FormComponent& c = s.c;
  if (c.tag == kTagBound) return ShowBoundPercent(s.exchange.state(), c);
  if (c.tag != kTagProgress) return;
  if (GetVariable(s.exchange.state(), "PROGRESSMODE") == "MARQUEE") {
    c.style = "marquee";
    return;
  }
  if (c.style == "marquee") c.style.clear();
  if (!s.numbers) {
    c.position = c.max;
    return;
  }
  const BarRange r = ScaleProgress(s.position, s.max, s.min);
  c.max = r.max, c.min = r.min, c.position = r.position;
}

// The main gauge (Tag 1) takes the figures' low 32 bits, unscaled.
void RefreshGauge(ProgressStep& s) {
  FormComponent& c = s.c;
  if (c.tag == kTagBound) return ShowBoundPercent(s.exchange.state(), c);
  if (c.tag != kTagProgress) return;
  if (!s.numbers) {
    c.position = c.max;
    return;
  }
  c.max = static_cast<int32_t>(s.max), c.min = static_cast<int32_t>(s.min),
  c.position = static_cast<int32_t>(s.position);
}

}  // namespace pkw::forms
