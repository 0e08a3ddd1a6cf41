#include "system/light_mode_win.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/path_text.h"
#include "portable/scope_exit.h"
#include "system/file_utils_win.h"
#include "system/image_end.h"
#include "system/shell_utils_win.h"
#include "win32/com.h"
#include "win32/file_io.h"
#include "win32/handle.h"

namespace pkw {

namespace {

// Others may read the file while it is read here, nobody may change it.
winlib::unique_file OpenDenyWrite(const std::string& path) {
  return winlib::unique_file(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The first size bytes of the file, or all of them when size is not given; false when the file
// is shorter or cannot be read.
bool ReadFileBytes(HANDLE file, std::string& bytes, std::optional<uint64_t> size = std::nullopt) {
  LARGE_INTEGER fileSize{};
  if (!GetFileSizeEx(file, &fileSize)) return false;
  const uint64_t want = size.value_or(static_cast<uint64_t>(fileSize.QuadPart));
  if (want > static_cast<uint64_t>(fileSize.QuadPart) || want > SIZE_MAX) return false;
  bytes.resize(static_cast<size_t>(want));
  return winlib::ReadExactly(file, bytes.data(), bytes.size());
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  const winlib::unique_file file = OpenDenyWrite(path);
  return file && ReadFileBytes(file.get(), bytes);
}

std::string OwnProgramPath() {
  char path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameSafe(nullptr, path, sizeof path);
  return n == ERROR_INSUFFICIENT_BUFFER ? std::string() : std::string(path, n);
}

// What the program run's worker thread gets and leaves.
struct ProgramRun {
  std::string file, parameters, folder;
  DWORD mainThread = 0;
  int exitCode = -1;
  std::atomic<bool> finished{false};
};

DWORD WINAPI RunProgramThread(void* parameter) {
  ProgramRun& run = *static_cast<ProgramRun*>(parameter);
  {
    // The shell's start of a program may need COM on the calling thread.
    const winlib::ComApartment com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    run.exitCode = RunAndWait(run.file, run.parameters, run.folder, true, true);
  }
  run.finished = true;
  // The main thread's message wait returns.
  PostThreadMessageA(run.mainThread, WM_NULL, 0, 0);
  return 0;
}

}  // namespace

bool WinLightMode::WriteLightModeProgram(std::string_view given, std::string_view target) {
  const uint64_t imageEnd = GetImageEndOffset(GetModuleHandleA(nullptr));
  if (imageEnd == 0) return false;
  std::string image, script;
  {
    const winlib::unique_file own = OpenDenyWrite(OwnProgramPath());
    if (!own || !ReadFileBytes(own.get(), image, imageEnd)) return false;
  }
  if (!ReadWholeFile(std::string(given), script)) return false;
  const std::string path(target);
  winlib::unique_file out(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) return false;
  if (winlib::WriteAll(out.get(), image) && winlib::WriteAll(out.get(), script) && FlushFileBuffers(out.get()))
    return true;
  out.reset();
  DeleteFileA(path.c_str());  // the part this call wrote
  return false;
}

bool WinLightMode::IsLightModeProgramOf(std::string_view program, std::string_view given) {
  std::string programBytes, givenBytes;
  if (!ReadWholeFile(std::string(program), programBytes) || !ReadWholeFile(std::string(given), givenBytes))
    return false;
  const auto layout = ImageLayoutOf(std::as_bytes(std::span(programBytes.data(), programBytes.size())));
  return layout && layout->imageEnd <= programBytes.size() &&
         std::string_view(programBytes).substr(static_cast<size_t>(layout->imageEnd)) == givenBytes;
}

int WinLightMode::RunProgram(std::string_view file, std::string_view parameters,
                             const std::function<void(std::uintptr_t worker)>& waitStep) {
  auto run = std::make_unique<ProgramRun>();
  run->file = std::string(file);
  run->parameters = std::string(parameters);
  run->folder = std::string(ExtractFolderPart(file));
  run->mainThread = GetCurrentThreadId();
  // The queue the worker's wake-up message goes to.
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  const winlib::unique_handle thread(CreateThread(nullptr, 0, RunProgramThread, run.get(), 0, nullptr));
  if (!thread) return -1;
  // The worker uses run until it ends, whichever way this call is left.
  const auto join = winlib::ScopeExit([&thread] { WaitForSingleObject(thread.get(), INFINITE); });
  while (!run->finished) waitStep(reinterpret_cast<std::uintptr_t>(thread.get()));
  return run->exitCode;
}

}  // namespace pkw
