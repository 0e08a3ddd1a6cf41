#include "job.h"

#include <cstring>

#include "text_compare.h"

namespace tvdraft {

namespace {

// Separators are every byte up to the blank; bytes above 127 are text.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= ' '; }

// One argument from `pos` on, read as the program's argument reader reads it: leading
// separators and empty "" pairs skipped, quotes group and vanish, an open quote runs to
// the end. A NUL ends the command line.
std::string NextArgument(std::string_view line, size_t& pos) {
  auto at = [&](size_t i) { return i < line.size() ? line[i] : '\0'; };
  for (;;) {
    while (at(pos) != '\0' && IsSeparator(at(pos))) ++pos;
    if (at(pos) == '"' && at(pos + 1) == '"') {
      pos += 2;
    } else {
      break;
    }
  }
  std::string arg;
  while (at(pos) != '\0' && !IsSeparator(at(pos))) {
    if (at(pos) == '"') {
      ++pos;
      while (at(pos) != '\0' && at(pos) != '"') arg.push_back(line[pos++]);
      if (at(pos) != '\0') ++pos;
    } else {
      arg.push_back(line[pos++]);
    }
  }
  return arg;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  size_t pos = 0;
  std::vector<std::string> args{NextArgument(commandLine, pos)};
  // The reader counts arguments up to the first empty one.
  for (std::string arg = NextArgument(commandLine, pos); !arg.empty(); arg = NextArgument(commandLine, pos)) {
    args.push_back(std::move(arg));
  }
  return args;
}

std::string JoinArguments(const std::vector<std::string>& args) {
  std::string job;
  for (size_t i = 1; i < args.size(); ++i) {
    if (i > 1) job.push_back(' ');
    job += args[i];
  }
  return job;
}

std::string JobTextFromData(const void* data, size_t size) {
  if (data == nullptr) return {};
  const char* bytes = static_cast<const char*>(data);
  const void* nul = std::memchr(bytes, '\0', size);
  return std::string(bytes, nul != nullptr ? static_cast<const char*>(nul) - bytes : size);
}

JobKind ClassifyJob(std::string_view job) {
  if (job.empty()) return JobKind::ShowDialog;
  if (SameText(job, "-C") || SameText(job, "-T")) return JobKind::Shutdown;
  return JobKind::PrintDraft;
}

}  // namespace tvdraft
