// Reply encoders of the simulated controller. Each writes a whole reply into the transmit ring or
// nothing: 0 when written, -4 while transmission is disabled, -5 when the ring lacks room.
#pragma once

#include <cstdint>

namespace firmware {

int SendSlowPlot(const int32_t words[6]);
int SendFastPlot(int32_t source, int32_t count, int32_t tipX, int32_t tipY, const int16_t* samples);
int SendScanInProgress(int32_t flag);
int SendScanLine(int32_t buffer, int32_t line, int32_t count, const uint16_t* samples);
int SendMeter(const int32_t words[27]);
int SendHardwareInfo(float frequency, int32_t corvan2, int32_t aux);
int SendScanPrepared(int32_t direction);
int SendEndScan(int32_t direction);
int SendFrameCompleted();

}  // namespace firmware
