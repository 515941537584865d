#pragma once
// Values that image data-file headers and the preference file carry besides the buffer records
// and the scan settings.
#include <cstdint>

namespace quorra {

// Grid-spectroscopy settings: the "bulkdata" and "bulksweepinfo" lines, in the order written.
struct SpsGridInfo {
  int32_t format = 2;      // format number
  int32_t constant = 100;  // the array's constant
  int32_t points = 0;      // points per spectrum, 1 to 2048
  int32_t count = 0;       // spectra stored
  int32_t mode = 0;        // spectroscopy mode byte, 11 for a grid
  int32_t step = 0;        // grid step in pixels
  float sweep[7] = {};     // point-spectroscopy sweep in force when the grid was set up
  char text1[10] = {};
  char text2[10] = {};
};

extern SpsGridInfo g_gridSpectroscopy;
// The three stored atom-tracking values ("atomtrackhdr").
extern float g_atomTrackHeader[3];
// The ESD approach page's voltage ramp: aux_from, aux_to, aux_dwell, aux_step.
extern float g_esdRamp[4];

}  // namespace quorra
