// The page data model, its buffer operations and the derived curves, against hand-computed values.
#include <gtest/gtest.h>

#include "page_fixture.h"
#include "spectroscopy/derived_curves.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/spectroscopy_point_record.h"

namespace quorra::test {
namespace {

// Checks the layout byte by byte: three floats at offsets 0, 4 and 8, the direction at 12 followed
// by three zero bytes, and valid as a four-byte word at 16. For example 1.5f is 0x3FC00000 and is
// stored as 00 00 C0 3F.
TEST(SpectroscopyPointRecord, IsTwentyLittleEndianBytesAndReadsBack)
{
  SpectroscopyPoint p{1.5f, -2.0f, 0.25f, 1, {0, 0, 0}, 1};
  uint8_t record[kPointRecordSize];
  EncodePoint(p, record);
  const uint8_t expected[kPointRecordSize] = {0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00,
                                              0x80, 0x3E, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(0, std::memcmp(record, expected, kPointRecordSize));
  const SpectroscopyPoint back = DecodePoint(record);
  EXPECT_EQ(back.x, 1.5f);
  EXPECT_EQ(back.y, -2.0f);
  EXPECT_EQ(back.commanded, 0.25f);
  EXPECT_EQ(back.direction, 1);
  EXPECT_EQ(back.valid, 1u);
}

using PageModel = PageTest;

TEST_F(PageModel, ClearKeepsThePlanAndUndoRestoresOnce)
{
  // A reference into the live buffer, so the later checks on p see what the clear and the restore
  // did in place.
  SpectroscopyPoint& p = page->buffers[4].points[7];
  p = {1, 2, 3, 1, {}, 1};
  // The same point in the derived half, which starts at kMaxSweepPoints; the copy and the restore
  // have to carry both halves.
  page->buffers[4].points[kMaxSweepPoints + 7] = {5, 6, 3, 1, {}, 1};
  page->data_channels = 10;
  SaveUndo(*page, 4);
  ClearBuffer(*page, 4);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(p.valid, 0u);
  EXPECT_EQ(p.commanded, 3) << "the planned value survives a clear";
  EXPECT_EQ(p.direction, 1);
  EXPECT_FALSE(UndoValid(*page, 4)) << "undo validity is the valid word of point 0";
  // Only point 7 was filled, so the saved point 0 is invalid and the copy counts as absent.
  // Setting its word by hand makes the copy usable without changing the values under test.
  page->undo[4].points[0].valid = 1;
  RestoreFromUndo(*page, 4);
  EXPECT_EQ(p.y, 2);
  EXPECT_EQ(page->buffers[4].points[kMaxSweepPoints + 7].y, 6);
  EXPECT_FALSE(UndoValid(*page, 4)) << "one restore consumes the copy";
}

TEST_F(PageModel, HasDataLooksAtTheRawHalfForAnyBuffer)
{
  page->data_channels = 5;
  // Buffer 30 gets a valid point in its derived half only. The query for any buffer (-1) ignores
  // it, while the query for buffer 30 finds it once the derived half is shown.
  page->buffers[30].points[kMaxSweepPoints + 2].valid = 1;
  EXPECT_FALSE(HasData(*page, -1)) << "derived data alone is no data";
  page->shownHalf = 1;
  EXPECT_TRUE(HasData(*page, 30));
  // The derived half is still the one shown here, so this raw point also proves that -1 reads the
  // raw half whatever is on display.
  page->buffers[77].points[4].valid = 1;
  EXPECT_TRUE(HasData(*page, -1));
}

TEST_F(PageModel, AllInformationRecordsAreClearedWithTheBuffers)
{
  // Every record is dirtied first, so a clear that stops short of the last buffer is caught. A
  // cleared tip position is -1, not 0.
  for (SpectroscopyBufferInfo& info : page->bufferInfo) {
    info.acq_tip_pos_x = 5;
    info.assoc_image_n[0] = 'a';
  }
  ClearAllBuffers(*page);
  for (const SpectroscopyBufferInfo& info : page->bufferInfo) {
    EXPECT_EQ(info.acq_tip_pos_x, -1);
    EXPECT_EQ(info.assoc_image_n[0], '\0');
  }
}

TEST_F(PageModel, OverlayOfPreviousBuffersWrapsFromAToZ)
{
  // Two buffers before 1 are 0 and -1, and -1 wraps to 25. The wrap stays within the 26 letters
  // although the page holds more buffers.
  page->currentBuffer = 1;
  page->overlay = 1;
  page->nr_overlay_buf = 2;
  MarkOverlayBuffers(*page);
  EXPECT_EQ(page->overlayFlags[1], 1);
  EXPECT_EQ(page->overlayFlags[0], 1);
  EXPECT_EQ(page->overlayFlags[25], 1);
  EXPECT_EQ(page->overlayFlags[24], 0);
}

TEST_F(PageModel, SmoothingUsesTheAlreadySmoothedNeighbourAndExtrapolatesTheEnds)
{
  // Inner points average in place from left to right: (0 + 3 + 0) / 3 = 1, then (1 + 0 + 3) / 3 =
  // 4/3, then (4/3 + 3 + 0) / 3 = 13/9. The ends follow by extrapolation: 2 x 1 - 4/3 = 2/3 and 2
  // x 13/9 - 4/3 = 14/9. Averaging from a copy of the old values would give other results.
  FillY(0, {0, 3, 0, 3, 0});
  SmoothCurve(*page);
  const float expected[] = {2.0f / 3, 1, 4.0f / 3, 13.0f / 9, 14.0f / 9};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(page->buffers[0].points[i].y, expected[i], 1e-6) << i;
}

TEST_F(PageModel, SmoothingATwoPointCurveLeavesIt)
{
  // Two points have no inner point to average and nothing to extrapolate from.
  FillY(0, {1, 5});
  SmoothCurve(*page);
  EXPECT_EQ(page->buffers[0].points[0].y, 1);
  EXPECT_EQ(page->buffers[0].points[1].y, 5);
}

TEST_F(PageModel, ZeroCurrentIsTheLineThroughTheFirstNonNegativeGridPoints)
{
  page->output_low = -1;
  page->output_high = 1;
  page->data_channels = 200;
  // y = 2x + 0.5 on the grid x_j = -1 + j / 100: the line through points 100 and 101 meets x = 0 at 0.5.
  for (int j = 0; j < 200; ++j) page->buffers[0].points[j].y = 2.0f * (-1.0f + j * 0.01f) + 0.5f;
  // Point 100 lies at x = 0, where the curve reads 0.5. Subtracting that offset from the curve
  // brings the point to 0.
  ASSERT_TRUE(SubtractZeroCurrent(*page));
  EXPECT_NEAR(page->zeroCurrent, 0.5f, 1e-4);
  EXPECT_NEAR(page->buffers[0].points[100].y, 0.0f, 1e-4);

  // A sweep starting at 0 is refused, and the user is told so in exactly one message box.
  page->output_low = 0;
  EXPECT_FALSE(SubtractZeroCurrent(*page));
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text, "no I[0]");
}

TEST_F(PageModel, BufferArithmeticKeepsPointsWhoseConditionFails)
{
  FillY(0, {6, 6, 6, 6});
  FillY(1, {2, 0, 3, 3});
  page->buffers[1].points[3].valid = 0;
  // The target starts at 9 so that skipped points stand out: 6 / 2 = 3, the zero divisor keeps 9,
  // 6 / 3 = 2, and the invalid point keeps 9.
  FillY(2, {9, 9, 9, 9});
  CombineBuffers(*page, 0, 1, 2, '/');
  const float quotient[] = {3, 9, 2, 9};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(page->buffers[2].points[i].y, quotient[i]) << i;
  // Point 0 holds 6 and 2 in the sources, which no operation alters, so each row starts from the
  // same values. The code i negates the first source and ignores the second.
  struct Case {
    char op;
    float expected;
  } cases[] = {{'*', 12}, {'+', 8}, {'-', 4}, {'i', -6}};
  for (const Case& c : cases) {
    CombineBuffers(*page, 0, 1, 2, c.op);
    EXPECT_EQ(page->buffers[2].points[0].y, c.expected) << c.op;
  }
}

TEST_F(PageModel, MirroringTheXAxisUsesTheValidRange)
{
  page->data_channels = 3;
  const float xs[] = {1, 2, 4};
  for (int i = 0; i < 3; ++i) page->buffers[0].points[i] = {xs[i], 0, 0, 0, {}, 1};
  // Each x becomes 1 + 4 - x. Source and target are the same buffer, so the range has to be found
  // before the first point is rewritten.
  CombineBuffers(*page, 0, 0, 0, 'I');
  EXPECT_EQ(page->buffers[0].points[0].x, 4);
  EXPECT_EQ(page->buffers[0].points[2].x, 1);
}

TEST_F(PageModel, RangeOfAFlatCurveIsCentredAndClipped)
{
  FillY(0, {3, 3, 3});
  float low = 0, high = 0;
  // A flat curve has no height, so the range is opened by 0.02 on each side of 3. Once the values
  // differ, the second call returns the plain minimum and maximum with no margin.
  FindYRange(*page, 0, low, high, 0, -10, 10);
  EXPECT_NEAR(low, 2.98f, 1e-5);
  EXPECT_NEAR(high, 3.02f, 1e-5);
  page->buffers[0].points[1].y = -1;
  FindYRange(*page, 0, low, high, 0, -10, 10);
  EXPECT_EQ(low, -1);
  EXPECT_EQ(high, 3);
}

TEST_F(PageModel, RawIndexAddsTheEarlierPhasesAndIsBounded)
{
  page->phases[0].points = 30;
  page->phases[1].points = 100;
  page->phases[2].points = 70;
  page->currentPhase = 2;
  // Phases 0 and 1 put 30 + 100 points ahead, so point 5 is at 135; the current phase's own 70 do
  // not count. Point 1917 reaches 2047, the last raw index.
  EXPECT_EQ(RawPointIndex(*page, 5), 135);
  EXPECT_EQ(RawPointIndex(*page, 1918), -1) << "past the raw half";
  EXPECT_EQ(RawPointIndex(*page, 1917), 2047);
  EXPECT_EQ(RawPointIndex(*page, -1), -1);
}

// Derived curves on a sweep from 0 to 3 V in 3 points: step (3 - 0) / 3 = 1, nominal x 0, 1, 2.
class DerivedCurves : public PageTest {
 protected:
  void SetUp() override
  {
    // The base set-up runs first because the lines after it write through page.
    PageTest::SetUp();
    page->output_low = 0;
    page->output_high = 3;
  }
  // Reads the derived half of buffer 0, where the curve functions leave their results beside the
  // untouched raw points.
  float Derived(int i) const { return page->buffers[0].points[kMaxSweepPoints + i].y; }
};

TEST_F(DerivedCurves, SlopeIsAForwardDifferenceWithTheLastValueRepeated)
{
  // With a step of 1 the slopes are 1 - 0 = 1 and 4 - 1 = 3. The last point has no successor and
  // takes the 3 again.
  FillY(0, {0, 1, 4});
  ASSERT_TRUE(SetDisplayModeCode(*page, 1));
  ComputeDerivedCurve(*page, 0, 0);
  EXPECT_EQ(page->shownHalf, 1);
  EXPECT_EQ(Derived(0), 1);
  EXPECT_EQ(Derived(1), 3);
  EXPECT_EQ(Derived(2), 3);
}

TEST_F(DerivedCurves, LiveSlopeIsABackwardDifference)
{
  FillY(0, {0, 1, 4});
  SetDisplayModeCode(*page, 1);
  // A marker value: point 0 has no predecessor, so the live computation must leave it as it was.
  page->buffers[0].points[kMaxSweepPoints].y = 77;
  for (int i = 0; i < 3; ++i) ComputeDerivedPoint(*page, 0, i);
  EXPECT_EQ(Derived(0), 77) << "nothing at point 0";
  EXPECT_EQ(Derived(1), 1);
  EXPECT_EQ(Derived(2), 3);
}

TEST_F(DerivedCurves, FallingCurveCountsTheSlopeStepDown)
{
  FillY(0, {4, 1, 0});
  // Direction 1 makes the x step -1, so the slope at point 0 is (1 - 4) / -1 = 3, positive
  // although y falls.
  for (int i = 0; i < 3; ++i) page->buffers[0].points[i].direction = 1;
  SetDisplayModeCode(*page, 1);
  ComputeDerivedCurve(*page, 0, 0);
  EXPECT_EQ(Derived(0), 3);
  EXPECT_EQ(Derived(1), 1);
}

TEST_F(DerivedCurves, SpikesAboveOneHundredThousandAreReplacedByTheLastKeptValue)
{
  // Y/X with nominal x = 1, 2, 3 (sweep 1 .. 4 V in 3 points).
  page->output_low = 1;
  page->output_high = 4;
  // Divided by x = 1, 2, 3 these give 10, 100,001 and 100,000, one value just over the limit and
  // one exactly on it.
  FillY(0, {10, 200002, 300000});
  ASSERT_TRUE(SetDisplayModeCode(*page, 7));
  ComputeDerivedCurve(*page, 0, 0);
  EXPECT_EQ(Derived(0), 10);
  EXPECT_EQ(Derived(1), 10) << "100,001 is a spike";
  EXPECT_EQ(Derived(2), 100000) << "100,000 is kept";
}

TEST_F(DerivedCurves, NormalisedSlopeThroughZeroBiasIsZeroButOverYKeepsTheLastValue)
{
  FillY(0, {1, 0, 4});  // nominal x 0, 1, 2
  SetDisplayModeCode(*page, 3);
  ComputeDerivedCurve(*page, 0, 0);
  EXPECT_EQ(Derived(0), 0) << "x = 0 gives 0";
  EXPECT_EQ(Derived(1), 0) << "y = 0 gives 0";
  // The same raw curve serves both modes, since only the derived half was written. At point 2 the
  // result is 4 / 4 = 1.
  SetDisplayModeCode(*page, 4);  // (dY/dX)/Y: slopes -1, 4, 4
  ComputeDerivedCurve(*page, 0, 0);
  EXPECT_EQ(Derived(0), -1);
  EXPECT_EQ(Derived(1), -1) << "y = 0 keeps the last value";
  EXPECT_EQ(Derived(2), 1);
}

TEST(DerivedUnits, FollowTheTableForEqualAndDifferentUnits)
{
  // When both units are equal they cancel: a plain ratio leaves a blank and a ratio over the
  // square leaves 1/ V. The byte \xB2 is the superscript two in Latin-1.
  struct Case {
    int code;
    const char* differ;
    const char* equal;
  } cases[] = {
      {0, "nA", "V"},
      {1, "nA/ V", " "},
      {2, " ", " "},
      {3, " ", " "},
      {4, "1/ V", "1/ V"},
      {5, "nA/ V\xB2", "1/ V"},
      {6, "nA/ V\xB2", "1/ V"},
      {7, "nA/ V", " "},
      {8, "1/ V", "1/ V"},
      {9, "1/ V\xB2", "1/ V\xB2"},
  };
  auto page = std::make_unique<SpectroscopyPage>();
  for (const Case& c : cases) {
    SetDisplayModeCode(*page, c.code);
    std::string unit;
    ASSERT_TRUE(FormatDerivedUnit(unit, page->displayMode[0], page->displaySubMode[0], "nA", "V"));
    EXPECT_EQ(unit, c.differ) << c.code;
    ASSERT_TRUE(FormatDerivedUnit(unit, page->displayMode[0], page->displaySubMode[0], "V", "V"));
    EXPECT_EQ(unit, c.equal) << c.code;
  }
  // Sub-mode 5 of mode 2 has no entry, so the call reports false and leaves the caller's string as
  // it was.
  std::string kept = "kept";
  EXPECT_FALSE(FormatDerivedUnit(kept, 2, 5, "nA", "V"));
  EXPECT_EQ(kept, "kept");
  std::string label;
  FormatDerivedLabel(label, 2, 3, "I", "V", "nA/ V\xB2");
  EXPECT_EQ(label, "d\xB2I/dV\xB2 [nA/ V\xB2]");
}

}  // namespace
}  // namespace quorra::test
