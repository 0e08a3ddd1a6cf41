#include "forms/exchange/class_exchange.h"
#include "forms/exchange/tag_roles.h"
#include "core/path_text.h"
#include "core/variables.h"
#include "forms/exchange/dialog_support.h"

// The fill functions of the controls that show a text: captions, buttons and checks, edits,
// memos and rich edits, the HTML viewer and the Flash frame.
namespace pkw::forms {

namespace {

// A button's handler hooked and its caption through the text routine.
void FillClickable(FillStep& s, std::string_view handler) {
  s.c.Hook("OnClick", handler);
  s.exchange.TextRoutine(s.page, s.c, true);
}

void FillCheck(FillStep& s, std::string_view handler) {
  FillClickable(s, handler);
  if (s.value) s.c.checked = TextToBool(*s.value);
}

// A memo or rich edit: its lines as the text, the bound value or the expanded template, the
// support file its Tag asks for, and the scroll gate on the page's first read-only one.
void FillLines(FillStep& s, bool rich) {
  FormComponent& c = s.c;
  DialogShared& shared = s.exchange.shared();
  if (!c.hint.empty()) c.Hook("OnChange", rich ? "RichEdit1Change" : "Memo1Change");
  c.caption.clear();
  for (const std::string& line : c.items) c.caption += line + "\r\n";
  if (!c.caption.empty()) c.caption.resize(c.caption.size() - 2);
  // Steps 1 and 2 of the text routine: the template, not yet expanded.
  shared.texts.Add(s.page.model.form.hint, c.name, c.caption, {});
  c.caption = shared.texts.Lookup(s.page.model.form.hint, c.name);
  c.readOnly = c.hint.empty();
  if (s.value)
    c.caption = NewlineMarkersToCrLf(CollapseDoubleBackslashes(*s.value));
  else if (c.hint.empty())
    c.caption = NewlineMarkersToCrLf(ExpandVariables(s.exchange.state(), c.caption));
  if (c.tag == kTagReadme) s.exchange.LoadSupportText(c, rich ? SupportFile::ReadmeRich : SupportFile::ReadmeText);
  if (c.tag == kTagLicence) s.exchange.LoadSupportText(c, rich ? SupportFile::LicenceRich : SupportFile::LicenceText);
  int& slot = rich ? s.page.gatedRichEdit : s.page.gatedMemo;
  if (c.readOnly && slot < 0) {
    slot = s.index;
    c.scrollGate = true;
  }
}

// An edit: the designed text (or its translation), the bound value, else by Tag the start
// menu folder, target folder, user or company.
void FillEditText(FillStep& s, bool masked) {
  FormComponent& c = s.c;
  DialogShared& shared = s.exchange.shared();
  const std::string& formKey = s.page.model.form.hint;
  c.Hook("OnChange", masked ? "MaskEdit1Change" : "Edit1Change");
  if (masked) c.Hook("OnKeyUp", "MaskEdit1KeyUp");
  shared.texts.Add(formKey, c.name, c.caption, {});
  c.caption = shared.texts.Lookup(formKey, c.name);
  if (!shared.language.empty() && shared.translation) {
    std::string t = shared.translation(formKey, c.name);
    if (!t.empty()) c.caption = t;
  }
  if (s.value) c.caption = masked ? *s.value : CollapseDoubleBackslashes(*s.value);
  static constexpr std::string_view kDefaults[] = {"$STARTMENU$", "$TARGETDIR$", "$USERNAME$", "$USERCOMPANY$"};
  static_assert(kTagTargetEdit == kTagStartMenuEdit + 1 && kTagUserNameEdit == kTagStartMenuEdit + 2 &&
                kTagCompanyEdit == kTagStartMenuEdit + 3);
  if (c.caption.empty() && c.tag >= kTagStartMenuEdit && c.tag <= kTagCompanyEdit) {
    c.caption = ExpandVariables(s.exchange.state(), kDefaults[c.tag - kTagStartMenuEdit]);
    if (!masked) c.caption = CollapseDoubleBackslashes(c.caption);
  }
}

}  // namespace

void FillCaption(FillStep& s) { s.exchange.TextRoutine(s.page, s.c, true); }

void FillLabel(FillStep& s) { FillClickable(s, "Label1Click"); }

void FillStaticText(FillStep& s) {
  s.exchange.TextRoutine(s.page, s.c, true);
  if (s.c.tag == kTagProgressText) s.c.caption = ExpandVariables(s.exchange.state(), "$PROGRESSTEXT$");
}

void FillButton(FillStep& s) { FillClickable(s, "Button1Click"); }

// A TBitBtn is a TButton: the button's fill first, then its own handler over it.
void FillBitBtn(FillStep& s) {
  FillButton(s);
  FillClickable(s, "BitBtn1Click");
}

void FillSpeedButton(FillStep& s) { FillClickable(s, "SpeedButton1Click"); }
void FillImage(FillStep& s) { s.c.Hook("OnClick", "Image1Click"); }
void FillShape(FillStep& s) { s.c.Hook("OnMouseUp", "Shape1MouseUp"); }
void FillCheckBox(FillStep& s) { FillCheck(s, "CheckBox1Click"); }
void FillRadioButton(FillStep& s) { FillCheck(s, "RadioButton1Click"); }
void FillEdit(FillStep& s) { FillEditText(s, false); }
void FillMaskEdit(FillStep& s) { FillEditText(s, true); }
void FillMemo(FillStep& s) { FillLines(s, false); }
void FillRichEdit(FillStep& s) { FillLines(s, true); }

void FillHtmlViewer(FillStep& s) {
  s.c.Hook("OnMetaRefresh", "htmlLite1MetaRefresh");
  s.c.Hook("OnHotSpotClick", "htmlLite1HotSpotClick");
  if (s.c.tag == kTagHtmlPage) s.exchange.LoadSupportText(s.c, SupportFile::HtmlPage);
}

void FillFlashFrame(FillStep& s) {
  if (s.c.tag != kTagMovie) return;
  // The control layer reads the movie itself; only its path is looked up here.
  const DialogShared& shared = s.exchange.shared();
  s.c.fileName.clear();
  for (const std::string& name : SupportFileCandidates(SupportFile::Movie, shared.language))
    if (s.c.fileName.empty() && s.exchange.files().FileExists(shared.supportDir + name))
      s.c.fileName = shared.supportDir + name;
  if (s.c.fileName.empty()) s.c.caption = MissingSupportFileText(SupportFile::Movie, shared.language);
}

}  // namespace pkw::forms
