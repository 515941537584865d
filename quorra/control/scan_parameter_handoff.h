#pragma once
// Making a buffer's scan, servo and bias settings live on the controller: the fixed sequence of
// controller operations, and the move of the tip to the start of a new scan area. Every send
// goes through g_controller, so VIEW mode and a group that is not controller-enabled send nothing.

namespace quorra {

// Every scan parameter of the buffer, in the order the controller expects them (the buffer
// parameters first, the scan direction last), then a redraw and the Enable tool's state.
void SendBufferScanParameters(int buffer);
// The bias: in AFM the force set-point takes the bias parameter's place; with the bias-target
// option the bias always goes out and the force set-point also drives output 8.
void SendBufferBias(int buffer);
// The bias, then the servo range and gains and the set-point.
void SendBufferBiasSettings(int buffer);
// Sends the buffer's scan area. With the high voltage and the tip-lift option on, a start that
// jumps by more than one scan length lifts the tip for the move and lowers it afterwards.
void MoveTipToScanStart(int buffer);
// The 26 spectroscopy tip positions.
void RefreshControllerTipPositions();
// Redraws the current buffer; its tile carries the letters of the stored points.
void RedrawCurrentBufferWithPoints();
// Lays the stored points out as an n x n grid over the current buffer, row by row from the top
// line down (A.. for the first row), each at the centre of its cell; the others become empty. The
// controller and the image then take the new points. Only n = 3 and n = 5; any other n changes
// nothing.
void ComputeSpsGridPositions(int n);

// Forgets the start of the last move (start-up state, and tests).
void ResetScanStartMemory();

}  // namespace quorra
