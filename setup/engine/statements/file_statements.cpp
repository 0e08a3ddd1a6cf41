// The file statements: versions, temporary files, existence, path forms and parts, disk space,
// the recursive delete, the search on its worker thread, and text files read line by line and
// written whole.
#include "statements/file_statements.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

#include "core/engine_state.h"
#include "core/errors.h"
#include "core/int_text.h"
#include "core/path_text.h"
#include "core/target_paths.h"
#include "core/variables.h"
#include "install/recorded_actions.h"
#include "portable/scope_exit.h"
#include "portable/string_list.h"
#include "portable/threads.h"
#include "script/script_run.h"
#include "script/statement_param_names.h"
#include "script/statement_params.h"
#include "script/statements_registry.h"
#include "statements/system_info_statements.h"

namespace pkw {

namespace {

// A Read from Text File path with this prefix reads every remaining line at once; the prefix is
// removed before the path is used.
constexpr std::string_view kReadAllPrefix = "#READALL\\";
// A tree that keeps changing under the delete (a process filling it) ends after this many passes.
constexpr int kMaxDeletePasses = 32;
// The system's longest path for the 8-bit file functions, its terminating zero included.
constexpr size_t kMaxPath = 260;

// NAME or $NAME$, upper case.
std::string ResultName(std::string_view written) {
  // E.g. "$abc$" gives "ABC"; a lone "$" is kept, since both marks need at least two characters.
  std::string name(written);
  if (name.size() >= 2 && name.front() == '$' && name.back() == '$') name = name.substr(1, name.size() - 2);
  return winlib::AnsiUpperCase(name);
}

std::string ExtractDrive(std::string_view path) {
  // E.g. C:\x\y gives C:, \\srv\share\dir gives \\srv\share, and a relative path gives ''.
  if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
  if (path.rfind("\\\\", 0) != 0) return std::string();
  // \\server\share: up to the backslash after the share.
  size_t server = path.find('\\', 2);
  // \\srv alone, and \\srv\share with no backslash after the share (npos makes substr take the
  // rest), are returned whole.
  if (server == std::string_view::npos) return std::string(path);
  size_t share = path.find('\\', server + 1);
  return std::string(path.substr(0, share));
}

std::string ReplaceDoubledBackslashes(std::string_view path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    out += path[i];
    // Each doubled backslash becomes one, scanning left to right: three in a row give two, and a
    // leading UNC pair becomes one backslash.
    if (path[i] == '\\' && i + 1 < path.size() && path[i + 1] == '\\') ++i;
  }
  return out;
}

void GetFileVersion(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  const FileVersionParts v = run.host.SystemProbes().FileVersion(PathParam(run, kGetFileVersionFile));
  // The result name is upper-cased and may be written with its $ marks; the version is written as
  // four dot-separated numbers.
  DefineVariable(run.state, ResultName(run.Param(kGetFileVersionResultVariable)), VersionText(v), ActionContext(run));
}

void CheckFileVersion(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  DefineResultVariable(run.state, run.Param(kCheckFileVersionResultVariable), ActionContext(run));
  ISystemProbes& probes = run.host.SystemProbes();
  const FileVersionParts a = probes.FileVersion(PathParam(run, kCheckFileVersionFile));
  // The second version comes from the other file or from the expanded version text, as the Compare
  // With A File flag says.
  const FileVersionParts b = TextToBool(run.Param(kCheckFileVersionCompareWithAFile))
                                 ? probes.FileVersion(PathParam(run, kCheckFileVersionOtherFile))
                                 : ParseVersionText(ExpandVariables(run.state, run.Param(kCheckFileVersionVersion)));
  // True only when the first version is strictly newer; equal versions give false.
  SetVariable(run.state, run.Param(kCheckFileVersionResultVariable), BoolToText(VersionIsNewer(a, b)),
              ActionContext(run));
}

void GetTemporaryFile(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  // A new file in the setup's temporary folder; its path is the result.
  const std::string path = run.host.Files().NewTempFile(run.state.paths.SetupTempDir);
  DefineVariable(run.state, ResultName(run.Param(kGetTemporaryFileResultVariable)), path, ActionContext(run));
}

void DoesFileFolderExist(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  DefineResultVariable(run.state, run.Param(kDoesFileFolderExistResultVariable), ActionContext(run));
  const std::string path = PathParam(run, kDoesFileFolderExistPath);
  IFiles& files = run.host.Files();
  // The File flag picks the file test or the folder test.
  const bool exists =
      TextToBool(run.Param(kDoesFileFolderExistFile)) ? files.FileExists(path) : files.FolderExists(path);
  SetVariable(run.state, run.Param(kDoesFileFolderExistResultVariable), BoolToText(exists), ActionContext(run));
}

// A path whose short form cannot be had (it does not exist) is kept as it is.
void ConvertPath(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  // The parameter names the variable; its value is expanded as a path and written back in its new
  // form.
  std::string value = ExpandPath(run.state, GetVariable(run.state, run.Param(kConvertPathVariable)));
  if (TextToBool(run.Param(kConvertPathShortForm))) {
    const std::string shortForm = run.host.Files().ShortPath(value);
    if (!shortForm.empty()) value = shortForm;
  } else {
    // The long form is built from the name each path element is found under.
    value = ExpandLongPathName(value, [&run](std::string_view path) { return run.host.Files().FoundName(path); });
  }
  SetVariable(run.state, run.Param(kConvertPathVariable), value, ActionContext(run));
}

void ExtractPath(TScriptRun& run) {
  const std::string value = ExpandPath(run.state, GetVariable(run.state, run.Param(kExtractPathVariable)));
  const int part = StrToInt(run.Param(kExtractPathPart));
  // The part number picks one of the forms of ExtractPathPart; an unknown number keeps the path.
  SetVariable(run.state, run.Param(kExtractPathVariable), ExtractPathPart(value, part), ActionContext(run));
}

void CheckDiskSpace(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  const std::string name = ResultName(run.Param(kCheckDiskSpaceResultVariable));
  DefineResultVariable(run.state, name, ActionContext(run));
  uint64_t freeBytes = 0, totalBytes = 0;
  // A drive that cannot be asked reports 0 free and 0 total, whatever DiskSpace left in the
  // values.
  if (!run.host.Files().DiskSpace(PathParam(run, kCheckDiskSpacePath), freeBytes, totalBytes))
    freeBytes = totalBytes = 0;
  // The Free Space flag picks free bytes over total bytes.
  SetVariable(run.state, name, std::to_string(TextToBool(run.Param(kCheckDiskSpaceFreeSpace)) ? freeBytes : totalBytes),
              ActionContext(run));
}

void DeleteFilesRecursiveStatement(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  const std::string path = PathParam(run, kDeleteFilesRecursiveFolderAndMask);
  // A refusal reason means nothing was deleted, since DeleteFilesRecursive returns it before any
  // search.
  const std::string refused = DeleteFilesRecursive(run.host.Files(), path, [&run](const std::string& deep) {
    run.host.Log("  Delete Files Recursive skipped \"" + deep + "\": the path is too long");
  });
  if (!refused.empty()) run.host.Log("  Delete Files Recursive refused \"" + path + "\": " + refused);
}

// The search's worker: FindAllFiles on a thread of its own, the main thread woken when it ends.
class TFindAllFilesThread {
 public:
  TFindAllFilesThread(IHost& host, std::string path, FindOptions options)
      : host_(host), path_(std::move(path)), options_(std::move(options)), thread_([this] { Execute(); }) {}
  TFindAllFilesThread(const TFindAllFilesThread&) = delete;
  TFindAllFilesThread& operator=(const TFindAllFilesThread&) = delete;

  // Read by the main thread while the worker runs, hence atomic.
  bool Finished() const { return finished_; }
  // The paths found, once the search has ended; its failure is raised again here.
  std::vector<std::string> WaitFor() {
    // Joining first makes found_ and failure_ the worker's final values; the list is moved out, so
    // this is called once.
    thread_.Join();
    if (failure_) std::rethrow_exception(failure_);
    return std::move(found_);
  }

 private:
  // finished_ is set only after found_ or failure_, and the main thread is woken so its message
  // loop sees it.
  void Execute() {
    try {
      found_ = FindAllFiles(host_.Files(), path_, options_);
    } catch (...) {
      failure_ = std::current_exception();  // raised again on the main thread
    }
    finished_ = true;
    host_.WakeMainThread();
  }

  IHost& host_;
  const std::string path_;
  const FindOptions options_;
  std::vector<std::string> found_;
  std::exception_ptr failure_;
  std::atomic<bool> finished_{false};
  winlib::WorkerThread thread_;  // last: it starts once everything it uses is there, and is joined first
};

// The search runs on its own thread while the main thread handles messages (in silent mode it
// waits for the thread); a confirmed Cancel stops it with what it found so far.
void FindAllFilesStatement(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  FindOptions options;
  options.subfolders = TextToBool(run.Param(kFindAllFilesSubfolders));
  options.folders = TextToBool(run.Param(kFindAllFilesFolders));
  const std::string path = PathParam(run, kFindAllFilesFolderAndMask);
  const std::string name = ResultName(run.Param(kFindAllFilesResultVariable));
  IDialogs& dialogs = run.host.Dialogs();
  std::atomic<bool> stop{false};
  options.stop = &stop;
  SharedValue<int>& progress = run.state.memory.findProgress;
  // Each folder entered moves the bar one step, wrapping after 100: position 100 is followed by 0.
  options.enteredFolder = [&dialogs, &progress] {
    const int position = (progress + 1) % 101;
    progress = position;
    dialogs.SetProgressVariables("$IGNORE$", position, 100, 0);
  };
  options.found = [&dialogs](const std::string& file) { dialogs.SetProgressVariables(file, -1, 100, 0); };
  // Heard on the worker thread: the log takes it after the search.
  std::vector<std::string> tooLong;
  // Only the worker pushes here, and only WaitFor's join lets the main thread read it.
  options.skipped = [&tooLong](const std::string& deep) { tooLong.push_back(deep); };
  dialogs.SetWorkerBusy(true);
  // The busy mark is cleared also when WaitFor raises the worker's failure.
  const auto idle = winlib::ScopeExit([&dialogs] { dialogs.SetWorkerBusy(false); });
  TFindAllFilesThread worker(run.host, path, options);
  // In silent mode the loop is skipped and WaitFor blocks until the search ends; otherwise
  // messages are handled until the worker finishes.
  while (!worker.Finished() && !run.state.run.SilentMode) {
    run.host.HandleMessage();
    // Cancel sets the stop flag, which FindAllFiles checks after each file and subfolder, so the
    // paths found so far are kept.
    if (dialogs.CancelRequested()) stop = true;
  }
  const std::vector<std::string> found = worker.WaitFor();
  for (const std::string& deep : tooLong)
    run.host.Log("  Find All Files skipped \"" + deep + "\": the path is too long");
  DefineResultVariable(run.state, name, ActionContext(run));
  // The paths are written as one text, separated by '|', in the order FindAllFiles returns them.
  SetVariable(run.state, name, winlib::ToDelimitedText(found, '|'), ActionContext(run));
}

void CloseTextFile(TScriptRun& run) {
  // Forgets the open file, its lines and the read position; the next read loads the file anew.
  run.openTextFile.clear();
  run.openTextLines.Clear();
  run.openTextNext = 0;
}

void ReadFromTextFile(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  std::string path = PathParam(run, kReadFromTextFileFile);
  const std::string eofName = run.Param(kReadFromTextFileEndOfFileVariable);
  DefineResultVariable(run.state, run.Param(kReadFromTextFileResultVariable), ActionContext(run));
  DefineResultVariable(run.state, eofName, ActionContext(run));
  // With the prefix, all lines from the read position on are joined by the newline marker.
  const bool readAll = path.rfind(kReadAllPrefix, 0) == 0;
  if (readAll) path.erase(0, kReadAllPrefix.size());
  // The lines stay in memory between statements; naming another file (compared case-insensitively)
  // drops them and loads the new one.
  if (!winlib::AnsiSameText(path, run.openTextFile)) {
    CloseTextFile(run);
    // An unreadable file sets the end-of-file variable TRUE and leaves the result as it was.
    if (!run.host.Files().ReadLines(path, run.openTextLines)) {
      if (!eofName.empty()) SetVariable(run.state, eofName, "TRUE", ActionContext(run));
      return;
    }
    run.openTextFile = path;
  }
  const int count = run.openTextLines.Count();
  // At the end no line is read and the result variable keeps its value.
  if (run.openTextNext < count) {
    std::string value = run.openTextLines[run.openTextNext++];
    while (readAll && run.openTextNext < count) (value += kNewlineMarker) += run.openTextLines[run.openTextNext++];
    SetVariable(run.state, run.Param(kReadFromTextFileResultVariable), value, ActionContext(run));
  }
  const bool atEnd = run.openTextNext >= count;
  if (atEnd) CloseTextFile(run);
  if (!eofName.empty()) SetVariable(run.state, eofName, BoolToText(atEnd), ActionContext(run));
}

// The file is replaced whole through a new file beside it, so that a failed write (a locked
// file, a full disk) leaves the old one intact; the failure is ignored like every write error.
void WriteToTextFile(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  const std::string path = PathParam(run, kWriteToTextFileFile);
  // A refused path is logged and nothing is written.
  if (const std::string refused = WhyNotToWriteAt(path); !refused.empty()) {
    run.host.Log("  Write to Text File refused \"" + path + "\": " + refused);
    return;
  }
  const std::string text = NewlineMarkersToCrLf(ExpandVariables(run.state, run.Param(kWriteToTextFileText)));
  // The open file is closed so that a later read sees the new content.
  if (winlib::AnsiSameText(path, run.openTextFile)) CloseTextFile(run);
  IFiles& files = run.host.Files();
  winlib::TStringList lines;
  // A missing or unreadable file counts as empty, so the text becomes its only content.
  if (!files.ReadLines(path, lines)) lines.Clear();
  // A text holding line breaks becomes several lines of the file.
  if (TextToBool(ExpandVariables(run.state, run.Param(kWriteToTextFileFirstLine))))
    lines.Insert(0, text);
  else
    lines.Add(text);
  if (!files.ReplaceLines(path, lines)) run.host.Log("  Write to Text File could not write \"" + path + "\"");
}

}  // namespace

// Case 4 cuts the folder part once more after removing its trailing backslash, giving the folder
// above; case 5 of C:\Apps\run.exe gives C:\.
std::string ExtractPathPart(std::string_view path, int part) {
  switch (part) {
    case 0:
      return std::string(ExtractFileNamePart(path));
    case 1:
      return FileNameWithoutExt(path);
    case 2:
      return ExtractFileExtNoDot(path);
    case 3:
      return IncludeBackslash(ExtractFolderPart(path));
    case 4:
      return IncludeBackslash(ExtractFolderPart(ExcludeBackslash(ExtractFolderPart(path))));
    case 5:
      return IncludeBackslash(ExtractDrive(path));
    case 6:
      return ReplaceDoubledBackslashes(path);
    default:
      return std::string(path);
  }
}

bool VersionIsNewer(const FileVersionParts& a, const FileVersionParts& b) {
  const uint32_t pa[] = {a.major, a.minor, a.build, a.revision};
  const uint32_t pb[] = {b.major, b.minor, b.build, b.revision};
  for (int n = 0; n < 4; ++n)
    if (pa[n] != pb[n]) return pa[n] > pb[n];
  return false;
}

FileVersionParts ParseVersionText(std::string_view text) {
  std::string rest(text);
  FileVersionParts v;
  // Each call takes the next part off the front of rest.
  v.major = static_cast<uint32_t>(NextVersionPart(rest));
  v.minor = static_cast<uint32_t>(NextVersionPart(rest));
  v.build = static_cast<uint32_t>(NextVersionPart(rest));
  v.revision = static_cast<uint32_t>(NextVersionPart(rest));
  return v;
}

std::string VersionText(const FileVersionParts& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.build) + "." +
         std::to_string(v.revision);
}

std::vector<std::string> FindAllFiles(IFiles& files, std::string_view pathWithMask, const FindOptions& options) {
  // Called once for every folder searched, the first one included.
  if (options.enteredFolder) options.enteredFolder();
  const std::string folder = IncludeBackslash(ExtractFolderPart(pathWithMask));
  const std::string mask(ExtractFileNamePart(pathWithMask));
  std::vector<std::string> list;
  std::vector<FolderEntry> entries;
  // A folder that cannot be listed yields nothing; subfolders are listed with *.* so the mask
  // filters files only.
  if (!files.ListFolder(folder + "*.*", entries)) return list;
  // The stop flag is checked after each subfolder and each file; a stop returns what was found so
  // far.
  auto stopped = [&options] { return options.stop && options.stop->load(); };
  // Too long for the 8-bit file functions: listing or deleting it would fail unseen.
  auto reachable = [&options](const std::string& path) {
    // The limit counts the terminating zero, so 259 characters is the longest reachable path.
    if (path.size() < kMaxPath) return true;
    if (options.skipped) options.skipped(path);
    return false;
  };
  for (const FolderEntry& entry : entries) {
    // Reparse points are listed only when links are allowed, and never searched into.
    if (!entry.directory || (entry.reparsePoint && !options.links)) continue;
    const std::string path = folder + entry.name;
    // A subfolder whose path with the mask is too long is skipped whole and reported once.
    if (!reachable(path + "\\" + mask)) continue;
    if (options.subfolders && !entry.reparsePoint) {
      std::vector<std::string> below = FindAllFiles(files, path + "\\" + mask, options);
      list.insert(list.end(), below.begin(), below.end());
      if (stopped()) return list;
    }
    // A folder's path comes after everything found inside it.
    if (options.folders) list.push_back(path);
  }
  entries.clear();
  if (!files.ListFolder(folder + mask, entries)) return list;
  for (const FolderEntry& entry : entries) {
    if (entry.directory || (entry.reparsePoint && !options.links) || !reachable(folder + entry.name)) continue;
    list.push_back(folder + entry.name);
    if (options.found) options.found(list.back());
    if (stopped()) break;
  }
  return list;
}

std::string DeleteFilesRecursive(IFiles& files, std::string_view pathWithMask,
                                 const std::function<void(const std::string&)>& skipped) {
  const std::string folder(ExtractFolderPart(pathWithMask));
  // E.g. a bare "*.tmp" has no folder part and is refused.
  if (folder.empty()) return "the empty path";
  // Nothing is asked of the system about a path it would take from the current folder.
  if (std::string refused = WhyNotToWriteAt(folder); !refused.empty()) return refused;
  const FolderFacts facts = files.FactsOf(folder);
  if (std::string refused = WhyNotToEmpty(facts); !refused.empty()) return refused;
  // What was checked is what is emptied: the resolved folder, not the text as given.
  const std::string resolved = IncludeBackslash(facts.fullPath) + std::string(ExtractFileNamePart(pathWithMask));
  FindOptions options;
  // Folders are listed so they can be removed too; links are neither followed nor listed.
  options.subfolders = options.folders = true;
  options.links = false;
  options.skipped = skipped;
  std::vector<std::string> list = FindAllFiles(files, resolved, options);
  options.skipped = nullptr;  // each one heard once
  // Each pass deletes the files and removes the folders, both from the list's end, then searches
  // again; it stops when nothing is left, when a pass leaves the count unchanged, or after
  // kMaxDeletePasses passes.
  for (int pass = 0; pass < kMaxDeletePasses && !list.empty(); ++pass) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) files.DeleteFileNormal(*it);
    for (auto it = list.rbegin(); it != list.rend(); ++it) files.RemoveFolder(*it);
    std::vector<std::string> again = FindAllFiles(files, resolved, options);
    if (again.size() == list.size()) break;
    list = std::move(again);
  }
  // Empty also when entries remain after the last pass.
  return std::string();
}

void RegisterFileStatements() {
  RegisterStatement("Get File Version", GetFileVersion);
  RegisterStatement("Check File Version", CheckFileVersion);
  RegisterStatement("Get Temporary File", GetTemporaryFile);
  RegisterStatement("Does File/Folder Exist", DoesFileFolderExist);
  RegisterStatement("Convert Path", ConvertPath);
  RegisterStatement("Extract Path", ExtractPath);
  RegisterStatement("Check Disk Space", CheckDiskSpace);
  RegisterStatement("Delete Files Recursive", DeleteFilesRecursiveStatement);
  RegisterStatement("Find All Files", FindAllFilesStatement);
  RegisterStatement("Read from Text File", ReadFromTextFile);
  RegisterStatement("Write to Text File", WriteToTextFile);
}

}  // namespace pkw
