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
#include "html_document.h"

namespace pkw::forms {

namespace {

constexpr int kMsgConfirmCancel = 23;
constexpr std::string_view kFormDesigner = "cmpFormDesigner";

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

bool SameText(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

// The variable a Hint names: "NAME" or "$NAME$".
std::string HintName(std::string_view hint) {
  std::string name = StripVariableMarks(hint);
  return Upper(name.empty() ? hint : name);
}

// The bound value, or nothing when the variable is undefined.
std::optional<std::string> BoundValue(const FormComponent& c) {
  if (c.hint.empty()) return std::nullopt;
  std::string v = GetVariableValueNX(c.hint);
  if (v == kUndefinedValueNX) return std::nullopt;
  return v;
}

bool ParseInt(std::string_view text, int64_t& out) {
  const char* first = text.data();
  if (!text.empty() && *first == '+') ++first;
  auto [end, ec] = std::from_chars(first, text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

std::string FolderPart(std::string_view path) {
  const size_t slash = path.find_last_of("\\:");
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// The node at a path of child indexes; nullptr when the path leads nowhere.
const TreeNode* NodeAt(const std::vector<TreeNode>& nodes, const std::vector<int>& path) {
  const std::vector<TreeNode>* level = &nodes;
  const TreeNode* node = nullptr;
  for (int k : path) {
    if (k < 0 || static_cast<size_t>(k) >= level->size()) return nullptr;
    node = &(*level)[static_cast<size_t>(k)];
    level = &node->children;
  }
  return node;
}

TreeNode FromFeature(const FeatureNode& f) {
  TreeNode n{f.text, f.data, f.image, {}};
  for (const FeatureNode& c : f.children) n.children.push_back(FromFeature(c));
  return n;
}

void ExpandNodeTexts(std::vector<TreeNode>& nodes) {
  for (TreeNode& n : nodes) {
    n.text = ExpandVariables(n.text);
    ExpandNodeTexts(n.children);
  }
}

// The free-space query of the component model takes a plain function: the page's system is
// reached through this pointer for the duration of one refresh.
thread_local IFormSystem* g_freeBytesSystem = nullptr;
int64_t FreeBytesOfCurrentSystem(std::string_view path) {
  return g_freeBytesSystem ? g_freeBytesSystem->FreeBytes(path) : -1;
}

// Sets busy for a scope and puts the previous value back.
class BusyScope {
 public:
  explicit BusyScope(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
  ~BusyScope() { flag_ = previous_; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& flag_;
  bool previous_;
};

}  // namespace

std::string LookupTranslatedDialogText(std::string_view formKey, std::string_view control) {
  const TranslationState& t = Engine().translations;
  const int n = std::min({t.TranslationMap.Count(), t.TranslationKeys.Count(), t.TranslationTexts.Count()});
  for (int i = 0; i < n; ++i)
    if (SameText(t.TranslationMap[i], formKey) && SameText(t.TranslationKeys[i], control)) return t.TranslationTexts[i];
  return std::string();
}

void PageExchange::Rules(Page& page) {
  if (shared_.applyRules) shared_.applyRules(page);
}

void PageExchange::Write(const FormComponent& c, std::string_view value, std::string_view handler) {
  if (c.hint.empty()) return;
  DefineVariable(HintName(c.hint), value, handler);
}

// ---- Texts ----

void PageExchange::TextRoutine(Page& page, FormComponent& c, bool expand, bool translateOnly) {
  const std::string& formKey = page.model.form.hint;
  const std::string name = &c == &page.model.form ? formKey : c.name;
  const auto translated = [this](std::string_view f, std::string_view n) {
    return shared_.language.empty() || !shared_.translation ? std::string() : shared_.translation(f, n);
  };
  shared_.texts.Add(formKey, name, c.caption, translated);
  c.caption = shared_.texts.Lookup(formKey, name);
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
    p = e + 2;
  }
  std::erase_if(c.items, [](const std::string& s) { return s.empty(); });
  c.caption = std::move(saved);
  c.itemChecked.assign(c.items.size(), false);
  c.itemSelected.assign(c.items.size(), false);
  if (c.itemIndex >= static_cast<int>(c.items.size())) c.itemIndex = -1;
}

void PageExchange::LoadSupportText(FormComponent& c, SupportFile kind) {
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
  if (shared_.busy || component < 0) return;
  page.link = std::string(url);
  page.linkHandled = false;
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
  if (viewer.Hooked("OnMetaRefresh").empty()) return -1;
  const std::string target = IncludeBackslash(shared_.supportDir) + UrlToLocalPath(url);
  if (!system_.FileExists(target)) return -1;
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
  shared_.metaPage = nullptr;
  FormComponent& viewer = page->model.components[static_cast<size_t>(shared_.metaViewer)];
  if (!SameText(viewer.fileName, shared_.metaSourceFile) || !LoadDocument(viewer, shared_.metaTarget)) return nullptr;
  page->model.form.caption = ReadHtml(viewer.caption).title;
  return page;
}

void PageExchange::Forget(const Page& page) {
  if (shared_.metaPage == &page) shared_.metaPage = nullptr;
}

// ---- Lists of the file system ----

void PageExchange::FillFileList(FormComponent& c, std::string_view folder) {
  c.directory = IncludeBackslash(folder);
  c.items = system_.ListFiles(c.directory, c.mask.empty() ? "*.*" : c.mask);
  c.itemSelected.assign(c.items.size(), false);
  c.itemIndex = -1;
}

void PageExchange::FillDirectoryList(FormComponent& c, std::string_view folder) {
  c.directory = IncludeBackslash(folder);
  c.items = system_.ListFolders(c.directory);
  c.itemIndex = -1;
}

void PageExchange::FillDriveCombo(FormComponent& c, char drive) {
  c.items = system_.Drives();
  c.itemIndex = -1;
  for (size_t k = 0; k < c.items.size(); ++k)
    if (!c.items[k].empty() &&
        std::toupper(static_cast<unsigned char>(c.items[k][0])) == std::toupper(static_cast<unsigned char>(drive)))
      c.itemIndex = static_cast<int>(k);
  if (c.itemIndex >= 0) c.caption = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(drive))));
}

// ---- Fill ----

void PageExchange::FillComponent(Page& page, FormComponent& c, int index, const std::string& existingTarget) {
  const auto exists = [this](std::string_view p) { return !p.empty() && system_.FolderExists(p); };
  const std::optional<std::string> value = BoundValue(c);

  if (&c == &page.model.form) {
    TextRoutine(page, c, true);
    const std::string suffix = ProductCaptionSuffix();
    const bool hide = GetVariable("QARNLOGO") == "TRUE";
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
    if (c.tag == 1 && exists(existingTarget)) FillFileList(c, existingTarget);
  }
  if (c.Is("TDirectoryListBox") || c.Is("TPTShellTree")) {
    c.Hook("OnChange", c.Is("TDirectoryListBox") ? "DirectoryListBox1Change" : "PTShellTree1Change");
    if (value && exists(*value)) FillDirectoryList(c, *value);
    if (c.tag == 1) {
      const std::string parent =
          FolderPart(existingTarget.empty() ? existingTarget : existingTarget.substr(0, existingTarget.size() - 1));
      if (exists(existingTarget))
        FillDirectoryList(c, existingTarget);
      else if (exists(parent))
        FillDirectoryList(c, parent);
    }
  }
  if (c.Is("TDriveComboBox") || c.Is("TPTShellCombo")) {
    c.Hook("OnChange", c.Is("TDriveComboBox") ? "DriveComboBox1Change" : "PTShellCombo1Change");
    // The drive must exist to be applied: a value naming no drive leaves the designed one.
    if (value && !value->empty() && exists(std::string(1, (*value)[0]) + ":\\")) FillDriveCombo(c, (*value)[0]);
    if (c.tag == 1 && exists(existingTarget) && !existingTarget.empty()) FillDriveCombo(c, existingTarget[0]);
    if (c.Is("TPTShellCombo") && value && exists(*value)) c.directory = IncludeBackslash(*value);
  }
  if (c.Is("TLabel")) {
    c.Hook("OnClick", "Label1Click");
    TextRoutine(page, c, true);
  }
  if (c.Is("TPanel") || c.Is("TGroupBox") || c.Is("TTabSheet")) TextRoutine(page, c, true);
  if (c.Is("TStaticText")) {
    TextRoutine(page, c, true);
    if (c.tag == 1) c.caption = ExpandVariables("$PROGRESSTEXT$");
  }
  if (c.Is("TProgressBar") && c.tag == 1) {
    int percent = 0;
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
    for (const std::string& line : c.items) c.caption += line + "\r\n";
    if (!c.caption.empty()) c.caption.resize(c.caption.size() - 2);
    // Steps 1 and 2 of the text routine: the template, not yet expanded.
    shared_.texts.Add(page.model.form.hint, c.name, c.caption, {});
    c.caption = shared_.texts.Lookup(page.model.form.hint, c.name);
    c.readOnly = c.hint.empty();
    if (value)
      c.caption = NewlineMarkersToCrLf(CollapseDoubleBackslashes(*value));
    else if (c.hint.empty())
      c.caption = NewlineMarkersToCrLf(ExpandVariables(c.caption));
    if (c.tag == 1) LoadSupportText(c, rich ? SupportFile::ReadmeRich : SupportFile::ReadmeText);
    if (c.tag == 2) LoadSupportText(c, rich ? SupportFile::LicenceRich : SupportFile::LicenceText);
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
    if (c.tag == 1 || !c.hint.empty()) c.Hook("OnClickCheck", "CheckListBox1ClickCheck");
    ItemsRoutine(page, c);
    if (value) {
      const std::string lines = ExpandVariables(*value);
      size_t p = 0;
      while (p <= lines.size()) {
        size_t e = lines.find("\r\n", p);
        if (e == std::string::npos) e = lines.size();
        const std::string line = lines.substr(p, e - p);
        for (size_t k = 0; k < c.items.size(); ++k)
          if (c.items[k] == line) c.itemChecked[k] = true;
        p = e + 2;
      }
    }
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
    shared_.texts.Add(page.model.form.hint, c.name, c.caption, {});
    c.caption = shared_.texts.Lookup(page.model.form.hint, c.name);
    if (!shared_.language.empty() && shared_.translation) {
      std::string t = shared_.translation(page.model.form.hint, c.name);
      if (!t.empty()) c.caption = t;
    }
    if (value) c.caption = masked ? *value : CollapseDoubleBackslashes(*value);
    static constexpr std::string_view kDefaults[] = {"$STARTMENU$", "$TARGETDIR$", "$USERNAME$", "$USERCOMPANY$"};
    if (c.caption.empty() && c.tag >= 1 && c.tag <= 4) {
      c.caption = ExpandVariables(kDefaults[c.tag - 1]);
      if (!masked) c.caption = CollapseDoubleBackslashes(c.caption);
    }
  }
}

void PageExchange::Fill(Page& page) {
  if (shared_.silent) return;
  const std::string existingTarget = ExistingFolderPart(CollapseDoubleBackslashes(GetVariable("TARGETDIR")),
                                                        [this](std::string_view p) { return system_.FolderExists(p); });
  {
    BusyScope busy(shared_.busy);
    shared_.busy = true;
    for (size_t k = 0; k < page.model.components.size(); ++k) {
      FormComponent& c = page.model.components[k];
      if (c.name == kFormDesigner) continue;
      FillComponent(page, c, static_cast<int>(k), existingTarget);
      if (c.scrollGate && !c.scrollBars.empty() && c.scrollBars != "ssBoth" && c.scrollBars != "ssVertical")
        c.maxLength = kGateOpen;  // no vertical scroll bar: the whole text shows at once
    }
    FillComponent(page, page.model.form, -1, existingTarget);
    RefreshFeatureTexts(page);
    Rules(page);
  }
  shared_.busy = false;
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
    if (c.Is("TFileListBox") || c.Is("TPTShellList") || c.Is("TDirectoryListBox") || c.Is("TPTShellTree") ||
        c.Is("TDriveComboBox") || c.Is("TPTShellCombo") || c.Is("TTrackBar") || c.Is("TComboBox") || c.Is("TEdit"))
      c.Unhook("OnChange");
    if (c.Is("TLabel") || c.Is("TGroupBox") || c.Is("TButton") || c.Is("TRzBmpButton") || c.Is("TSpeedButton") ||
        c.Is("TImage") || c.Is("TRzCheckBox") || c.Is("TRzRadioButton") || c.Is("TListBox") || c.Is("TCheckListBox"))
      c.Unhook("OnClick");
    if (c.Is("TShape")) c.Unhook("OnMouseUp");
    if (c.Is("TMemo") || c.Is("TRichEdit")) {
      c.Unhook("OnChange");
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
  RefreshFeatureTexts(page);
  Rules(page);
  shared_.busy = false;
}

void PageExchange::PageShown(Page&) {
  shared_.shownTargetDir = IsVariableDefined("TARGETDIR") ? ExpandPath(GetVariable("TARGETDIR")) : std::string();
  shared_.missingTargetTail =
      MissingTail(shared_.shownTargetDir, [this](std::string_view p) { return !p.empty() && system_.FolderExists(p); });
}

// ---- Handlers ----

void PageExchange::Click(Page& page, FormComponent& c, std::string_view handler) {
  page.resultCode = -1;
  if (shared_.busy) return;
  switch (c.tag) {
    case 1:
      page.resultCode = 6;
      break;
    case 2:
      page.resultCode = 7;
      break;
    case 3:
      if (system_.ConfirmCancel(SetupMessage(kMsgConfirmCancel), WindowCaption())) {
        shared_.cancelFlag = true;
        c.enabled = false;
        page.resultCode = 2;
      }
      break;
    case 4:
      if (std::optional<std::string> folder = system_.BrowseForFolder()) {
        const bool ignoresEmpty = handler == "Button1Click" || handler == "RzBmpButton1Click";
        if (!(ignoresEmpty && folder->empty())) SetTargetDirEdits(page, *folder);
      }
      break;
    case 5:
      page.resultCode = 8;
      page.resultText = c.name;
      break;
    case 6:
      if (std::optional<std::string> folder = system_.BrowseForFolder(); folder && !folder->empty()) {
        DefineVariable(Upper(c.name), IncludeBackslash(*folder), "SetCustomDirectoryEditText");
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

void PageExchange::RunHandler(Page& page, std::string_view h, int component, bool hasWindowSelection) {
  FormComponent& c = component < 0 ? page.model.form : page.model.components[static_cast<size_t>(component)];
  const std::string handler(h);
  if (h == "Label1Click" || h == "Button1Click" || h == "BitBtn1Click" || h == "SpeedButton1Click" ||
      h == "Image1Click" || h == "Shape1MouseUp" || h == "RzBmpButton1Click") {
    Click(page, c, h);
    return;
  }
  if (h == "MaskEdit1KeyUp") {
    if (!hasWindowSelection) AutoAdvance(page, c);
    return;
  }
  if (h == "TreeView1MouseUp" || h == "TreeView1KeyUp" || h == "htmlLite1MetaRefresh" || h == "MetaTimerTimer") {
    return;  // the feature popup menu and meta refresh belong to the control layer
  }
  if (h == "htmlLite1HotSpotClick") {
    page.linkHandled = false;
    const HotSpot spot = ClassifyHotSpot(page.link);
    if (spot.kind == HotSpot::Web) {
      system_.ShellOpen(page.link + " ");
      page.linkHandled = true;
    } else if (spot.kind == HotSpot::Local) {
      const std::string file = LocalLinkFile(c, spot);
      const std::string ext = Upper(file.substr(std::min(file.size(), file.find_last_of('.'))));
      if (ext == ".WAV") {
        system_.PlaySoundFile(file);
        page.linkHandled = true;
      } else if (ext == ".EXE") {
        system_.RunProgram(file + " " + spot.parameters);
        page.linkHandled = true;
      }
    }
    return;
  }
  if (h == "CheckListBox1ClickCheck") {
    if (c.tag == 1) {
      std::vector<FeatureCheckItem> items;
      for (size_t k = 0; k < c.items.size(); ++k)
        items.push_back({c.items[k], k < c.itemChecked.size() && c.itemChecked[k]});
      ReadFeatureCheckList(items);
      for (size_t k = 0; k < items.size() && k < c.itemChecked.size(); ++k) c.itemChecked[k] = items[k].checked;
      RefreshFeatureTexts(page);
    } else {
      std::string v;
      for (size_t k = 0; k < c.items.size(); ++k)
        if (k < c.itemChecked.size() && c.itemChecked[k]) v += c.items[k] + std::string(kNewlineMarker);
      Write(c, v, handler);
    }
    Rules(page);
    return;
  }
  if (h == "Timer1Timer") {
    return;  // the runtime's timer refreshes the progress while a worker runs
  }
  if (shared_.busy) return;

  if (h == "Edit1Change" || h == "MaskEdit1Change") {
    Write(c, c.caption, handler);
    RefreshFeatureTexts(page);
    RefreshBoundControls(page);
    Rules(page);
    if (h == "Edit1Change" && c.maxLength > 0 && static_cast<int64_t>(c.caption.size()) == c.maxLength)
      AutoAdvance(page, c);
  } else if (h == "Memo1Change") {
    Write(c, CrLfToNewlineMarkers(c.caption), handler);
    RefreshFeatureTexts(page);
    Rules(page);
  } else if (h == "RichEdit1Change") {
    std::string text = c.caption;
    if (!text.empty() && text.substr(text.size() < 2 ? 0 : text.size() - 2) != "\r\n") text += "\r\n";
    Write(c, CrLfToNewlineMarkers(text), handler);
    RefreshFeatureTexts(page);
    Rules(page);
  } else if (h == "CheckBox1Click") {
    Write(c, BoolToText(c.checked), handler);
    Rules(page);
  } else if (h == "RadioButton1Click") {
    for (FormComponent& r : page.model.components)
      if (r.Is("TRzRadioButton") && !r.hint.empty()) Write(r, BoolToText(r.checked), handler);
    Rules(page);
  } else if (h == "ListBox1Click") {
    std::string v;
    for (size_t k = 0; k < c.items.size(); ++k)
      if ((k < c.itemSelected.size() && c.itemSelected[k]) || (!c.multiSelect && static_cast<int>(k) == c.itemIndex))
        v += c.items[k] + std::string(kNewlineMarker);
    Write(c, v, handler);
    Rules(page);
  } else if (h == "ComboBox1Change" || h == "ComboBox1Click") {
    Write(c, c.caption, handler);
    Rules(page);
  } else if (h == "TrackBar1Change") {
    Write(c, std::to_string(c.position), handler);
    Rules(page);
  } else if (h == "CheckListBox1Click") {
    if (c.itemIndex >= 0 && static_cast<size_t>(c.itemIndex) < c.items.size()) {
      if (c.tag == 1) {
        page.currentFeature = c.items[static_cast<size_t>(c.itemIndex)];
        RefreshFeatureTexts(page);
      }
      Rules(page);
    }
  } else if (h == "TreeView1Change") {
    const TreeNode* node = NodeAt(c.nodes, c.selectedPath);
    if (!node) return;
    Write(c, node->text, handler);
    if (c.tag == 1) {
      page.currentFeature = FeaturePath(c);
      RefreshFeatureTexts(page);
    }
    Rules(page);
  } else if (h == "FileListBox1Change" || h == "DirectoryListBox1Change" || h == "DriveComboBox1Change" ||
             h == "PTShellTree1Change" || h == "PTShellList1Change" || h == "PTShellCombo1Change") {
    std::string path;
    if (h == "FileListBox1Change" || h == "PTShellList1Change") {
      if (c.itemIndex < 0 || static_cast<size_t>(c.itemIndex) >= c.items.size()) return;
      path = c.directory + c.items[static_cast<size_t>(c.itemIndex)];
    } else if (h == "DriveComboBox1Change") {
      if (c.caption.empty()) return;
      path = c.caption.substr(0, 1) + ":\\";
    } else {
      path = c.directory;
    }
    Write(c, path, handler);
    RefreshBoundControls(page);
    if (c.tag == 1)
      SetTargetDirEdits(page, h == "FileListBox1Change" || h == "PTShellList1Change" ? FolderPart(path) : path);
    Rules(page);
  }
}

void PageExchange::GateReachedEnd(Page& page, int component) {
  FormComponent& c = page.model.components[static_cast<size_t>(component)];
  if (!c.scrollGate || c.maxLength == kGateOpen) return;
  c.maxLength = kGateOpen;
  Rules(page);
}

void PageExchange::SetTargetDirEdits(Page& page, std::string_view folder) {
  const std::string text = TargetAfterChoice(shared_.shownTargetDir, shared_.missingTargetTail, folder);
  for (size_t k = 0; k < page.model.components.size(); ++k) {
    FormComponent& e = page.model.components[k];
    if (!e.Is("TEdit") || e.tag != 2) continue;
    e.caption = text;
    RunHandler(page, "Edit1Change", static_cast<int>(k));
  }
  RefreshFeatureTexts(page);
  Rules(page);
}

void PageExchange::ToggleFeature(Page& page, int component, int number) {
  FormComponent& tree = page.model.components[static_cast<size_t>(component)];
  std::string name;
  // The feature's name from the tree's nodes: the path of the node whose data is number.
  const std::function<bool(const std::vector<TreeNode>&, std::string)> find = [&](const std::vector<TreeNode>& nodes,
                                                                                  std::string prefix) {
    for (const TreeNode& n : nodes) {
      const std::string path = prefix.empty() ? n.text : prefix + "\\" + n.text;
      if (n.data == number) {
        name = path;
        return true;
      }
      if (find(n.children, path)) return true;
    }
    return false;
  };
  if (!find(tree.nodes, "") || IsComponentOrParentLocked(name)) return;
  SetComponentSelection(number - 1, !IsComponentSelected(name));
  tree.nodes.clear();
  for (const FeatureNode& f : FillFeatureTree()) tree.nodes.push_back(FromFeature(f));
  RefreshFeatureTexts(page);
  Rules(page);
}

void PageExchange::RefreshFeatureTexts(Page& page) {
  g_freeBytesSystem = &system_;
  for (FormComponent& c : page.model.components) {
    if (!c.Is("TStaticText") || c.tag < 2 || c.tag > 6) continue;
    try {
      switch (c.tag) {
        case 2:
          c.caption = NewlineMarkersToCrLf(GetComponentDescription(page.currentFeature));
          break;
        case 3:
          c.caption = FormatComponentSize(page.currentFeature);
          break;
        case 4:
          c.caption = FormatRequiredSpace();
          break;
        case 5:
          c.caption = FormatFreeSpace(FreeBytesOfCurrentSystem);
          break;
        case 6:
          c.caption = FormatRemainingSpace(FreeBytesOfCurrentSystem);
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
      c.directory = IncludeBackslash(v);
  }
}

void PageExchange::RefreshProgress(Page* current, std::string_view textIn, bool publishCancel, int64_t position,
                                   int64_t max, int64_t min) {
  const bool cancelled = shared_.cancelFlag;
  if (publishCancel) DefineVariable("QARN_thCancelled", BoolToText(cancelled), "Progress");
  if (shared_.silent || !current) return;
  std::string text(textIn);
  if (text == "$QARN$") {
    text = GetVariable("QARN_thProgressText");
    ParseInt(GetVariable("QARN_thProgress"), position);
    ParseInt(GetVariable("QARN_thMax"), max);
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
  textRefresh(page.model.form, page.model.form.hint);
  Rules(page);
}

}  // namespace pkw::forms
