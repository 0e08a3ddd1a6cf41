/*
 * Draws a panel that stands in for a Flash movie. ShowFlashFrame copies the component's settings
 * into per-window state, rereads the movie's start only when the file name changes, and picks the
 * text to show. The window procedure then paints from that state. The state is created at
 * WM_NCCREATE, kept in GWLP_USERDATA and freed at WM_NCDESTROY, so StateOf gives null outside that
 * span.
 */
#include "forms/windows/flash_frame_win.h"

#include <memory>
#include <optional>
#include <string>

#include "forms/model/flash_glass.h"
#include "core/message_state.h"
#include "win32/handle.h"

namespace pkw::forms {

namespace {

constexpr char kClass[] = "PkwFlashFrame";

struct FrameState {
  std::string movie;  // the movie's path; '' for none
  SwfRead header;
  bool readable = false;
  FlashFrameSettings settings;
  std::string text;
  // Borrowed from WM_SETFONT and never deleted here; while it is null, Paint draws with
  // DEFAULT_GUI_FONT.
  HFONT font = nullptr;
};

FrameState* StateOf(HWND w) { return reinterpret_cast<FrameState*>(GetWindowLongPtrA(w, GWLP_USERDATA)); }

// The first bytes of the movie, others may read and write it meanwhile; none when it cannot be
// opened.
std::optional<std::string> ReadStart(const std::string& path) {
  // Sharing both read and write lets the movie be opened even while another process has it open
  // for writing.
  winlib::unique_file file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  std::string bytes(kSwfHeaderReadBytes, '\0');
  DWORD read = 0;
  // A failed read gives nullopt, which ShowFlashFrame treats the same as a file that cannot be
  // opened.
  if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) return std::nullopt;
  // A file shorter than kSwfHeaderReadBytes leaves only the bytes actually read for ReadSwfHeader.
  bytes.resize(read);
  return bytes;
}

void Paint(HWND w, HDC dc, const FrameState& s) {
  RECT client;
  GetClientRect(w, &client);
  // WM_ERASEBKGND is swallowed, so each paint fills the whole client area itself.
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ oldFont = SelectObject(dc, s.font ? s.font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  std::string note;
  if (!s.movie.empty()) {
    // A note is made only when there is a movie: the header summary if its start was read,
    // otherwise the failure text.
    note = s.readable ? MovieSummary(s.header) : "The movie file cannot be read.";
    if (s.header.status == SwfStatus::Ok) {
      // Where the movie's first frame would be drawn.
      const MovieLayout l = LayoutMovie(s.settings, client.right, client.bottom, s.header);
      RECT movie{l.left, l.top, l.left + l.width, l.top + l.height};
      FillRect(dc, &movie, GetSysColorBrush(COLOR_WINDOW));
      winlib::unique_gdi pen(CreatePen(PS_DOT, 1, GetSysColor(COLOR_BTNSHADOW)));
      HGDIOBJ oldPen = SelectObject(dc, pen.get());
      // NULL_BRUSH stops Rectangle from painting over the window-coloured fill, so only the dotted
      // outline is drawn.
      HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
      Rectangle(dc, movie.left, movie.top, movie.right, movie.bottom);
      SelectObject(dc, oldBrush);
      // The old pen is selected back before pen leaves scope, so the GDI object is never deleted
      // while still selected.
      SelectObject(dc, oldPen);
    }
  }
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  RECT text = client;
  InflateRect(&text, -4, -4);
  RECT measure = text;
  DrawTextA(dc, s.text.c_str(), -1, &measure, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
  const int height = measure.bottom - measure.top;
  // Centres the measured text vertically; for example, a 100-pixel-high area and 40 pixels of text
  // move the top down by 30.
  text.top += (text.bottom - text.top - height) / 2;
  DrawTextA(dc, s.text.c_str(), -1, &text, DT_CENTER | DT_WORDBREAK);
  if (!note.empty()) {
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    RECT corner = client;
    // The note is one line, inset 4 pixels from the sides and 3 from the top, cut with an
    // ellipsis.
    InflateRect(&corner, -4, -3);
    DrawTextA(dc, note.c_str(), -1, &corner, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  SelectObject(dc, oldFont);
}

LRESULT CALLBACK FrameProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE:
      SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new FrameState));
      // The break goes on to DefWindowProcA, which must still handle WM_NCCREATE for the window to
      // be created.
      break;
    case WM_NCDESTROY:
      delete StateOf(w);
      // The pointer is cleared, so later messages find no state and fall to default handling.
      SetWindowLongPtrA(w, GWLP_USERDATA, 0);
      break;
    case WM_SETFONT:
      if (FrameState* s = StateOf(w)) s->font = reinterpret_cast<HFONT>(wp);
      // LOWORD(lp) is the redraw flag of WM_SETFONT.
      if (LOWORD(lp)) InvalidateRect(w, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return StateOf(w) ? reinterpret_cast<LRESULT>(StateOf(w)->font) : 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      if (const FrameState* s = StateOf(w)) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        Paint(w, dc, *s);
        EndPaint(w, &ps);
        return 0;
      }
      break;
    case WM_PRINTCLIENT:  // drawn into another device context (PrintWindow, pictures)
      if (const FrameState* s = StateOf(w)) {
        Paint(w, reinterpret_cast<HDC>(wp), *s);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

const char* FlashFrameClass() {
  // The static's initialiser runs once, so RegisterClassA is called only on the first call, and
  // its result is not consulted.
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClass;
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  return kClass;
}

void ShowFlashFrame(HWND frame, const FormComponent& component, const MessageState& messages) {
  FrameState* s = StateOf(frame);
  // A window without state, one not of this class or already destroyed, is left alone.
  if (!s) return;
  s->settings = FlashFrameOf(component);
  // Only a new file name rereads the header; the same name keeps the earlier read.
  if (component.fileName != s->movie) {
    s->movie = component.fileName;
    s->header = SwfRead{};
    s->readable = false;
    if (!s->movie.empty())
      if (const auto bytes = ReadStart(s->movie)) {
        s->readable = true;
        s->header = ReadSwfHeader(*bytes);
      }
  }
  // No Flash player is hosted: a movie takes the failure road.
  s->text = s->movie.empty() ? component.caption : messages.Text(kMessageUnableToPlayFlash);
  SetWindowTextA(frame, s->text.c_str());
  // The erase this requests is ignored by WM_ERASEBKGND; Paint refills everything.
  InvalidateRect(frame, nullptr, TRUE);
}

}  // namespace pkw::forms
