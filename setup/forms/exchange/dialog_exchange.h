#pragma once
// A wizard page at run time, over its model: filling it from the variables before it is shown,
// detaching it afterwards, the page's published handlers (each writes its control's value into
// the variable its Hint names the moment it changes; navigation controls end the page with a
// result), the feature texts, bound controls, target-folder edits and the progress refresh.
// The control layer mirrors the model into windows and calls the handlers on window events;
// tests drive the same code over the model alone.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "forms/exchange/dialog_support.h"
#include "forms/model/form_model.h"
#include "seams/files.h"

namespace pkw {
struct EngineState;
struct TranslationState;
}  // namespace pkw

namespace pkw::forms {

// What a page asks of the system around it besides its files (IFiles).
class IFormSystem {
 public:
  virtual ~IFormSystem() = default;
  // The file's bytes; nullopt when it cannot be read.
  virtual std::optional<std::string> ReadFile(std::string_view path) = 0;
  virtual int64_t FreeBytes(std::string_view path) = 0;
  // The cancel question (Yes / No, No the default); true for Yes.
  virtual bool ConfirmCancel(std::string_view text, std::string_view caption) = 0;
  // The user's folder choice; nullopt when cancelled.
  virtual std::optional<std::string> BrowseForFolder() = 0;
  // The folders in a folder (names only, sorted); the drives present ("C", "D").
  virtual std::vector<std::string> ListFolders(std::string_view folder) = 0;
  virtual std::vector<std::string> Drives() = 0;
  // Link actions of an HTML page.
  virtual void PlaySoundFile(std::string_view path) = 0;
  virtual void RunProgram(std::string_view commandLine) = 0;
  virtual void ShellOpen(std::string_view target) = 0;
};

// The values all pages share while a setup runs.
struct DialogShared {
  bool silent = false;
  bool busy = false;        // filling, refreshing or detaching: the handlers do nothing
  bool cancelFlag = false;  // the user confirmed Cancel
  bool workerBusy = false;
  std::string supportDir;  // with a trailing backslash
  std::string language;    // the active language, '' for none
  // The script's translation of a control text (form key, control name), '' for none.
  std::function<std::string(std::string_view, std::string_view)> translation;
  DialogTextCache texts;
  std::string shownTargetDir;
  std::string missingTargetTail;
  int marqueeTicks = 0;
  // The pending meta refresh: the file to load, the file its viewer showed when it was armed,
  // and that viewer (page and component); it belongs to the last viewer that armed it.
  std::string metaTarget, metaSourceFile;
  struct Page* metaPage = nullptr;
  int metaViewer = -1;
  // Applies a page's rules (UseDialogRules); may be empty.
  std::function<void(struct Page&)> applyRules;
};

// One page with its run-time fields.
struct Page {
  FormModel model;
  int resultCode = -1;  // -1 while it waits; 6 Next, 7 Back, 2 Cancel, 8 a named control
  std::string resultText;
  bool hiddenByProgram = false;
  std::string rules;
  std::string currentFeature;
  int gatedMemo = -1, gatedRichEdit = -1;  // the read-only texts whose scroll gate is hooked
  int focusRequest = -1;                   // auto-advance: the component to focus next
  std::string link;                        // the hot spot clicked last (the viewer sets it before its handler)
  bool linkHandled = false;                // the handler took the link; otherwise the viewer opens it
  // The rules' evaluation: its nesting, what the outermost one may still look at, whether it
  // met the depth guard, and whether this page's faulty lines have been logged already.
  int ruleDepth = 0;
  int ruleBudget = 0;
  bool ruleGuardMet = false;
  bool rulesLogged = false;
};

inline constexpr int64_t kGateOpen = 2147483647;

// The script's translation of a control text: the first line whose translation map entry is
// the form key and whose key is the control name (letter case ignored); '' when none.
std::string LookupTranslatedDialogText(const TranslationState& translations, std::string_view formKey,
                                       std::string_view control);

class PageExchange {
 public:
  // The run's state holds the variables' component model the pages show and change.
  PageExchange(DialogShared& shared, IFormSystem& system, IFiles& files, EngineState& state)
      : shared_(shared), system_(system), files_(files), state_(state) {}

  void Fill(Page& page);
  void Detach(Page& page);
  // The page was shown: the target folder as shown and its missing tail.
  void PageShown(Page& page);
  // Runs the handler for the component (-1: the form). hasWindowSelection: for
  // MaskEdit1KeyUp, whether the masked edit has selected text.
  void RunHandler(Page& page, std::string_view handler, int component, bool hasWindowSelection = false);
  // The handler the component's event is hooked to, run; nothing when none is hooked.
  void Fire(Page& page, int component, std::string_view event, bool hasWindowSelection = false);
  // A read-only text scrolled to its end: its gate opens.
  void GateReachedEnd(Page& page, int component);
  void RefreshProgress(Page* current, std::string_view text, bool publishCancel, int64_t position, int64_t max,
                       int64_t min);
  void RefreshFeatureTexts(Page& page);
  void RefreshBoundControls(Page& page);
  // A link clicked in the HTML viewer at component: the hooked handler first; a local link it
  // left to the viewer is loaded into the viewer when the file exists.
  void HotSpotClick(Page& page, int component, std::string_view url);
  // The viewer's page asks for a refresh: armed, when the hooked handler finds the target in the
  // support folder; the delay in milliseconds, or -1 when nothing was armed.
  int MetaRefresh(Page& page, int component, int seconds, std::string_view url);
  // The meta timer ran out: the target loaded into its viewer, and the page's caption made the
  // new document's title, when the viewer still shows the file that armed it. The page it
  // changed, or nullptr.
  Page* MetaTimerTimer();
  // A page going away leaves no pending refresh pointing at it.
  void Forget(const Page& page);
  void SetTargetDirEdits(Page& page, std::string_view folder);
  // The page's rules, as every handler ends.
  void ApplyRules(Page& page) { Rules(page); }

  // ---- For the class rows' fill functions (class_exchange.h) and the handlers ----
  DialogShared& shared() { return shared_; }
  IFormSystem& system() { return system_; }
  IFiles& files() { return files_; }
  EngineState& state() { return state_; }
  void TextRoutine(Page& page, FormComponent& c, bool expand, bool translateOnly = false);
  void ItemsRoutine(Page& page, FormComponent& c);
  void LoadSupportText(FormComponent& c, SupportFile kind);
  // A local link's file: relative to the document the viewer shows (else the support folder).
  std::string LocalLinkFile(const FormComponent& viewer, const HotSpot& spot) const;
  void Click(Page& page, FormComponent& c, std::string_view handler);
  void Write(const FormComponent& c, std::string_view value, std::string_view handler);
  void AutoAdvance(Page& page, const FormComponent& c);
  // The lists of the file system (folder_controls.cpp).
  void FillFileList(FormComponent& c, std::string_view folder);
  void FillDirectoryList(FormComponent& c, std::string_view folder);
  void FillDriveCombo(FormComponent& c, char drive);
  std::string FeaturePath(const FormComponent& tree) const;
  void Rules(Page& page);

 private:
  void FillForm(Page& page);
  bool LoadDocument(FormComponent& viewer, const std::string& path);

  DialogShared& shared_;
  IFormSystem& system_;
  IFiles& files_;
  EngineState& state_;
};

}  // namespace pkw::forms
