// Link to the controller's second processor, which runs the Z feedback loop and the pulses on the
// real board. The simulation has no second processor: commands go nowhere and answer 0.
#pragma once

#include <array>
#include <cstdint>

namespace firmware {

// Command code, answer, value, further words.
using SlaveCommand = std::array<int32_t, 9>;

// Sends a command to the second processor and returns its answer word.
int32_t SendCommandToSlave(SlaveCommand& command);
int32_t WriteDSP(const int32_t* words, int32_t count);
int32_t ReadDSP(int32_t* words, int32_t count);
int32_t ReadFromSlave(int32_t* word);
int32_t WriteToSlave(int32_t word);

}  // namespace firmware
