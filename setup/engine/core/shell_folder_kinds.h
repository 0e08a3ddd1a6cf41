#pragma once
// The shell folders "Get Folder Location" names by kind: for kinds 0 to 24 the CSIDL number of
// the user's folder and of the all-users folder (the same number where the kind has no common
// one); -1 for the kinds that are no shell folder (9 boot folder, 10 CD-ROM drive, 23 system
// folder). Read by the statement and by the folder guard, which keeps every one of them.
namespace pkw {

struct ShellFolderKind {
  int own;
  int common;
};

inline constexpr ShellFolderKind kShellFolderKinds[] = {
    {32, 32}, {33, 33}, {5, 46},  {6, 31},  {13, 53}, {39, 54}, {14, 55}, {19, 19}, {27, 27},
    {-1, -1}, {-1, -1}, {48, 47}, {11, 22}, {7, 24},  {2, 23},  {26, 35}, {59, 59}, {0, 25},
    {20, 20}, {40, 62}, {38, 43}, {8, 8},   {9, 9},   {-1, -1}, {21, 21}};

}  // namespace pkw
