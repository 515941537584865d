/*
 * Drives three script members by name, GetImageData, ZoomData and DataSource, and checks both the
 * replies and the state they leave in the buffers, the stored points and the command log.
 * GetImageData keeps its read position between calls, so the order of the ReadImage calls within a
 * test is part of what is tested. The fixture resets that position and refills the picture before
 * each test.
 */
#include <gtest/gtest.h>

#include "../control/command_log_controller.h"
#include "app/work_blocks.h"
#include "data/deferred_action.h"
#include "display/rendering.h"
#include "scripting_test_support.h"
#include "spectroscopy/spectroscopy_page.h"

using namespace quorra;
using namespace quorra::automation;

namespace {

class ImageTransferMembers : public test::AutomationBuffers {
 protected:
  void SetUp() override
  {
    AutomationBuffers::SetUp();
    ResetImageReadPosition();
    // A failed allocation leaves SetUp here, before the loop below writes through g_displayPixels.
    ASSERT_TRUE(AllocateDisplayPixels());
    // Buffer 1's picture (64 x 64) holds the pixel number modulo 251.
    for (int i = 0; i < 64 * 64; ++i) g_displayPixels[i] = uint8_t(i % 251);
  }
  void TearDown() override
  {
    FreeWorkBlocks();
    AutomationBuffers::TearDown();
  }
  struct Read {
    int32_t result;
    std::vector<int> bytes;
    int32_t firstRow, lastRow;
  };
  // Sets how many pixels count as drawn, then lets GetImageData fill the five arguments in place:
  // bytes, width, height, first row, last row. The sizes and rows are looked at only when the call
  // reports new data; otherwise both rows stay 0.
  Read ReadImage(int32_t drawn)
  {
    StoreDrawnCount(CurrentRecord(), drawn);
    std::vector<Value> args{Value{}, Value{}, Value{}, Value{}, Value{}};
    Read r{Call("GetImageData", args).result.number == 1 ? 1 : 0, {}, 0, 0};
    for (const Value& v : args[0].array) {
      EXPECT_EQ(v.type, VarType::Byte);
      r.bytes.push_back(int(v.number));
    }
    if (r.result) {
      EXPECT_EQ(args[1], Value::MakeLong(64));
      EXPECT_EQ(args[2], Value::MakeLong(64));
      r.firstRow = int32_t(args[3].number);
      r.lastRow = int32_t(args[4].number);
    }
    return r;
  }
};

// The modulo is taken on the absolute pixel number, so a run starting at 100 matches the picture
// from pixel 100 on. Rows start with different values (0, 64, 128, 192, 5), so a read that is off
// by a row shows up.
std::vector<int> Pixels(int from, int count)
{
  std::vector<int> v;
  for (int i = from; i < from + count; ++i) v.push_back(i % 251);
  return v;
}

}  // namespace

TEST_F(ImageTransferMembers, ImageDataStreamsNewPixelsAndReadsEveryPixelOfAFrame)
{
  Read whole = ReadImage(64 * 64);
  EXPECT_EQ(whole.result, 1);
  EXPECT_EQ(whole.bytes, Pixels(0, 64 * 64));  // the last pixel included
  EXPECT_EQ(whole.firstRow, 0);
  EXPECT_EQ(whole.lastRow, 63);
  EXPECT_EQ(ReadImage(64 * 64).result, 0);  // nothing new

  // A new frame: the first 100 pixels, then the rest from where the last call stopped.
  EXPECT_EQ(ReadImage(100).bytes, Pixels(0, 100));
  EXPECT_EQ(ReadImage(100).result, 0);
  const Read rest = ReadImage(64 * 64);
  EXPECT_EQ(rest.bytes, Pixels(100, 64 * 64 - 100));
  EXPECT_EQ(rest.firstRow, 1);  // 100 / 64
  EXPECT_EQ(rest.lastRow, 63);  // 4096 / 64 = 64, kept on the picture
  // A frame that stops one pixel short still hands its last pixel over afterwards.
  EXPECT_EQ(ReadImage(64 * 64 - 1).bytes, Pixels(0, 64 * 64 - 1));
  EXPECT_EQ(ReadImage(64 * 64).bytes, Pixels(64 * 64 - 1, 1));
}

TEST_F(ImageTransferMembers, DownwardFrameIsReadFromThePictureEndWithoutStepingInFrontOfIt)
{
  CurrentRecord().scan_dir = 1;
  const Read line = ReadImage(64);
  // With scan_dir 1 the first 64 drawn pixels are the picture's last row, pixels 4032 to 4095.
  EXPECT_EQ(line.bytes, Pixels(64 * 63, 64));
  EXPECT_EQ(line.firstRow, 62);  // 64 - 64 / 64 - 1
  EXPECT_EQ(line.lastRow, 63);
  const Read rest = ReadImage(64 * 64);
  EXPECT_EQ(rest.bytes, Pixels(0, 64 * 63));  // starts at pixel 0, never before it
}

TEST_F(ImageTransferMembers, ZoomEnlargesARectangleOfTheSourceIntoTheTarget)
{
  BufferRecord& source = BufferAt(0);
  source.start_x = 100.0f;  // Angstrom
  source.start_y = -50.0f;
  source.length_x = 64.0f;  // nm
  source.length_y = 32.0f;
  // Each sample holds its own index, so a copied value tells which source pixel it came from.
  for (int i = 0; i < 64 * 64; ++i) source.samples[i] = uint16_t(i);
  StoreValidCount(source, 64 * 64);
  // Columns 16 .. 48 and rows 8 .. 40 (1-based corners given in reverse order).
  std::vector<Value> args{Value::MakeShort(49), Value::MakeShort(41), Value::MakeShort(17),
                          Value::MakeShort(9),  Value::MakeShort(1),  Value::MakeShort(2)};
  ASSERT_EQ(Call("ZoomData", args).result, Value::MakeBool(true));
  const BufferRecord& target = BufferAt(1);
  // Starts are in Angstrom and lengths in nm, hence 64 nm as 640: 100 + 160 = 260. The width stays
  // in nm, 32.
  EXPECT_FLOAT_EQ(target.start_x, 100.0f + 16.0f / 64.0f * 640.0f);
  EXPECT_FLOAT_EQ(target.length_x, 32.0f / 64.0f * 64.0f);
  EXPECT_FLOAT_EQ(target.start_y, -50.0f + 8.0f / 64.0f * 320.0f);
  EXPECT_FLOAT_EQ(target.length_y, 32.0f / 64.0f * 32.0f);
  EXPECT_EQ(LoadValidCount(target), 64 * 64);
  // Row 8, column 16 is sample 528.
  EXPECT_EQ(target.samples[0], source.samples[8 * 64 + 16]);  // the rectangle's corner

  const struct {
    int16_t x1, y1, x2, y2, from, to;
  } refused[] = {
      {1, 1, 10, 30, 1, 2},   // 9 columns wide
      {1, 1, 30, 30, 31, 2},  // no buffer 31
      {1, 1, 30, 30, 1, 0},
      {40, 1, 80, 30, 1, 2},  // beyond the source's 64 columns
  };
  // These calls answer false.
  for (const auto& r : refused) {
    std::vector<Value> a{Value::MakeShort(r.x1), Value::MakeShort(r.y1),   Value::MakeShort(r.x2),
                         Value::MakeShort(r.y2), Value::MakeShort(r.from), Value::MakeShort(r.to)};
    EXPECT_EQ(Call("ZoomData", a).result, Value::MakeBool(false)) << r.x1 << " " << r.x2 << " " << r.from;
  }
}

TEST_F(ImageTransferMembers, NewDataSourceIsSentAndForgetsTheTipPositions)
{
  std::vector<std::string> log;
  quorra::testing::CommandLogController logger(log);
  test::ScopedController useLogger(logger);
  CurrentRecord().source_mode = 1;
  g_storedPoints[3] = {10, 20};
  // Cleared so that the state and action checked at the end can come only from the Put of 99.
  g_deferredAction = {};

  Put("DataSource", Value::MakeLong(1));  // unchanged: nothing happens
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(g_storedPoints[3].x, 10);

  Put("DataSource", Value::MakeLong(99));
  EXPECT_EQ(CurrentRecord().source_mode, 99);
  // Comparing the whole log also fixes the order of the two commands and rules out further ones.
  EXPECT_EQ(log, (std::vector<std::string>{"SendBufferParameters(0)", "DefineDataSources()"}));
  // An x of -1 marks the stored point as forgotten.
  EXPECT_EQ(g_storedPoints[3].x, -1);
  EXPECT_EQ(g_deferredAction.state, 1);
  EXPECT_EQ(g_deferredAction.action, 1);
  EXPECT_EQ(Get("DataSource").result, Value::MakeLong(99));
}
