/*
 * Checks that SetDefaultCompositions gives each composition an 800 by 600 rectangle and each
 * window the same row of values. The table is first filled with 0x55 bytes, so an entry the call
 * leaves out keeps that pattern and fails the comparison, even where zero is expected.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "app/startup_defaults.h"
#include "data/window_layout.h"

using namespace quorra;

TEST(StartupDefaults, CompositionsBeforeAnyFileIsRead)
{
  static WindowComposition table;
  std::memset(&table, 0x55, sizeof table);
  SetDefaultCompositions(table);
  const float expected[kEntriesPerWindow] = {0,   0,   100, 100, 100, 100, 0,  100, 300, 100,
                                             100, 100, 100, 0,   0,   0,   46, -54, -74, -74};
  for (int c = 0; c < kCompositionCount; ++c) {
    EXPECT_EQ(table.rects[c].left, 0);
    EXPECT_EQ(table.rects[c].top, 0);
    EXPECT_EQ(table.rects[c].right, 800);
    EXPECT_EQ(table.rects[c].bottom, 600);
  }
  for (int w = 0; w < kCompositionCount * kWindowsPerComposition; ++w)
    for (int v = 0; v < kEntriesPerWindow; ++v)
      ASSERT_EQ(table.windows[w][v], expected[v]) << "window " << w << " value " << v;
}
