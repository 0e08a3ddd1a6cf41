/*
 * Moves values between script variables and the components of a form page. Fill runs before a page
 * shows. While the shared busy flag is set, it hooks each component's handlers and fills it from
 * the variable its Hint names, translated templates, support files or folder listings. It then
 * fills the form caption and applies feature texts and rules, and once busy is cleared it fires
 * the change and click events of tree views and check list boxes. Detach unhooks those handlers as
 * the page goes. MetaRefresh stores a pending document in shared state, which MetaTimerTimer
 * consumes and Forget drops for a page that goes away.
 */
#include "dialog_exchange.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/path_text.h"
#include "core/engine_state.h"
#include "core/variables.h"
#include "install/components.h"
#include "messages/messages.h"
#include "script/script_model.h"
#include "exchange_support.h"
#include "folder_controls.h"
#include "html_document.h"

namespace pkw::forms {

namespace {

// Compares after upper-casing each byte with std::toupper.
bool SameText(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

// The variable a Hint names: "NAME" or "$NAME$".
std::string HintName(std::string_view hint) {
  std::string name = StripVariableMarks(hint);
  // Upper-cased, so a Hint in any letter case writes the same variable.
  return Upper(name.empty() ? hint : name);
}

// The bound value, or nothing when the variable is undefined.
std::optional<std::string> BoundValue(const FormComponent& c) {
  if (c.hint.empty()) return std::nullopt;
  // A value equal to kUndefinedValueNX counts as undefined.
  std::string v = GetVariableValueNX(c.hint);
  if (v == kUndefinedValueNX) return std::nullopt;
  return v;
}

// Recurses into every level of children, depth first.
void ExpandNodeTexts(std::vector<TreeNode>& nodes) {
  for (TreeNode& n : nodes) {
    n.text = ExpandVariables(n.text);
    ExpandNodeTexts(n.children);
  }
}

}  // namespace

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// One leading plus sign is skipped, because std::from_chars does not accept it, and the whole text
// must be read. "+7" gives 7, while "", "7a" and " 7" fail.
bool ParseInt(std::string_view text, int64_t& out) {
  const char* first = text.data();
  if (!text.empty() && *first == '+') ++first;
  auto [end, ec] = std::from_chars(first, text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

std::string FolderPart(std::string_view path) {
  // Keeps everything up to and including the last backslash or colon: C:\a\b.txt gives C:\a\, C:x
  // gives C:, and a bare name gives ''.
  const size_t slash = path.find_last_of("\\:");
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

TreeNode FromFeature(const FeatureNode& f) {
  TreeNode n{f.text, f.data, f.image, {}};
  // Copies the feature tree recursively, keeping each node's text, data and image.
  for (const FeatureNode& c : f.children) n.children.push_back(FromFeature(c));
  return n;
}

std::string LookupTranslatedDialogText(std::string_view formKey, std::string_view control) {
  const TranslationState& t = Engine().translations;
  // The three lists are parallel, so only indexes present in all of them are scanned. The first
  // entry matching form and control, ignoring case, wins; no match gives ''.
  const int n = std::min({t.TranslationMap.Count(), t.TranslationKeys.Count(), t.TranslationTexts.Count()});
  for (int i = 0; i < n; ++i)
    if (SameText(t.TranslationMap[i], formKey) && SameText(t.TranslationKeys[i], control)) return t.TranslationTexts[i];
  return std::string();
}

void PageExchange::Rules(Page& page) {
  // Without a rules function the call does nothing.
  if (shared_.applyRules) shared_.applyRules(page);
}

void PageExchange::Write(const FormComponent& c, std::string_view value, std::string_view handler) {
  // A component bound to no variable writes nothing.
  if (c.hint.empty()) return;
  DefineVariable(HintName(c.hint), value, handler);
}

// ---- Texts ----

void PageExchange::TextRoutine(Page& page, FormComponent& c, bool expand, bool translateOnly) {
  const std::string& formKey = page.model.form.hint;
  // The form is keyed by its own Hint, and every other component by its name.
  const std::string name = &c == &page.model.form ? formKey : c.name;
  const auto translated = [this](std::string_view f, std::string_view n) {
    // Without a language or a translation function there is no translation.
    return shared_.language.empty() || !shared_.translation ? std::string() : shared_.translation(f, n);
  };
  // Steps 1 and 2: the caption is recorded for this form key and name, then replaced by the
  // template the lookup gives.
  shared_.texts.Add(formKey, name, c.caption, translated);
  c.caption = shared_.texts.Lookup(formKey, name);
  // With a language active, the translation replaces the template, which stays when there is no
  // translation; translateOnly leaves its variables unexpanded. Without a language, expand alone
  // decides.
  if (!shared_.language.empty()) {
    std::string t = translated(formKey, name);
    if (t.empty()) t = c.caption;
    c.caption = translateOnly ? t : ExpandVariables(t);
  } else if (expand) {
    c.caption = ExpandVariables(c.caption);
  }
}

// Every item through the text routine, as one text; then empty items go.
void PageExchange::ItemsRoutine(Page& page, FormComponent& c) {
  std::string joined;
  for (const std::string& item : c.items) joined += item + "\r\n";
  // The caption is set aside because the text routine works on it, and it is put back below.
  std::string saved = std::move(c.caption);
  c.caption = joined;
  TextRoutine(page, c, true);
  c.items.clear();
  size_t p = 0;
  const std::string& t = c.caption;
  while (p < t.size()) {
    size_t e = t.find("\r\n", p);
    if (e == std::string::npos) e = t.size();
    c.items.push_back(t.substr(p, e - p));
    // Skips the CR LF. The joined text ends with one, so the loop stops without adding an extra
    // item.
    p = e + 2;
  }
  std::erase_if(c.items, [](const std::string& s) { return s.empty(); });
  c.caption = std::move(saved);
  // Check and selection flags restart at the new item count, and an index past the shortened list
  // becomes -1.
  c.itemChecked.assign(c.items.size(), false);
  c.itemSelected.assign(c.items.size(), false);
  if (c.itemIndex >= static_cast<int>(c.items.size())) c.itemIndex = -1;
}

void PageExchange::LoadSupportText(FormComponent& c, SupportFile kind) {
  // Candidates are tried in order; the first that exists and reads fills the caption and names the
  // file. If none does, the caption gets the missing-file text and the file name is cleared.
  for (const std::string& name : SupportFileCandidates(kind, shared_.language)) {
    const std::string path = shared_.supportDir + name;
    if (!system_.FileExists(path)) continue;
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
  // A path with no colon and no leading double backslash is relative. It is resolved against the
  // viewer's own folder, or against the support folder when the viewer has no file: a viewer on
  // C:\s\a.htm and a link file b.htm give C:\s\b.htm.
  if (file.find(':') == std::string::npos && file.substr(0, 2) != "\\\\")
    file = (viewer.fileName.empty() ? shared_.supportDir : FolderPart(viewer.fileName)) + file;
  return file;
}

bool PageExchange::LoadDocument(FormComponent& viewer, const std::string& path) {
  if (!system_.FileExists(path)) return false;
  std::optional<std::string> bytes = system_.ReadFile(path);
  if (!bytes) return false;
  viewer.caption = std::move(*bytes);
  viewer.fileName = path;
  return true;
}

void PageExchange::HotSpotClick(Page& page, int component, std::string_view url) {
  // Ignored while a fill or detach is running.
  if (shared_.busy || component < 0) return;
  page.link = std::string(url);
  page.linkHandled = false;
  // The script handler runs first and may set linkHandled to keep the viewer from loading the
  // link. Only local links are loaded here.
  Fire(page, component, "OnHotSpotClick");
  HotSpot spot = ClassifyHotSpot(url);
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
  // A refresh is scheduled only for a viewer with an OnMetaRefresh handler, and only for a target
  // that exists under the support folder.
  if (viewer.Hooked("OnMetaRefresh").empty()) return -1;
  const std::string target = IncludeBackslash(shared_.supportDir) + UrlToLocalPath(url);
  if (!system_.FileExists(target)) return -1;
  // Kept for MetaTimerTimer: the target, the file shown now, and the page and viewer. The return
  // value is the delay in milliseconds (5 seconds gives 5000), or -1 for no refresh.
  shared_.metaTarget = target;
  shared_.metaSourceFile = viewer.fileName;
  shared_.metaPage = &page;
  shared_.metaViewer = component;
  return seconds * 1000;
}

Page* PageExchange::MetaTimerTimer() {
  Page* page = shared_.metaPage;
  if (!page || shared_.metaViewer < 0 || static_cast<size_t>(shared_.metaViewer) >= page->model.components.size())
    return nullptr;
  // The pending refresh is consumed once its indexes prove valid, so it loads at most once.
  shared_.metaPage = nullptr;
  FormComponent& viewer = page->model.components[static_cast<size_t>(shared_.metaViewer)];
  // Loads only when the viewer still shows the file it showed when the refresh was requested,
  // compared ignoring case. The form caption then takes the new document's title, and the page is
  // returned for redrawing.
  if (!SameText(viewer.fileName, shared_.metaSourceFile) || !LoadDocument(viewer, shared_.metaTarget)) return nullptr;
  page->model.form.caption = ReadHtml(viewer.caption).title;
  return page;
}

void PageExchange::Forget(const Page& page) {
  // Drops a pending refresh of this page so the timer does not use a page that has gone.
  if (shared_.metaPage == &page) shared_.metaPage = nullptr;
}

// ---- Lists of the file system ----

void PageExchange::FillFileList(FormComponent& c, std::string_view folder) {
  c.directory = IncludeBackslash(folder);
  // Without a mask every file is listed, and the selection is cleared.
  c.items = system_.ListFiles(c.directory, c.mask.empty() ? "*.*" : c.mask);
  c.itemSelected.assign(c.items.size(), false);
  c.itemIndex = -1;
}

void PageExchange::FillDirectoryList(FormComponent& c, std::string_view folder) {
  // Folder controls show the folder through ShowFolder instead of a listing.
  if (IsFolderControl(c)) return ShowFolder(c, folder, system_);
  c.directory = IncludeBackslash(folder);
  c.items = system_.ListFolders(c.directory);
  c.itemIndex = -1;
}

void PageExchange::FillDriveCombo(FormComponent& c, char drive) {
  c.items = system_.Drives();
  c.itemIndex = -1;
  // The last item whose first letter matches the drive, ignoring case, is selected. The caption
  // becomes the upper-case letter only when an item matched.
  for (size_t k = 0; k < c.items.size(); ++k)
    if (!c.items[k].empty() &&
        std::toupper(static_cast<unsigned char>(c.items[k][0])) == std::toupper(static_cast<unsigned char>(drive)))
      c.itemIndex = static_cast<int>(k);
  if (c.itemIndex >= 0) c.caption = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(drive))));
}

// ---- Fill ----

void PageExchange::FillComponent(Page& page, FormComponent& c, int index, const std::string& existingTarget) {
  // An empty path never counts as an existing folder.
  const auto exists = [this](std::string_view p) { return !p.empty() && system_.FolderExists(p); };
  const std::optional<std::string> value = BoundValue(c);

  // The form gets only its caption: translated and expanded, then the product suffix removed when
  // hidden, or appended when missing.
  if (&c == &page.model.form) {
    TextRoutine(page, c, true);
    const std::string suffix = ProductCaptionSuffix();
    const bool hide = ProductCaptionHidden();
    const size_t at = c.caption.find(suffix);
    if (hide) {
      if (at != std::string::npos) c.caption.erase(at, suffix.size());
    } else if (at == std::string::npos) {
      c.caption += suffix;
    }
    return;
  }
  if (c.Is("TFileListBox") || c.Is("TPTShellList")) {
    c.Hook("OnChange", c.Is("TFileListBox") ? "FileListBox1Change" : "PTShellList1Change");
    if (value && exists(FolderPart(*value))) FillFileList(c, FolderPart(*value));
    // Tag 1 runs after the bound value and so wins: the list shows the existing part of the target
    // folder.
    if (c.tag == 1 && exists(existingTarget)) FillFileList(c, existingTarget);
  }
  if (c.Is("TDirectoryListBox") || c.Is("TPTShellTree")) {
    c.Hook("OnChange", c.Is("TDirectoryListBox") ? "DirectoryListBox1Change" : "PTShellTree1Change");
    if (value && exists(*value)) FillDirectoryList(c, *value);
    if (c.tag == 1) {
      const std::string parent =
          FolderPart(existingTarget.empty() ? existingTarget : existingTarget.substr(0, existingTarget.size() - 1));
      // Tag 1 shows the existing part, or its parent when that part does not exist.
      if (exists(existingTarget))
        FillDirectoryList(c, existingTarget);
      else if (exists(parent))
        FillDirectoryList(c, parent);
    }
  }
  if (c.Is("TDriveComboBox")) {
    c.Hook("OnChange", "DriveComboBox1Change");
    // The drive must exist to be applied: a value naming no drive leaves the designed one.
    if (value && !value->empty() && exists(std::string(1, (*value)[0]) + ":\\")) FillDriveCombo(c, (*value)[0]);
    if (c.tag == 1 && exists(existingTarget) && !existingTarget.empty()) FillDriveCombo(c, existingTarget[0]);
  }
  if (c.Is("TPTShellCombo")) {
    c.Hook("OnChange", "PTShellCombo1Change");
    // With Tag 1 it shows the target folder's existing part itself, as the other folder
    // controls do.
    if (value && exists(*value)) ShowFolder(c, *value, system_);
    if (c.tag == 1 && exists(existingTarget)) ShowFolder(c, existingTarget, system_);
  }
  // A shell control given no folder shows the drives.
  if ((c.Is("TPTShellCombo") || c.Is("TPTShellTree")) && c.directory.empty()) ShowFolder(c, "", system_);
  if (c.Is("TLabel")) {
    c.Hook("OnClick", "Label1Click");
    TextRoutine(page, c, true);
  }
  if (c.Is("TPanel") || c.Is("TGroupBox") || c.Is("TTabSheet")) TextRoutine(page, c, true);
  if (c.Is("TStaticText")) {
    TextRoutine(page, c, true);
    // Tag 1 makes the static text show the progress text instead.
    if (c.tag == 1) c.caption = ExpandVariables("$PROGRESSTEXT$");
  }
  if (c.Is("TProgressBar") && c.tag == 1) {
    int percent = 0;
    // The position is set only when PROGRESS yields a percent. The gauge below uses
    // ProgressPercent's other mode and reads PROGRESS only once it is defined.
    if (ProgressPercent(GetVariable("PROGRESS"), false, percent)) c.position = percent;
  }
  if (c.Is("TGauge") && c.tag == 1 && IsVariableDefined("PROGRESS")) {
    int percent = 0;
    if (ProgressPercent(GetVariable("PROGRESS"), true, percent)) c.position = percent;
  }
  if (c.Is("TTrackBar")) {
    c.Hook("OnChange", "TrackBar1Change");
    if (value) {
      int64_t n = 0;
      // A bound value that is no integer stops the fill with an exception.
      if (!ParseInt(*value, n)) throw std::runtime_error("'" + *value + "' is not a valid integer value");
      c.position = n;
    }
  }
  if (c.Is("TButton") || c.Is("TRzBmpButton")) {
    c.Hook("OnClick", "Button1Click");
    TextRoutine(page, c, true);
  }
  if (c.Is("TSpeedButton")) {
    c.Hook("OnClick", "SpeedButton1Click");
    TextRoutine(page, c, true);
  }
  if (c.Is("TBitBtn")) {
    c.Hook("OnClick", "BitBtn1Click");
    TextRoutine(page, c, true);
  }
  if (c.Is("TImage")) c.Hook("OnClick", "Image1Click");
  if (c.Is("TShape")) c.Hook("OnMouseUp", "Shape1MouseUp");
  if (c.Is("TMemo") || c.Is("TRichEdit")) {
    const bool rich = c.Is("TRichEdit");
    if (!c.hint.empty()) c.Hook("OnChange", rich ? "RichEdit1Change" : "Memo1Change");
    std::string saved = c.caption;
    c.caption.clear();
    // The design lines become one text with no trailing CR LF.
    for (const std::string& line : c.items) c.caption += line + "\r\n";
    if (!c.caption.empty()) c.caption.resize(c.caption.size() - 2);
    // Steps 1 and 2 of the text routine: the template, not yet expanded.
    shared_.texts.Add(page.model.form.hint, c.name, c.caption, {});
    c.caption = shared_.texts.Lookup(page.model.form.hint, c.name);
    // A memo bound to no variable is read-only and shows its template expanded. A bound value
    // replaces the template, with double backslashes collapsed.
    c.readOnly = c.hint.empty();
    if (value)
      c.caption = NewlineMarkersToCrLf(CollapseDoubleBackslashes(*value));
    else if (c.hint.empty())
      c.caption = NewlineMarkersToCrLf(ExpandVariables(c.caption));
    // Tag 1 or 2 then loads the readme or licence support file over whatever was set.
    if (c.tag == 1) LoadSupportText(c, rich ? SupportFile::ReadmeRich : SupportFile::ReadmeText);
    if (c.tag == 2) LoadSupportText(c, rich ? SupportFile::LicenceRich : SupportFile::LicenceText);
    // Only the first read-only memo and the first read-only rich edit of a page get the scroll
    // gate, with their indexes kept on the page. Fill sets maxLength to kGateOpen at once when the
    // control has no vertical scroll bar.
    int& slot = rich ? page.gatedRichEdit : page.gatedMemo;
    if (c.readOnly && slot < 0) {
      slot = index;
      c.scrollGate = true;
    }
    (void)saved;
  }
  if (c.Is("TRzCheckBox")) {
    c.Hook("OnClick", "CheckBox1Click");
    TextRoutine(page, c, true);
    if (value) c.checked = TextToBool(*value);
  }
  if (c.Is("TRzRadioButton")) {
    c.Hook("OnClick", "RadioButton1Click");
    TextRoutine(page, c, true);
    if (value) c.checked = TextToBool(*value);
  }
  if (c.Is("TListBox")) {
    c.Hook("OnClick", "ListBox1Click");
    ItemsRoutine(page, c);
    // The first item matching the value, ignoring case, is selected.
    if (value)
      for (size_t k = 0; k < c.items.size(); ++k)
        if (SameText(c.items[k], *value)) {
          c.itemIndex = static_cast<int>(k);
          c.itemSelected[k] = true;
          break;
        }
  }
  if (c.Is("THTMLViewer")) {
    c.Hook("OnMetaRefresh", "htmlLite1MetaRefresh");
    c.Hook("OnHotSpotClick", "htmlLite1HotSpotClick");
    if (c.tag == 1) LoadSupportText(c, SupportFile::HtmlPage);
  }
  if (c.Is("TFlashFrame") && c.tag == 1) {
    // The control layer reads the movie itself; only its path is looked up here.
    c.fileName.clear();
    for (const std::string& name : SupportFileCandidates(SupportFile::Movie, shared_.language))
      if (c.fileName.empty() && system_.FileExists(shared_.supportDir + name)) c.fileName = shared_.supportDir + name;
    if (c.fileName.empty()) c.caption = MissingSupportFileText(SupportFile::Movie, shared_.language);
  }
  if (c.Is("TTreeView")) {
    c.Hook("OnChange", "TreeView1Change");
    c.readOnly = true;
    ExpandNodeTexts(c.nodes);
    // Tag 1 replaces the designed nodes with the feature tree, selects its first node and hooks
    // the mouse and key handlers.
    if (c.tag == 1) {
      c.nodes.clear();
      for (const FeatureNode& f : FillFeatureTree()) c.nodes.push_back(FromFeature(f));
      c.selectedPath = c.nodes.empty() ? std::vector<int>{} : std::vector<int>{0};
      c.Hook("OnMouseUp", "TreeView1MouseUp");
      c.Hook("OnKeyUp", "TreeView1KeyUp");
    }
  }
  if (c.Is("TCheckListBox")) {
    c.Hook("OnClick", "CheckListBox1Click");
    // The check handler is hooked only for tag 1 or a bound list, and Fill fires it under the same
    // test.
    if (c.tag == 1 || !c.hint.empty()) c.Hook("OnClickCheck", "CheckListBox1ClickCheck");
    ItemsRoutine(page, c);
    if (value) {
      const std::string lines = ExpandVariables(*value);
      size_t p = 0;
      // Each line of the expanded value checks every item equal to it, with letter case
      // significant. The loop runs while p reaches the end, so the last line counts.
      while (p <= lines.size()) {
        size_t e = lines.find("\r\n", p);
        if (e == std::string::npos) e = lines.size();
        const std::string line = lines.substr(p, e - p);
        for (size_t k = 0; k < c.items.size(); ++k)
          if (c.items[k] == line) c.itemChecked[k] = true;
        p = e + 2;
      }
    }
    // Tag 1 replaces items and checks with the feature check list, discarding any checks set from
    // the value.
    if (c.tag == 1) {
      c.items.clear();
      c.itemChecked.clear();
      for (const FeatureCheckItem& item : FillFeatureCheckList()) {
        c.items.push_back(item.text);
        c.itemChecked.push_back(item.checked);
      }
      c.itemSelected.assign(c.items.size(), false);
      c.itemIndex = -1;
    }
  }
  if (c.Is("TComboBox")) {
    c.Hook("OnChange", "ComboBox1Change");
    if (!c.hint.empty()) c.Hook("OnClick", "ComboBox1Click");
    ItemsRoutine(page, c);
    if (value) {
      // A drop-down list takes the value only when an item matches it ignoring case; other styles
      // show the value as it is.
      if (c.style == "csDropDownList") {
        for (size_t k = 0; k < c.items.size(); ++k)
          if (SameText(c.items[k], *value)) {
            c.itemIndex = static_cast<int>(k);
            c.caption = c.items[k];
            break;
          }
      } else {
        c.caption = *value;
      }
    }
  }
  if (c.Is("TEdit") || c.Is("TMaskEdit")) {
    const bool masked = c.Is("TMaskEdit");
    c.Hook("OnChange", masked ? "MaskEdit1Change" : "Edit1Change");
    if (masked) c.Hook("OnKeyUp", "MaskEdit1KeyUp");
    // The template is translated but never expanded. A bound value replaces it, and a masked edit
    // keeps the value's backslashes as given.
    shared_.texts.Add(page.model.form.hint, c.name, c.caption, {});
    c.caption = shared_.texts.Lookup(page.model.form.hint, c.name);
    if (!shared_.language.empty() && shared_.translation) {
      std::string t = shared_.translation(page.model.form.hint, c.name);
      if (!t.empty()) c.caption = t;
    }
    if (value) c.caption = masked ? *value : CollapseDoubleBackslashes(*value);
    static constexpr std::string_view kDefaults[] = {"$STARTMENU$", "$TARGETDIR$", "$USERNAME$", "$USERCOMPANY$"};
    // An empty text with tag 1 to 4 takes a default; tag 2, for example, shows $TARGETDIR$
    // expanded.
    if (c.caption.empty() && c.tag >= 1 && c.tag <= 4) {
      c.caption = ExpandVariables(kDefaults[c.tag - 1]);
      if (!masked) c.caption = CollapseDoubleBackslashes(c.caption);
    }
  }
}

void PageExchange::Fill(Page& page) {
  // In silent mode no page is filled.
  if (shared_.silent) return;
  // The existing part of TARGETDIR is worked out once and shared by every component.
  const std::string existingTarget = ExistingFolderPart(CollapseDoubleBackslashes(GetVariable("TARGETDIR")),
                                                        [this](std::string_view p) { return system_.FolderExists(p); });
  {
    BusyScope busy(shared_.busy);
    // Busy stays set through the fill, so HotSpotClick ignores clicks raised meanwhile.
    shared_.busy = true;
    for (size_t k = 0; k < page.model.components.size(); ++k) {
      FormComponent& c = page.model.components[k];
      // The designer entry is not a component to fill.
      if (c.name == kFormDesigner) continue;
      FillComponent(page, c, static_cast<int>(k), existingTarget);
      if (c.scrollGate && !c.scrollBars.empty() && c.scrollBars != "ssBoth" && c.scrollBars != "ssVertical")
        c.maxLength = kGateOpen;  // no vertical scroll bar: the whole text shows at once
    }
    // The form is filled after its components.
    FillComponent(page, page.model.form, -1, existingTarget);
    RefreshFeatureTexts(page);
    Rules(page);
  }
  shared_.busy = false;
  // These events fire only after busy is cleared, so their handlers see the filled page.
  for (size_t k = 0; k < page.model.components.size(); ++k) {
    FormComponent& c = page.model.components[k];
    const int index = static_cast<int>(k);
    if (c.Is("TTreeView")) Fire(page, index, "OnChange");
    if (c.Is("TCheckListBox")) {
      Fire(page, index, "OnClick");
      if (c.tag == 1 || !c.hint.empty()) Fire(page, index, "OnClickCheck");
    }
  }
}

void PageExchange::Detach(Page& page) {
  if (shared_.silent) return;
  shared_.busy = true;
  for (FormComponent& c : page.model.components) {
    if (c.name == kFormDesigner) continue;
    // TMaskEdit's OnChange is unhooked below, together with its OnKeyUp.
    if (c.Is("TFileListBox") || c.Is("TPTShellList") || c.Is("TDirectoryListBox") || c.Is("TPTShellTree") ||
        c.Is("TDriveComboBox") || c.Is("TPTShellCombo") || c.Is("TTrackBar") || c.Is("TComboBox") || c.Is("TEdit"))
      c.Unhook("OnChange");
    if (c.Is("TLabel") || c.Is("TGroupBox") || c.Is("TButton") || c.Is("TRzBmpButton") || c.Is("TSpeedButton") ||
        c.Is("TImage") || c.Is("TRzCheckBox") || c.Is("TRzRadioButton") || c.Is("TListBox") || c.Is("TCheckListBox"))
      c.Unhook("OnClick");
    if (c.Is("TShape")) c.Unhook("OnMouseUp");
    if (c.Is("TMemo") || c.Is("TRichEdit")) {
      c.Unhook("OnChange");
      // The gate of a read-only memo is closed. The page's gate slots are cleared below so the
      // next fill assigns them again.
      if (c.readOnly) c.scrollGate = false;
    }
    if (c.Is("THTMLViewer")) {
      c.Unhook("OnMetaRefresh");
      c.Unhook("OnHotSpotClick");
    }
    if (c.Is("TTreeView")) {
      c.Unhook("OnChange");
      c.readOnly = true;
    }
    if (c.Is("TMaskEdit")) {
      c.Unhook("OnChange");
      c.Unhook("OnKeyUp");
    }
  }
  page.gatedMemo = page.gatedRichEdit = -1;
  // Feature texts and rules run once more while busy is still set.
  RefreshFeatureTexts(page);
  Rules(page);
  shared_.busy = false;
}

void PageExchange::PageShown(Page&) {
  // Records the target folder as shown ('' when TARGETDIR is undefined) and the part of it that
  // does not exist yet.
  shared_.shownTargetDir = IsVariableDefined("TARGETDIR") ? ExpandPath(GetVariable("TARGETDIR")) : std::string();
  shared_.missingTargetTail =
      MissingTail(shared_.shownTargetDir, [this](std::string_view p) { return !p.empty() && system_.FolderExists(p); });
}

}  // namespace pkw::forms
