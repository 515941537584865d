#pragma once
// The rules behind the Advanced Scan page: the points per line of all buffers and what has to
// happen to the data and the stored spectroscopy points when it changes, the sample tilt, the
// overscan margins and the square scan.
#include <cstdint>

namespace quorra {

// Brings a typed resolution to the allowed values (even, 50 or 64 with the USB interface up to
// 1024), with one warning for each adjustment.
void ValidateResolution(int& points);
// Gives every live buffer `points` points per line and lines. Refused with a message while a scan
// runs (from the page and from scripts alike: the pump writes into the buffers). With a bias
// series the operator confirms that all data go; otherwise the data are kept in temporary files
// and loaded back. The stored spectroscopy points follow the new resolution only once the change
// was made. 1 when changed, 0 when nothing changed.
int ChangeResolution(int points);
// Every live buffer takes columns x rows (valid counts cut to it) as single buffers, under the
// sample-memory gate, and the sample memory is laid out anew.
void SetAllBufferSizes(int columns, int rows);

// Sample tilt compensation in degrees along x (axis 0) or y (1) for the buffer's group, limited to
// 45 in magnitude; Tip Home is off while a tilt is set. The value set.
float SetSampleTilt(int axis, int buffer, float degrees);
// Overscan in percent on each side for x (0) or y (1): 0 to 10, else refused (false). The line
// rate keeps its time per point; the area moves into the range when the margins need it.
bool SetOverscan(int axis, float percent);
// Inverts the current buffer's square scan; when it becomes square both lengths become the smaller
// room, around the kept centre when the origin is the centre.
void ToggleScanSquare();
// Tip Home (return to the scan origin after a scan): switching it off while idle blocks continue.
void ToggleTipHome();
// Hold X&Y: the controller holds the tip where it is in x and y (and the slow scan with it).
extern int32_t g_holdXY;

}  // namespace quorra
