/*
 * Builds, once, one exchange row per control class from control_classes.def and hands it out by
 * the class's row number. Each row bundles the class's fill, detach, filled, changed, refresh,
 * bound and folder functions. The detach functions here unhook a control's event handlers. The
 * filled functions fire events once a page is filled. The changed functions name the event that a
 * field change should raise.
 */
#include "forms/exchange/class_exchange.h"
#include "forms/exchange/tag_roles.h"

#include <vector>

#include "core/variables.h"
#include "forms/exchange/filter_combo.h"

// The data exchange's table of the class catalogue, and the classes' detach, filled and
// changed functions.
namespace pkw::forms {

namespace {

void DetachClick(FormComponent& c) { c.Unhook("OnClick"); }
void DetachChange(FormComponent& c) { c.Unhook("OnChange"); }
void DetachMouseUp(FormComponent& c) { c.Unhook("OnMouseUp"); }

void DetachMaskEdit(FormComponent& c) {
  c.Unhook("OnChange");
  c.Unhook("OnKeyUp");
}

void DetachMemo(FormComponent& c) {
  c.Unhook("OnChange");
  // A read-only memo also loses its scroll gate; an editable memo keeps it.
  if (c.readOnly) c.scrollGate = false;
}

void DetachHtmlViewer(FormComponent& c) {
  c.Unhook("OnMetaRefresh");
  c.Unhook("OnHotSpotClick");
}

void DetachTreeView(FormComponent& c) {
  c.Unhook("OnChange");
  c.readOnly = true;
}

void FilledTreeView(PageExchange& exchange, Page& page, int index) { exchange.Fire(page, index, "OnChange"); }

void FilledCheckListBox(PageExchange& exchange, Page& page, int index) {
  exchange.Fire(page, index, "OnClick");
  const FormComponent& c = page.model.components[static_cast<size_t>(index)];
  // OnClickCheck follows OnClick only for the features list or for a control bound to a variable
  // through its hint.
  if (c.tag == kTagFeatures || !c.hint.empty()) exchange.Fire(page, index, "OnClickCheck");
}

std::string_view TextChanged(Field field) {
  // An empty name means the change raises no event; Text, Caption and Lines all map to OnChange.
  return field == Field::Text || field == Field::Caption || field == Field::Lines ? "OnChange" : "";
}
std::string_view CheckChanged(Field field) { return field == Field::Checked ? "OnClick" : ""; }
std::string_view PositionChanged(Field field) { return field == Field::Position ? "OnChange" : ""; }

const std::vector<ClassExchange>& Table() {
  // Only PKW_CLASS rows add entries, in .def order, so cls.row indexes this table; PKW_BASE and
  // PKW_FORM expand to nothing.
  static const std::vector<ClassExchange> table = {
#define PKW_BASE(...)
#define PKW_FORM(...)
#define PKW_CLASS(cls, parent, kind, look, props, events, fill, detach, filled, changed, window, style, exStyle, made, \
                  push, pull, draw, refresh, bound, folder)                                                            \
  {fill, detach, filled, changed, refresh, bound, folder},
#include "forms/model/control_classes.def"
#undef PKW_CLASS
#undef PKW_FORM
#undef PKW_BASE
  };
  return table;
}

}  // namespace

bool FillStep::Exists(std::string_view folder) const {
  // An empty folder is false without asking the file system.
  return !folder.empty() && exchange.files().FolderExists(folder);
}

const ClassExchange& ExchangeOf(const ClassInfo& cls) {
  static const ClassExchange none;
  // A class with a negative row gets an all-default row, so callers test each function for null
  // before calling it.
  return cls.row >= 0 ? Table()[static_cast<size_t>(cls.row)] : none;
}

}  // namespace pkw::forms
