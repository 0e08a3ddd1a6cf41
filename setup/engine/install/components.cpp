/*
 * Computes disk figures for the dialogs: free space on TARGETDIR's drive through a caller-supplied
 * query, required space from the component model, and their difference. Each Format function
 * passes one figure to FormatSize, which adds a unit from the message table.
 */
#include "install/components.h"

#include <string>

#include "core/variables.h"
#include "messages/messages.h"
#include "portable/number_text.h"

namespace pkw {

namespace {

// Sizes come from the script and may be anything; differences wrap instead of overflowing.
int64_t WrappingSub(int64_t a, int64_t b) {
  // The subtraction runs in uint64_t, where it wraps modulo 2^64, and the result is cast back.
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

}  // namespace

int64_t GetTargetFreeSpace(const EngineState& state, const FreeBytesQuery& freeBytes) {
  std::string target = GetVariableValue(state, "TARGETDIR");
  // Without a target or a query the figure is -1, which GetRemainingSpace subtracts from like any
  // other.
  if (target.empty() || freeBytes == nullptr) return -1;
  return freeBytes(target);
}

int64_t GetRemainingSpace(const EngineState& state, const FreeBytesQuery& freeBytes) {
  return WrappingSub(GetTargetFreeSpace(state, freeBytes), GetRequiredSpace(state.components));
}

std::string FormatSize(const MessageState& messages, int64_t bytes) {
  int unit = kMessageBytes;
  int64_t v = bytes;
  // From 2^30 bytes the figure is shown in megabytes (2147483648 gives 2048), from 2^20 in
  // kilobytes. Negative values stay in bytes.
  if (v >= 1073741824) {
    unit = kMessageMegabytes;
    v /= 1048576;
  } else if (v >= 1048576) {
    unit = kMessageKilobytes;
    v /= 1024;
  }
  // The magnitude in unsigned arithmetic, so that the most negative value has one too.
  uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  return (v < 0 ? "-" : "") + winlib::GroupedDecimalText(magnitude) + " " + messages.Text(unit);
}

std::string FormatComponentSize(const EngineState& state, std::string_view name) {
  return FormatSize(state.messages, GetComponentSize(state.components, name));
}
std::string FormatRequiredSpace(const EngineState& state) {
  return FormatSize(state.messages, GetRequiredSpace(state.components));
}
std::string FormatFreeSpace(const EngineState& state, const FreeBytesQuery& freeBytes) {
  return FormatSize(state.messages, GetTargetFreeSpace(state, freeBytes));
}
std::string FormatRemainingSpace(const EngineState& state, const FreeBytesQuery& freeBytes) {
  return FormatSize(state.messages, GetRemainingSpace(state, freeBytes));
}

}  // namespace pkw
