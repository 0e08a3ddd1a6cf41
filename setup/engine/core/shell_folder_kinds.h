#pragma once
// The shell folders "Get Folder Location" names by kind, from the catalogue folder_kinds.def: for
// each kind the CSIDL number of the user's folder and of the all-users folder (the same number
// where the kind has no common one); -1 for the kinds that are no shell folder (the boot folder,
// the CD-ROM drive, the system and Windows folders, Quick Launch, the web root), which the
// statement finds itself. Read by the statement and by the folder guard.
namespace pkw {

struct ShellFolderKind {
  int own;
  int common;
};

inline constexpr ShellFolderKind kShellFolderKinds[] = {
#define PKW_FOLDER_KIND(kind, own, common, folder) {own, common},
#include "core/folder_kinds.def"
#undef PKW_FOLDER_KIND
};

}  // namespace pkw
