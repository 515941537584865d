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

// 0 when the named set was made current, -1 when it already is current (letter case ignored) or
// its preference file cannot be read.
short SwitchPreferenceFile(const char* setName);

// Enters the view-only state; callers check that g_viewOnly is 0.
void EnterViewMode();

// Asks whether to keep the data in the buffers: -1 when cancelled (nothing changed), 0 when
// nothing was kept (on No the data are dropped), else the number of temporary files written, one
// per group whose first buffer holds data.
int KeepBuffersInTempFiles(const char* prefix);
// Empties every live buffer, then loads back each kept group at its old position and deletes its
// temporary files (".STP", ".ivs", ".ech", ".xt1", ".xts"). `count` is not used.
void RestoreBuffersFromTempFiles(int count, const char* prefix);

// Enables or disables the acquisition controls: the servo, approach and scan pages and the Buffer
// Assignment window's controls 164, 165 "Revolve", 173 "Name++", 168 "Store" and 1007.
void EnableScanControls(int enable);

}  // namespace quorra
