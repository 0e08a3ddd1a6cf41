/*
 * Moves values between a page's model and its list, combo, bar, tree and check list controls. The
 * Push functions write a component's items, selection, range or nodes into its window, comparing
 * first where they can so that an unchanged list or tree is not cleared and refilled. The Pull
 * functions take a notification code, copy the new choice back into the component and fire its
 * designer event, returning false for codes they do not handle. MadeCheckListBox prepares a newly
 * made list view once, before it is pushed.
 */
#include "forms/windows/list_controls_win.h"

#include <string>

#include "forms/windows/tree_items_win.h"
#include "forms/windows/window_text_win.h"

namespace pkw::forms {

namespace {

void AddNodes(HWND tree, HTREEITEM parent, const std::vector<TreeNode>& nodes) {
  // Nodes are inserted depth first, each one expanded and carrying its data value in lParam, and
  // its children are added under the item just made.
  for (const TreeNode& n : nodes) {
    TVINSERTSTRUCTA ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_STATE | TVIF_PARAM;
    // A feature's node shows its selection's picture, selected or not; a bare path part keeps
    // the tree's default image.
    if (n.image >= 0) {
      ins.item.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
      ins.item.iImage = ins.item.iSelectedImage = n.image;
    }
    ins.item.pszText = const_cast<char*>(n.text.c_str());
    ins.item.lParam = n.data;
    ins.item.stateMask = TVIS_EXPANDED;
    ins.item.state = TVIS_EXPANDED;
    HTREEITEM item =
        reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
    AddNodes(tree, item, n.children);
  }
}

void ReadListSelection(FormComponent& c, HWND w) {
  // LB_GETCURSEL gives -1 when nothing is chosen. Only as many selection flags are read as the
  // component already holds; the vector is not resized.
  c.itemIndex = static_cast<int>(SendMessageA(w, LB_GETCURSEL, 0, 0));
  for (size_t k = 0; k < c.itemSelected.size(); ++k) c.itemSelected[k] = SendMessageA(w, LB_GETSEL, k, 0) > 0;
}

std::string NodesSignature(const std::vector<TreeNode>& nodes) {
  std::string s;
  // Texts, images and nesting all go into one string: node A with image 1 and a child B with image
  // -1 gives "A|1(B|-1())".
  for (const TreeNode& n : nodes) s += n.text + '|' + std::to_string(n.image) + '(' + NodesSignature(n.children) + ')';
  return s;
}

}  // namespace

void PushListBox(PageWindow& page, PageControl& control) {
  const FormComponent& c = page.Model(control);
  HWND w = control.hwnd;
  const int count = static_cast<int>(SendMessageA(w, LB_GETCOUNT, 0, 0));
  bool same = count == static_cast<int>(c.items.size());
  // Texts are compared in order. A text of 511 characters or more is not read, so it compares as
  // empty and forces a refill.
  for (int k = 0; same && k < count; ++k) {
    char buffer[512] = {};
    if (SendMessageA(w, LB_GETTEXTLEN, k, 0) < 511) SendMessageA(w, LB_GETTEXT, k, reinterpret_cast<LPARAM>(buffer));
    same = c.items[static_cast<size_t>(k)] == buffer;
  }
  if (!same) {
    SendMessageA(w, LB_RESETCONTENT, 0, 0);
    for (const std::string& i : c.items) SendMessageA(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(i.c_str()));
  }
  // A multi-select list sets each item's flag, with a missing flag meaning unselected. A
  // single-select list gets itemIndex, where -1 clears the choice.
  if (c.multiSelect) {
    for (size_t k = 0; k < c.items.size(); ++k)
      SendMessageA(w, LB_SETSEL, k < c.itemSelected.size() && c.itemSelected[k], static_cast<LPARAM>(k));
  } else {
    SendMessageA(w, LB_SETCURSEL, static_cast<WPARAM>(c.itemIndex), 0);
  }
}

void PushCheckListBox(PageWindow& page, PageControl& control) {
  const FormComponent& c = page.Model(control);
  HWND w = control.hwnd;
  const int count = static_cast<int>(SendMessageA(w, LVM_GETITEMCOUNT, 0, 0));
  // Only the item count is compared, and the check marks are written on every push.
  if (count != static_cast<int>(c.items.size())) {
    SendMessageA(w, LVM_DELETEALLITEMS, 0, 0);
    for (size_t k = 0; k < c.items.size(); ++k) {
      LVITEMA item{};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(k);
      item.pszText = const_cast<char*>(c.items[k].c_str());
      SendMessageA(w, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
  }
  for (size_t k = 0; k < c.items.size(); ++k)
    ListView_SetCheckState(w, static_cast<int>(k), k < c.itemChecked.size() && c.itemChecked[k]);
}

void PushComboBox(PageWindow& page, PageControl& control) {
  const FormComponent& c = page.Model(control);
  HWND w = control.hwnd;
  bool same = static_cast<size_t>(SendMessageA(w, CB_GETCOUNT, 0, 0)) == c.items.size();
  for (size_t k = 0; same && k < c.items.size(); ++k) {
    char buffer[512] = {};
    if (SendMessageA(w, CB_GETLBTEXTLEN, k, 0) < 511)
      SendMessageA(w, CB_GETLBTEXT, k, reinterpret_cast<LPARAM>(buffer));
    same = c.items[k] == buffer;
  }
  if (!same) {
    SendMessageA(w, CB_RESETCONTENT, 0, 0);
    for (const std::string& i : c.items) SendMessageA(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(i.c_str()));
  }
  // A chosen index takes precedence. With no index, the caption goes to the edit field only when
  // the style's low bit is clear, because CBS_DROPDOWNLIST & ~CBS_DROPDOWN reduces to 1, a bit
  // that CBS_SIMPLE and CBS_DROPDOWNLIST both set.
  if (c.itemIndex >= 0)
    SendMessageA(w, CB_SETCURSEL, static_cast<WPARAM>(c.itemIndex), 0);
  else if (!(GetWindowLongPtrA(w, GWL_STYLE) & CBS_DROPDOWNLIST & ~CBS_DROPDOWN))
    SetTextIfDifferent(w, c.caption);
}

void PushBar(PageWindow& page, PageControl& control) {
  const FormComponent& c = page.Model(control);
  HWND w = control.hwnd;
  const bool marquee = c.style == "marquee";
  const LONG_PTR style = GetWindowLongPtrA(w, GWL_STYLE);
  // The marquee style is switched only when it differs, and PBM_SETMARQUEE then starts or stops
  // the animation with a 100 ms step.
  if (marquee != ((style & PBS_MARQUEE) != 0)) {
    SetWindowLongPtrA(w, GWL_STYLE, marquee ? style | PBS_MARQUEE : style & ~PBS_MARQUEE);
    SendMessageA(w, PBM_SETMARQUEE, marquee, 100);
  }
  SendMessageA(w, PBM_SETRANGE32, static_cast<WPARAM>(c.min), static_cast<LPARAM>(c.max));
  SendMessageA(w, PBM_SETPOS, static_cast<WPARAM>(c.position), 0);
}

void PushTrackBar(PageWindow& page, PageControl& control) {
  const FormComponent& c = page.Model(control);
  // The range is set without redrawing, and the position message redraws the bar once.
  SendMessageA(control.hwnd, TBM_SETRANGEMIN, FALSE, static_cast<LPARAM>(c.min));
  SendMessageA(control.hwnd, TBM_SETRANGEMAX, FALSE, static_cast<LPARAM>(c.max));
  SendMessageA(control.hwnd, TBM_SETPOS, TRUE, static_cast<LPARAM>(c.position));
}

void PushUpDown(PageWindow& page, PageControl& control) {
  const FormComponent& c = page.Model(control);
  // The 32-bit messages keep limits and positions beyond 16 bits.
  SendMessageA(control.hwnd, UDM_SETRANGE32, static_cast<WPARAM>(c.min), static_cast<LPARAM>(c.max));
  SendMessageA(control.hwnd, UDM_SETPOS32, 0, static_cast<LPARAM>(c.position));
}

// Rebuilt whenever the model's nodes (their texts and pictures) differ from what the tree shows.
void PushTree(PageWindow& page, PageControl& control) {
  const FormComponent& c = page.Model(control);
  HWND w = control.hwnd;
  const std::string signature = NodesSignature(c.nodes);
  // An empty tree is refilled even when the signature matches.
  if (control.shown != signature || TreeView_GetCount(w) == 0) {
    TreeView_DeleteAllItems(w);
    AddNodes(w, TVI_ROOT, c.nodes);
    control.shown = signature;
  }
  // The selection follows the model's path. A path that ItemAt cannot resolve leaves the current
  // selection unchanged.
  if (HTREEITEM item = ItemAt(w, c.selectedPath)) TreeView_SelectItem(w, item);
}

void MadeCheckListBox(PageWindow& page, PageControl& control) {
  // Check boxes come from the extended style, and the single column is 24 pixels narrower than the
  // designed width.
  ListView_SetExtendedListViewStyle(control.hwnd, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  LVCOLUMNA col{};
  col.mask = LVCF_WIDTH;
  col.cx = page.Model(control).width - 24;
  SendMessageA(control.hwnd, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
}

bool PullListBox(PageWindow& page, PageControl& control, int code) {
  // Other notification codes return false, so they are not treated as handled here.
  if (code != LBN_SELCHANGE) return false;
  ReadListSelection(page.Model(control), control.hwnd);
  FireEvent(page, control, "OnClick");
  return true;
}

// The file-system lists tell of a new choice by OnChange.
bool PullListChange(PageWindow& page, PageControl& control, int code) {
  if (code != LBN_SELCHANGE) return false;
  ReadListSelection(page.Model(control), control.hwnd);
  FireEvent(page, control, "OnChange");
  return true;
}

bool PullComboBox(PageWindow& page, PageControl& control, int code) {
  FormComponent& c = page.Model(control);
  if (code == CBN_SELCHANGE) {
    // A selection copies the chosen item's text into the caption when the index is in range, then
    // fires OnChange before OnClick.
    c.itemIndex = static_cast<int>(SendMessageA(control.hwnd, CB_GETCURSEL, 0, 0));
    if (c.itemIndex >= 0 && static_cast<size_t>(c.itemIndex) < c.items.size())
      c.caption = c.items[static_cast<size_t>(c.itemIndex)];
    FireEvent(page, control, "OnChange");
    FireEvent(page, control, "OnClick");
    return true;
  }
  // Typing in the edit field updates only the caption and leaves itemIndex as it was.
  if (code != CBN_EDITCHANGE) return false;
  c.caption = WindowText(control.hwnd);
  FireEvent(page, control, "OnChange");
  return true;
}

}  // namespace pkw::forms
