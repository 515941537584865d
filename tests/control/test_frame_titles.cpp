// The control frames are titled by the current buffer's microscope mode, with the view-only note.
#include <gtest/gtest.h>

#include "control/frame_titles.h"
#include "data/buffer_record.h"

namespace quorra::testing {
namespace {

TEST(FrameTitles, ModeAndViewOnlyNote)
{
  struct Case {
    const char* caption;
    char mode, subMode;
    bool viewOnly;
    const char* title;
  } cases[] = {
      {"Scan and Approach Control", 'S', '0', false, "Scan and Approach Control STM"},
      {"Scan and Approach Control", 'A', '0', false, "Scan and Approach Control AFM"},
      {"Scan and Approach Control", 'A', 'M', true, "Scan and Approach Control ACAFM  View Only"},
      {"Servo Control", 'S', '0', true, "Servo Control STM  View Only"},
      {"Servo Control", 'A', 'M', false, "Servo Control ACAFM"},
      // Every letter but 'S' is titled by its sub-mode alone, as 'A' is.
      {"Scan and Approach Control", 'X', '0', false, "Scan and Approach Control AFM"},
      {"Servo Control", '\0', 'M', true, "Servo Control ACAFM  View Only"},
      {"Servo Control", 'S', 'M', false, "Servo Control STM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    BufferRecord record{};
    record.op_mode = c.mode;
    record.sub_mode = c.subMode;
    EXPECT_EQ(ControlFrameTitle(c.caption, record, c.viewOnly), c.title);
  }
}

}  // namespace
}  // namespace quorra::testing
