#include "recorded_actions.h"

// Placeholder: the recorded actions are being built.
namespace pkw {

winlib::TStringList ParLines;
winlib::TStringList PropertyQueueNames;
winlib::TStringList PropertyQueueValues;
std::string PackagePlatformMode = "Win32";
unsigned RegistryViewFlag = 0;
bool NewInstanceTransform = false;
bool ComponentIdsRegenerated = false;

void RecordInitialActions(int) {}
void ResetRecordedActions() {}
void RegisterActionStatements() {}

}  // namespace pkw
