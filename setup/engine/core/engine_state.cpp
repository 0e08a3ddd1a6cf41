#include "core/engine_state.h"

#include "script/script_model.h"

namespace pkw {

TVariableManager ScriptVariables(false, true);
std::atomic<bool> SilentMode{false};
std::string LogFileName;
std::string CommandLineTail;
std::string SfxPackagePath;
std::string GpoPackagePath;
std::string SupportDir;
std::string SetupTempDir;
std::string SetupDataDir;
std::string MediaRootDir;
std::string LocalDataDir;
std::string InstalledSetupDir;
std::string InstalledSetupDirOverride;
std::string InstalledRevisionCode;
std::string InstancePackagePath;

winlib::TStringList CommandLineOverrides;
winlib::TStringList PersistentVariables;
winlib::TStringList ScriptLabels;
winlib::TStringList ComponentNames;
winlib::TStringList ComponentSelected;
winlib::TStringList ComponentDescriptions;
winlib::TStringList ComponentSizes;
winlib::TStringList DeletedComponents;
winlib::TStringList LockedComponents;
winlib::TStringList HiddenComponents;
winlib::TStringList RejectedLocalArchives;
winlib::THashedStringList TranslationMap;
winlib::THashedStringList TranslationTexts;
winlib::THashedStringList TranslationOriginals;
winlib::THashedStringList TranslationKeys;
winlib::TStringList AdvertisedShortcutEdits;
winlib::TStringList AdvertisedFileTypeEdits;

namespace {

int startCount = 0;

void ResetAll() {
  ScriptVariables.Clear();
  SilentMode = false;
  LogFileName.clear();
  CommandLineTail.clear();
  SfxPackagePath.clear();
  GpoPackagePath.clear();
  for (winlib::TStringList* list :
       {&PersistentVariables, &ScriptLabels, &ComponentNames, &ComponentSelected, &ComponentDescriptions,
        &ComponentSizes, &DeletedComponents, &LockedComponents, &HiddenComponents, &CommandLineOverrides,
        static_cast<winlib::TStringList*>(&WebMediaFiles), &RejectedLocalArchives,
        static_cast<winlib::TStringList*>(&CommandHeaders), static_cast<winlib::TStringList*>(&CompilerVariables),
        static_cast<winlib::TStringList*>(&TranslationMap), static_cast<winlib::TStringList*>(&TranslationTexts),
        static_cast<winlib::TStringList*>(&TranslationOriginals), static_cast<winlib::TStringList*>(&TranslationKeys),
        &AdvertisedShortcutEdits, &AdvertisedFileTypeEdits, &WebMediaPasswords}) {
    list->Clear();
  }
}

}  // namespace

void InitializeScriptExec() {
  if (startCount++ == 0) ResetAll();
}

void FinalizeScriptExec() {
  if (startCount > 0 && --startCount == 0) {
    ResetAll();
    SupportDir.clear();
  }
}

}  // namespace pkw
