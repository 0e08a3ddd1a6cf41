// Windows printers without raw pass-through: the draft is drawn as text, one character at a
// time, so font, bold and red changes take effect inside a line.
#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "outputs.h"
#include "print_sequence.h"
#include "win32/error.h"
#include "win32/handle.h"
#include "win_printers.h"

namespace tvdraft {

namespace {
// Draws each character with GDI at the position x_, y_ and keeps the tallest character of the
// current line in lineHeight_. Font changes only set fontDirty_, and the new font is built just
// before the next character or line end.
class PrinterTextDevice final : public ITextDevice {
 public:
  PrinterTextDevice(const std::string& printer, const JobStop& stop) : printer_(printer), stop_(stop) {}
  ~PrinterTextDevice() override { EndDocument(); }

  void BeginDocument() override {
    stop_.Check();
    dc_.reset(CreateDCA("WINSPOOL", printer_.c_str(), nullptr, nullptr));
    if (!dc_) winlib::ThrowLastError("Cannot open printer " + printer_);
    DOCINFOA doc = {};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = "Sales draft";
    // On failure dc_ is dropped, so EndDocument does nothing and any later write throws "Printer
    // not open".
    if (StartDocA(dc_.get(), &doc) <= 0) {
      dc_.reset();
      winlib::ThrowLastError("Cannot start a document on " + printer_);
    }
    inDoc_ = true;
    pageWidth_ = GetDeviceCaps(dc_.get(), HORZRES);
    pageHeight_ = GetDeviceCaps(dc_.get(), VERTRES);
    SetBkMode(dc_.get(), TRANSPARENT);
    StartNewPage(false);
  }

  void EndDocument() noexcept override {
    if (!dc_) return;
    if (inDoc_) {
      if (inPage_) EndPage(dc_.get());
      EndDoc(dc_.get());
    }
    inDoc_ = inPage_ = false;
    // The stock font is selected first so that the owned font is no longer selected into the
    // context when it is deleted.
    SelectObject(dc_.get(), GetStockObject(SYSTEM_FONT));
    font_.reset();
    dc_.reset();
  }

  void WriteChar(char c) override {
    Require();
    switch (c) {
      case '\r':
        return;
      case '\n':
        LineEnd();
        return;
      case '\f':
        StartNewPage(true);
        return;
      case '\t': {
        TEXTMETRICA tm;
        GetTextMetricsA(dc_.get(), &tm);
        // Tab stops fall every eight average character widths, and a tab always moves forward.
        // With a width of 10 the step is 80: x 85 becomes 160, and x 80 also becomes 160.
        int step = (tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1) * 8;
        x_ = (x_ / step + 1) * step;
        return;
      }
      default:
        break;
    }
    ApplyFont();
    if (!TextOutA(dc_.get(), x_, y_, &c, 1)) throw std::runtime_error("Printer write error");
    SIZE sz;
    GetTextExtentPoint32A(dc_.get(), &c, 1, &sz);
    x_ += sz.cx;
    // A line that mixes a larger font with the regular one advances by its tallest character.
    lineHeight_ = std::max<int>(lineHeight_, sz.cy);
  }

  void LineEnd() override {
    Require();
    ApplyFont();
    TEXTMETRICA tm;
    GetTextMetricsA(dc_.get(), &tm);
    // A line with no characters still advances by the current font's height plus its leading.
    int h = std::max<int>(lineHeight_, tm.tmHeight + tm.tmExternalLeading);
    x_ = 0;
    y_ += h;
    lineHeight_ = 0;
    // A new page starts when one more line of the current font would not fit. With a page height
    // of 6000 and a font height of 100, y 5950 gives 6050, which starts a new page.
    if (y_ + tm.tmHeight > pageHeight_) StartNewPage(true);
  }

  void SetBold(bool bold) override { Change(bold_, bold); }
  void SetRed(bool red) override {
    red_ = red;
    // The colour is set at once when a document is open; StartNewPage applies red_ again on each
    // page.
    if (dc_) SetTextColor(dc_.get(), red ? RGB(255, 0, 0) : RGB(0, 0, 0));
  }
  void SetFont(const std::string& name, int32_t size) override {
    Change(face_, name);
    Change(size_, size);
  }

 private:
  template <class T>
  void Change(T& field, const T& value) {
    if (field != value) {
      field = value;
      fontDirty_ = true;
    }
  }

  // Every character and line end looks at the job's stop first.
  void Require() {
    if (!dc_ || !inDoc_) throw std::runtime_error("Printer not open");
    stop_.Check();
  }

  void StartNewPage(bool endCurrent) {
    // The first page of a document passes false, since no page is open yet.
    if (endCurrent && inPage_) EndPage(dc_.get());
    StartPage(dc_.get());
    inPage_ = true;
    x_ = y_ = 0;
    lineHeight_ = 0;
    // A new page resets the device context's objects on some drivers.
    fontDirty_ = true;
    SetBkMode(dc_.get(), TRANSPARENT);
    SetTextColor(dc_.get(), red_ ? RGB(255, 0, 0) : RGB(0, 0, 0));
  }

  void ApplyFont() {
    if (!fontDirty_) return;
    // A negative height asks for the character height in device pixels. A 10-point size at 600 dpi
    // gives -MulDiv(10, 600, 72) = -83.
    int height = -MulDiv(size_, GetDeviceCaps(dc_.get(), LOGPIXELSY), 72);
    HFONT f =
        CreateFontA(height, 0, 0, 0, bold_ ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, face_.c_str());
    if (!f) winlib::ThrowLastError("Cannot create font " + face_);
    SelectObject(dc_.get(), f);
    font_.reset(f);  // the previous font is no longer selected
    fontDirty_ = false;
  }

  std::string printer_;
  const JobStop& stop_;
  winlib::unique_dc dc_;
  winlib::unique_gdi font_;
  bool inDoc_ = false, inPage_ = false;
  int pageWidth_ = 0, pageHeight_ = 0;
  int x_ = 0, y_ = 0, lineHeight_ = 0;
  std::string face_ = "Courier New";
  int32_t size_ = 10;
  bool bold_ = false, red_ = false;
  bool fontDirty_ = true;
};
}  // namespace

void PrintTextDevice(const std::string& printer, const DraftBody& body, const TPrinterConfig& config,
                     const JobStop& stop) {
  // A name that is not installed prints on the current Windows printer.
  std::string target = printer;
  bool installed = false;
  for (const auto& name : InstalledPrinters())
    if (_stricmp(name.c_str(), printer.c_str()) == 0) installed = true;
  if (!installed) target = CurrentPrinter();
  if (target.empty()) throw std::runtime_error("No Windows printer is installed");
  PrinterTextDevice device(target, stop);
  SendTextDevice(body, config, device);
}

}  // namespace tvdraft
