// Main loop of the simulated controller firmware. The loop's pass is a function of its own so that
// tests can step the firmware pass by pass; the firmware thread runs main(), which adds the pacing
// sleep.
#pragma once

namespace firmware {

// Sets up what every start of the firmware sets up, then runs passes until gKillMainThread is set;
// returns 0. Runs on the firmware thread.
int main();

// The start of main(): the transmit ring, the spectroscopy settings, the DAC calibrations with the
// high-voltage flag and the scan engine. Everything else keeps its value from an earlier run.
void InitFirmware();

// One pass of the main loop: the idle task, then, while active, the board status and the slices.
// True when the pacing sleep is due.
bool MainLoopPass();

// Every module's state back to its power-on values, so that each test starts from a fresh board.
void ResetFirmware();

}  // namespace firmware
