#pragma once
// The folders of other owners that the folder guard keeps beyond the CSIDL shell folders, as
// the system knows them now: read at each guarded operation, since the script's own registry
// writes can move a known folder or add a profile during the run.
#include <string>
#include <string_view>
#include <vector>

namespace pkw {

// Every known folder of the shell's own list with a path, where it now is (moved through User
// Shell Folders or not), for the user and for the default user that new profiles copy.
std::vector<std::string> KnownFolderPaths();

// The profile list: the folders that hold the profiles (its ProfilesDirectory) and the
// profiles it names wherever they lie (every entry's ProfileImagePath, Default, Public).
struct ProfileListFolders {
  std::vector<std::string> profilesFolders;
  std::vector<std::string> profiles;
};
ProfileListFolders ReadProfileList();

// The user's own temporary folders, whatever this process's TEMP says: TEMP and TMP of the
// user's environment and the default Temp in local application data and in the profile.
std::vector<std::string> UserTempFolders(std::string_view localAppData, std::string_view profile);

}  // namespace pkw
