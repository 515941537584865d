/*
 * Tests the main frame's decisions without a window: clock and coarse Z texts, whether enabling is
 * allowed, and the recent file list. The enabling test works through global buffer records and
 * view flags, so it sets them first and clears the flags it raised.
 */
#include <gtest/gtest.h>

#include "app/main_frame_logic.h"
#include "app/shell_state.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "data/view_only_state.h"

using namespace quorra;

TEST(MainFrameLogic, ClockAndCoarseZTexts)
{
  WriteClockTexts(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4)));
  EXPECT_STREQ(g_timeText, "09:05:04");
  EXPECT_STREQ(g_dateText, "07.03.2026");

  struct Case {
    float value;
    bool approachPage;
    const char* text;
  };
  // Limits apply only on the approach page and include the bounds themselves, 100000 and -10000.
  // Other values are zero-padded to seven characters, sign included.
  const Case cases[] = {
      {123456.0f, true, " +OVFL"}, {123456.0f, false, "123456.0"}, {100000.0f, true, " +OVFL"},
      {99999.9f, true, "99999.9"}, {-10000.0f, true, " -OVFL"},    {-10000.0f, false, "-10000.0"},
      {7.5f, true, "00007.5"},     {-2.25f, false, "-0002.2"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatCoarseZ(c.value, c.approachPage), c.text) << c.value;
}

TEST(MainFrameLogic, EnableToolFollowsViewStatesAndTheLiveGroup)
{
  InitBufferRecords();
  g_bufferCount = 4;
  // Buffers 2 and 3 form one group, so a live buffer 3 blocks enabling while buffer 2 is current.
  g_bufferTable[2]->Group_id = g_bufferTable[3]->Group_id = 2;
  g_viewOnly = 0;
  g_viewMode = 0;
  g_currentBuffer = 2;
  EXPECT_EQ(IsEnableAllowed(), 1);  // nothing live yet
  g_bufferTable[0]->controller_enabled = 1;
  EXPECT_EQ(IsEnableAllowed(), 1);  // another group is live
  g_bufferTable[3]->controller_enabled = 1;
  EXPECT_EQ(IsEnableAllowed(), 0);  // the current group already is
  g_bufferTable[3]->controller_enabled = 0;
  g_viewMode = 1;
  EXPECT_EQ(IsEnableAllowed(), 0);
  g_viewMode = 0;
  g_viewOnly = 1;
  EXPECT_EQ(IsEnableAllowed(), 0);
  g_viewOnly = 0;
  g_bufferTable[0]->controller_enabled = 0;
}

TEST(MainFrameLogic, RecentFilesKeepMenuOrderAndFour)
{
  // The exit adds the menu items from the last to the first, so the first item ends up first.
  QStringList list = {"/old/x.stp", "/d/B.stp"};
  const QString menu[] = {"/d/a.stp", "/d/b.stp", "", "/d/c.stp"};
  // Adding "/d/b.stp" replaces "/d/B.stp" despite the different case, and the empty item is
  // skipped, which leaves four entries.
  for (int i = 3; i >= 0; --i) AddToRecentFileList(list, menu[i]);
  EXPECT_EQ(list, (QStringList{"/d/a.stp", "/d/b.stp", "/d/c.stp", "/old/x.stp"}));
}
