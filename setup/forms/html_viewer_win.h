#pragma once
// The HTML viewer's window: a read-only rich edit showing the document's text, its links
// marked as links so that their clicks reach the page as EN_LINK notifications.
#include <windows.h>

#include <string>

#include "html_document.h"

namespace pkw::forms {

// The viewer's window class; its library is loaded from the system folder on first use.
const char* HtmlViewerClass();

// What one viewer window shows.
class HtmlView {
 public:
  // Shows html in the window unless it shows it already; true when the document changed.
  bool Show(HWND window, const std::string& html);
  const HtmlDocument& document() const { return document_; }
  // The link holding the window's character position (the rich edit counts a line end as one).
  const HtmlLink* LinkAtPosition(LONG position) const;

 private:
  bool shown_ = false;
  std::string source_;
  HtmlDocument document_;
};

}  // namespace pkw::forms
