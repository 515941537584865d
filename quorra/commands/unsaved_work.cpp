#include "commands/unsaved_work.h"

#include <algorithm>

#include "commands/view_mode.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "data/calibration_file.h"
#include "data/comments_text.h"
#include "data/controller_definition.h"
#include "data/microscope_file.h"
#include "data/preference_sets.h"
#include "data/scan_settings.h"
#include "data/settings_names.h"
#include "data/view_only_state.h"
#include "data/window_layout.h"
#include "display/color_editing.h"
#include "display/services.h"
#include "platform/app_windows.h"
#include "platform/message_boxes.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/xt_recorder.h"

namespace quorra {

namespace {

bool AcquisitionRunning()
{
  if (LoadScanning()) return true;
  for (const SpectroscopyPage* page : g_spectroscopyPages)
    if (page && page->sweepRunning) return true;
  for (int slot : {0, 1})
    if (spectroscopy().IsRecording(slot)) return true;
  return false;
}

// The recorder of the viewer slot, asked through the viewers: as HoldsUnsavedRecording.
bool RecordingUnsaved(int slot)
{
  return spectroscopy().HasRecording(slot) && !spectroscopy().IsRecordingSaved(slot);
}

bool RecordingsUnsaved()
{
  return RecordingUnsaved(0) || RecordingUnsaved(1);
}

// What each kind is called in the question, in the order of UnsavedWork.
constexpr const char* kWorkNames[] = {
    "image data (image buffers)",
    "spectroscopy curves (SPS or EC buffers)",
    "signal-versus-time recordings",
    "Color Editor changes (color table)",
    "data being acquired (running scan, sweep or recording)",
    "typed comments (Comments window)",
};

std::string g_keptComments;
bool g_keptCommentsTyped = false;

// The live comment the view-only state put aside, when it was typed since it was last saved.
bool KeptCommentsUnsaved()
{
  return g_keptCommentsTyped && !g_keptComments.empty();
}

// Each settings file kind: what the question calls its change, whether a change of it waits to be
// written, its file, and the write (which says its own failure and leaves the change waiting).
struct PendingFile {
  unsigned kind;
  const char* what;
  bool (*waiting)();
  std::string (*path)();
  void (*write)();
};
constexpr PendingFile kPendingFiles[] = {
    {kUnsavedCalibration, "scanner calibration changes", [] { return (g_settingsChanged & kCalibrationChanged) != 0; },
     [] { return CalibrationFilePath(CurrentRecord().op_mode, g_settingsFileNames.scannerCalibration); },
     [] { SaveCalibrationFile(CurrentRecord(), g_scanSettings, g_settingsFileNames.scannerCalibration); }},
    {kUnsavedMicroscope, "microscope definition changes", [] { return (g_settingsChanged & kApproachChanged) != 0; },
     [] { return MicroscopePath(g_settingsFileNames.microscopeDefinition); },
     [] { SaveMicroscopeFile(CurrentRecord(), g_settingsFileNames.microscopeDefinition); }},
    {kUnsavedControllerDefinition, "controller definition changes",
     [] { return (g_settingsChanged & kControllerChanged) != 0; },
     [] { return DefinitionPath(g_settingsFileNames.controllerDefinition); },
     [] { SaveControllerDefinition(CurrentRecord(), g_scanSettings, g_settingsFileNames.controllerDefinition); }},
    {kUnsavedLayout, "window layout changes", [] { return g_layoutChanged != 0; },
     [] { return PreferenceSetFolder(g_settingsFileNames.preferenceSet) + "COMP.STA"; },
     [] { SaveLayoutFile(PreferenceSetFolder(g_settingsFileNames.preferenceSet)); }},
};

unsigned FindPendingSettings(unsigned kinds)
{
  unsigned found = 0;
  for (const PendingFile& file : kPendingFiles)
    if ((kinds & file.kind) && file.waiting()) found |= file.kind;
  return found;
}

// "scanner calibration changes (<path>), ...": the settings files of `found` by name.
std::string PendingSettingsNames(unsigned found)
{
  std::string text;
  for (const PendingFile& file : kPendingFiles) {
    if (!(found & file.kind)) continue;
    text += text.empty() ? "" : ", ";
    text += std::string(file.what) + " (" + file.path() + ")";
  }
  return text;
}

// OK to a question that named them: the changes are let go, and the files read as they stand.
void DropPendingSettings(unsigned found)
{
  if (found & kUnsavedCalibration) g_settingsChanged &= ~kCalibrationChanged;
  if (found & kUnsavedMicroscope) g_settingsChanged &= ~kApproachChanged;
  if (found & kUnsavedControllerDefinition) g_settingsChanged &= ~kControllerChanged;
  if (found & kUnsavedLayout) g_layoutChanged = 0;
}

}  // namespace

unsigned WritePendingSettings(unsigned kinds)
{
  for (const PendingFile& file : kPendingFiles)
    if ((kinds & file.kind) && file.waiting()) file.write();
  return FindPendingSettings(kinds);
}

unsigned FindUnsavedWork(unsigned kinds)
{
  unsigned found = 0;
  if ((kinds & kUnsavedImages) && AnyBufferUnsaved()) found |= kUnsavedImages;
  if ((kinds & kUnsavedCurves) && LiveCurvesUnsaved()) found |= kUnsavedCurves;
  if ((kinds & kUnsavedRecordings) && RecordingsUnsaved()) found |= kUnsavedRecordings;
  if ((kinds & kUnsavedColors) && g_colorTableChanged) found |= kUnsavedColors;
  if ((kinds & kAcquisitionRunning) && AcquisitionRunning()) found |= kAcquisitionRunning;
  if ((kinds & kUnsavedComments) && CommentsUnsaved()) found |= kUnsavedComments;
  found |= FindPendingSettings(kinds);
  return found;
}

std::string UnsavedWorkQuestion(unsigned found, const char* action)
{
  std::string text;
  for (unsigned k = 0; k < std::size(kWorkNames); ++k) {
    if (!(found & (1u << k))) continue;
    text += text.empty() ? "Unsaved " : ", ";
    text += kWorkNames[k];
  }
  if (const unsigned pending = found & kPendingSettings) {
    text += text.empty() ? "Unsaved " : ", ";
    text += PendingSettingsNames(pending);
  }
  return text + " will be lost.\n" + action + " anyway ?";
}

bool MayDiscardUnsavedWork(unsigned kinds, const char* action)
{
  WritePendingSettings(kinds);
  const unsigned found = FindUnsavedWork(kinds);
  if (!found) return true;
  if (AskOkCancel(MainFrameWindow(), UnsavedWorkQuestion(found, action).c_str()) != kIdOk) return false;
  DropPendingSettings(found);
  return true;
}

bool HoldsUnsavedRecording(const XtRecorder& recorder)
{
  return recorder.saved == 0 && HasData(recorder, -1);
}

unsigned FindPageUnsavedWork(const SpectroscopyPage& page, unsigned kinds)
{
  unsigned found = 0;
  if ((kinds & kUnsavedCurves) && HoldsUnsavedCurves(page)) found |= kUnsavedCurves;
  if ((kinds & kUnsavedRecordings) && RecordingUnsaved(page.viewerSlot)) found |= kUnsavedRecordings;
  return found;
}

bool MayDiscardPageWork(const SpectroscopyPage& page, unsigned kinds, const char* action)
{
  const unsigned found = FindPageUnsavedWork(page, kinds);
  if (!found) return true;
  return AskOkCancel(MainFrameWindow(), UnsavedWorkQuestion(found, action).c_str()) == kIdOk;
}

bool MayReplaceBufferImages(int first, int last, const char* action)
{
  bool unsaved = false;
  for (int b = std::max(first, 0); b <= last && b < MaxBuffers; ++b) unsaved = unsaved || IsBufferUnsaved(b) != 0;
  if (!unsaved) return true;
  return AskOkCancel(MainFrameWindow(), UnsavedWorkQuestion(kUnsavedImages, action).c_str()) == kIdOk;
}

bool MayRemoveBufferGroup()
{
  return g_scanSettings.buffer_mode != 1 || MayDiscardUnsavedWork(kUnsavedImages, "Remove the group of the series");
}

bool PreferenceLoadGuard::Ask(const char* action, unsigned kinds)
{
  if (!MayDiscardUnsavedWork(kinds, action)) return false;
  unsavedImages_ = 0;
  if (!(kinds & kUnsavedImages)) return true;
  for (int b = 0; b < MaxBuffers; ++b)
    if (IsBufferUnsaved(b)) unsavedImages_ |= 1u << b;
  return true;
}

void PreferenceLoadGuard::Loaded() const
{
  for (int b = 0; b < MaxBuffers; ++b) {
    if (!(unsavedImages_ & (1u << b))) continue;
    BufferRecord& r = *g_bufferTable[b];
    r.process_state = 0;
    r.drawn_count = 0;
    StoreValidCount(r, 0);
    r.partial_data = 0;
  }
  if (display().IsColorEditorVisible()) display().RedrawColorEditor();
}

bool HasUnsavedAcquisition()
{
  // Images the view-only state put aside in its temporary files, and curves of a file that a tool
  // changed in its viewer, are lost at the end as well.
  return FindUnsavedWork(kUnsavedImages | kUnsavedCurves | kUnsavedRecordings | kAcquisitionRunning) != 0 ||
         g_keptImagesUnsaved != 0 || ViewerCurvesUnsaved();
}

namespace {

bool CommentsUnsavedAtEnd()
{
  return FindUnsavedWork(kUnsavedComments) != 0 || KeptCommentsUnsaved();
}

}  // namespace

namespace {

// The settings file changes the end of the program writes without a question of their own: all of
// them, or in the view-only state (which asks whether to write the others) the window layouts.
unsigned SettingsWrittenAtEnd()
{
  return g_viewOnly ? kUnsavedLayout : kPendingSettings;
}

// Those whose write failed, which the end loses.
unsigned PendingSettingsAtEnd()
{
  return FindUnsavedWork(SettingsWrittenAtEnd());
}

// The close question, naming the settings file changes among `written` whose write failed.
std::string CloseQuestionNaming(unsigned written)
{
  const bool acquired = HasUnsavedAcquisition();
  const bool colors = FindUnsavedWork(kUnsavedColors) != 0;
  const bool comments = CommentsUnsavedAtEnd();
  const unsigned pending = FindUnsavedWork(written);
  if (!acquired && !colors && !comments && !pending) return "Terminate Program?";
  std::string text = "Terminate Program with unsaved data?";
  if (acquired) text += "\nThis will cause all unsaved data to be lost (SPS buffers, EC buffers, and image buffers)";
  if (colors) text += std::string("\nUnsaved ") + kWorkNames[3] + " will be lost.";
  if (comments) text += std::string("\nUnsaved ") + kWorkNames[5] + " will be lost.";
  if (pending) text += "\nUnsaved " + PendingSettingsNames(pending) + " will be lost.";
  return text;
}

bool AskCloseQuestion(unsigned written)
{
  char answer = 0;
  AskConfirmation(MainFrameWindow(), 0, CloseQuestionNaming(written).c_str(), 'O', &answer);
  return answer == 'O';
}

}  // namespace

bool HasUnsavedWorkAtEnd()
{
  return HasUnsavedAcquisition() || FindUnsavedWork(kUnsavedColors) != 0 || CommentsUnsavedAtEnd() ||
         PendingSettingsAtEnd() != 0;
}

std::string CloseQuestion()
{
  return CloseQuestionNaming(SettingsWrittenAtEnd());
}

bool MayEndProgram()
{
  // A change whose write failed, and that the operator lets go, is not written once more (and its
  // failure said again) by the end itself.
  const unsigned failed = WritePendingSettings(SettingsWrittenAtEnd());
  if (!AskCloseQuestion(SettingsWrittenAtEnd())) return false;
  DropPendingSettings(failed);
  return true;
}

bool MayEndAfterWriting(unsigned kinds)
{
  const unsigned failed = WritePendingSettings(kinds);
  if (!failed) return true;
  if (!AskCloseQuestion(SettingsWrittenAtEnd() | kinds)) return false;
  DropPendingSettings(failed);
  return true;
}

void KeepLiveComments()
{
  g_keptComments = CommentsText();
  g_keptCommentsTyped = CommentsTypedSinceFile();
}

void RestoreLiveComments()
{
  if (!g_keptComments.empty()) SetCommentsText(g_keptComments);
  SetCommentsTypedSinceFile(g_keptCommentsTyped);
  g_keptComments.clear();
  g_keptCommentsTyped = false;
}

}  // namespace quorra
