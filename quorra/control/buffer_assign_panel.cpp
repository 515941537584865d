/*
 * Turns the panel's button presses, edits and list choices into changes of the shared buffer
 * records and scan settings, and computes from the same state what the controls show. A handler
 * writes that state first; where the controller is concerned it then sends the current buffer, and
 * refreshes the windows last, so that they read finished values. Groups are runs of neighbouring
 * buffers with equal Group_id, and the regrouping handlers relay all slots up to MaxBuffers, not
 * just those in use. The sampling lists are addressed by position, so the functions that fill,
 * show and apply them must agree on the order of entries.
 */
#include "control/buffer_assign_panel.h"

#include <cstring>

#include "commands/acquired_data_saving.h"
#include "control/acquisition_timer_driver.h"
#include "control/acquisition_timers.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/current_buffer.h"
#include "control/group_enable.h"
#include "control/group_reset.h"
#include "control/scan_page_logic.h"
#include "control/scan_parameter_handoff.h"
#include "control/services.h"
#include "control/sps_grid_data.h"
#include "data/buffer_assign_state.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/data_folder.h"
#include "data/deferred_action.h"
#include "data/startup_file.h"
#include "data/view_only_state.h"
#include "display/services.h"
#include "display/tile_captions.h"
#include "display/tile_drawing.h"
#include "platform/app_windows.h"
#include "platform/cformat.h"
#include "platform/file_dialog_service.h"
#include "platform/file_name_check.h"
#include "platform/message_boxes.h"
#include "platform/window_registry.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

namespace {

// Every letter but 'A' counts as STM, so a record with an unset or unknown mode gets the STM
// names.
bool IsStm(const BufferRecord& r)
{
  return r.op_mode != 'A';
}
// Chooses Amplitude and Phase over Deflection and Friction; the callers let it decide a name only
// when IsStm is false.
bool IsAcSubMode(const BufferRecord& r)
{
  return r.sub_mode == 'A' || r.sub_mode == 'M';
}

// Group changes reallocate or re-lay the buffers the pump is filling: refused while a scan runs,
// also when a script asks.
bool RefusedDuringScan()
{
  // True means the warning has been shown and the caller must leave before it changes anything.
  if (LoadScanning() != 1) return false;
  ShowWarning(MainFrameWindow(), "Buffer groups can not be changed during scan!");
  return true;
}

// Group membership is not left to this copy: both regrouping handlers write Group_id themselves.
void CopyScanAndDisplay(int from, int to)
{
  CopyScanParameters(BufferAt(from), BufferAt(to), true);
  CopyDisplayParameters(BufferAt(from), BufferAt(to));
}

// What "+" and "-" do once the groups are laid out again.
void AfterRegrouping()
{
  // The memory limit comes first, so the alignment to whole groups starts from a count that memory
  // allows. Both precede the sending and the tab refill, which depend on the final layout.
  LimitBufferCountToMemory();
  AlignBufferCountToGroupSize();
  g_controller->SendBufferParameters(g_currentBuffer);
  g_controller->DefineDataSources();
  display().RefreshBufferInfo();
  // The grown or shrunk group runs at the current buffer's rate, rounded as the Scan page does.
  if (RegisteredWindow(WindowId::ScanPage) != nullptr) SetScanSpeed(g_currentBuffer, CurrentRecord().line_freq);
  control().RefreshScanControlPages();
  control().FillBufferTabs();
  DrawBufferCaption(g_currentBuffer);
}

// Writing -1 to x clears a point; its other fields keep their old values. The redraw and the
// controller's tip positions follow, so neither still uses the old places.
void ClearStoredPointsAndRedraw()
{
  for (StoredPoint& point : g_storedPoints) point.x = -1;
  RedrawCurrentBufferWithPoints();
  RefreshControllerTipPositions();
}

// Mode 11 is the every-Nth placement that SpsSamplingIndex translates back to a list entry. Mode
// and divisor are both stored before the redraw.
void SampleEveryNthPoint(int32_t divisor)
{
  g_spsDataArray.gridSize = divisor;
  g_spsDataArray.placementMode = 11;
  ClearStoredPointsAndRedraw();
}

// The argument serves as placement mode and as grid size: 3 gives the 3x3 grid, 5 the 5x5 grid.
void PlaceFlexGrid(int n)
{
  g_spsDataArray.placementMode = n;
  ComputeSpsGridPositions(n);
}

bool IsGridPattern(int32_t mode)
{
  return mode == 3 || mode == 5;
}

}  // namespace

// ---- lists

std::vector<DataSourceEntry> DataSourceList()
{
  // Buffer 0 decides the names offered, while the script entry at the end comes from the current
  // buffer.
  const BufferRecord& first = BufferAt(0);
  std::vector<DataSourceEntry> list;
  if (IsStm(first)) {
    list = {{"Topograph", 1}, {"Current", 2}, {"Topograph & SPS", 9}, {"Topograph & FlexGrid", 24},
            {"Vec", 8},       {"Iec", 12},    {"Aux In 1", 13},       {"Aux In BNC", 14}};
  } else {
    const bool ac = IsAcSubMode(first);
    list = {{"Topograph", 1},
            {ac ? "Amplitude" : "Deflection", 2},
            {"Vec", 8},
            {"Iec", 12},
            {ac ? "Phase" : "Friction", 13},
            {"Aux In BNC", 14},
            {"Topograph & SPS", 9},
            {"Topograph & FlexGrid", 24}};
  }
  // The code is the input number plus 13: "Aux In 3" is 16 and "Aux In 6" is 19. DataSourceName
  // subtracts 13 again, so both must change together.
  if (g_hardwareInfo.interfaceBoard)
    for (int k = 3; k <= 6; ++k) list.push_back({FormatC("Aux In %i", k), 13 + k});
  // Continues the numbering with codes 20 to 23, so the two boards' entries can't collide,
  // whichever is present.
  if (g_hardwareInfo.auxiliaryBoard)
    for (int k = 7; k <= 10; ++k) list.push_back({FormatC("Aux In %i", k), 13 + k});
  const BufferRecord& current = CurrentRecord();
  if (current.source_mode == kScriptDataType) list.push_back({current.ExSourceLabel, kScriptDataType});
  return list;
}

// Names more codes than the list offers: 3, 4, 6, 7, 10 and 15 have no list entry, yet a buffer
// that holds one still shows a text.
std::string DataSourceName(int32_t code)
{
  const BufferRecord& r = CurrentRecord();
  const bool stm = IsStm(r);
  const bool ac = IsAcSubMode(r);
  switch (code) {
    case 1:
      return "Topograph";
    case 2:
    case 6:
    case 15:
      return stm ? "Current" : ac ? "Amplitude" : "Deflection";
    case 3:
      return "dI/dV";
    case 4:
      return "dI/ds";
    case 7:
      // \xB2 is the superscript two of Windows-1252. Each escape ends at the next character
      // because neither '+' nor ')' is a hex digit; a digit or a letter a to f there would be
      // swallowed.
      return "sqrt(aux1\xB2+aux2sqrt\xB2)";
    case 8:
      return "Vec";
    case 9:
    case 10:
      return "Topograph & SPS";
    case 12:
      return "Iec";
    case 13:
      return stm ? "Aux In 1" : ac ? "Phase" : "Friction";
    case 14:
      return "Aux In BNC";
    case 24:
      return "Topograph & FlexGrid";
    case kScriptDataType:
      return r.ExSourceLabel;
    default:
      if (code >= 16 && code <= 23) return FormatC("Aux In %i", code - 13);
      return "";  // 5 and the unknown codes
  }
}

// The order is relied on elsewhere. For code 9 the every-Nth entries are 0 to 5 and "external" is
// 6; for code 10 the two grids come first, which moves them to 2 to 7 and 8. Code 24 has the grids
// alone.
std::vector<std::string> SpsSamplingList(int32_t code)
{
  const std::vector<std::string> everyNth = {"every 32nd point", "every 16th point", "every 8th point",
                                             "every 4th point",  "every 2nd point",  "every point"};
  std::vector<std::string> list;
  if (code == 10 || code == 24) list = {"3x3 flex grid", "5x5 flex grid"};
  if (code == 9 || code == 10) {
    list.insert(list.end(), everyNth.begin(), everyNth.end());
    list.push_back("external");
  }
  return list;
}

int SpsSamplingIndex(int32_t code, int32_t placementMode, int32_t gridSize)
{
  // The every-Nth entries count up from "every 32nd point"; "every point" is divisor 1.
  auto byDivisor = [gridSize](int firstEntry, int largest) {
    // Halves the divisor while the entry counts up. For code 10 the search starts at entry 2 with
    // 32, so gridSize 8 is met at entry 4, "every 8th point". A size that is no power of two in
    // the range gives -1.
    for (int divisor = largest, entry = firstEntry; divisor >= 1; divisor /= 2, ++entry)
      if (gridSize == divisor) return entry;
    return -1;
  };
  switch (code) {
    case 9:
      // Placement mode 0 also shows the first entry, so the list is not left without a selection.
      if (placementMode == 0) return 0;
      if (placementMode == 11) {
        // Divisor 32 and any unknown one show the first entry.
        const int entry = byDivisor(1, 16);
        // The search began at 16 as entry 1, so gridSize 4 gives entry 3, and a failed search
        // falls back to entry 0.
        return entry < 0 ? 0 : entry;
      }
      return -1;
    case 10:
      if (IsGridPattern(placementMode)) return placementMode == 3 ? 0 : 1;
      if (placementMode == 14) return 8;
      // Here 32 is part of the search, so an unknown divisor shows no entry, unlike for code 9.
      if (placementMode == 11) return byDivisor(2, 32);
      return -1;
    case 24:
      if (IsGridPattern(placementMode)) return placementMode == 3 ? 0 : 1;
      return -1;
    default:
      return -1;
  }
}

std::vector<std::string> GroupListLabels()
{
  std::vector<std::string> labels;
  const int count = g_bufferCount;
  int start = 0;
  // The label is added before the next group is looked up, so one buffer in use is enough for one
  // entry.
  for (int g = 0; g < count; ++g) {
    labels.push_back(FormatC("#%2i", g + 1));
    int next = 0;
    GetNextGroupStart(start, next);
    // Ends the list when no later group is found, when the next one starts beyond the buffers in
    // use, or when its size differs. With 6 buffers in groups of 2 the starts 0, 2 and 4 give
    // three labels, and start 6 ends the walk.
    if (next <= start || next >= count || GetGroupSize(next) != GetGroupSize(start)) break;
    start = next;
  }
  return labels;
}

int CurrentGroupEntry()
{
  int first = 0;
  FindGroupFirstBuffer(g_currentBuffer, first);
  int entry = 0;
  // Counts the steps from group to group until the current group's start is reached. In groups of
  // 3, buffer 7 has first buffer 6; the walk goes 0, 3, 6 and gives entry 2. The MaxBuffers bound
  // and the test for progress keep it finite.
  for (int start = 0; start < first && entry < MaxBuffers; ++entry) {
    int next = 0;
    GetNextGroupStart(start, next);
    if (next <= start) break;
    start = next;
  }
  return entry;
}

// The offset from the group's first buffer is the tab, which holds because members lie side by
// side: buffer 7 in a group starting at 6 is tab 1.
int CurrentBufferTab()
{
  int first = 0;
  FindGroupFirstBuffer(g_currentBuffer, first);
  return g_currentBuffer - first;
}

// ---- what the controls show

BufferAssignView ComputeBufferAssignView()
{
  const BufferRecord& r = CurrentRecord();
  const ScanSettings& s = g_scanSettings;
  const bool viewOnly = g_viewOnly != 0;
  const bool scanning = LoadScanning() == 1;
  const int size = GetGroupSize(g_currentBuffer);
  // The three label members point at string literals, so the view can be copied and kept without
  // owning them.
  BufferAssignView v;
  v.name = r.buffername;
  v.bufferCount = FormatC("%i", static_cast<int>(g_bufferCount));
  v.median = r.rt_median != 0;
  v.smooth = r.rt_smooth != 0;
  v.filtersEnabled = !viewOnly;
  // Any other collect mode is shown as 0, with neither direction chosen; the record keeps its
  // value.
  v.direction = (r.next_collect_mode == 1 || r.next_collect_mode == 2) ? r.next_collect_mode : 0;
  v.directionEnabled = !viewOnly;

  v.increment = s.incr_scan_buf != 0;
  // ApplyIncrementMode returns early in the other buffer modes, so the control is offered in mode
  // 0 alone.
  v.incrementEnabled = !viewOnly && s.buffer_mode == 0;
  v.nameIncrement = s.file_auto_nbr != 0;
  v.store = s.file_auto_sav != 0;
  // File numbering can be switched by hand only while Store is on.
  v.nameIncrementEnabled = v.store;
  v.revolve = s.revolve_buf != 0;
  // Revolving is offered only while incrementing and when the whole current group fits in the
  // visible tiles.
  v.revolveVisible = v.increment && size <= CountVisibleTiles();
  v.alwaysCopy = s.always_copy != 0;

  // From two members on, the labels speak of groups, and "-" and "X" become usable.
  const bool grouped = size >= 2;
  v.alwaysCopyLabel = grouped ? "Always Copy Group" : "Always Copy Buffer";
  v.incrementLabel = grouped ? "Group++" : "Buffer++";
  v.groupLabel = grouped ? "Group" : "Buffer";
  v.addEnabled = !scanning;
  v.removeEnabled = grouped && !scanning;
  v.removeGroupEnabled = grouped && !scanning;

  v.source = r.source_mode;
  v.sourceName = DataSourceName(r.source_mode);
  v.scriptedScan = r.source_mode == 10;
  v.sourceEnabled = !viewOnly;
  v.sampling = SpsSamplingList(r.source_mode);
  v.samplingIndex = SpsSamplingIndex(r.source_mode, g_spsDataArray.placementMode, g_spsDataArray.gridSize);
  // SpsSamplingList also fills entries for code 10, but the list stays hidden there because the
  // scripted-scan display takes its place.
  v.samplingVisible = r.source_mode == 9 || r.source_mode == 24;
  v.samplingEnabled = v.samplingVisible && !viewOnly && !scanning;
  return v;
}

// ---- groups

void OnAddToGroup()
{
  if (RefusedDuringScan()) return;
  LimitBufferCountToMemory();
  // The group that grows is the first one, so buffer 0 becomes current before anything is measured
  // or copied.
  if (g_currentBuffer != 0) SetCurrentBuffer(0, false);
  const int current = g_currentBuffer;
  const BufferRecord& cur = BufferAt(current);
  // The first later buffer outside the group joins it with the current buffer's settings and
  // enabled flag. The break keeps growth to one buffer per press; if all buffers in use are
  // already members, none is added.
  for (int b = current + 1; b < g_bufferCount; ++b) {
    if (BufferAt(b).Group_id == cur.Group_id) continue;
    CopyScanAndDisplay(current, b);
    BufferAt(b).Group_id = cur.Group_id;
    BufferAt(b).controller_enabled = cur.controller_enabled;
    break;
  }
  // Measured after the join, so this is the new size.
  const int size = GetGroupSize(current);
  if (size > 1) {
    int k = size;
    // Each whole group that still fits is built from its first slot k, which keeps its Group_id;
    // the members take that id and k's settings. The id need not equal the slot's index. With size
    // 3 and 16 slots, groups start at 3, 6, 9 and 12.
    for (; k + size <= MaxBuffers; k += size)
      for (int m = k + 1; m < k + size; ++m) {
        BufferAt(m).Group_id = BufferAt(k).Group_id;
        CopyScanAndDisplay(k, m);
      }
    // Slots too few for another whole group become groups of one, numbered by their own index; in
    // that example slot 15.
    for (; k < MaxBuffers; ++k) BufferAt(k).Group_id = k;
  }
  AfterRegrouping();
  control().UpdateBufferAssignControls();
}

void OnRemoveFromGroup()
{
  // The size is taken before buffer 0 becomes current. A single buffer has nothing to lose and
  // returns without the scan warning, since the size is tested first.
  const int size = GetGroupSize(g_currentBuffer);
  if (size <= 1 || RefusedDuringScan()) return;
  if (g_currentBuffer != 0) SetCurrentBuffer(0, false);
  LimitBufferCountToMemory();
  // Each new group j takes the members of old group j but its last. A member only ever moves to
  // a lower index, so walking upward reads every source before it is overwritten.
  const int newSize = size - 1;
  int start = 0;
  // Going from size 3 to 2, group j = 1 starts at slot 2 and takes old slots 3 and 4; old slot 5,
  // its last member, is dropped.
  for (int j = 0; start + newSize <= MaxBuffers; ++j, start += newSize)
    for (int m = 0; m < newSize; ++m) {
      const int to = start + m;
      int from = j * size + m;
      // Past the last slot there is no old member left, so the new group's first slot supplies the
      // settings. For m = 0 that is the target itself, and just the Group_id is written.
      if (from >= MaxBuffers) from = start;
      if (from != to) CopyScanAndDisplay(from, to);
      BufferAt(to).Group_id = start;
    }
  // The loop left start behind the last whole group; the slots from there on become groups of one.
  for (int b = start; b < MaxBuffers; ++b) BufferAt(b).Group_id = b;
  AfterRegrouping();
  RedrawBufferWindow(g_currentBuffer, 1, 1);
  control().UpdateBufferAssignControls();
}

void OnRemoveGroup()
{
  if (RefusedDuringScan()) return;
  // Read before the reset, so the choice to reconfigure rests on the mode in force when the button
  // was pressed.
  const bool series = g_scanSettings.buffer_mode == 1;
  ResetBufferGroups();
  if (series) ReconfigureBuffers();
  BufferRecord& cur = CurrentRecord();
  // ClearControllerEnabledFlags below wipes the current buffer's flag too, so it is saved here and
  // put back afterwards.
  const uint8_t enabled = cur.controller_enabled;
  for (int b = 0; b < MaxBuffers; ++b)
    if (b != g_currentBuffer) BufferAt(b).buffername[0] = 0;
  ClearControllerEnabledFlags();
  cur.controller_enabled = enabled;
  RedrawBufferWindow(g_currentBuffer, 0, 1);
  control().UpdateBufferAssignControls();
  control().RefreshScanControlPages();
  control().FillBufferTabs();
  display().RefreshBufferInfo();
  DrawBufferCaption(g_currentBuffer);
}

// ---- after-frame options

void OnAlwaysCopy(bool checked)
{
  // Stored and shown before any copy is tried, so the option stays on even when no buffer is live
  // or the operator declines the overwrite.
  g_scanSettings.always_copy = checked ? 1 : 0;
  control().UpdateBufferAssignControls();
  if (!checked) return;
  int live = -1;
  if (!FindFirstEnabledBuffer(live)) return;
  int first = 0;
  FindGroupFirstBuffer(g_currentBuffer, first);
  // The live group's images come with its settings, as on a group change: a current group that
  // holds its own is only overwritten when the operator agrees.
  if (live != first && LoadValidCount(*g_bufferTable[first]) > 0 && !ConfirmOverwriteOldData()) return;
  // The size is that of the current group, not of the live one. The flags are cleared between
  // copying and enabling, so the formerly live group does not stay marked next to the current one.
  CopyGroupScanSettings(live, first, GetGroupSize(g_currentBuffer), true);
  ClearControllerEnabledFlags();
  EnableGroupOnController(g_currentBuffer);
}

void OnIncrement(bool checked)
{
  g_scanSettings.incr_scan_buf = checked ? 1 : 0;
  ApplyIncrementMode();
}

void ApplyIncrementMode()
{
  ScanSettings& s = g_scanSettings;
  // Without the Scan page, or in another buffer mode, the stored option has no immediate effect
  // and nothing is refreshed.
  if (RegisteredWindow(WindowId::ScanPage) == nullptr || s.buffer_mode != 0) return;
  if (s.incr_scan_buf == 1) {
    g_controller->DefineBoolParameter(3, 0);
    // Incrementing switches file numbering on with it; switching it off leaves the numbering as it
    // is.
    s.file_auto_nbr = 1;
    // Incrementing becomes active at once only in a running scan, whereas switching it off below
    // takes effect in either case.
    if (LoadScanning() == 1) s.increment_active = 1;
  } else {
    s.increment_active = 0;
  }
  control().UpdateBufferAssignControls();
  control().RefreshScanControlPages();
}

void OnRevolve(bool checked)
{
  g_scanSettings.revolve_buf = checked ? 1 : 0;
  control().UpdateBufferAssignControls();
}

// Flips the stored setting instead of taking the control's state, so it must be called exactly
// once per click.
void OnNameIncrement()
{
  g_scanSettings.file_auto_nbr = g_scanSettings.file_auto_nbr ? 0 : 1;
  control().UpdateBufferAssignControls();
}

void OnStore(bool checked)
{
  // The flag is set first because ChooseAutoSaveFolder reads it and may clear it again; the start
  // buttons are updated after that decision.
  g_scanSettings.file_auto_sav = checked ? 1 : 0;
  ChooseAutoSaveFolder();
  if (RegisteredWindow(WindowId::ScanPage) != nullptr) control().UpdateStartButtons(g_currentBuffer);
}

void ChooseAutoSaveFolder()
{
  ScanSettings& s = g_scanSettings;
  // The display timer stands still while the questions are open. Each branch runs on to
  // StartDisplayTimer at the end, so an early return added here would leave the display stopped.
  StopDisplayTimer();
  auto storeOff = [] {
    g_scanSettings.file_auto_sav = 0;
    g_autoSave.scheduled = 0;
  };
  if (!s.file_auto_sav) {
    // Switching Store off also drops a save already scheduled.
    g_autoSave.scheduled = 0;
  } else if (CurrentRecord().buffername[0] == 0) {
    ShowWarning(MainFrameWindow(), "Please enter a name for the file");
    storeOff();
  } else {
    const std::string folder = std::string(g_dataFolder.drive) + g_dataFolder.directory;
    const std::string question = "Save after EVERY SCAN to folder:\n" + folder + "  ?";
    const int answer = AskYesNoCancel(MainFrameWindow(), question.c_str());
    // Yes keeps the folder shown and No opens the folder browser. Cancel, or a browser closed
    // without a choice, leaves this false and turns Store off.
    bool keep = answer == kIdYes;
    if (answer == kIdNo) {
      FileDialogRequest request;
      request.owner = RegisteredWindow(WindowId::BufferAssignment);
      request.title = "Folder for Auto Save";
      request.initialFolder = folder;
      request.folderOnly = true;
      const FileDialogResult chosen = CurrentFileDialogService().RunOpenFileDialog(request);
      if (chosen.accepted && !chosen.paths.empty()) {
        std::string path = chosen.paths.front();
        while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
        // The folder keeps the separator its path is written with.
        path += path.find('\\') != std::string::npos ? '\\' : '/';
        SplitDataFolder(path.c_str(), g_dataFolder);
        FixDriveLetter();
        keep = true;
      }
    }
    if (keep) {
      s.file_auto_nbr = 1;
      // A running scan gets its save requested now, unless one is already scheduled.
      if (!g_autoSave.scheduled && LoadScanning() == 1) RequestSave(1);
    } else {
      storeOff();
    }
  }
  display().UpdateToolStates();
  control().UpdateBufferAssignControls();
  StartDisplayTimer();
}

// ---- name

std::string CleanBufferName(const std::string& text, bool& refused)
{
  // One byte more than strncpy may fill; the zeroed array ends the string even when the text has
  // 64 characters or more. The name check works on this array, and what it leaves there is
  // returned.
  char name[65] = {};
  std::strncpy(name, text.c_str(), 64);
  refused = !IsValidFileName(name);
  return name;
}

void SayBufferNameRefused()
{
  ShowWarning(MainFrameWindow(), "Character not allowed for Windows file name!");
}

std::string OnNameUpdate(const std::string& text)
{
  bool refused = false;
  std::string name = CleanBufferName(text, refused);
  if (refused) SayBufferNameRefused();
  return name;
}

void OnNameKillFocus(const std::string& text)
{
  char name[64] = {};
  std::strncpy(name, text.c_str(), 63);
  BufferRecord& cur = CurrentRecord();
  // An unchanged name ends here, so merely passing through the edit causes no redraw and is not
  // noted as an edit.
  if (std::strcmp(name, cur.buffername) == 0) return;
  const int count = g_bufferCount;
  int members = 0;
  for (int b = 0; b < count; ++b)
    if (BufferAt(b).Group_id == cur.Group_id) ++members;
  // In buffer mode 0 the members of a group share one name; in the other modes just the current
  // buffer is renamed.
  if (members > 1 && g_scanSettings.buffer_mode == 0) {
    const int32_t group = cur.Group_id;
    for (int b = 0; b < count; ++b)
      if (BufferAt(b).Group_id == group) CopyText(BufferAt(b).buffername, name);
  } else {
    CopyText(cur.buffername, name);
  }
  PostRedrawAction(1, 4);
  g_acquisitionTimers.editSeen = 1;
}

// ---- line direction and filters

void OnScanDirection(int32_t mode)
{
  CurrentRecord().next_collect_mode = mode;
  control().UpdateBufferAssignControls();
  g_controller->SendBufferParameters(g_currentBuffer);
  g_controller->DefineDataSources();
  // The redraw is posted only during a scan; the parameters go to the controller either way.
  if (LoadScanning() == 1) PostRedrawAction(1, 1);
  display().RefreshBufferInfo();
}

namespace {

// The flag is a reference into the current record, so it must be flipped before
// SendBufferParameters for the controller to get the new value.
void ToggleFilter(uint8_t& flag)
{
  flag = flag ? 0 : 1;
  g_controller->SendBufferParameters(g_currentBuffer);
  control().UpdateBufferAssignControls();
  display().RefreshBufferInfo();
}

}  // namespace

void OnMedian()
{
  ToggleFilter(CurrentRecord().rt_median);
}
void OnSmooth()
{
  ToggleFilter(CurrentRecord().rt_smooth);
}

// ---- data source and sampling

void OnDataSourceSelect(int32_t code)
{
  BufferRecord& cur = CurrentRecord();
  // Stored before the switch, so even the early return for script data leaves the new code in the
  // record.
  cur.source_mode = code;
  switch (code) {
    case 2:
      control().KeepServoOff();
      break;
    case 9:
      // Points left from a 3x3 or 5x5 grid don't belong to every-Nth sampling and are cleared
      // before the mode changes.
      if (IsGridPattern(g_spsDataArray.placementMode)) ClearStoredPointsAndRedraw();
      g_spsDataArray.placementMode = 11;
      // The sampling list shows "every 32nd point" for a divisor it has no entry for (none is
      // chosen at first): take that divisor, or the grid set-up at START refuses without a word.
      if (SpsSamplingIndex(code, 11, g_spsDataArray.gridSize) == 0) g_spsDataArray.gridSize = 32;
      break;
    case 24:
      g_scanSettings.show_points = 1;
      // A grid already chosen is kept, so a 5x5 grid survives reselecting the source; any other
      // placement starts with 3x3.
      if (!IsGridPattern(g_spsDataArray.placementMode)) PlaceFlexGrid(3);
      break;
    case kScriptDataType:
      // Script data can be shown but not scanned, so the controller is sent nothing.
      ShowWarning(MainFrameWindow(), "This option is not available for scanning.");
      control().UpdateBufferAssignControls();
      return;
    default:
      break;
  }
  // The Z range is recomputed for the new source before the buffer parameters are sent.
  ComputeBufferZRange(cur);
  g_controller->SendBufferParameters(g_currentBuffer);
  g_controller->DefineDataSources();
  control().UpdateBufferAssignControls();
  control().RefreshServoPage();
  RefreshSignalPages();
  display().UpdateToolStates();
  // Set before the redraw is posted, so the posted action finds it.
  g_deferredAction.redrawAll = 1;
  PostRedrawAction(1, 1);
  g_acquisitionTimers.editSeen = 1;
}

void OnSpsSamplingSelect(int index)
{
  // The index counts in the list for the current source code, so the window must be showing that
  // same list.
  const int32_t code = CurrentRecord().source_mode;
  const std::vector<std::string> list = SpsSamplingList(code);
  if (index < 0 || index >= static_cast<int>(list.size())) return;
  const std::string& entry = list[static_cast<size_t>(index)];
  if (entry == "external") {
    ShowWarning(MainFrameWindow(), "Sorry this can only be selected through a script");
    // Nothing was changed, so the source display is refreshed in place of applying the choice.
    control().ShowDataSource();
  } else if (entry == "3x3 flex grid") {
    PlaceFlexGrid(3);
  } else if (entry == "5x5 flex grid") {
    PlaceFlexGrid(5);
  } else {
    // "every 32nd point" is the first every-Nth entry; each later one halves the divisor.
    const int firstEveryNth = code == 10 ? 2 : 0;
    // For code 9, index 2 gives 32 >> 2 = 8; for code 10, index 7 gives 32 >> 5 = 1, every point.
    // The range test and the entries handled above keep the shift between 0 and 5.
    SampleEveryNthPoint(32 >> (index - firstEveryNth));
  }
}

bool LiveBufferDiffersFromCurrent()
{
  int live = -1;
  // With no buffer enabled there is nothing to compare with, so no difference is reported.
  if (!FindFirstEnabledBuffer(live)) return false;
  return CompareScanParameters(BufferAt(live), CurrentRecord()) != 0;
}

}  // namespace quorra
