#include "control/frame_titles.h"

#include "data/buffer_record.h"
#include "data/mode_banks.h"

namespace quorra {

std::string ControlFrameTitle(const char* caption, const BufferRecord& current, bool viewOnly) {
  static const char* const kModeNames[] = {"STM", "AFM", "ACAFM"};
  std::string title = caption;
  title += ' ';
  title += kModeNames[ModeIndex(current.op_mode, current.sub_mode)];
  if (viewOnly) title += "  View Only";
  return title;
}

}  // namespace quorra
