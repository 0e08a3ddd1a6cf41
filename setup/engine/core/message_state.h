#pragma once
// The engine's own translatable texts (errors, progress words, captions of the built-in
// dialogs), English until a language file replaces them, and the caption state every setup
// window and message box takes its caption from. The engine state holds one; worker threads
// read it while the main thread replaces it, so every access goes through its lock.
#include <array>
#include <string>
#include <string_view>

#include "core/message_ids.h"
#include "portable/threads.h"

namespace pkw {

// Entries are numbered 1 to kSetupMessageCount, as other parts of the engine address them.
using SetupMessageTable = std::array<std::string, kSetupMessageCount>;

// The English default of an entry; '' outside 1..kSetupMessageCount.
std::string_view SetupMessageDefault(int entry);
// The block line (1-based) of a language file that replaces an entry; 0 outside
// 1..kSetupMessageCount.
int SetupMessageBlockLine(int entry);
SetupMessageTable DefaultSetupMessages();

inline constexpr std::string_view kProductName = "Pakworth";
inline constexpr std::string_view kWizardResourceText = " Wizard";

// The message table and the caption state. A new one holds the English defaults, an empty
// title and the product caption shown. A copy takes the data under the source's lock; each
// copy has a lock of its own.
class MessageState {
 public:
  MessageState();
  MessageState(const MessageState& other);
  MessageState& operator=(const MessageState& other);

  // The current text of an entry (a copy: the table may change while a worker reads it);
  // '' outside 1..kSetupMessageCount.
  std::string Text(int entry) const;
  SetupMessageTable Table() const;
  // Replaces the whole table at once; readers see either the old or the new table.
  void Replace(const SetupMessageTable& table);
  // Every entry and the title cleared.
  void Clear();

  // Kept current by the interpreter before every statement: TITLE, and whether QARNLOGO is
  // exactly "TRUE".
  void SetCaption(std::string_view setupTitle, bool hideProductCaption);
  std::string CaptionTitle() const;
  // Whether the product caption is hidden (QARNLOGO was "TRUE").
  bool ProductCaptionHidden() const;
  // With the product caption hidden: the title alone (possibly empty). Otherwise
  // "<title> - Pakworth Wizard", or "Pakworth Wizard" for an empty title.
  std::string WindowCaption() const;

 private:
  mutable winlib::Lock lock_;  // guards everything below
  SetupMessageTable table_;
  std::string setupTitle_;
  bool hideProductCaption_ = false;
};

}  // namespace pkw
