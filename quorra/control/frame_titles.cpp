#include "control/frame_titles.h"

#include "data/buffer_record.h"

namespace quorra {

// 'S' is STM; every other mode letter is AFM, AC-AFM with the sub-mode 'M'.
std::string ControlFrameTitle(const char* caption, const BufferRecord& current, bool viewOnly)
{
  std::string title = caption;
  title += ' ';
  if (current.op_mode == 'S')
    title += "STM";
  else
    title += current.sub_mode == 'M' ? "ACAFM" : "AFM";
  if (viewOnly) title += "  View Only";
  return title;
}

}  // namespace quorra
