#pragma once
// Setting up the grid-spectroscopy array before a scan that takes a sweep at every Nth point:
// the grid from the current buffer's points per line and the chosen divisor, the array the pump
// fills, and the cost of the measurement shown for confirmation.
namespace quorra {

// 0 when the array is ready for `buffer`; -1 when no regular grid is selected, the grid is too
// large (with the message) or the operator declined. With `ask` the question comes first, so a
// declined set-up leaves the previous grid data and stored points as they were. `copyHeader`
// takes the live point-spectroscopy page's points per sweep into the header kept with the data.
int SetupSpsGrid(int ask, int buffer, int copyHeader);

// Frees the grid array; it then belongs to no buffer (at exit, and tests).
void FreeSpsGrid();

}  // namespace quorra
