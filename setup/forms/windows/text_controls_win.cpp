/*
 * Window procedures and fill functions for edits, memos and rich edits. A masked edit is
 * subclassed by HookMaskEdit, which keeps the mask pointer and the previous procedure as window
 * properties. MaskEditProc then passes typing through the EditMask, reports released keys to the
 * parent, and undoes the subclass on WM_NCDESTROY. A scroll gate subclasses a read-only memo or
 * rich edit, keeping the previous procedure in GWLP_USERDATA, and tells the exchange once the text
 * is scrolled to its end. The Push functions copy the model into the window, PullText copies the
 * window's text back and fires OnChange, and control.shown holds the text last exchanged.
 */
#include "forms/windows/text_controls_win.h"

#include <richedit.h>

#include <algorithm>

#include "forms/windows/rich_edit_win.h"
#include "forms/windows/window_text_win.h"

namespace pkw::forms {

namespace {

constexpr char kMaskProperty[] = "PkwMask";
constexpr char kMaskProcProperty[] = "PkwMaskProc";

// The next position to fill selected (one character), so the user sees where typing goes;
// nothing selected once every position is filled.
void SelectNext(HWND w, const EditMask& mask, size_t caret) {
  // At the mask's end the selection is empty, at the caret.
  const size_t at = mask.NextInput(caret);
  SendMessageA(w, EM_SETSEL, at, at < mask.Size() ? at + 1 : at);
}

LRESULT CALLBACK MaskEditProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  const auto previous = reinterpret_cast<WNDPROC>(GetPropA(w, kMaskProcProperty));
  const auto* mask = static_cast<const EditMask*>(GetPropA(w, kMaskProperty));
  const auto forward = [&] {
    return previous ? CallWindowProcA(previous, w, msg, wp, lp) : DefWindowProcA(w, msg, wp, lp);
  };
  // Without a mask (or after WM_NCDESTROY removed it) the edit behaves as its previous procedure
  // does.
  if (!mask) return forward();
  switch (msg) {
    case WM_CHAR: {
      const auto typed = static_cast<char>(wp);
      // Control characters other than backspace pass to the previous procedure unchanged, and so
      // does all typing when the mask is empty.
      if (mask->Empty() || (static_cast<unsigned char>(typed) < 0x20 && typed != '\b')) return forward();
      // A read-only edit swallows the character.
      if (GetWindowLongPtrA(w, GWL_STYLE) & ES_READONLY) return 0;
      DWORD start = 0;
      // Only the selection's start is used as the caret.
      SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
      std::string shown = WindowText(w);
      size_t caret = start;
      if (typed == '\b') {
        // Back over literals to the position before the caret, which becomes blank.
        const std::string blank = mask->Format("");
        // When the window's text is not as long as the mask's blank form, it is formatted again
        // first so that its positions match the mask's.
        if (shown.size() != blank.size()) shown = mask->Format(mask->Value(shown));
        size_t at = std::min(caret, blank.size());
        while (at > 0 && mask->NextInput(at - 1) != at - 1) --at;
        // No input position lies before the caret, so there is nothing to erase.
        if (at == 0) return 0;
        shown[at - 1] = blank[at - 1];
        SetWindowTextA(w, shown.c_str());
        SendMessageA(w, EM_SETSEL, at - 1, at);
        return 0;
      }
      // Type applies the character at the caret to shown; it is false for a character the mask
      // refuses there, and then the window keeps its text.
      if (!mask->Type(shown, caret, typed)) {
        MessageBeep(MB_OK);
        return 0;
      }
      SetWindowTextA(w, shown.c_str());
      SelectNext(w, *mask, caret);
      return 0;
    }
    case WM_KEYUP: {
      // The previous procedure runs first, so the selection already reflects the key. The parent
      // gets the edit's window and whether anything is selected.
      const LRESULT result = forward();
      DWORD start = 0, end = 0;
      SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      SendMessageA(GetParent(w), kMaskKeyUpMessage, reinterpret_cast<WPARAM>(w), start != end);
      return result;
    }
    case WM_NCDESTROY:
      // The previous procedure is put back before the properties go, then it receives WM_NCDESTROY
      // for its own cleanup.
      SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      RemovePropA(w, kMaskProperty);
      RemovePropA(w, kMaskProcProperty);
      return previous ? CallWindowProcA(previous, w, msg, wp, lp) : 0;
    default:
      return forward();
  }
}

}  // namespace

void HookMaskEdit(HWND edit, const EditMask& mask) {
  // While a hook is in place, a second call is ignored, including its mask.
  if (GetPropA(edit, kMaskProcProperty)) return;
  // Only a pointer to the mask is kept, which is why the mask must outlive the window.
  SetPropA(edit, kMaskProperty, const_cast<EditMask*>(&mask));
  SetPropA(edit, kMaskProcProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrA(edit, GWLP_WNDPROC)));
  SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MaskEditProc));
}

namespace {

// The scroll gate: a read-only text opens when it has been scrolled to its end. The previous
// procedure is kept beside the control.
LRESULT CALLBACK GateProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  // The message is handled first, so the scroll position read below is the new one.
  const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_USERDATA));
  const LRESULT result = previous ? CallWindowProcA(previous, w, msg, wp, lp) : DefWindowProcA(w, msg, wp, lp);
  if (msg != WM_VSCROLL && msg != WM_MOUSEWHEEL) return result;
  SCROLLINFO si{sizeof si, SIF_ALL};
  // Example: nMax 99 and nPage 20 at nPos 80 gives 99 - 80 = 19, within a page, so the end is in
  // view and the gate opens.
  if (GetScrollInfo(w, SB_VERT, &si) && (si.nMax - si.nPos < 0 || si.nMax - si.nPos <= static_cast<int>(si.nPage))) {
    PageWindow* page = PageWindow::OfControl(w);
    if (const PageControl* control = page ? page->ByWindow(w) : nullptr) {
      page->exchange().GateReachedEnd(page->page(), control->index);
      // The page is filled again so it shows the gate's new state.
      page->Push();
    }
  }
  return result;
}

// The gate hooked while the component asks for it, and unhooked when it no longer does.
void FollowGate(PageWindow& page, const PageControl& control) {
  HWND w = control.hwnd;
  const bool gated = page.Model(control).scrollGate;
  // A zero GWLP_USERDATA marks the control as not hooked, so that slot must hold nothing else.
  if (gated && GetWindowLongPtrA(w, GWLP_USERDATA) == 0) {
    SetWindowLongPtrA(w, GWLP_USERDATA, GetWindowLongPtrA(w, GWLP_WNDPROC));
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GateProc));
    SCROLLINFO si{sizeof si, SIF_ALL};
    // A text that fits shows no thumb: open at once.
    if (!GetScrollInfo(w, SB_VERT, &si) || si.nMax <= 0 || static_cast<int>(si.nPage) > si.nMax)
      page.exchange().GateReachedEnd(page.page(), control.index);
  } else if (!gated && GetWindowLongPtrA(w, GWLP_USERDATA) != 0) {
    // The previous procedure comes back and the marker is cleared.
    SetWindowLongPtrA(w, GWLP_WNDPROC, GetWindowLongPtrA(w, GWLP_USERDATA));
    SetWindowLongPtrA(w, GWLP_USERDATA, 0);
  }
}

}  // namespace

void PushEdit(PageWindow& page, PageControl& control) {
  const FormComponent& c = page.Model(control);
  HWND w = control.hwnd;
  SendMessageA(w, EM_SETREADONLY, c.readOnly, 0);
  // A limit of 0 gives the edit its default maximum, and so do lengths of kGateOpen and more.
  SendMessageA(w, EM_LIMITTEXT, c.maxLength > 0 && c.maxLength < kGateOpen ? static_cast<WPARAM>(c.maxLength) : 0, 0);
  if (!c.passwordChar.empty()) SendMessageA(w, EM_SETPASSWORDCHAR, static_cast<WPARAM>(c.passwordChar[0]), 0);
  const EditMask* mask = page.MaskOf(control.index);
  // With a mask the model's value is shown formatted, with the mask's literals in place.
  SetTextIfDifferent(w, mask ? mask->Format(c.caption) : c.caption);
}

void PushMemo(PageWindow& page, PageControl& control) {
  const FormComponent& c = page.Model(control);
  SendMessageA(control.hwnd, EM_SETREADONLY, c.readOnly, 0);
  SetTextIfDifferent(control.hwnd, c.caption);
  FollowGate(page, control);
}

// Given its text again only when the model's text changed: the window reads back plain text.
void PushRichEdit(PageWindow& page, PageControl& control) {
  const FormComponent& c = page.Model(control);
  SendMessageA(control.hwnd, EM_SETREADONLY, c.readOnly, 0);
  if (control.shown != c.caption) {
    ShowRichText(control.hwnd, c.caption);
    control.shown = c.caption;
  }
  FollowGate(page, control);
}

// The hook keeps a pointer to the page's mask, which must live as long as the window.
void MadeMaskEdit(PageWindow& page, PageControl& control) { HookMaskEdit(control.hwnd, page.MaskFor(control.index)); }

// A rich edit sends EN_CHANGE only when its event mask asks for it.
void MadeRichEdit(PageWindow&, PageControl& control) { SendMessageA(control.hwnd, EM_SETEVENTMASK, 0, ENM_CHANGE); }

bool PullText(PageWindow& page, PageControl& control, int code) {
  if (code != EN_CHANGE) return false;
  FormComponent& c = page.Model(control);
  const EditMask* mask = page.MaskOf(control.index);
  // A masked edit's model keeps the value without the mask's literals.
  c.caption = mask ? mask->Value(WindowText(control.hwnd)) : WindowText(control.hwnd);
  // Recorded as shown, so that PushRichEdit does not hand the window the same text again.
  control.shown = c.caption;
  FireEvent(page, control, "OnChange");
  return true;
}

}  // namespace pkw::forms
