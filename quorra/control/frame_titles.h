#pragma once
// The titles of the Scan and Approach Control and the Servo Control frames: the frame's caption
// followed by the current buffer's microscope mode, and "  View Only" while nothing is sent to the
// controller.
#include <string>

namespace quorra {

struct BufferRecord;

// caption: "Scan and Approach Control" or "Servo Control".
std::string ControlFrameTitle(const char* caption, const BufferRecord& current, bool viewOnly);

}  // namespace quorra
