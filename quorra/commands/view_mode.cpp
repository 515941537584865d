#include "commands/view_mode.h"

#include <cstring>
#include <string>
#include <strings.h>

#include <QFile>
#include <QFileInfo>

#include "app/services.h"
#include "commands/mode_switch.h"
#include "commands/preference_set_commands.h"
#include "commands/unsaved_work.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/current_buffer.h"
#include "control/group_enable.h"
#include "control/group_reset.h"
#include "control/services.h"
#include "data/buffer_data.h"
#include "data/comments_text.h"
#include "data/data_file.h"
#include "data/microscope_file.h"
#include "data/preference_file.h"
#include "data/preference_sets.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/startup_file.h"
#include "data/view_only_state.h"
#include "data/window_layout.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "platform/app_windows.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"
#include "platform/ui_wait.h"
#include "scripting/services.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

int32_t g_savedForRestore[MaxBuffers] = {};
int32_t g_keptTempFileCount = 0;
int32_t g_keptImagesUnsaved = 0;

namespace {

// The Buffer Assignment window's acquisition controls: the group check box, "Revolve",
// "Name++", "Store" and the check box 1007.
constexpr int kBufferAssignScanControls[] = {164, 165, 173, 168, 1007};

// Scan settings replaced on a load must not be replaced under a running scan.
void StopRunningScan()
{
  if (!LoadScanning()) return;
  g_controller->DefineScan(0);
  WaitKeepingWindowsPainted(2000);
}

void ForgetControllerGroup()
{
  ClearControllerEnabledFlags();
  shell().UpdateEnableTool();
}

void DropBufferData()
{
  for (int i = 0; i < MaxBuffers; ++i) {
    BufferRecord& r = *g_bufferTable[i];
    r.process_state = 0;
    r.drawn_count = 0;
    StoreValidCount(r, 0);
    r.partial_data = 0;
  }
}

std::string TempFileName(const char* prefix, int index)
{
  return std::string(prefix) + std::to_string(index);
}

// The file of each suffix, in whatever letter case the writer gave it.
void RemoveTempFiles(const std::string& base)
{
  for (const char* suffix : {".STP", ".ivs", ".ech", ".xt1", ".xts"}) {
    const QString path = QString::fromLocal8Bit(ResolvePathCase(base + suffix).c_str());
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    QFile::remove(path);
  }
}

}  // namespace

void TakeSelectedBuffer(int32_t selected)
{
  if (selected != g_currentBuffer) {
    if (selected >= 0 && selected < MaxBuffers) SetCurrentBuffer(selected, false);
  } else if (!g_highVoltageOn) {
    EnableGroupOnController(g_currentBuffer);
  }
}

ResolutionSnapshot ResolutionSnapshot::Take()
{
  return {g_scanSettings, g_bufferTable[0]->samples_x, g_bufferTable[1]->samples_x};
}

bool ResolutionSnapshot::Changed() const
{
  return g_scanSettings.buffer_mode != settings.buffer_mode || g_bufferTable[0]->samples_x != columns0 ||
         g_bufferTable[1]->samples_x != columns1;
}

void ResolutionSnapshot::Restore() const
{
  std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
  g_scanSettings.buffer_mode = settings.buffer_mode;
  g_scanSettings.uniform_groups = settings.uniform_groups;
  g_scanSettings.buffer_arg_1 = settings.buffer_arg_1;
  g_bufferTable[0]->samples_x = g_bufferTable[0]->samples_y = columns0;
  for (int i = 1; i < MaxBuffers; ++i) g_bufferTable[i]->samples_x = g_bufferTable[i]->samples_y = columns1;
}

void RebuildSampleMemory()
{
  AllocateBufferMemory();
  for (int i = 0; i < LoadBufferCount() && i < MaxBuffers; ++i) {
    StoreValidCount(*g_bufferTable[i], 0);
    g_bufferTable[i]->buffername[0] = '\0';
  }
  RepairGroupLayout();
}

void EnableScanControls(int enable)
{
  control().EnableAcquisitionPages(enable != 0);
  for (int id : kBufferAssignScanControls) control().EnableBufferAssignControl(id, enable != 0);
}

namespace {

// A data file holds whole images and loads them back as whole ones: what a buffer held of a scan
// that had not ended (its measured lines and the partial flag) is noted as it is kept, and given
// back when the same image comes back into a buffer of the same size.
struct KeptMeasurement {
  int32_t valid = -1;  // -1: nothing noted
  int32_t columns = 0;
  int32_t rows = 0;
  uint8_t partial = 0;
  bool unsaved = false;  // no data file held it: it comes back as unsaved
};
KeptMeasurement g_keptMeasurement[MaxBuffers];
int32_t g_keptGroupEnd[MaxBuffers] = {};
// 1 for a kept group that held an image no data file holds.
int32_t g_keptGroupUnsaved[MaxBuffers] = {};

void NoteKeptGroup(int first, int last)
{
  g_keptGroupEnd[first] = last;
  g_keptGroupUnsaved[first] = 0;
  for (int b = first; b <= last; ++b) {
    const BufferRecord& r = *g_bufferTable[b];
    g_keptMeasurement[b] = {LoadValidCount(r), r.samples_x, r.samples_y, r.partial_data, IsBufferUnsaved(b) != 0};
    if (IsBufferUnsaved(b)) g_keptGroupUnsaved[first] = 1;
  }
}

// A kept file that did not load back goes to a name of its own, "<name>-<n>.STP", which no later
// keeping writes; the name it now has, or "" when it cannot be moved.
std::string SetAsideUnloadedFile(const std::string& name)
{
  const QString from = QString::fromLocal8Bit(ResolvePathCase(std::string(g_programFolder) + name + ".STP").c_str());
  for (int n = 1; n < 1000; ++n) {
    const std::string aside = name + "-" + std::to_string(n) + ".STP";
    const QString to = QString::fromLocal8Bit((std::string(g_programFolder) + aside).c_str());
    if (QFileInfo::exists(to)) continue;
    return QFile::rename(from, to) ? aside : std::string();
  }
  return {};
}

void GiveBackKeptGroup(int first)
{
  for (int b = first; b <= g_keptGroupEnd[first] && b < MaxBuffers; ++b) {
    KeptMeasurement& kept = g_keptMeasurement[b];
    BufferRecord& r = *g_bufferTable[b];
    if (kept.valid >= 0 && r.samples_x == kept.columns && r.samples_y == kept.rows && kept.valid < LoadValidCount(r)) {
      StoreValidCount(r, kept.valid);
      r.partial_data = kept.partial;
    }
    // Back as it was when kept: unsaved, or what a data file holds.
    if (kept.valid >= 0 && kept.unsaved) MarkBuffersChanged(b, b);
    if (kept.valid >= 0 && !kept.unsaved) NoteBuffersInFile(b, b);
    kept = {};
  }
}

bool StartsGroupWithData(int i)
{
  const BufferRecord& r = *g_bufferTable[i];
  return LoadValidCount(r) > 0 && (i == 0 || r.Group_id != g_bufferTable[i - 1]->Group_id);
}

}  // namespace

int KeepBuffersInTempFiles(const char* prefix, bool (*goAhead)(int groupsKept))
{
  const int count = LoadBufferCount();
  for (int i = 0; i < count && i < MaxBuffers; ++i) g_savedForRestore[i] = 0;
  if (!AnyBufferHasData()) return goAhead && !goAhead(0) ? -1 : 0;

  control().EnableBufferAssignWindow(false);
  const int answer = AskYesNoCancel(nullptr, "Do you want to keep data currently in buffers");
  control().EnableBufferAssignWindow(true);
  if (answer != kIdYes && answer != kIdNo)  // Cancel, or a box that could not be shown: nothing changes
    return -1;
  int groups = 0;
  for (int i = 0; answer == kIdYes && i < count && i < MaxBuffers; ++i) groups += StartsGroupWithData(i) ? 1 : 0;
  if (goAhead && !goAhead(groups)) return -1;
  if (answer == kIdNo) {
    DropBufferData();
    return 0;
  }

  shell().SetWaitCursor(true);
  const int unsavedKept = AnyBufferUnsaved();
  int written = 0;
  for (int i = 0; i < count && i < MaxBuffers; ++i) {
    const BufferRecord& r = *g_bufferTable[i];
    if (!StartsGroupWithData(i)) continue;
    int last = i;
    while (last + 1 < count && last + 1 < MaxBuffers && g_bufferTable[last + 1]->Group_id == r.Group_id) ++last;
    int first = i;
    const std::string name = TempFileName(prefix, i);
    std::string failure;
    if (DataFileEngine(nullptr, kSaveTemporary, first, last, false, false, g_bufferTable, g_scanSettings, "",
                       g_programFolder, name.c_str(), -1, &failure) != 1) {
      // A group that cannot be kept would be emptied with the others when they come back: the
      // command ends with everything as it was, and the files it wrote go (not the one that
      // failed: its name may be another file's).
      for (int k = 0; k < count && k < MaxBuffers; ++k) {
        if (g_savedForRestore[k]) RemoveTempFiles(std::string(g_programFolder) + TempFileName(prefix, k));
        g_savedForRestore[k] = 0;
      }
      shell().SetWaitCursor(false);
      ShowWarning(nullptr,
                  ("Unable to keep the data in buffers in the temporary file " + std::string(g_programFolder) + name +
                   ".STP.\n" + (failure.empty() ? std::string() : failure + "\n") + "Nothing has been changed.")
                      .c_str());
      return -1;
    }
    g_savedForRestore[i] = 1;
    NoteKeptGroup(i, last);
    ++written;
  }
  shell().SetWaitCursor(false);
  g_keptImagesUnsaved = (g_keptImagesUnsaved & kUnloadedKeptUnsaved) | (written > 0 && unsavedKept ? 1 : 0);
  return written;
}

void RestoreBuffersFromTempFiles(int, const char* prefix)
{
  // The images come back into the buffers, unsaved as they were, and are asked about there.
  g_keptImagesUnsaved &= kUnloadedKeptUnsaved;
  DropBufferData();
  shell().SetWaitCursor(true);
  for (int i = 0; i < LoadBufferCount() && i < MaxBuffers; ++i) {
    if (!g_savedForRestore[i]) continue;
    const std::string name = TempFileName(prefix, i);
    int first = i;
    int last = i;
    g_savedForRestore[i] = 0;
    // A file that does not load back is the only copy of its images: it stays, out of the way of
    // the next keeping, and the end of the program names it while its images were never saved.
    if (DataFileEngine(nullptr, kLoadDataFile, first, last, true, true, g_bufferTable, g_scanSettings, "",
                       g_programFolder, name.c_str(), -1) != 1) {
      if (g_keptGroupUnsaved[i]) g_keptImagesUnsaved |= kUnloadedKeptUnsaved;
      std::string text =
          "Unable to load the kept data back from the temporary file " + std::string(g_programFolder) + name + ".STP.";
      // A file removed meanwhile is not said to be kept.
      if (QFileInfo::exists(
              QString::fromLocal8Bit(ResolvePathCase(std::string(g_programFolder) + name + ".STP").c_str()))) {
        const std::string aside = SetAsideUnloadedFile(name);
        text +=
            "\nThe file has been kept" + (aside.empty() ? "." : " as " + std::string(g_programFolder) + aside + ".");
      }
      ShowWarning(nullptr, text.c_str());
      continue;
    }
    GiveBackKeptGroup(i);
    RemoveTempFiles(std::string(g_programFolder) + name);
  }
  shell().SetWaitCursor(false);
}

namespace {

// The curves are kept beside the images' temporary files only; when no group is kept they would be
// cleared without a word, and leaving the view-only state does not bring them back.
bool GoIntoViewMode(int groupsKept)
{
  return groupsKept != 0 || MayDiscardUnsavedWork(kUnsavedCurves, "Switch to View Mode");
}

}  // namespace

bool EnterViewMode()
{
  // A Cancel leaves everything as it is: a view-only state entered with the images still in the
  // buffers would empty them without a question when the operator goes live again.
  const int kept = KeepBuffersInTempFiles("templ", GoIntoViewMode);
  if (kept < 0) return false;
  g_keptTempFileCount = kept;
  // The comment typed for the live images waits with them; the view-only state starts without one.
  KeepLiveComments();
  ClearComments();

  // Unlike a mode switch, entering view-only leaves the marking frames where the operator put them.
  display().EndImageTools();
  for (int i = 0; i < MaxBuffers; ++i) g_bufferTable[i]->image_id_ole = 0.0;
  // What the buffers show now waits in the temporary files, unsaved as it was: here nothing of
  // it has changed yet.
  ForgetBufferChanges();
  if (g_keptTempFileCount == 0) spectroscopy().ClearCurveBuffers();

  g_viewOnly = 1;
  EnableScanControls(0);
  StopRunningScan();
  // A sweep left running would go on showing "Acquiring Data" with its START greyed after going
  // live again, where no point of it arrives any more.
  spectroscopy().StopSweeps();
  // The curves stay with the kept images: the view-only state shows other files' curves in the
  // same pages, and going live gives these back.
  if (g_keptTempFileCount != 0)
    KeepLiveCurves();
  else
    ForgetLiveCurves();
  ForgetControllerGroup();

  if (!g_resetToolbars) shell().SaveToolbarLayout(g_settingsFileNames.preferenceSet);
  SaveSpectroscopySettings();
  SaveEnvironmentFile(g_bufferTable, g_scanSettings, g_settingsFileNames.preferenceSet, ".bak", 1);
  SaveStartupFile(g_bufferTable, g_scanSettings, g_windowCompositions, "", g_programFolder);
  WritePendingSettings(kUnsavedMicroscope);

  if (g_keptTempFileCount == 0) {
    ResetBufferGroups();
    ReconfigureBuffers();
    for (int i = 0; i < MaxBuffers; ++i) g_bufferTable[i]->buffername[0] = '\0';
  }

  for (StoredPoint& point : g_storedPoints) point.x = -1;
  std::memset(g_lineAccumulator, 0, sizeof g_lineAccumulator);

  control().FillBufferTabs();
  RedrawBufferWindow(g_currentBuffer, 1, 1);
  display().UpdateToolStates();
  spectroscopy().SetViewOnlyLayout(true);
  shell().RefreshAllViews();
  shell().FocusMainWindow();
  return true;
}

short SwitchPreferenceFile(const char* setName)
{
  if (strcasecmp(setName, g_settingsFileNames.preferenceSet) == 0) return -1;
  PreferenceLoadGuard guard;
  // The window layouts are read from the new set's folder: a change of the current set's is
  // written there first.
  if (!guard.Ask("Switch to the new Preference File", kPreferenceLoadLoses | kUnsavedLayout)) return -1;
  StopRunningScan();
  spectroscopy().StopSweeps();
  ForgetControllerGroup();
  SavePreferenceFile(1);

  const ResolutionSnapshot before = ResolutionSnapshot::Take();
  SaveSpectroscopySettings();

  // What a failed load had read would stay live under the current set's name and be written
  // into its file by the next save, and a missing file would still reset the stored points and
  // approach sets: the switch either takes the whole new set or leaves everything as it was.
  const PreferenceSnapshot kept = PreferenceSnapshot::Take();
  int32_t selected = g_currentBuffer;
  if (LoadEnvironmentFile(g_bufferTable, g_scanSettings, setName, selected, 0, ".env", 0) != 0) {
    kept.Restore();
    ShowWarning(MainFrameWindow(), "Unable to Open new Preference File");
    return -1;
  }
  guard.Loaded();
  shell().LoadToolbarLayout(setName);
  TakeSelectedBuffer(selected);
  LoadSpectroscopySettings(setName);

  if (before.Changed()) {
    if (!AnyBufferHasData() || AskOkCancel(MainFrameWindow(),
                                           "Do you want to use the scan resolution\nassociated with the new "
                                           "Preference File ?\nImage data will be lost.") == kIdOk)
      RebuildSampleMemory();
    else
      before.Restore();
  }

  CopyField(g_settingsFileNames.preferenceSet, setName);
  LoadLayoutFile(PreferenceSetFolder(setName));

  int result = 0;
  SwitchMicroscopeMode(0, 0, 0, 0, 0, &result);
  display().RecalcLayoutAspect();
  shell().FocusMainWindow();

  if (g_scanSettings.env_startup_script[0]) scripting().RunScript(g_scanSettings.env_startup_script, 0);
  g_controller->DefineBoolParameter(10, g_scanSettings.hold_slow);
  return 0;
}

}  // namespace quorra
