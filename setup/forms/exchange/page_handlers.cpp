/*
 * Runs the page's published event handlers and the actions behind them. Fire looks up the handler
 * name hooked for an event on a component, or on the form for index -1. RunHandler finds that name
 * in the table built from page_handlers.def and skips it while the shared busy flag is set, unless
 * the entry allows it. Click turns a button's Tag into a result code, a cancel or a browse. Every
 * click that passes the busy check ends by applying the rules. The target-folder edits, the scroll
 * gate and the feature path of the tree are handled here too.
 */
#include <algorithm>
#include <functional>
#include <optional>

#include "core/engine_state.h"
#include "forms/exchange/tag_roles.h"
#include "core/path_text.h"
#include "core/program_text.h"
#include "core/variables.h"
#include "forms/exchange/dialog_exchange.h"
#include "forms/exchange/page_handlers.h"
#include "forms/exchange/exchange_support.h"
#include "forms/exchange/folder_controls.h"
#include "forms/stream/html_document.h"
#include "install/components.h"
#include "messages/messages.h"
#include "portable/string_list.h"

// The page's published handlers by name, the clicks and their roles, the scroll gate, the
// target-folder edits and the feature tree's current feature.
namespace pkw::forms {

namespace {

const std::vector<HandlerEntry>& Handlers() {
  // Built once on first use. Each line of the definition file becomes one entry of name, function
  // and whileBusy flag.
  static const std::vector<HandlerEntry> handlers = {
#define PKW_HANDLER(name, function, whileBusy) {#name, function, whileBusy},
#include "forms/model/page_handlers.def"
#undef PKW_HANDLER
  };
  return handlers;
}

}  // namespace

const HandlerEntry* FindHandler(std::string_view name) {
  // A linear search by exact name in which the first match wins; an unknown name gives null.
  for (const HandlerEntry& h : Handlers())
    if (h.name == name) return &h;
  return nullptr;
}

void Nothing(HandlerCall&) {}

void Click(HandlerCall& call) { call.exchange.Click(call.page, call.c, call.handler); }

void MaskEditKeyUp(HandlerCall& call) {
  // Auto-advance runs only when the call reports no selection in the window.
  if (!call.hasWindowSelection) call.exchange.AutoAdvance(call.page, call.c);
}

// A web link opens in the browser; a local .wav plays and a local .exe runs. Anything else is
// left to the viewer.
void HotSpotClicked(HandlerCall& call) {
  Page& page = call.page;
  // Cleared first, so a link that matches no case below is left to the viewer.
  page.linkHandled = false;
  const HotSpot spot = ClassifyHotSpot(page.link);
  IFormSystem& system = call.exchange.system();
  if (spot.kind == HotSpot::Web) {
    system.ShellOpen(page.link + " ");
    page.linkHandled = true;
  } else if (spot.kind == HotSpot::Local) {
    const std::string file = call.exchange.LocalLinkFile(call.c, spot);
    // The extension is taken from the last dot and upper-cased. With no dot, find_last_of gives
    // npos, min clamps it to the size, and ext is ''.
    const std::string ext = winlib::AsciiUpperCase(file.substr(std::min(file.size(), file.find_last_of('.'))));
    if (ext == ".WAV") {
      system.PlaySoundFile(file);
      page.linkHandled = true;
    } else if (ext == ".EXE") {
      // The program's path in quotes: unquoted, a blank in its folder would have the system try
      // the shorter paths first ("C:\Documents.exe" for "C:\Documents and Settings\..."). A path
      // that cannot be quoted starts nothing.
      if (const std::optional<std::string> line = RunAsCommandLine(file, spot.parameters)) system.RunProgram(*line);
      page.linkHandled = true;
    }
  }
}

void PageExchange::Click(Page& page, FormComponent& c, std::string_view handler) {
  // -1 means no result. It is set before the busy check, so a click while busy leaves no earlier
  // code behind.
  page.resultCode = -1;
  // While busy, the click returns before the rules are applied.
  if (shared_.busy) return;
  switch (c.tag) {
    case kTagNext:
      page.resultCode = 6;
      break;
    case kTagBack:
      page.resultCode = 7;
      break;
    case kTagCancel:
      // Cancel takes effect only when the user confirms, and the button is then disabled.
      if (system_.ConfirmCancel(state_.messages.Text(kMessageConfirmCancel), state_.messages.WindowCaption())) {
        shared_.cancelFlag = true;
        c.enabled = false;
        page.resultCode = 2;
      }
      break;
    case kTagBrowseTarget:
      if (std::optional<std::string> folder = system_.BrowseForFolder()) {
        // Only these two handlers ignore an empty browse result. For any other handler, an empty
        // folder still reaches the target edits.
        const bool ignoresEmpty = handler == "Button1Click" || handler == "RzBmpButton1Click";
        if (!(ignoresEmpty && folder->empty())) SetTargetDirEdits(page, *folder);
      }
      break;
    case kTagNamedResult:
      page.resultCode = 8;
      page.resultText = c.name;
      break;
    case kTagBrowseVariable:
      if (std::optional<std::string> folder = system_.BrowseForFolder(); folder && !folder->empty()) {
        // The variable is named by the component's upper-cased name and holds the chosen folder
        // with a trailing backslash. A cancelled or empty browse changes nothing.
        DefineVariable(state_, winlib::AsciiUpperCase(c.name), IncludeBackslash(*folder), "SetCustomDirectoryEditText");
        RefreshFeatureTexts(page);
        RefreshBoundControls(page);
      }
      break;
    default:
      break;
  }
  Rules(page);
}

void PageExchange::AutoAdvance(Page& page, const FormComponent& c) {
  for (size_t k = 0; k < page.model.components.size(); ++k) {
    const FormComponent& o = page.model.components[k];
    // Only top-level, non-visual-excluded components with the next tab order qualify. When several
    // match, the last one wins.
    if (o.parent == -1 && o.tabOrder == c.tabOrder + 1 && o.cls->kind != ControlKind::NonVisual)
      page.focusRequest = static_cast<int>(k);
  }
}

std::string PageExchange::FeaturePath(const FormComponent& tree) const {
  std::string path;
  const std::vector<TreeNode>* level = &tree.nodes;
  for (int k : tree.selectedPath) {
    if (k < 0 || static_cast<size_t>(k) >= level->size()) return std::string();
    const TreeNode& n = (*level)[static_cast<size_t>(k)];
    // Joins the node texts along the selected path with backslashes. Any index out of range gives
    // ''.
    path += (path.empty() ? "" : "\\") + n.text;
    level = &n.children;
  }
  return path;
}

void PageExchange::Fire(Page& page, int component, std::string_view event, bool hasWindowSelection) {
  const FormComponent& c = component < 0 ? page.model.form : page.model.components[static_cast<size_t>(component)];
  const std::string handler = c.Hooked(event);
  if (!handler.empty()) RunHandler(page, handler, component, hasWindowSelection);
}

void PageExchange::RunHandler(Page& page, std::string_view handler, int component, bool hasWindowSelection) {
  const HandlerEntry* entry = FindHandler(handler);
  // An unknown handler name does nothing.
  if (!entry || (shared_.busy && !entry->whileBusy)) return;
  FormComponent& c = component < 0 ? page.model.form : page.model.components[static_cast<size_t>(component)];
  HandlerCall call{*this, page, c, handler, hasWindowSelection};
  entry->run(call);
}

void PageExchange::GateReachedEnd(Page& page, int component) {
  FormComponent& c = page.model.components[static_cast<size_t>(component)];
  // The gate opens only once. A component that isn't gated, or is already open, leaves the rules
  // unapplied.
  if (!c.scrollGate || c.maxLength == kGateOpen) return;
  c.maxLength = kGateOpen;
  Rules(page);
}

void PageExchange::SetTargetDirEdits(Page& page, std::string_view folder) {
  // Every target edit on the page gets the same text, and its change handler runs as if the user
  // had typed it. Feature texts and rules follow once, after all the edits.
  const std::string text = TargetAfterChoice(shared_.shownTargetDir, shared_.missingTargetTail, folder);
  for (size_t k = 0; k < page.model.components.size(); ++k) {
    FormComponent& e = page.model.components[k];
    if (e.cls->kind != ControlKind::Edit || e.tag != kTagTargetEdit) continue;
    e.caption = text;
    RunHandler(page, "Edit1Change", static_cast<int>(k));
  }
  RefreshFeatureTexts(page);
  Rules(page);
}

}  // namespace pkw::forms
