/*
 * Builds, once, a fixed catalogue of control classes and answers name lookups against it. Each
 * class records its parent, its control kind, the property names it maps to model fields, and the
 * events it adds. Property and event lookups walk from a class up through its parents, so a class
 * has everything its ancestors declare. Names are compared case-insensitively, ASCII letters only.
 * The list of published handler names is what an event property in a designer file may name.
 */
#include "form_classes.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace pkw::forms {

namespace {

using K = ControlKind;
using F = Field;

// Built once; parents come before their children so the pointers are stable.
struct Catalogue {
  // Owns every class, including the abstract bases that are never registered. The unique_ptr keeps
  // each ClassInfo at a fixed address even when this vector reallocates, so parent links and
  // returned pointers stay valid.
  std::vector<std::unique_ptr<ClassInfo>> all;
  // Only the classes passed through reg; FindClass searches just these, plus the form.
  std::vector<const ClassInfo*> registered;
  // Kept out of registered, so FindClass reaches it only through its special case and AddChildren
  // in form_model.cpp can reject it as a child.
  const ClassInfo* form = nullptr;

  // Appends a class and returns its address for use as a later parent; empty props and events mean
  // the class only inherits.
  const ClassInfo* Add(std::string_view name, const ClassInfo* parent, K kind, std::vector<PropertyDef> props = {},
                       std::vector<std::string_view> events = {}) {
    all.push_back(std::make_unique<ClassInfo>(ClassInfo{name, parent, kind, std::move(props), std::move(events)}));
    return all.back().get();
  }

  // Several classes share a kind: TAnimate and TFlashFrame are Panel, and TBitBtn, TSpeedButton
  // and TRzBmpButton are Button. The kind is what the rest of the forms code switches on.
  Catalogue() {
    // The root of every chain, so each class inherits these properties and OnClick and OnMouseUp.
    const ClassInfo* control = Add("TControl", nullptr, K::NonVisual,
                                   {{"Left", F::Left},
                                    {"Top", F::Top},
                                    {"Width", F::Width},
                                    {"Height", F::Height},
                                    {"Hint", F::Hint},
                                    {"Tag", F::Tag},
                                    {"Visible", F::Visible},
                                    {"Enabled", F::Enabled},
                                    {"Caption", F::Caption},
                                    {"Color", F::Color},
                                    {"Font.Name", F::FontName},
                                    {"Font.Height", F::FontHeight},
                                    {"Font.Style", F::FontStyle},
                                    {"Font.Color", F::FontColor},
                                    {"Font.Charset", F::FontCharset},
                                    {"Font.Size", F::FontSize},
                                    {"ParentFont", F::ParentFont},
                                    {"ParentColor", F::ParentColor}},
                                   {"OnClick", "OnMouseUp"});
    const ClassInfo* graphic = Add("TGraphicControl", control, K::NonVisual);
    // Only classes under this one get TabOrder and OnKeyUp; graphic ones such as TLabel or TImage
    // do not.
    const ClassInfo* win = Add("TWinControl", control, K::NonVisual, {{"TabOrder", F::TabOrder}}, {"OnKeyUp"});
    const ClassInfo* edit = Add(
        "TCustomEdit", win, K::Edit,
        {{"Text", F::Text}, {"MaxLength", F::MaxLength}, {"ReadOnly", F::ReadOnly}, {"PasswordChar", F::PasswordChar}},
        {"OnChange"});
    // Derives from the edit, so a memo also has Text, MaxLength and OnChange; TRichEdit derives
    // from this.
    const ClassInfo* memo = Add("TCustomMemo", edit, K::Memo,
                                {{"Lines.Strings", F::Lines},
                                 {"ScrollBars", F::ScrollBars},
                                 {"WordWrap", F::WordWrap},
                                 {"Alignment", F::Alignment}});
    const ClassInfo* button = Add("TButtonControl", win, K::Button);
    const ClassInfo* list =
        Add("TCustomListBox", win, K::ListBox,
            {{"Items.Strings", F::Items}, {"ItemIndex", F::ItemIndex}, {"MultiSelect", F::MultiSelect}});
    const ClassInfo* combo =
        Add("TCustomComboBox", win, K::ComboBox,
            {{"Items.Strings", F::Items}, {"ItemIndex", F::ItemIndex}, {"Style", F::Style}, {"Text", F::Text}},
            {"OnChange"});
    const ClassInfo* panel = Add("TCustomPanel", win, K::Panel,
                                 {{"BorderStyle", F::BorderStyle}, {"Alignment", F::Alignment}, {"Layout", F::Layout}});
    const ClassInfo* tree = Add("TCustomTreeView", win, K::TreeView, {{"ReadOnly", F::ReadOnly}}, {"OnChange"});
    // The common base of TTrackBar, TProgressBar and TUpDown. Its Min, Max and Position fill the
    // same fields as the gauge's MinValue, MaxValue and Progress.
    const ClassInfo* range = Add("TRangeControl", win, K::ProgressBar,
                                 {{"Min", F::Min}, {"Max", F::Max}, {"Position", F::Position}}, {"OnChange"});

    // Returns its argument so a registered class can also be a parent, as TButton is for TBitBtn.
    const auto reg = [this](const ClassInfo* c) {
      registered.push_back(c);
      return c;
    };
    reg(Add("TLabel", graphic, K::Label,
            {{"Alignment", F::Alignment},
             {"WordWrap", F::WordWrap},
             {"Transparent", F::Transparent},
             {"Layout", F::Layout}}));
    reg(Add("TEdit", edit, K::Edit));
    const ClassInfo* tmemo = reg(Add("TMemo", memo, K::Memo));
    (void)tmemo;
    const ClassInfo* tbutton = reg(Add("TButton", button, K::Button));
    // Both Checked and State write the checked field. AsBool in form_model.cpp turns a State
    // identifier cbChecked or cbUnchecked into a bool.
    reg(Add("TRzCheckBox", button, K::CheckBox, {{"Checked", F::Checked}, {"State", F::Checked}}));
    reg(Add("TRzRadioButton", button, K::RadioButton, {{"Checked", F::Checked}}));
    reg(Add("TListBox", list, K::ListBox));
    reg(Add("TComboBox", combo, K::ComboBox));
    reg(Add("TGroupBox", win, K::GroupBox));
    reg(Add("TPanel", panel, K::Panel));
    reg(Add("TBitBtn", tbutton, K::Button, {{"Kind", F::Kind}, {"Glyph.Data", F::Picture}}));
    reg(Add("TSpeedButton", graphic, K::Button, {{"Glyph.Data", F::Picture}}));
    reg(Add("TMaskEdit", edit, K::MaskEdit, {{"EditMask", F::EditMask}}));
    reg(Add("TImage", graphic, K::Image, {{"Picture.Data", F::Picture}, {"Stretch", F::Stretch}}));
    reg(Add("TShape", graphic, K::Shape,
            {{"Shape", F::ShapeType},
             {"Brush.Color", F::BrushColor},
             {"Brush.Style", F::BrushStyle},
             {"Pen.Color", F::PenColor},
             {"Pen.Width", F::PenWidth}}));
    reg(Add("TBevel", graphic, K::Bevel, {{"Shape", F::ShapeType}, {"Style", F::Style}}));
    reg(Add("TStaticText", win, K::StaticText,
            {{"Alignment", F::Alignment}, {"BorderStyle", F::BorderStyle}, {"Layout", F::Layout}}));
    reg(Add("TGauge", graphic, K::Gauge,
            {{"MinValue", F::MinValue}, {"MaxValue", F::MaxValue}, {"Progress", F::Progress}, {"Kind", F::Kind}}));
    reg(Add("TPageControl", win, K::PageControl, {{"ActivePage", F::ActivePage}}, {"OnChange"}));
    reg(Add("TTabSheet", win, K::TabSheet));
    reg(Add("TRichEdit", memo, K::RichEdit));
    reg(Add("TTrackBar", range, K::TrackBar));
    reg(Add("TProgressBar", range, K::ProgressBar));
    reg(Add("TUpDown", range, K::UpDown));
    reg(Add("TAnimate", win, K::Panel, {{"FileName", F::FileName}}));
    reg(Add("TCheckListBox", list, K::CheckListBox, {}, {"OnClickCheck"}));
    reg(Add("TTreeView", tree, K::TreeView));
    reg(Add("THTMLViewer", win, K::HtmlViewer, {}, {"OnMetaRefresh", "OnHotSpotClick"}));
    reg(Add("TFileListBox", list, K::FileList,
            {{"Directory", F::Directory}, {"FileName", F::FileName}, {"Mask", F::Mask}}, {"OnChange"}));
    reg(Add("TDirectoryListBox", list, K::DirectoryList, {{"Directory", F::Directory}}, {"OnChange"}));
    reg(Add("TDriveComboBox", combo, K::DriveCombo));
    reg(Add("TFilterComboBox", combo, K::FilterCombo, {{"Filter", F::Filter}}));
    reg(Add("TPTShellTree", tree, K::ShellTree));
    reg(Add("TPTShellList", win, K::ShellList, {}, {"OnChange"}));
    reg(Add("TPTShellCombo", combo, K::ShellCombo));
    reg(Add("TFlashFrame", panel, K::Panel));
    reg(Add("TRzFormShape", graphic, K::Shape));
    reg(Add("TRzBmpButton", win, K::Button, {{"Bitmaps.Up.Data", F::Picture}}));
    reg(Add("TVistaGlass", control, K::NonVisual));

    // Added last and left unregistered.
    form = Add("TForm", win, K::Form,
               {{"ClientWidth", F::ClientWidth}, {"ClientHeight", F::ClientHeight}, {"BorderStyle", F::BorderStyle}});
  }
};

// A function-local static, built on the first call; C++11 makes that initialisation thread-safe.
const Catalogue& Classes() {
  static const Catalogue catalogue;
  return catalogue;
}

}  // namespace

// Folds only 'A'..'Z' by adding 32, so "tLabel" matches "TLABEL", but non-ASCII bytes must match
// exactly. Strings of different lengths never match.
bool SameName(std::string_view a, std::string_view b) {
  constexpr auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

const std::vector<const ClassInfo*>& RegisteredClasses() { return Classes().registered; }

// Registered classes first, then the form. "tform" therefore finds the unregistered form class,
// and every other unregistered base gives nullptr.
const ClassInfo* FindClass(std::string_view name) {
  for (const ClassInfo* c : Classes().registered)
    if (SameName(c->name, name)) return c;
  if (SameName(name, "TForm")) return Classes().form;
  return nullptr;
}

const ClassInfo& FormClass() { return *Classes().form; }

// Unlike the lookups around it, the comparison here is case-sensitive. IsA(TBitBtn,
// "TButtonControl") is true through TButton.
bool IsA(const ClassInfo& cls, std::string_view name) {
  for (const ClassInfo* c = &cls; c; c = c->parent)
    if (c->name == name) return true;
  return false;
}

// The first match from the class toward the root wins, so a subclass's definition shadows an
// ancestor's of the same name. For TCheckListBox, "items.strings" is found on TCustomListBox.
const PropertyDef* FindProperty(const ClassInfo& cls, std::string_view name) {
  for (const ClassInfo* c = &cls; c; c = c->parent)
    for (const PropertyDef& p : c->properties)
      if (SameName(p.name, name)) return &p;
  return nullptr;
}

// Events accumulate along the chain: TCheckListBox has OnClickCheck, OnKeyUp from TWinControl, and
// OnClick and OnMouseUp from TControl.
bool HasEvent(const ClassInfo& cls, std::string_view eventName) {
  for (const ClassInfo* c = &cls; c; c = c->parent)
    for (std::string_view e : c->events)
      if (SameName(e, eventName)) return true;
  return false;
}

// ApplyProperties in form_model.cpp fails on an event property whose value is not one of these
// names.
const std::vector<std::string_view>& PublishedHandlers() {
  static const std::vector<std::string_view> handlers = {
      "Label1Click",
      "Button1Click",
      "BitBtn1Click",
      "SpeedButton1Click",
      "Image1Click",
      "Shape1MouseUp",
      "RzBmpButton1Click",
      "Edit1Change",
      "MaskEdit1Change",
      "MaskEdit1KeyUp",
      "Memo1Change",
      "RichEdit1Change",
      "CheckBox1Click",
      "RadioButton1Click",
      "ListBox1Click",
      "ComboBox1Change",
      "ComboBox1Click",
      "TrackBar1Change",
      "CheckListBox1Click",
      "CheckListBox1ClickCheck",
      "TreeView1Change",
      "TreeView1MouseUp",
      "TreeView1KeyUp",
      "FileListBox1Change",
      "DirectoryListBox1Change",
      "DriveComboBox1Change",
      "PTShellTree1Change",
      "PTShellList1Change",
      "PTShellCombo1Change",
      "htmlLite1HotSpotClick",
      "htmlLite1MetaRefresh",
      "MetaTimerTimer",
      "Timer1Timer",
      "FormCreate",
      "FormShow",
      "FormCloseQuery",
      "FormDestroy",
  };
  return handlers;
}

// Case-insensitive, so "button1click" counts as published.
bool IsPublishedHandler(std::string_view name) {
  for (std::string_view h : PublishedHandlers())
    if (SameName(h, name)) return true;
  return false;
}

}  // namespace pkw::forms
