/*
 * Fills a rich edit window from HTML and maps clicks back to links. Show reads the page with
 * ReadHtml, puts the document's text in the window and gives each link's range the link effect.
 * LinkAtPosition later turns a window position into one of those links. Both convert the
 * document's byte offsets with PositionOf, because the control counts each CR LF as a single
 * character. The last source shown is kept so that showing it again does nothing.
 */
#include "html_viewer_win.h"

#include <richedit.h>
#include "win32/system_library.h"

namespace pkw::forms {

namespace {

// The document's offset as a rich edit position: each CR LF before it is one character there.
LONG PositionOf(const std::string& text, size_t offset) {
  // Counts every character before offset except the CR of a CR LF pair. For "ab\r\ncd", offset 5
  // (the d) gives 4. An offset past the text stops at its end.
  LONG position = 0;
  for (size_t k = 0; k < offset && k < text.size(); ++k)
    if (!(text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')) ++position;
  return position;
}

}  // namespace

const char* HtmlViewerClass() {
  // The RICHEDIT_CLASSA class exists only once riched20.dll is loaded; the static loads it on the
  // first call only, and the result is not checked.
  static const bool loaded = winlib::LoadSystemLibrary("riched20.dll") != nullptr;
  (void)loaded;
  return RICHEDIT_CLASSA;
}

bool HtmlView::Show(HWND window, const std::string& html) {
  // A repeated Show of the same source keeps the window's text and selection as they are.
  if (shown_ && html == source_) return false;
  shown_ = true;
  source_ = html;
  document_ = ReadHtml(html);
  // Without ENM_LINK the control sends no EN_LINK notifications for the ranges marked below.
  SendMessageA(window, EM_SETEVENTMASK, 0, ENM_LINK);
  SetWindowTextA(window, document_.text.c_str());
  CHARFORMAT2A format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_LINK;
  format.dwEffects = CFE_LINK;
  for (const HtmlLink& link : document_.links) {
    CHARRANGE range{PositionOf(document_.text, link.start), PositionOf(document_.text, link.start + link.length)};
    // A link is marked by selecting its range and then formatting the selection.
    SendMessageA(window, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    SendMessageA(window, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  }
  // Moving the selection back to the start keeps the window from opening with the last link
  // selected.
  CHARRANGE top{0, 0};
  SendMessageA(window, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&top));
  return true;
}

const HtmlLink* HtmlView::LinkAtPosition(LONG position) const {
  // Searches the links in order and recomputes both ends each time; the first half-open range
  // holding position wins.
  for (const HtmlLink& link : document_.links)
    if (position >= PositionOf(document_.text, link.start) &&
        position < PositionOf(document_.text, link.start + link.length))
      return &link;
  return nullptr;
}

}  // namespace pkw::forms
