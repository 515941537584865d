#pragma once
// Replacing the state the operator works in while keeping what matters: switching to another
// preference set, and entering the view-only state, in which stored data are displayed, processed
// and printed while the live settings and the acquired images are put aside. The images are kept
// in temporary data files in the program folder (prefix + index of a group's first buffer, ".STP")
// and loaded back when the view-only state is left; instrument control keeps them the same way
// around a change of the scan resolution.
#include <cstdint>

#include "data/buffer_banks.h"

namespace quorra {

// 1 for each live buffer whose group was written to a temporary file.
extern int32_t g_savedForRestore[MaxBuffers];
// Result of the keeping done on entering the view-only state (-1, 0 or the number of files);
// leaving the view-only state passes it on.
extern int32_t g_keptTempFileCount;
// 1 while the temporary files hold an image no data file holds: the end of the program names it,
// since nothing loads the temporary files back but leaving the view-only state. A kept file that
// did not load back and held such an image adds kUnloadedKeptUnsaved for the rest of the run.
extern int32_t g_keptImagesUnsaved;
inline constexpr int32_t kUnloadedKeptUnsaved = 2;

// 0 when the named set was made current, -1 when it already is current (letter case ignored) or
// its preference file cannot be read.
short SwitchPreferenceFile(const char* setName);

// Enters the view-only state; callers check that g_viewOnly is 0. Asks first whether to keep the
// data in the buffers and, when no image is kept, whether unsaved spectroscopy curves may be
// cleared. Returns false when the operator cancelled: nothing has changed, the program stays live,
// and the command that asked for the view-only state ends.
bool EnterViewMode();

// Asks whether to keep the data in the buffers: -1 when cancelled (nothing changed), 0 when
// nothing was kept (on No the data are dropped), else the number of temporary files written, one
// per group whose first buffer holds data. Once the question is answered (or not needed), goAhead,
// when given, is told how many groups will be kept and may still call it off before anything changes.
int KeepBuffersInTempFiles(const char* prefix, bool (*goAhead)(int groupsKept) = nullptr);
// Empties every live buffer, then loads back each kept group at its old position and deletes its
// temporary files (".STP", ".ivs", ".ech", ".xt1", ".xts"). A file that does not load back is said
// and kept as "<prefix><index>-<n>.STP", a name no later keeping writes. `count` is not used.
void RestoreBuffersFromTempFiles(int count, const char* prefix);

// What a preference load may change that decides whether the sample memory must be rebuilt: the
// bias-series mode and the column counts of live buffers 0 and 1.
struct ResolutionSnapshot {
  ScanSettings settings;
  int32_t columns0 = 0;
  int32_t columns1 = 0;

  static ResolutionSnapshot Take();
  // The live state differs from the snapshot.
  bool Changed() const;
  // Keeps the old resolution after a load: the grouping fields of the snapshot, buffer 0 square
  // with its old column count, buffers 1 to 29 square with buffer 1's.
  void Restore() const;
};
// Sample memory for the loaded resolution: every buffer in use empty and unnamed, groups repaired.
void RebuildSampleMemory();
// A load names the buffer to make current: another buffer becomes current; the current one gets
// its group enabled on the controller again unless the high voltage is on.
void TakeSelectedBuffer(int32_t selected);

// Enables or disables the acquisition controls: the servo, approach and scan pages and the Buffer
// Assignment window's controls 164, 165 "Revolve", 173 "Name++", 168 "Store" and 1007.
void EnableScanControls(int enable);

}  // namespace quorra
