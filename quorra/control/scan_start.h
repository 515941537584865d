#pragma once
// Starting and stopping a scan from the windows, the automatic start after an approach and
// automation: the start checks in their fixed order, then the commands that make the controller
// scan; the stop with its offer to keep a partial frame.
namespace quorra {

enum ScanMode { ScanNew = 1, ScanContinue = 2 };

// 1 when the scan command was sent; 0 when a check refused (with its message) or the operator
// declined a question. Every check of every buffer runs before anything about the group changes.
int StartScan(int mode);
// Sends the stop; a frame scheduled for saving is offered for saving now. With force 0 nothing
// happens while no scan runs. Always 1.
int StopScan(int force);

// When the current buffer's group holds more than one buffer, empties the filter history of each.
void ClearGroupFilterHistory();

// The controller keeps one line of every buffer side by side, each at buffer index x samples per
// line, in a store of this many samples.
inline constexpr int kControllerLineStoreSamples = 7680;

}  // namespace quorra
