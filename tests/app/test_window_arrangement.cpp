/*
 * Checks how viewer windows are tiled and cascaded, using fake slots that record what is done to
 * them. The arranging functions reach the slots through ViewerSlotOps; the fake keeps their state
 * in a map and logs view changes in order. Kind 0 takes the even slot numbers here and kind 1 the
 * odd ones, and qualifying slots are placed in ascending order.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/window_arrangement.h"

using namespace quorra;

namespace {

struct FakeSlot {
  bool qualifies = true;
  bool compact = false;
  bool minimized = false;
  // -1 means never moved, as no position expected here is negative.
  int x = -1, y = -1;
};

class FakeSlots : public ViewerSlotOps {
 public:
  std::map<int, FakeSlot> slots;
  std::vector<std::string> log;
  // The count test lets any slot number be asked about; the two queries below use at(), which
  // throws for a slot that was never added.
  bool Qualifies(int s) const override { return slots.count(s) && slots.at(s).qualifies; }
  bool IsCompact(int s) const override { return slots.at(s).compact; }
  bool IsMinimized(int s) const override { return slots.at(s).minimized; }
  void Restore(int s) override
  {
    slots[s].minimized = false;
    log.push_back("restore " + std::to_string(s));
  }
  void ToggleCompact(int s) override
  {
    // A minimised frame must be restored before its view is switched.
    EXPECT_FALSE(slots[s].minimized) << s;
    slots[s].compact = !slots[s].compact;
    log.push_back("compact " + std::to_string(s));
  }
  // Moves stay out of the log, so it holds restores and view switches alone.
  void MoveOnTop(int s, int x, int y) override
  {
    slots[s].x = x;
    slots[s].y = y;
  }
};

}  // namespace

TEST(WindowArrangement, TileFiveViewersInThreeColumnsAndOneInTwo)
{
  FakeSlots f;
  for (int s : {0, 2, 4, 6, 8}) f.slots[s] = {};
  f.slots[10] = {false, false, false};  // not showing loaded data: left alone
  f.slots[3] = {};                      // other kind
  f.slots[4].minimized = true;
  f.slots[6].compact = true;
  TileSpectroscopyWindows(f, 0);
  // Columns are 270 apart and rows 227; the fourth viewer starts the second row at 44 + 227 = 271.
  const std::pair<int, int> expected[] = {{0, 44}, {270, 44}, {540, 44}, {0, 271}, {270, 271}};
  int i = 0;
  for (int s : {0, 2, 4, 6, 8}) {
    EXPECT_EQ(std::make_pair(f.slots[s].x, f.slots[s].y), expected[i++]) << s;
    EXPECT_TRUE(f.slots[s].compact) << s;
  }
  EXPECT_EQ(f.slots[10].x, -1);
  EXPECT_EQ(f.slots[3].x, -1);
  // Slot 6 was compact already and must not appear, as a toggle would bring back its normal view.
  EXPECT_EQ(f.log, (std::vector<std::string>{"compact 0", "compact 2", "restore 4", "compact 4", "compact 8"}));

  FakeSlots one;
  one.slots[1] = {};
  TileSpectroscopyWindows(one, 1);
  EXPECT_EQ(std::make_pair(one.slots[1].x, one.slots[1].y), std::make_pair(0, 44));
}

TEST(WindowArrangement, CascadeRestoresNormalViewsAndStepsDownRight)
{
  FakeSlots f;
  f.slots[1] = {true, true, false};
  f.slots[5] = {true, false, true};
  f.slots[7] = {};
  CascadeSpectroscopyWindows(f, 1);
  // Each step is 14 right and 20 down, so the third viewer lands at 2 * 14 = 28 and 44 + 2 * 20 =
  // 84.
  EXPECT_EQ(std::make_pair(f.slots[1].x, f.slots[1].y), std::make_pair(0, 44));
  EXPECT_EQ(std::make_pair(f.slots[5].x, f.slots[5].y), std::make_pair(14, 64));
  EXPECT_EQ(std::make_pair(f.slots[7].x, f.slots[7].y), std::make_pair(28, 84));
  for (int s : {1, 5, 7}) EXPECT_FALSE(f.slots[s].compact || f.slots[s].minimized) << s;

  // Kinds of 32 or more, and no qualifying viewer, change nothing.
  FakeSlots none;
  none.slots[0] = {false};
  TileSpectroscopyWindows(none, 32);
  CascadeSpectroscopyWindows(none, 0);
  EXPECT_TRUE(none.log.empty());
  EXPECT_TRUE(TilePositions(0).empty());
}
