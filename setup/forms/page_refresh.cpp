#include "core/variables.h"
#include "dialog_exchange.h"
#include "exchange_support.h"
#include "folder_controls.h"
#include "install/components.h"

// The refreshes of a page while it is up: the feature texts, the bound controls (Tag 100) and
// the progress of the page on screen.
namespace pkw::forms {

namespace {

// The free-space query of the component model takes a plain function: the page's system is
// reached through this pointer for the duration of one refresh.
thread_local IFormSystem* g_freeBytesSystem = nullptr;
int64_t FreeBytesOfCurrentSystem(std::string_view path) {
  return g_freeBytesSystem ? g_freeBytesSystem->FreeBytes(path) : -1;
}

}  // namespace

void PageExchange::RefreshFeatureTexts(Page& page) {
  g_freeBytesSystem = &system_;
  for (FormComponent& c : page.model.components) {
    if (!c.Is("TStaticText") || c.tag < 2 || c.tag > 6) continue;
    try {
      switch (c.tag) {
        case 2:
          c.caption = NewlineMarkersToCrLf(GetComponentDescription(Engine().components, page.currentFeature));
          break;
        case 3:
          c.caption = FormatComponentSize(Engine().components, page.currentFeature);
          break;
        case 4:
          c.caption = FormatRequiredSpace(Engine().components);
          break;
        case 5:
          c.caption = FormatFreeSpace(FreeBytesOfCurrentSystem);
          break;
        case 6:
          c.caption = FormatRemainingSpace(Engine().components, FreeBytesOfCurrentSystem);
          break;
      }
    } catch (const std::exception&) {
      c.caption.clear();  // a figure that cannot be computed shows nothing
    }
  }
  g_freeBytesSystem = nullptr;
}

void PageExchange::RefreshBoundControls(Page& page) {
  BusyScope busy(shared_.busy);
  for (FormComponent& c : page.model.components) {
    if (c.tag != 100 || c.hint.empty()) continue;
    const std::string v = ExpandPath(GetVariableValue(c.hint));
    if (c.Is("TEdit") || c.Is("TMaskEdit"))
      c.caption = v;
    else if (c.Is("TFileListBox") && (system_.FileExists(v) || system_.FolderExists(v)))
      FillFileList(c, system_.FolderExists(v) ? v : FolderPart(v));
    else if ((c.Is("TDirectoryListBox") || c.Is("TPTShellTree") || c.Is("TPTShellList")) && system_.FolderExists(v))
      FillDirectoryList(c, v);
    else if (c.Is("TDriveComboBox") && !v.empty() && system_.FolderExists(v.substr(0, 1) + ":\\"))
      FillDriveCombo(c, v[0]);
    else if (c.Is("TPTShellCombo") && system_.FolderExists(v))
      ShowFolder(c, v, system_);
  }
}

void PageExchange::RefreshProgress(Page* current, std::string_view textIn, bool publishCancel, int64_t position,
                                   int64_t max, int64_t min) {
  const bool cancelled = shared_.cancelFlag;
  if (publishCancel) DefineVariable("QARN_thCancelled", BoolToText(cancelled), "Progress");
  if (shared_.silent || !current) return;
  std::string text(textIn);
  // A published number that is no integer shows the main bar full.
  bool numbers = true;
  if (text == "$QARN$") {
    text = GetVariable("QARN_thProgressText");
    numbers = ParseInt(GetVariable("QARN_thProgress"), position) && ParseInt(GetVariable("QARN_thMax"), max) &&
              ParseInt(GetVariable("QARN_thMin"), min);
  }
  Page& page = *current;
  BusyScope busy(shared_.busy);
  const auto textRefresh = [&](FormComponent& c, const std::string& name) {
    const std::string t = ExpandVariables(shared_.texts.Lookup(page.model.form.hint, name));
    if (t != c.caption && !shared_.texts.Lookup(page.model.form.hint, name).empty()) c.caption = t;
  };
  for (FormComponent& c : page.model.components) {
    if (c.name == kFormDesigner) continue;
    if (c.Is("TLabel")) c.Hook("OnClick", "Label1Click");
    if (c.Is("TButton") || c.Is("TRzBmpButton")) c.Hook("OnClick", "Button1Click");
    if (c.Is("TLabel") || c.Is("TPanel") || c.Is("TTabSheet") || c.Is("TButton") || c.Is("TRzBmpButton"))
      textRefresh(c, c.name);
    if (c.Is("TStaticText")) {
      if (c.tag == 1)
        c.caption = text;
      else
        textRefresh(c, c.name);
    }
    const bool bar = c.Is("TProgressBar"), gauge = c.Is("TGauge");
    if ((bar || gauge) && c.tag == 1) {
      if (bar && GetVariable("PROGRESSMODE") == "MARQUEE") {
        c.style = "marquee";
      } else if (!numbers) {
        if (bar && c.style == "marquee") c.style.clear();
        c.position = c.max;
      } else if (bar) {
        if (c.style == "marquee") c.style.clear();
        const BarRange r = ScaleProgress(position, max, min);
        c.max = r.max, c.min = r.min, c.position = r.position;
      } else {
        c.max = static_cast<int32_t>(max), c.min = static_cast<int32_t>(min),
        c.position = static_cast<int32_t>(position);
      }
    } else if ((bar || gauge) && c.tag == 100) {
      c.max = 100, c.min = 0;
      int64_t n = 0;
      c.position = ParseInt(ExpandVariables("$" + c.hint + "$"), n) ? n : c.max;
    }
  }
  // The page's own caption is none of the refreshed kinds: it keeps the product suffix its
  // fill gave it.
  Rules(page);
}

}  // namespace pkw::forms
