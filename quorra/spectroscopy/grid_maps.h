#pragma once
// Images computed from grid spectra: each pixel of the current image buffer takes one number
// reduced from the spectroscopy curve of its grid cell (force-curve trigger, adhesion and
// stiffness, or the mean current, slope, logarithmic slope and barrier height between the live
// point-spectroscopy page's two cursors), written as the buffer's samples with a name, a unit and
// a scale of their own.
#include <cstdint>

namespace quorra {

enum SpsMapKind : int32_t {
  kMapTrigger = 1,
  kMapAdhesionZ = 2,
  kMapAdhesionV = 3,
  kMapStiffness = 4,
  kMapAverageCurrent = 10,
  kMapSlope = 11,
  kMapLogSlope = 12,
  kMapBarrierHeight = 13,
};

// The kind the image window's kind tools chose; 0 until one is chosen.
extern int32_t g_spsMapKind;

// The map kind a kind tool (246 to 250, 253 to 255) selects, -1 for any other tool.
int SpsMapKindOfTool(int tool);

// The first live buffer of grid data (types 9 and 10) while a grid array with a step exists; -1 none.
int FindSpectroscopyGridBuffer();

// Result codes of ComputeMapData.
inline constexpr int kMapCurveOutsideGrid = -1;
inline constexpr int kMapCursorUnreached = -2;

// What the scan-only pass finds: the target's scale (codes per unit), the factor the values are
// multiplied by before they are stored, and the unit prefix (' ' none, 'p', '\xB5', 'm', 'k').
struct MapScale {
  float scale = 1.0f;
  float factor = 1.0f;
  char prefix = ' ';
};

// The per-pixel computation over the grid buffer's rows (never more than the target has) and the
// target's columns. With `scanOnly` it fills `scan` from the range of the values; otherwise it
// stores each value times `factor` as the target's code. 0, or one of the codes above.
int ComputeMapData(int kind, int gridBuffer, int target, bool scanOnly, float factor, MapScale* scan);

// The command of tool 245: the map of g_spsMapKind into the current buffer, with its messages.
void ComputeSpectroscopyMap();

}  // namespace quorra
