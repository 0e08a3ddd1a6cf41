#pragma once
// The disk figures of the component model (core/component_state.h): free, required and
// remaining space, and the sizes as the dialogs show them, in the run's message texts.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/component_state.h"
#include "core/engine_state.h"

namespace pkw {

// Free bytes available to the caller on a path's drive (system/file_utils_win.h: GetDiskFreeBytes).
using FreeBytesQuery = std::function<int64_t(std::string_view path)>;
// -1 when TARGETDIR (expanded) is empty; else what freeBytes answers for it.
int64_t GetTargetFreeSpace(const EngineState& state, const FreeBytesQuery& freeBytes);
int64_t GetRemainingSpace(const EngineState& state, const FreeBytesQuery& freeBytes);

// "0 bytes", "1,048,575 bytes", "5,120 KB", "-2,048 bytes"; units from the message table.
std::string FormatSize(const MessageState& messages, int64_t bytes);
std::string FormatComponentSize(const EngineState& state, std::string_view name);
std::string FormatRequiredSpace(const EngineState& state);
std::string FormatFreeSpace(const EngineState& state, const FreeBytesQuery& freeBytes);
std::string FormatRemainingSpace(const EngineState& state, const FreeBytesQuery& freeBytes);

}  // namespace pkw
