#pragma once
// The HTML viewer's window: a read-only rich edit showing the document as rich text (its
// pictures taken from the support folder), its links marked as links so that their clicks
// reach the page as EN_LINK notifications.
#include <windows.h>

#include <string>

#include "forms/exchange/dialog_exchange.h"
#include "forms/model/form_model.h"
#include "forms/stream/html_rtf.h"

namespace pkw::forms {

// The viewer's window class; its library is loaded from the system folder on first use.
const char* HtmlViewerClass();

// The viewer's own font as designed (DefFontName, DefFontSize, DefFontColor).
RtfFont ViewerFont(const FormComponent& viewer);

// What one viewer window shows.
class HtmlView {
 public:
  // Shows html in the window in the viewer's font, its images read from folder (with trailing
  // backslash), unless it shows it already; true when the document changed.
  bool Show(HWND window, const std::string& html, const RtfFont& font, const std::string& folder,
            IFormSystem& system);
  const HtmlDocument& document() const { return document_; }
  // The link holding the window's character position (the rich edit counts a line end as one).
  const HtmlLink* LinkAtPosition(LONG position) const;

 private:
  bool shown_ = false;
  std::string source_;
  HtmlDocument document_;
};

}  // namespace pkw::forms
