#pragma once
// The dates of the update check: [0] today, rewritten by the main window's clock; [1] the date of
// the next check, which the start-up file keeps from one run to the next. Both are OLE date
// numbers (days since 30 December 1899).
namespace quorra {

extern double g_updateDates[2];

}  // namespace quorra
