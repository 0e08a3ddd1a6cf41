#pragma once
// The web media driver: a statement that needs a web media block has it made available first,
// once per revision. The "OFFLINE\" block is copied from the media beside the setup program;
// any other block comes from a local archive beside the setup or is downloaded from the
// script's URLs, checked against the SHA-256 the builder recorded for it and unpacked into the
// data folder. Failures ask the user what to do (never in silent mode) and otherwise raise an
// error with the stage's setup message.
#include <optional>
#include <string>
#include <string_view>

#include "script/script_run.h"
#include "seams/host.h"

namespace pkw {

// Makes the block available; true when it is (a failure raises an error instead).
bool PrepareWebMedia(IHost& host, EngineState& state, std::string_view block, WebMediaSettings& settings);

// A block names one folder inside the data folder: "NAME\".
bool IsBlockName(std::string_view block);

// The compiler variable that carries a block's SHA-256 (lower-case hexadecimal), as the builder
// writes it: "WEBMEDIASHA256_" and the block's name upper case, without trailing backslash.
std::string BlockSha256VariableName(std::string_view block);
// The compiler variable that carries the size of a block's archive in bytes (decimal), beside
// its SHA-256: "WEBMEDIASIZE_" and the name as above.
std::string BlockSizeVariableName(std::string_view block);

// Waits for a media thread while handling messages, passing the user's cancel on: the thread
// is asked to terminate and its watchdog, when it has one, is enabled. True when cancelled.
bool WaitForMediaThread(IHost& host, bool silent, IMediaThread& thread, std::optional<MediaWatchdog> watchdog);

// The stored password that follows the first even-position entry of WebMediaPasswords equal
// to name (letter case ignored); '' when there is none.
std::string FindWebMediaPassword(const ScriptModel& script, std::string_view name);
// The engine's own descrambling of a stored password.
std::string UnscramblePassword(std::string_view stored);

}  // namespace pkw
