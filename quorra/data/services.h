#pragma once
// What the other subsystems ask of the windows of data buffers, files and settings: the setup sheet, the
// comments window and the preference-set chooser. The main window registers the implementation at start-
// up.
// Until a window serves a member, the accessor's recording stand-in takes the call
// (platform/service_stand_in.h).
#include "platform/service_stand_in.h"

namespace quorra {

// result, member, parameters, stand-in result, the window that serves it
#define QUORRA_DATA_SERVICES(M)                                                                         \
  /* Shows the setup sheet modally: 1 when closed with OK, 0 otherwise. */                              \
  M(int, ShowSetupSheet, (), 0, MainFrame)                                                              \
  /* The comment text changed (a load, a clear or an edit): the Comments window shows it. */            \
  M(void, CommentsChanged, (), , Comments)                                                              \
  /* The image window placed a calibration point: the open tabulation dialog shows the new lists. */    \
  M(void, CalFactorListsChanged, (), , CalFactor)                                                       \
  /* The image window ended its grid-point tool: the shown tabulation dialog offers to reactivate */    \
  /* placement, its point list disabled, and the current buffer is redrawn. */                          \
  M(void, GridPointToolEnded, (), , CalFactor)                                                          \
  /* A calibration script opens the tabulation dialog with an instruction, a mode (an axis letter; 0 */ \
  /* hides it, other modes open nothing), a series and the Skip code; the dialog's result. */           \
  M(int, RunCalFactorTabulator, (const char* text, int axis, int series, int skipCode), 0, MainFrame)   \
  /* While the setup sheet is open: its Misc (0) or Calibration (1) page disabled (0), enabled (1), */  \
  /* added (2) or removed (3). */                                                                       \
  M(void, AccessSetupPage, (int page, int action), , SetupSheet)

QUORRA_DECLARE_SERVICES(DataServices, QUORRA_DATA_SERVICES, data)

}  // namespace quorra
