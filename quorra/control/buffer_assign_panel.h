#pragma once
// The Buffer Assignment panel without its widgets: the data-source and sampling lists, what each
// control shows, and the handlers of "+", "-", "X", the increment options, Store, the name edit,
// the line direction, the real-time filters, the data source and the grid sampling. The window
// (control/ui/buffer_assign_window.cpp) only reads and writes its controls and calls these.
#include <cstdint>
#include <string>
#include <vector>

namespace quorra {

struct DataSourceEntry {
  std::string text;  // Windows-1252
  int32_t code = 0;
};

// The data-source list by buffer 0's microscope mode and the boards the controller reported; the
// current buffer's own label (code 99) last when it holds script data.
std::vector<DataSourceEntry> DataSourceList();
// The display name of a source code, by the current buffer's mode letter; empty for none.
std::string DataSourceName(int32_t code);

// The grid-sampling entries for a source code (9, 10 or 24; none for the others), and the entry
// that shows the present placement mode and divisor, -1 when none does.
std::vector<std::string> SpsSamplingList(int32_t code);
int SpsSamplingIndex(int32_t code, int32_t placementMode, int32_t gridSize);

// The group list ("#%2i" per group of the size of the first) and the tabs of the current group.
std::vector<std::string> GroupListLabels();
// The entry of the group list that holds the current buffer, and its tab in that group.
int CurrentGroupEntry();
int CurrentBufferTab();

// Everything the panel's controls show for the current buffer and settings.
struct BufferAssignView {
  std::string name, bufferCount;
  bool median = false, smooth = false, filtersEnabled = true;
  int direction = 0;  // 1 "Right (->)", 2 "Left (<-)", 0 neither
  bool directionEnabled = true;
  bool increment = false, incrementEnabled = true;
  bool nameIncrement = false, nameIncrementEnabled = false;
  bool revolve = false, revolveVisible = false;
  bool store = false, alwaysCopy = false;
  const char* alwaysCopyLabel = "";
  const char* incrementLabel = "";
  const char* groupLabel = "";
  bool addEnabled = true, removeEnabled = false, removeGroupEnabled = false;
  int32_t source = 0;
  std::string sourceName;
  bool scriptedScan = false;  // "Scripted Scan" shown in place of the source list
  bool sourceEnabled = true;
  std::vector<std::string> sampling;
  int samplingIndex = -1;
  bool samplingVisible = false, samplingEnabled = false;
};
BufferAssignView ComputeBufferAssignView();

// "+": the first group grows by one buffer; the later slots are laid out again in groups of the
// new size. "-": every group loses its rightmost buffer. "X": every buffer its own group, every
// name but the current buffer's emptied. All three are refused while a scan runs, whoever asks.
void OnAddToGroup();
void OnRemoveFromGroup();
void OnRemoveGroup();

void OnAlwaysCopy(bool checked);
void OnIncrement(bool checked);
void ApplyIncrementMode();
void OnRevolve(bool checked);
void OnNameIncrement();

// The folder browser of "No" to the automatic-save question: the chosen folder, or none when
// the browser was cancelled.
void OnStore(bool checked);
void ChooseAutoSaveFolder();

// The name edit: the text cleaned of characters a file name may not hold (at most 64), and in
// `refused` whether any was dropped. The window shows the cleaned text before the warning takes the
// focus from the edit, so that losing the focus hands on the name without the dropped character.
std::string CleanBufferName(const std::string& text, bool& refused);
// The warning for a character a file name may not hold.
void SayBufferNameRefused();
// CleanBufferName, then the warning when a character was dropped. On loss of focus the name goes
// to the buffer or its whole group.
std::string OnNameUpdate(const std::string& text);
void OnNameKillFocus(const std::string& text);

// 1 "Right (->)", 2 "Left (<-)".
void OnScanDirection(int32_t mode);
void OnMedian();
void OnSmooth();

void OnDataSourceSelect(int32_t code);
void OnSpsSamplingSelect(int index);

// The status line's "Scan Values Changed": the group live on the controller has scan parameters
// that differ from the current buffer's.
bool LiveBufferDiffersFromCurrent();

}  // namespace quorra
