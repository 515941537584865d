#pragma once
// Setting up the grid-spectroscopy array before a scan that takes a sweep at every Nth point:
// the grid from the current buffer's points per line and the chosen divisor, the array the pump
// fills, and the cost of the measurement shown for confirmation.
namespace quorra {

struct SpectroscopyPage;
struct SpsGridInfo;

// 0 when the array is ready for `buffer`; -1 when no regular grid is selected, the grid is too
// large (with the message) or the operator declined. With `ask` the question comes first, so a
// declined set-up leaves the previous grid data and stored points as they were. `copyHeader`
// takes the live point-spectroscopy page's points per sweep into the header kept with the data.
int SetupSpsGrid(int ask, int buffer, int copyHeader);

// Frees the grid array; it then belongs to no buffer (at exit, and tests).
void FreeSpsGrid();

// The sweep kept with the grid data ("bulksweepinfo"): the y range (input low, high), the x range
// (output low, high), the points per sweep, the time per point in microseconds and a spare 0,
// then the y and the x unit. Scripts read them back in x, y order.
void CopyPageSweepToGridHeader(const SpectroscopyPage& page, SpsGridInfo& header);
// The reverse, when a grid curve is shown on the live page: its y and x ranges (also shown), the
// points per curve, the time per point and the units of the first input and of the swept output.
void CopyGridHeaderToPageSweep(const SpsGridInfo& header, SpectroscopyPage& page);
// The header before any grid is set up: both ranges -10 .. 10, "V" and "V", 200 points, 1000 us.
void ResetGridSweepHeader(SpsGridInfo& header);
// The grid-spectroscopy state as the Buffer Assignment window starts it: no array, no grid, no
// points stored, the "bulkdata" constant 100 and the header's start values.
void ResetGridSpectroscopyState();

}  // namespace quorra
