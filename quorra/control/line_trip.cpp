/*
 * Derives the points in one line trip and, from them, the line rate and the controller frequency,
 * the sample counts kept in g_pointCounts.
 */
#include "control/line_trip.h"

#include "control/controller_state.h"
#include "data/buffer_banks.h"

namespace quorra {

double PointsPerLineTrip(int buffer)
{
  const BufferRecord& record = *g_bufferTable[buffer];
  return 2.0 * record.samples_x *
         (1.0 + 0.02 * g_scanSettings.OverscanXPrcnt + 0.01 * record.calibration.values[kCalHysteresisX]);
}

PointCounts g_pointCounts;

void UpdatePointCounts()
{
  // With 640 points, a line_freq of 2 and a frequency of 20 this is 500000 / 25600 = 19.5, cut to
  // 19. The limits are tested before the cast, which is undefined for an infinite value.
  const double c =
      0.5 * 1e6 /
      (PointsPerLineTrip(g_currentBuffer) * g_bufferTable[g_currentBuffer]->line_freq * g_hardwareInfo.frequency);
  // A rate or size of 0 makes the quotient infinite: the most samples then.
  const int32_t samples = c < 1.0 ? 1 : c > 50.0 ? 50 : static_cast<int32_t>(c);
  g_pointCounts.smoothing = g_scanSettings.smooth_scan ? samples : 1;
  g_pointCounts.averaging = g_scanSettings.average_input ? samples : 1;
}

}  // namespace quorra
