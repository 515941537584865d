// The Buffer Info window's texts: the parameter column of a buffer, the processing history newest
// first, the numbers within groups, and a zero Z unit size that must not divide.
#include <cstring>

#include <gtest/gtest.h>

#include "../data/buffer_test_support.h"
#include "data/buffer_banks.h"
#include "display/buffer_info.h"

namespace quorra::test {
namespace {

class BufferInfoTest : public BufferTest {};

TEST_F(BufferInfoTest, HistoryIsReadNewestFirstAndSkipsUnknownCodes)
{
  BufferRecord& r = Buffer(0);
  struct Case {
    uint8_t codes[8];
    int index;
    const char* text;
  };
  // The index is the next free slot of the ring, as the processing steps leave it.
  for (const Case& c :
       {Case{{64, 66, 0, 0, 0, 0, 0, 0}, 2, "Le Fl "},
        Case{{7, 0, 0, 0, 0, 0, 0, 113}, 1, "Co En "},   // wraps from 0 to 7
        Case{{20, 99, 74, 0, 0, 0, 0, 0}, 3, "Iv Ft "},  // 99 has no abbreviation
        Case{{68, 68, 68, 68, 68, 68, 68, 68}, 6, "Ro Ro Ro Ro Ro Ro Ro Ro "}, Case{{0, 0, 0, 0, 0, 0, 0, 0}, 3, ""}}) {
    std::memcpy(r.filter_history, c.codes, 8);
    r.filter_history_index = c.index;
    EXPECT_EQ(ProcessingHistoryText(r), c.text) << c.text;
  }
}

TEST_F(BufferInfoTest, ColumnOfAnStmAndAnAfmBuffer)
{
  BufferRecord& stm = Buffer(0);
  std::strcpy(stm.buffername, "topo");
  stm.op_mode = 'S';
  stm.samples_x = 256, stm.samples_y = 128;
  stm.tip_bias = 0.5f;
  stm.length_x = 100.0f, stm.length_y = 50.0f;
  stm.servo_range = 2.0f;
  stm.calibration.values[kCalZSens] = 15.0f;
  stm.z_unit_factor = 10.0f;
  std::strcpy(stm.z_unit, "nm");
  stm.calibration.values[kCalConversion] = 1.0f;
  stm.calibration.values[kCalServoSense] = 1.0f;
  stm.collect_mode = 1;
  stm.scan_dir = 1;
  stm.rt_smooth = 1, stm.rt_median = 1;
  const std::vector<std::string> s = BufferInfoColumn(0);
  ASSERT_EQ(s.size(), static_cast<size_t>(kBufferInfoRows));
  EXPECT_EQ(s[0], "1");
  EXPECT_EQ(s[1], "topo");
  EXPECT_EQ(s[2], "STM");
  EXPECT_EQ(s[4], "256x128");
  EXPECT_EQ(s[5].substr(0, 4), "Tip@");
  EXPECT_EQ(s[6], "n.a.");
  EXPECT_EQ(s[7], "100.0");
  EXPECT_EQ(s[8], "50.0");
  EXPECT_EQ(s[15], "3.0nm");  // 2 V x 15 A/V / 10 A per nm
  EXPECT_EQ(s[16], "   down");
  EXPECT_EQ(s[17], "left->right");
  EXPECT_EQ(s[20], "smth mdn");
  EXPECT_EQ(s[25], "15.00");
  EXPECT_EQ(s[26], "1.0nA/V");
  EXPECT_EQ(s[27], "reverse");

  BufferRecord& afm = Buffer(1);
  afm.op_mode = 'A';
  afm.servo_range = 2.0f;
  afm.calibration.values[kCalZSens] = 15.0f;
  afm.z_unit_factor = 0.0f;  // from an old file: the servo range stays in Angstrom
  std::strcpy(afm.z_unit, " \xc5");
  afm.collect_mode = 2;
  afm.calibration.values[kCalServoSense] = -1.0f;
  const std::vector<std::string> a = BufferInfoColumn(1);
  EXPECT_EQ(a[0], "2");
  EXPECT_EQ(a[2], "AFM");
  EXPECT_EQ(a[5], "n.a.");
  EXPECT_EQ(a[11].back(), 'V');
  EXPECT_EQ(a[15], "30.0 \xc5");
  EXPECT_EQ(a[16], "    up");
  EXPECT_EQ(a[17], "right->left");
  EXPECT_EQ(a[26].substr(a[26].size() - 4), "nm/V");
  EXPECT_EQ(a[27], "forward");
}

TEST_F(BufferInfoTest, NumbersWithinGroupsAndTheCount)
{
  StoreBufferCount(5);
  for (int b = 0; b < 5; ++b) Buffer(b).Group_id = b < 4 ? 0 : 4;
  EXPECT_EQ(GroupMemberNumbers(), (std::vector<int>{1, 2, 3, 4, 1}));
  EXPECT_EQ(BufferCountText(), "#  BUFFERS: 5");
}

}  // namespace
}  // namespace quorra::test
