#include "control/line_trip.h"

#include "data/buffer_banks.h"

namespace quorra {

double PointsPerLineTrip(int buffer)
{
    const BufferRecord& record = *g_bufferTable[buffer];
    return 2.0 * record.samples_x *
           (1.0 + 0.02 * g_scanSettings.OverscanXPrcnt + 0.01 * record.calibration.values[kCalHysteresisX]);
}

}  // namespace quorra
