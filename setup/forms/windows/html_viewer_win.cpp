/*
 * Turns an HTML string into what a rich edit window shows. HtmlView::Show parses the string with
 * ReadHtml and converts it to RTF with HtmlToRtf, and a callback asks PictureGroup for each image:
 * the image file is read from the support folder and its pixels are written as a hex-encoded
 * device-independent bitmap group. Once the text is in the window, each parsed link range is given
 * the link effect, with its document offsets turned into rich edit positions by PositionOf.
 * HtmlView keeps the last source and its parsed document, so an unchanged document is not shown
 * again and LinkAtPosition can map a position back to a link.
 */
#include "forms/windows/html_viewer_win.h"

#include <richedit.h>

#include <cstring>

#include "forms/model/designed_values.h"
#include "forms/windows/picture_win.h"
#include "forms/windows/rich_edit_win.h"
#include "win32/handle.h"
#include "win32/system_library.h"

namespace pkw::forms {

namespace {

// The document's offset as a rich edit position: each CR LF before it is one character there.
LONG PositionOf(const std::string& text, size_t offset) {
  // A CR directly followed by LF is skipped and only the LF is counted: for "a\r\nb" with offset 4
  // the count runs a, LF, b and gives 3. An offset past the text stops at its end.
  LONG position = 0;
  for (size_t k = 0; k < offset && k < text.size(); ++k)
    if (!(text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')) ++position;
  return position;
}

// Only a picture of the support folder: no drive, no root, no way up, no address.
std::string ImagePath(const std::string& folder, std::string src) {
  // Slashes become backslashes before the checks, so "img/a.bmp" becomes "img\a.bmp". A path is
  // rejected for a leading separator, a colon, or two dots anywhere, and the empty result means no
  // picture.
  for (char& c : src)
    if (c == '/') c = '\\';
  if (src.empty() || src[0] == '\\' || src.find(':') != std::string::npos || src.find("..") != std::string::npos)
    return std::string();
  return folder + src;
}

// The image as rich text: its pixels as a device-independent bitmap.
std::string PictureGroup(const HtmlImage& image, const std::string& folder, IFormSystem& system,
                         COLORREF background) {
  const std::string path = ImagePath(folder, image.src);
  // A rejected path or an unreadable file leaves the image out, because an empty group adds
  // nothing to the rich text.
  const std::optional<std::string> bytes = path.empty() ? std::nullopt : system.ReadFile(path);
  if (!bytes) return std::string();
  winlib::unique_hbitmap bitmap(ImageFileBitmap(*bytes, background));
  BITMAP info{};
  if (!bitmap || !GetObjectA(bitmap.get(), sizeof info, &info)) return std::string();
  const int width = image.width > 0 ? image.width : info.bmWidth;
  const int height = image.height > 0 ? image.height : info.bmHeight;
  // The picture's own pixels (a device-independent bitmap), shown at the size the page asks for.
  BITMAPINFOHEADER header{sizeof header, info.bmWidth, info.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  // At 32 bits per pixel the rows need no padding, so the pixel block after the 40-byte header is
  // width × height × 4 bytes. The positive height in the header asks GetDIBits for bottom-up rows.
  std::string data(sizeof header + static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight) * 4, '\0');
  std::memcpy(data.data(), &header, sizeof header);
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, bitmap.get(), 0, static_cast<UINT>(info.bmHeight), data.data() + sizeof header,
                             reinterpret_cast<BITMAPINFO*>(data.data()), DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  // A partial read drops the picture instead of writing incomplete pixels.
  if (rows != info.bmHeight) return std::string();
  // Goal sizes are in twips, 15 per pixel at 96 dots per inch, so a 100-pixel width asks for 1500.
  std::string out = "{\\pict\\dibitmap0\\picw" + std::to_string(info.bmWidth) + "\\pich" + std::to_string(info.bmHeight) +
                    "\\picwgoal" + std::to_string(width * 15) + "\\pichgoal" + std::to_string(height * 15) + "\n";
  static constexpr char kHex[] = "0123456789abcdef";
  // Each byte becomes two lowercase hex digits, with a line break after every 64 bytes (128
  // digits).
  for (size_t k = 0; k < data.size(); ++k) {
    out += kHex[static_cast<unsigned char>(data[k]) >> 4];
    out += kHex[static_cast<unsigned char>(data[k]) & 15];
    if (k % 64 == 63) out += '\n';
  }
  return out + "}";
}

}  // namespace

RtfFont ViewerFont(const FormComponent& viewer) {
  RtfFont font;
  font.face = DesignedText(viewer, "DefFontName", font.face);
  font.points = static_cast<int>(DesignedNumber(viewer, "DefFontSize", font.points));
  // A size outside 1 to 72 points falls back to RtfFont's default.
  if (font.points <= 0 || font.points > 72) font.points = RtfFont{}.points;
  // Values below 0 or above 0xFFFFFF keep the font's default colour. A value in range has its red
  // and blue bytes swapped, so 0x0000FF becomes 0xFF0000.
  const int64_t color = DesignedNumber(viewer, "DefFontColor", -1);
  if (color >= 0 && color <= 0xFFFFFF)  // a designer colour is 0xBBGGRR
    font.color = static_cast<int>((color & 0xFF) << 16 | (color & 0xFF00) | color >> 16);
  return font;
}

const char* HtmlViewerClass() {
  // The library is loaded once per process, and the class name is returned whether or not the load
  // succeeded.
  static const bool loaded = winlib::LoadSystemLibrary("riched20.dll") != nullptr;
  (void)loaded;
  return RICHEDIT_CLASSA;
}

bool HtmlView::Show(HWND window, const std::string& html, const RtfFont& font, const std::string& folder,
                    IFormSystem& system) {
  // Repeated calls with the same html return false and leave the window as it is.
  if (shown_ && html == source_) return false;
  shown_ = true;
  source_ = html;
  document_ = ReadHtml(html);
  ShowRichText(window, HtmlToRtf(document_, font, [&](const HtmlImage& image) {
                 return PictureGroup(image, folder, system, GetSysColor(COLOR_WINDOW));
               }));
  // Without ENM_LINK the rich edit sends no EN_LINK notifications for the ranges marked below.
  SendMessageA(window, EM_SETEVENTMASK, 0, ENM_LINK);
  CHARFORMAT2A format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_LINK;
  format.dwEffects = CFE_LINK;
  // Each link is selected and given CFE_LINK in turn. Its start and end are converted separately
  // because the text before its end may hold more line breaks than the text before its start.
  for (const HtmlLink& link : document_.links) {
    CHARRANGE range{PositionOf(document_.text, link.start), PositionOf(document_.text, link.start + link.length)};
    SendMessageA(window, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    SendMessageA(window, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  }
  // The selection goes back to the start, so no link range stays selected.
  CHARRANGE top{0, 0};
  SendMessageA(window, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&top));
  return true;
}

const HtmlLink* HtmlView::LinkAtPosition(LONG position) const {
  // The first link whose range holds the position wins; a range includes its start and excludes
  // its end. Null means there is no link at that position.
  for (const HtmlLink& link : document_.links)
    if (position >= PositionOf(document_.text, link.start) &&
        position < PositionOf(document_.text, link.start + link.length))
      return &link;
  return nullptr;
}

}  // namespace pkw::forms
