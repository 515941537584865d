#include "spectroscopy/page_files.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "app/name_number.h"
#include "commands/unsaved_work.h"
#include "commands/view_mode.h"
#include "control/scan_parameter_handoff.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/data_folder.h"
#include "data/keyword_line.h"
#include "data/preference_sets.h"
#include "data/scan_settings.h"
#include "data/settings_names.h"
#include "data/view_only_state.h"
#include "platform/cformat.h"
#include "platform/file_dialog_service.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"
#include "platform/message_dlg.h"
#include "platform/message_service.h"
#include "platform/text_helpers.h"
#include "platform/window_registry.h"
#include "spectroscopy/derived_curves.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_data_file.h"
#include "spectroscopy/spectroscopy_profile.h"
#include "spectroscopy/sweep_definition.h"
#include "spectroscopy/sweep_run.h"

namespace quorra {

char g_spectroscopyLastFolder[2][kLastFolderSize] = {};

namespace {

int KindOf(const SpectroscopyPage& page)
{
  return page.pageKind == 1 ? 1 : 0;
}

// The folder part of a path with its separator, and the name after it.
std::string FolderOf(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
std::string NameOf(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SetLastFolder(const SpectroscopyPage& page, const std::string& folder)
{
  std::snprintf(g_spectroscopyLastFolder[KindOf(page)], kLastFolderSize, "%s", folder.c_str());
}

// The name a buffer takes from a chosen path: without folder, cut at a dot among its last four
// characters.
std::string BufferNameOf(const std::string& path)
{
  char name[sizeof SpectroscopyPage::fileNames[0]];
  std::snprintf(name, sizeof name, "%s", NameOf(path).c_str());
  StripExtension(name);
  return name;
}

// Buffer b takes the name without folder and extension.
void NameBuffer(SpectroscopyPage& page, int b, const std::string& path)
{
  char* name = page.fileNames[std::clamp(b, 0, kSpectroscopyLetters - 1)];
  std::snprintf(name, sizeof page.fileNames[0], "%s", BufferNameOf(path).c_str());
}

std::vector<FileDialogFilter> DataFilter(const SpectroscopyPage& page)
{
  return {KindOf(page) == 1 ? FileDialogFilter{"Spectroscopy files(*.ech)", "*.ech"}
                            : FileDialogFilter{"Spectroscopy files(*.ivs)", "*.ivs"}};
}

const char* DefaultExtension(const SpectroscopyPage& page)
{
  return KindOf(page) == 1 ? "ech" : "ivs";
}

// The message before the program enters VIEW mode: it flashes and closes by itself.
void ShowViewModeNotice(const char* text)
{
  CMessageDlg& dlg = g_messageDlgs[kViewModeMessageDlg];
  std::snprintf(dlg.m_text, sizeof dlg.m_text, "%s", text);
  dlg.m_showControls = kSwHide;
  dlg.m_showIcon = kSwShow;
  dlg.m_flashSeconds = 2;
  dlg.DoModal();
}

void AfterLoad(SpectroscopyPage& page, int otherChannel)
{
  for (int b = 0; b < kSpectroscopyLetters; ++b) {
    ComputeDerivedCurve(page, b, 0);
    if (page.store_aux) ComputeDerivedCurve(page, b + 26, 1);
    if (page.ch3_enabled) ComputeDerivedCurve(page, b + 52, 2);
  }
  spectroscopy().RefreshPage(page.viewerSlot);
  if (otherChannel) {
    page.aux_displ_lo = page.ch3_displ_lo = page.output_low;
    page.aux_displ_hi = page.ch3_displ_hi = page.output_high;
  }
  RedrawCurrentBufferWithPoints();
}

// The file a save of the buffer name `name` into `folder` writes: the name with the page's data
// extension put on where the name does not hold it already (a folder whose name holds it still gets
// a file with it), spelt as the write lands on it. `typed`, the path the operator gave, wins where
// a file of that exact spelling stands.
std::string PageFileWritten(const SpectroscopyPage& page, const std::string& folder, const std::string& name,
                            const std::string& typed = {})
{
  std::string own = folder + name;
  if (name.find(DataFileExtension(page)) == std::string::npos) own += DataFileExtension(page);
  return FileWrittenFor(own, typed);
}

// The file a save of buffer b under its own name writes, in the kind's last folder.
std::string QuickSavePath(const SpectroscopyPage& page, int b)
{
  return PageFileWritten(page, g_spectroscopyLastFolder[KindOf(page)], page.fileNames[b]);
}

}  // namespace

std::string DefaultProfileName(int kind, char modeLetter)
{
  return std::string(modeLetter == 'A' ? "AFM " : "STM ") + (kind == 1 ? "Potentiostat" : "IV spectroscopy");
}

const char* RecorderFileExtension(const SpectroscopyPage& page)
{
  return KindOf(page) == 1 ? ".xts" : ".xt1";
}

std::string PageSettingsPath(const SpectroscopyPage& page, const char* extension)
{
  return PreferenceSetFolder(g_settingsFileNames.preferenceSet) + page.profileName + extension;
}

int OpenPageDataFile(SpectroscopyPage& page, int bufferIndex, const std::string& givenPath, int* selectBuffer,
                     WindowHandle owner)
{
  std::string path = givenPath;
  if (path.empty()) {
    FileDialogRequest request;
    request.owner = owner;
    request.title = KindOf(page) == 1 ? "Open EC Files" : "Open Spectroscopy Files";
    request.filters = DataFilter(page);
    request.initialFolder = FolderOrDataFolder(g_spectroscopyLastFolder[KindOf(page)]);
    if (bufferIndex >= 0 && bufferIndex < kSpectroscopyLetters) request.initialName = page.fileNames[bufferIndex];
    request.defaultExtension = DefaultExtension(page);
    const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
    if (!result.accepted || result.paths.empty()) return 1;
    path = result.paths.front();
  }
  // A viewer, closed or not, still holds the curves of its last file: those a tool changed since go
  // only when the operator lets them. In the view-only state the live window's slot takes files as
  // a viewer does, closed or not.
  const bool viewer = page.viewerSlot >= 2 || g_viewOnly;
  if (viewer && bufferIndex < 0 && !MayDiscardPageWork(page, kUnsavedCurves, "Open the file")) return 1;
  // A refused file switches the program to VIEW mode once and is loaded again into the page,
  // which is view-only by then. A live page learns of the refusal from the file's header before it
  // takes anything: when the operator cancels the switch, the page, its buffer names and the
  // controller are left as they were.
  std::string loadPath = path;
  if (bufferIndex >= 0) {
    char stem[512];
    std::snprintf(stem, sizeof stem, "%s", path.c_str());
    StripExtension(stem);
    loadPath = std::string(stem) + DataFileExtension(page);
  }
  for (bool retried = false;; retried = true) {
    int otherChannel = 0;
    int result = retried ? 0 : LivePageRefusal(page, loadPath);
    if (result == 0) {
      SetLastFolder(page, FolderOf(path));
      if (bufferIndex >= 0) {
        // The name loses its extension and then a second one, so that "curve.ivs" chosen under
        // another extension names the buffer "curve".
        std::string name = NameOf(path);
        const size_t dot = name.find_last_of('.');
        NameBuffer(page, bufferIndex, dot == std::string::npos ? name : name.substr(0, dot));
        DefineSweep(page, kSweepStop);
      }
      result = LoadDataFile(page, loadPath, bufferIndex, &otherChannel, selectBuffer);
      if (result == 0) {
        AfterLoad(page, otherChannel);
        return 0;
      }
    }
    const char* notice = nullptr;
    switch (result) {
      case kSpsFileOtherProfile:
        notice = "Parameters in file don't match currently used ones. Switching to View Mode.";
        break;
      case kSpsFileOtherScanner:
        notice = "Scanner parameter in spectroscopy file differ from currently used scanner. Switching to View Mode.";
        break;
      case kSpsFileProfileMissing:
        ShowError(owner, "SPS file is unable to read profile file");
        return result;
      case kSpsFileUnreadable:
        ShowError(owner, "SPS file is unreadable.");
        return result;
      case kSpsFileBadSoftware:
        ShowError(owner, "SPS file has invalid software format.");
        return result;
      default:
        ShowError(owner, FormatC("error loading : %s", loadPath.c_str()).c_str());
        return result;
    }
    if (page.viewOnly || retried) return result;
    ShowViewModeNotice(notice);
    // Kept on the live page when the operator cancels the switch: the file is not opened.
    if (!g_viewOnly && !EnterViewMode()) return result;
    // Entering VIEW mode makes the live pages view-only. A program that was view-only already (a
    // start with a data file) may have left them in their sweep layout: they change here, with
    // their menus, so that nothing on the page sets up a sweep over the shown file's settings. A
    // viewer page of its own already is view-only.
    if (page.viewerSlot <= 1) spectroscopy().SetViewOnlyLayout(true);
    page.viewOnly = 1;
  }
}

int AskSaveName(SpectroscopyPage& page, WindowHandle owner, int b, std::string* written)
{
  FileDialogRequest request;
  request.owner = owner;
  request.title = KindOf(page) == 1 ? "Save EC Files" : "Save Spectroscopy Files";
  request.filters = DataFilter(page);
  request.initialFolder = FolderOrDataFolder(g_spectroscopyLastFolder[KindOf(page)]);
  b = std::clamp(b, 0, kSpectroscopyLetters - 1);
  request.initialName = page.fileNames[b];
  request.defaultExtension = DefaultExtension(page);
  request.saveDialog = true;
  request.mustExist = false;
  // A name typed into a missing folder would make that folder the kind's last one.
  request.folderMustExist = true;
  // The buffer keeps the name cut at its dot, and the save puts the page's extension on that: the
  // dialog asks about that file, not the name typed. A save made now writes the spelling typed
  // where such a file stands; a later save (automatic saving) goes by the buffer's name alone.
  const bool now = written != nullptr;
  const auto writtenFor = [&page, now](const std::string& chosen) {
    return PageFileWritten(page, FolderOf(chosen), BufferNameOf(chosen), now ? chosen : std::string());
  };
  request.writtenFile = writtenFor;
  const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
  if (!result.accepted || result.paths.empty()) return -1;
  const std::string& chosen = result.paths.front();
  const std::string file = writtenFor(chosen);
  SetLastFolder(page, FolderOf(chosen));
  // The buffer is named as the file it is saved to is spelt: a name typed in another letter case
  // than the file it replaces takes the file's spelling.
  const std::string name = BufferNameOf(chosen);
  std::snprintf(page.fileNames[b], sizeof page.fileNames[0], "%s", NameOf(file).substr(0, name.size()).c_str());
  if (written) *written = file;
  return 0;
}

SaveOutcome SavePageData(SpectroscopyPage& page, int b, bool askName, WindowHandle owner)
{
  b = std::clamp(b, 0, kSpectroscopyLetters - 1);
  bool ask = askName || page.fileNames[b][0] == '\0';
  std::string path = ask ? std::string() : QuickSavePath(page, b);
  if (!ask && !ExistingFileFor(path).empty()) {
    const bool overwrite = ConfirmOverwrite(path.c_str()) == kIdYes;
    if (page.auto_save && AskYesNo(owner, "Do you want to turn 'AUTO SAVE' OFF ?") == kIdYes) AutoSaveOff(page);
    ask = !overwrite;
  }
  // The dialog asked about the file its name writes, if anything stands there: nothing is asked again.
  if (ask && AskSaveName(page, owner, b, &path) < 0) return SaveOutcome::Cancelled;
  std::string reason;
  if (SaveDataFile(page, path, true, b, page.store_all != 0, false, &reason) != 0) {
    if (page.auto_save) AutoSaveOff(page);
    ShowError(owner, (FormatC("The file could not be saved: %s.\nNote: Autosave has been turned off.", path.c_str()) +
                      "\n" + WriteFailureText(path, reason))
                         .c_str());
    return SaveOutcome::WriteFailed;
  }
  if (!page.auto_save && page.file_incr) {
    IncrementNameNumber(page.fileNames[b]);
    spectroscopy().UpdateFrameMenus(page.viewerSlot);
  }
  return SaveOutcome::Written;
}

void AutoSaveOff(SpectroscopyPage& page)
{
  page.auto_save = 0;
  spectroscopy().UpdateFrameMenus(page.viewerSlot);
}

int TransferPageFile(SpectroscopyPage& page, int mode, char* path, int pathSize)
{
  const size_t length = std::strlen(path);
  if (length <= 5) return -1;
  std::snprintf(path + length - 4, static_cast<size_t>(pathSize) - (length - 4), "%s", DataFileExtension(page));
  const std::string dataPath = path;
  char stem[512];
  std::snprintf(stem, sizeof stem, "%s", path);
  stem[std::strlen(stem) - 4] = '\0';
  const std::string recorderPath = std::string(stem) + RecorderFileExtension(page);
  const int slot = page.viewerSlot;
  const int current = std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1);
  if (mode == 3) {
    const int result = LoadDataFile(page, dataPath, current, nullptr, nullptr);
    spectroscopy().LoadRecorderData(slot, recorderPath);
    return result;
  }
  // The page's file as the write lands on it: a name beside the image in another letter case is
  // the file replaced, and the one asked about.
  const std::string dataFile = FileWrittenFor(dataPath);
  // A page file that cannot be written beside the image file is said; its curves stay unsaved.
  std::string reason;
  const auto said = [&reason, &dataFile](int result) {
    if (result < 0) ShowWarning(nullptr, WriteFailureText(dataFile, reason).c_str());
    return result;
  };
  if (mode == 1) {
    // The page's file and the recording's are put beside the image alike: an existing one is
    // replaced only when the operator agrees, and a No leaves it as it is.
    const auto mayReplace = [](const std::string& file) {
      return ExistingFileFor(file).empty() || ConfirmOverwrite(file.c_str()) == kIdYes;
    };
    int result = kNothingToTransfer;
    if (!page.dataSaved[0] && mayReplace(dataFile))
      result = said(SaveDataFile(page, dataFile, true, current, true, false, &reason));
    if (!spectroscopy().IsRecordingSaved(slot)) {
      const std::string recorderFile = FileWrittenFor(recorderPath);
      if (mayReplace(recorderFile)) {
        result = spectroscopy().SaveRecorderData(slot, recorderFile);
        std::snprintf(path, static_cast<size_t>(pathSize), "%s", recorderFile.c_str());
      }
    }
    return result;
  }
  if (mode == 4) {
    if (page.dataSaved[0]) return kNothingToTransfer;
    const int32_t saved[2] = {page.dataSaved[0], page.dataSaved[1]};
    const uint32_t unsavedLetters = page.unsavedLetters;
    // The undo copy is the program's own: it never enters the recent files.
    const int result = said(SaveDataFile(page, dataFile, true, current, true, true, &reason));
    page.dataSaved[0] = saved[0];
    page.dataSaved[1] = saved[1];
    page.unsavedLetters = unsavedLetters;
    return result;
  }
  return kNothingToTransfer;
}

void LoadInitialPageFiles(SpectroscopyPage& page)
{
  for (char* name : page.fileNames) std::snprintf(name, sizeof page.fileNames[0], "%s", g_scanSettings.Default_name);
  const bool ec = KindOf(page) == 1;
  std::string path = PageSettingsPath(page, DataFileExtension(page));
  int result = LoadDataFile(page, path, -1, nullptr, nullptr, true);
  if (result < 0) {
    ShowWarning(nullptr, FormatC(ec ? "Initial file for EC %s not found, error #%i, loading default"
                                    : "Initial profile for spectroscopy %s not found, error #%i, loading default",
                                 path.c_str(), result)
                             .c_str());
    std::snprintf(page.profileName, sizeof page.profileName, "%s",
                  DefaultProfileName(KindOf(page), g_bufferTable[0] ? g_bufferTable[0]->op_mode : 'S').c_str());
    path = PageSettingsPath(page, DataFileExtension(page));
    result = LoadDataFile(page, path, -1, nullptr, nullptr, true);
    if (result < 0)
      ShowWarning(nullptr, FormatC(ec ? "Default file for EC %s not found, error #%i"
                                      : "Default profile for spectroscopy %s not found, error #%i",
                                   path.c_str(), result)
                               .c_str());
  }
  spectroscopy().LoadRecorderFile(page.viewerSlot, PageSettingsPath(page, RecorderFileExtension(page)));
}

void SavePageEpilog(SpectroscopyPage& page)
{
  const int slot = page.viewerSlot;
  if (page.sweepRunning && IsAcFrequencySweep(page) && RegisteredWindow(WindowId::AcMode))
    control().StartAcModeSweep(0, 0, 0, 0, 0, 0, 0);
  StopSweep(page);
  spectroscopy().StopRecording(slot);
  if (page.viewOnly) return;
  const std::string settings = PageSettingsPath(page, DataFileExtension(page));
  std::string reason;
  if (SaveDataFile(page, settings, false, page.currentBuffer, false, false, &reason) != 0)
    ShowWarning(nullptr, (FormatC("SPS/EC Epilog: unable to save %s", settings.c_str()) + "\n" +
                          WriteFailureText(settings, reason))
                             .c_str());
  const std::string recorder = PageSettingsPath(page, RecorderFileExtension(page));
  // The recorder says its own failure; here it is said once, under the epilog's words.
  int saved = 0;
  std::vector<std::string> recorderSaid;
  {
    const HeldMessages held;
    saved = spectroscopy().SaveRecorderFile(slot, recorder);
    recorderSaid = held.Texts();
  }
  if (saved != 0) {
    std::string text = FormatC("SPS/EC Epilog: unable to save %s", recorder.c_str());
    for (const std::string& said : recorderSaid) text += "\n" + said;
    ShowWarning(nullptr, text.c_str());
  }
}

int SavePageSettingsOrSay(SpectroscopyPage& page, const std::string& path)
{
  std::string reason;
  if (SaveDataFile(page, path, false, page.currentBuffer, false, false, &reason) == 0) return 0;
  ShowWarning(nullptr, WriteFailureText(path, reason).c_str());
  return -1;
}

int SwitchPageProfile(SpectroscopyPage& page, const std::string& name, WindowHandle owner)
{
  if (name.empty() || page.profileName[0] == '\0' || strcasecmp(name.c_str(), page.profileName) == 0) return -1;
  // A view-only page shows a file: its settings are the file's, and saving them under the profile
  // would put them over the preference set's settings file.
  if (page.viewOnly) return -1;
  // The new profile's settings empty the page's curves and reload its recorder.
  if (!MayDiscardPageWork(page, kUnsavedCurves | kUnsavedRecordings, "Switch the profile")) return -1;
  const int slot = page.viewerSlot;
  StopSweep(page);
  spectroscopy().StopRecording(slot);
  SavePageSettingsOrSay(page, PageSettingsPath(page, DataFileExtension(page)));
  spectroscopy().SaveRecorderFile(slot, PageSettingsPath(page, RecorderFileExtension(page)));
  std::snprintf(page.profileName, sizeof page.profileName, "%s", name.c_str());
  const std::string settings = PageSettingsPath(page, DataFileExtension(page));
  const int result = LoadDataFile(page, settings, -1, nullptr, nullptr, false);
  if (result < 0)
    ShowWarning(
        owner,
        FormatC("Frame: unable to load %s data file.\nReturned error code: %i", settings.c_str(), result).c_str());
  UpdateScaleFactors(page);
  spectroscopy().RefreshPage(slot);
  spectroscopy().LoadRecorderFile(slot, PageSettingsPath(page, RecorderFileExtension(page)));
  return 0;
}

}  // namespace quorra
