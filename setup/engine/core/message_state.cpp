/*
 * Holds the engine's message texts and caption settings behind one lock. The defaults come from
 * the same catalogue that numbers the messages, so entry numbers and table slots line up. Readers
 * get copies. Writers build their new strings before taking the lock and then swap them in, so the
 * lock is held only for the swap.
 */
#include "core/message_state.h"

namespace pkw {

namespace {

struct MessageEntry {
  int blockLine;
  const char* english;
};

// Entry n is kEntries[n - 1]: its block line and its English default.
constexpr MessageEntry kEntries[kSetupMessageCount] = {
#define SETUP_MESSAGE(name, blockLine, english) {blockLine, english},
#include "core/message_ids.def"
#undef SETUP_MESSAGE
};

// Checked before every index: entry n lives at n - 1, so 0 or a negative number would read outside
// the array.
bool ValidEntry(int entry) { return entry >= 1 && entry <= kSetupMessageCount; }

}  // namespace

std::string_view SetupMessageDefault(int entry) {
  return ValidEntry(entry) ? std::string_view(kEntries[entry - 1].english) : std::string_view();
}

int SetupMessageBlockLine(int entry) { return ValidEntry(entry) ? kEntries[entry - 1].blockLine : 0; }

SetupMessageTable DefaultSetupMessages() {
  SetupMessageTable table;
  for (int i = 0; i < kSetupMessageCount; ++i) table[i] = kEntries[i].english;
  return table;
}

MessageState::MessageState() : table_(DefaultSetupMessages()) {}

MessageState::MessageState(const MessageState& other) {
  // Only the source is locked, because this object is still under construction and no other thread
  // can see it.
  winlib::LockGuard hold(other.lock_);
  table_ = other.table_;
  setupTitle_ = other.setupTitle_;
  hideProductCaption_ = other.hideProductCaption_;
}

MessageState& MessageState::operator=(const MessageState& other) {
  if (this == &other) return *this;
  // Copied out under the source's lock, swapped in under this one's: never both held.
  MessageState copy(other);
  winlib::LockGuard hold(lock_);
  table_.swap(copy.table_);
  setupTitle_.swap(copy.setupTitle_);
  hideProductCaption_ = copy.hideProductCaption_;
  return *this;
}

std::string MessageState::Text(int entry) const {
  if (!ValidEntry(entry)) return {};
  winlib::LockGuard hold(lock_);
  return table_[entry - 1];
}

SetupMessageTable MessageState::Table() const {
  winlib::LockGuard hold(lock_);
  return table_;
}

void MessageState::Replace(const SetupMessageTable& table) {
  // The copy is made before locking, so allocation happens outside the lock and the swap under it
  // is cheap.
  SetupMessageTable copy = table;
  winlib::LockGuard hold(lock_);
  table_.swap(copy);
}

void MessageState::Clear() {
  winlib::LockGuard hold(lock_);
  // Texts are emptied rather than restored to English, and the hide flag keeps its current value.
  for (auto& text : table_) text.clear();
  setupTitle_.clear();
}

void MessageState::SetCaption(std::string_view setupTitle, bool hideProductCaption) {
  // The title is copied before locking for the same reason as in Replace.
  std::string title(setupTitle);
  winlib::LockGuard hold(lock_);
  setupTitle_.swap(title);
  hideProductCaption_ = hideProductCaption;
}

std::string MessageState::CaptionTitle() const {
  winlib::LockGuard hold(lock_);
  return setupTitle_;
}

bool MessageState::ProductCaptionHidden() const {
  winlib::LockGuard hold(lock_);
  return hideProductCaption_;
}

std::string MessageState::WindowCaption() const {
  winlib::LockGuard hold(lock_);
  if (hideProductCaption_) return setupTitle_;
  std::string caption;
  if (!setupTitle_.empty()) caption = setupTitle_ + " - ";
  caption.append(kProductName);
  caption.append(kWizardResourceText);
  return caption;
}

}  // namespace pkw
