/*
 * Win32 support for text controls: loading the rich edit library, putting RTF into a rich edit,
 * and making a plain edit follow an EditMask. HookMaskEdit subclasses the edit and keeps the
 * mask's address and the old window procedure as window properties. MaskEditProc reads both back
 * on every message, handles typed characters and backspace itself, reports key releases to the
 * parent, and undoes the subclass when the window is destroyed.
 */
#include "text_controls_win.h"

#include <richedit.h>

#include <algorithm>

#include "window_text_win.h"

namespace pkw::forms {

namespace {

constexpr char kMaskProperty[] = "PkwMask";
constexpr char kMaskProcProperty[] = "PkwMaskProc";

// The next position to fill selected (one character), so the user sees where typing goes;
// nothing selected once every position is filled.
void SelectNext(HWND w, const EditMask& mask, size_t caret) {
  const size_t at = mask.NextInput(caret);
  // When at equals Size, the selection is an empty caret at the end.
  SendMessageA(w, EM_SETSEL, at, at < mask.Size() ? at + 1 : at);
}

LRESULT CALLBACK MaskEditProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  const auto previous = reinterpret_cast<WNDPROC>(GetPropA(w, kMaskProcProperty));
  const auto* mask = static_cast<const EditMask*>(GetPropA(w, kMaskProperty));
  const auto forward = [&] {
    return previous ? CallWindowProcA(previous, w, msg, wp, lp) : DefWindowProcA(w, msg, wp, lp);
  };
  if (!mask) return forward();
  switch (msg) {
    case WM_CHAR: {
      const auto typed = static_cast<char>(wp);
      // Control characters other than backspace, and any key in an edit with an empty mask, go to
      // the edit's own procedure.
      if (mask->Empty() || (static_cast<unsigned char>(typed) < 0x20 && typed != '\b')) return forward();
      if (GetWindowLongPtrA(w, GWL_STYLE) & ES_READONLY) return 0;
      DWORD start = 0;
      // Only the selection's start matters: typing goes to the first selected position.
      SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
      std::string shown = WindowText(w);
      size_t caret = start;
      if (typed == '\b') {
        // Back over literals to the position before the caret, which becomes blank.
        const std::string blank = mask->Format("");
        // Text that is not the mask's length is formatted again from its value, so the indexes
        // below fit the blank layout.
        if (shown.size() != blank.size()) shown = mask->Format(mask->Value(shown));
        size_t at = std::min(caret, blank.size());
        while (at > 0 && mask->NextInput(at - 1) != at - 1) --at;
        // Only literals stand before the caret, so the key is swallowed.
        if (at == 0) return 0;
        shown[at - 1] = blank[at - 1];
        SetWindowTextA(w, shown.c_str());
        SendMessageA(w, EM_SETSEL, at - 1, at);
        return 0;
      }
      // A refused character beeps and never reaches the edit.
      if (!mask->Type(shown, caret, typed)) {
        MessageBeep(MB_OK);
        return 0;
      }
      SetWindowTextA(w, shown.c_str());
      SelectNext(w, *mask, caret);
      return 0;
    }
    case WM_KEYUP: {
      const LRESULT result = forward();
      DWORD start = 0, end = 0;
      SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      // The lParam tells the parent whether anything is selected after the key.
      SendMessageA(GetParent(w), kMaskKeyUpMessage, reinterpret_cast<WPARAM>(w), start != end);
      return result;
    }
    case WM_NCDESTROY:
      // The old procedure goes back in before the properties are removed.
      SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      RemovePropA(w, kMaskProperty);
      RemovePropA(w, kMaskProcProperty);
      return previous ? CallWindowProcA(previous, w, msg, wp, lp) : 0;
    default:
      return forward();
  }
}

}  // namespace

const char* RichEditClass() {
  // Loaded by its full system path: never a library of that name beside the setup.
  static const bool loaded = [] {
    char folder[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
    return n > 0 && n < MAX_PATH && LoadLibraryA((std::string(folder) + "\\riched20.dll").c_str()) != nullptr;
  }();
  // Without the library the control is a plain edit.
  return loaded ? RICHEDIT_CLASSA : "EDIT";
}

void ShowRichText(HWND edit, const std::string& text) {
  SETTEXTEX how{ST_DEFAULT, CP_ACP};
  if (SendMessageA(edit, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how), reinterpret_cast<LPARAM>(text.c_str())) == 0)
    SetWindowTextA(edit, text.c_str());  // a plain edit in place of a missing library
}

void HookMaskEdit(HWND edit, const EditMask& mask) {
  // A second hook is ignored, since it would save MaskEditProc itself as the previous procedure.
  if (GetPropA(edit, kMaskProcProperty)) return;
  // Only the address is stored: the mask must stay alive and in place while the edit exists.
  SetPropA(edit, kMaskProperty, const_cast<EditMask*>(&mask));
  SetPropA(edit, kMaskProcProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrA(edit, GWLP_WNDPROC)));
  SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MaskEditProc));
}

}  // namespace pkw::forms
