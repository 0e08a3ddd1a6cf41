/*
 * Moves data between a page's controls and the installer's variables, translations and support
 * files. Fill runs each class's fill function under the busy flag, then fills the form caption,
 * the feature texts and the rules. Only after busy is cleared does it fire each class's filled
 * events; Detach runs the detach functions and the rules in the same way. Captions pass through
 * TextRoutine, which records them, swaps in a translation when a language is set and expands
 * variables. MetaRefresh stores a pending HTML target in shared state, MetaTimerTimer later loads
 * it, and Forget drops it for a page.
 */
#include "forms/exchange/dialog_exchange.h"

#include <algorithm>
#include <charconv>

#include "core/path_text.h"
#include "portable/string_list.h"
#include "core/engine_state.h"
#include "core/variables.h"
#include "install/components.h"
#include "messages/messages.h"
#include "core/script_model.h"
#include "forms/exchange/exchange_columns.h"
#include "forms/exchange/exchange_support.h"
#include "forms/stream/html_document.h"

namespace pkw::forms {

namespace {

// The variable a Hint names: "NAME" or "$NAME$".
std::string HintName(std::string_view hint) {
  std::string name = StripVariableMarks(hint);
  // When stripping leaves nothing, the hint is used as it stands; the name is upper-cased either
  // way.
  return winlib::AsciiUpperCase(name.empty() ? hint : name);
}

// The bound value, or nothing when the variable is undefined.
std::optional<std::string> BoundValue(const EngineState& state, const FormComponent& c) {
  // An unbound control and an undefined variable both give nullopt, so a fill step can tell "no
  // value" from an empty value.
  if (c.hint.empty()) return std::nullopt;
  std::string v = GetVariableValueNX(state, c.hint);
  if (v == kUndefinedValueNX) return std::nullopt;
  return v;
}

}  // namespace

bool ParseInt(std::string_view text, int64_t& out) {
  const char* first = text.data();
  // from_chars rejects a leading '+', so it is skipped; the whole text must be consumed, so "+12"
  // gives 12 while "12a", "", "+" and out-of-range numbers fail.
  if (!text.empty() && *first == '+') ++first;
  auto [end, ec] = std::from_chars(first, text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

std::string FolderPart(std::string_view path) {
  // The trailing separator is kept: "C:\a\b.txt" gives "C:\a\", "C:x" gives "C:", and a bare name
  // gives an empty string.
  const size_t slash = path.find_last_of("\\:");
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

TreeNode FromFeature(const FeatureNode& f) {
  TreeNode n{f.text, f.data, f.image, {}};
  for (const FeatureNode& c : f.children) n.children.push_back(FromFeature(c));
  return n;
}

std::string LookupTranslatedDialogText(const TranslationState& t, std::string_view formKey, std::string_view control) {
  // Only indices present in all three lists are searched; the first case-insensitive match on both
  // form key and control wins, and no match gives an empty string.
  const int n = std::min({t.TranslationMap.Count(), t.TranslationKeys.Count(), t.TranslationTexts.Count()});
  for (int i = 0; i < n; ++i)
    if (winlib::AsciiSameText(t.TranslationMap[i], formKey) && winlib::AsciiSameText(t.TranslationKeys[i], control))
      return t.TranslationTexts[i];
  return std::string();
}

void PageExchange::Rules(Page& page) {
  if (shared_.applyRules) shared_.applyRules(page);
}

void PageExchange::Write(const FormComponent& c, std::string_view value, std::string_view handler) {
  // A control without a hint is not bound, so nothing is written.
  if (c.hint.empty()) return;
  DefineVariable(state_, HintName(c.hint), value, handler);
}

// ---- Texts ----

void PageExchange::TextRoutine(Page& page, FormComponent& c, bool expand, bool translateOnly) {
  const std::string& formKey = page.model.form.hint;
  // The form itself is keyed by its hint, every other control by its name.
  const std::string name = &c == &page.model.form ? formKey : c.name;
  const auto translated = [this](std::string_view f, std::string_view n) {
    // A translation is looked up only when a language is set and a translation function exists;
    // otherwise the result is empty.
    return shared_.language.empty() || !shared_.translation ? std::string() : shared_.translation(f, n);
  };
  shared_.texts.Add(formKey, name, c.caption, translated);
  // After registering the caption, the caption becomes whatever the text store holds for this form
  // and name.
  c.caption = shared_.texts.Lookup(formKey, name);
  if (!shared_.language.empty()) {
    std::string t = translated(formKey, name);
    if (t.empty()) t = c.caption;
    // With a language set, an empty translation falls back to the caption and translateOnly skips
    // expansion; without a language, expand alone decides.
    c.caption = translateOnly ? t : ExpandVariables(state_, t);
  } else if (expand) {
    c.caption = ExpandVariables(state_, c.caption);
  }
}

// Every item through the text routine, as one text; then empty items go.
void PageExchange::ItemsRoutine(Page& page, FormComponent& c) {
  std::string joined;
  for (const std::string& item : c.items) joined += item + "\r\n";
  // TextRoutine works on the caption, so the real caption is set aside while the joined items
  // stand in, then restored.
  std::string saved = std::move(c.caption);
  c.caption = joined;
  TextRoutine(page, c, true);
  c.items.clear();
  size_t p = 0;
  const std::string& t = c.caption;
  // Splits on CRLF; the CRLF after the last item adds no extra item, so "a\r\n\r\nb\r\n" gives a,
  // "", b, and the empty item is then erased.
  while (p < t.size()) {
    size_t e = t.find("\r\n", p);
    if (e == std::string::npos) e = t.size();
    c.items.push_back(t.substr(p, e - p));
    p = e + 2;
  }
  std::erase_if(c.items, [](const std::string& s) { return s.empty(); });
  c.caption = std::move(saved);
  // The check and selection flags are resized to the new item count, and an index past the end
  // becomes -1.
  c.itemChecked.assign(c.items.size(), false);
  c.itemSelected.assign(c.items.size(), false);
  if (c.itemIndex >= static_cast<int>(c.items.size())) c.itemIndex = -1;
}

void PageExchange::LoadSupportText(FormComponent& c, SupportFile kind) {
  // Candidates are tried in order and the first that exists and reads wins; if none does, the
  // caption gets the missing-file text and fileName is cleared.
  for (const std::string& name : SupportFileCandidates(kind, shared_.language)) {
    const std::string path = shared_.supportDir + name;
    if (!files_.FileExists(path)) continue;
    if (std::optional<std::string> bytes = system_.ReadFile(path)) {
      c.caption = *bytes;
      c.fileName = path;
      return;
    }
  }
  c.caption = MissingSupportFileText(kind, shared_.language);
  c.fileName.clear();
}

std::string PageExchange::LocalLinkFile(const FormComponent& viewer, const HotSpot& spot) const {
  std::string file = UrlToLocalPath(spot.file);
  // A path with no colon and no UNC prefix is relative: it resolves against the viewer's current
  // document folder, or against the support folder when no document was loaded.
  if (file.find(':') == std::string::npos && file.substr(0, 2) != "\\\\")
    file = (viewer.fileName.empty() ? shared_.supportDir : FolderPart(viewer.fileName)) + file;
  return file;
}

bool PageExchange::LoadDocument(FormComponent& viewer, const std::string& path) {
  if (!files_.FileExists(path)) return false;
  std::optional<std::string> bytes = system_.ReadFile(path);
  if (!bytes) return false;
  viewer.caption = std::move(*bytes);
  viewer.fileName = path;
  return true;
}

void PageExchange::HotSpotClick(Page& page, int component, std::string_view url) {
  // Ignored while a fill or detach holds busy, or when there is no component.
  if (shared_.busy || component < 0) return;
  page.link = std::string(url);
  page.linkHandled = false;
  Fire(page, component, "OnHotSpotClick");
  HotSpot spot = ClassifyHotSpot(url);
  // The handler runs first; if linkHandled is set afterwards, or the link is not local, nothing
  // loads.
  if (page.linkHandled || spot.kind != HotSpot::Local) return;
  // A jump inside the document has nothing to load.
  spot.file = spot.file.substr(0, spot.file.find('#'));
  if (spot.file.empty()) return;
  LoadDocument(page.model.components[static_cast<size_t>(component)],
               LocalLinkFile(page.model.components[static_cast<size_t>(component)], spot));
}

int PageExchange::MetaRefresh(Page& page, int component, int seconds, std::string_view url) {
  if (component < 0) return -1;
  const FormComponent& viewer = page.model.components[static_cast<size_t>(component)];
  // Only a viewer with an OnMetaRefresh handler follows a refresh; -1 means no timer.
  if (viewer.Hooked("OnMetaRefresh").empty()) return -1;
  const std::string target = IncludeBackslash(shared_.supportDir) + UrlToLocalPath(url);
  if (!files_.FileExists(target)) return -1;
  shared_.metaTarget = target;
  shared_.metaSourceFile = viewer.fileName;
  shared_.metaPage = &page;
  shared_.metaViewer = component;
  // The timer delay in milliseconds, e.g. 5 seconds gives 5000.
  return seconds * 1000;
}

Page* PageExchange::MetaTimerTimer() {
  Page* page = shared_.metaPage;
  if (!page || shared_.metaViewer < 0 || static_cast<size_t>(shared_.metaViewer) >= page->model.components.size())
    return nullptr;
  // Cleared before loading, so each scheduled refresh is taken once.
  shared_.metaPage = nullptr;
  FormComponent& viewer = page->model.components[static_cast<size_t>(shared_.metaViewer)];
  // If the viewer has moved to another document since the refresh was scheduled, the load is
  // dropped; on success the form caption takes the new document's title.
  if (!winlib::AsciiSameText(viewer.fileName, shared_.metaSourceFile) || !LoadDocument(viewer, shared_.metaTarget))
    return nullptr;
  page->model.form.caption = ReadHtml(viewer.caption).title;
  return page;
}

void PageExchange::Forget(const Page& page) {
  // Keeps a pending refresh from pointing at a page that is going away.
  if (shared_.metaPage == &page) shared_.metaPage = nullptr;
}

// ---- Fill ----

void PageExchange::FillForm(Page& page) {
  FormComponent& c = page.model.form;
  TextRoutine(page, c, true);
  const std::string suffix = ProductCaptionSuffix();
  // The suffix is removed when hidden and appended only when absent, so repeated fills never
  // double it.
  const size_t at = c.caption.find(suffix);
  if (state_.messages.ProductCaptionHidden()) {
    if (at != std::string::npos) c.caption.erase(at, suffix.size());
  } else if (at == std::string::npos) {
    c.caption += suffix;
  }
}

void PageExchange::Fill(Page& page) {
  if (shared_.silent) return;
  // Computed once and passed to every fill step.
  const std::string existingTarget = ExistingFolderPart(CollapseDoubleBackslashes(GetVariable(state_, "TARGETDIR")),
                                                        [this](std::string_view p) { return files_.FolderExists(p); });
  {
    BusyScope busy(shared_.busy);
    shared_.busy = true;
    for (size_t k = 0; k < page.model.components.size(); ++k) {
      FormComponent& c = page.model.components[k];
      // Components named kFormDesigner are skipped here and in Detach.
      if (c.name == kFormDesigner) continue;
      if (const auto fill = ExchangeOf(*c.cls).fill) {
        FillStep step{*this, page, c, static_cast<int>(k), existingTarget, BoundValue(state_, c)};
        fill(step);
      }
      // For example, "ssHorizontal" opens the gate, while an empty value, ssBoth or ssVertical
      // leaves maxLength alone.
      if (c.scrollGate && !c.scrollBars.empty() && c.scrollBars != "ssBoth" && c.scrollBars != "ssVertical")
        c.maxLength = kGateOpen;  // no vertical scroll bar: the whole text shows at once
    }
    FillForm(page);
    RefreshFeatureTexts(page);
    Rules(page);
  }
  // The filled events run after busy is cleared and outside the busy scope.
  shared_.busy = false;
  for (size_t k = 0; k < page.model.components.size(); ++k)
    if (const auto filled = ExchangeOf(*page.model.components[k].cls).filled) filled(*this, page, static_cast<int>(k));
}

void PageExchange::Detach(Page& page) {
  if (shared_.silent) return;
  shared_.busy = true;
  for (FormComponent& c : page.model.components)
    if (const auto detach = ExchangeOf(*c.cls).detach; detach && c.name != kFormDesigner) detach(c);
  // -1 marks that the page has no gated memo or rich edit.
  page.gatedMemo = page.gatedRichEdit = -1;
  RefreshFeatureTexts(page);
  Rules(page);
  shared_.busy = false;
}

void PageExchange::PageShown(Page&) {
  // TARGETDIR is expanded only when it is defined; otherwise the shown target is empty.
  shared_.shownTargetDir =
      IsVariableDefined(state_, "TARGETDIR") ? ExpandPath(state_, GetVariable(state_, "TARGETDIR")) : std::string();
  shared_.missingTargetTail =
      MissingTail(shared_.shownTargetDir, [this](std::string_view p) { return !p.empty() && files_.FolderExists(p); });
}

}  // namespace pkw::forms
