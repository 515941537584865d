// Commanded values rebuilt from the sweep settings, the data-file lines and the recent-file lists.
#include <fstream>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "data/deferred_action.h"
#include "page_fixture.h"
#include "spectroscopy/curve_rebuilding.h"
#include "spectroscopy/text_lines.h"

namespace quorra::test {
namespace {

using CurveRebuilding = PageTest;

TEST_F(CurveRebuilding, LoopFallsFromTheEndThenRisesFromTheStart)
{
  page->output_low = 0;
  page->output_high = 2;
  page->data_channels = 200;  // dx = 0.01
  page->sweep_dir = kSweepLoop;
  FillSweepValues(*page, 4, 1);
  // The third argument 1 picks the second half of buffer 4, which begins kMaxSweepPoints into the
  // same array.
  const SpectroscopyPoint* p = page->buffers[4].points + kMaxSweepPoints;
  EXPECT_FLOAT_EQ(p[0].commanded, 2.0f);
  EXPECT_NEAR(p[99].commanded, 0.02f, 1e-5);
  EXPECT_EQ(p[99].direction, 1);
  EXPECT_FLOAT_EQ(p[100].commanded, 0.0f);
  EXPECT_NEAR(p[199].commanded, 1.98f, 1e-5);
  EXPECT_EQ(p[199].direction, 0);
  EXPECT_EQ(page->buffers[4].points[0].commanded, 0) << "the other half is left";
}

// The direction flips on the point that reaches a limit, not on the one after it: index 2 (-1)
// already counts as rising and index 6 (1) as falling. The last point is the reference 0 again,
// not the 0.5 that one more step down from 1 would give.
TEST_F(CurveRebuilding, CycleDownStartsAtTheReferenceBroughtIntoRange)
{
  page->output_low = -1;
  page->output_high = 1;
  page->data_channels = 8;  // d = 2 / 4 = 0.5
  page->sweep_dir = kSweepCycleDown;
  page->sweepReference = 0;
  FillSweepValues(*page, 0, 0);
  const SpectroscopyPoint* p = page->buffers[0].points;
  const float commanded[8] = {0, -0.5f, -1, -0.5f, 0, 0.5f, 1, 0};
  const uint8_t direction[8] = {1, 1, 0, 0, 0, 0, 1, 1};
  for (int i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(p[i].commanded, commanded[i]) << i;
    EXPECT_EQ(p[i].direction, direction[i]) << i;
  }
}

TEST(SpectroscopyRecentFiles, NewestFirstWithoutDuplicates)
{
  std::memset(g_spectroscopyRecentFiles, 0, sizeof g_spectroscopyRecentFiles);
  for (const char* path : {"a.ivs", "b.ivs", "c.ivs", "d.ivs"}) AddSpectroscopyRecentFile(0, path);
  // The four additions above may have left an action here, so it is cleared to tie the 14 below to
  // re-adding "c.ivs".
  g_deferredAction = DeferredAction{};
  AddSpectroscopyRecentFile(0, "c.ivs");
  const char* expected[4] = {"c.ivs", "d.ivs", "b.ivs", "a.ivs"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(g_spectroscopyRecentFiles[0][i], expected[i]) << i;
  EXPECT_EQ(g_deferredAction.action, 14) << "the viewer menus are rebuilt";
  // The list is c, d, b, a at this point, so a fifth name pushes out "a.ivs" and leaves "b.ivs"
  // last.
  AddSpectroscopyRecentFile(0, "e.ivs");
  EXPECT_STREQ(g_spectroscopyRecentFiles[0][3], "b.ivs") << "four entries are kept";
  AddSpectroscopyRecentFile(2, "x.ivs");
  EXPECT_STREQ(g_spectroscopyRecentFiles[1][0], "") << "no other kind";
  // The lists and the deferred action are globals that outlive the test, so both are emptied
  // again.
  std::memset(g_spectroscopyRecentFiles, 0, sizeof g_spectroscopyRecentFiles);
  g_deferredAction = DeferredAction{};
}

// Data-file lines: CR LF reads as LF, a line of up to 508 characters fits, a longer one is refused
// (the reader stops there), and a last line without its line feed still gives its text.
TEST(SpectroscopyFileLines, LinesFitUpTo508CharactersWhateverTheirEnds)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path = folder.path().toStdString() + "/lines.txt";
  auto firstLines = [&](const std::string& content, int count) {
    {
      // Binary mode keeps CR LF as written on every platform, and the inner block closes the
      // stream so that the content is on disk before the reader opens it.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << content;
    }
    FileStream file(path, "rb");
    std::vector<std::pair<TextLineStatus, std::string>> read;
    std::string line;
    for (int i = 0; i < count; ++i) {
      const TextLineStatus status = ReadTextLine(file, line, 508);
      // The text left by a refused line is not part of what is checked, so an empty string stands
      // in for it.
      read.emplace_back(status, status == TextLineStatus::TooLong ? std::string() : line);
    }
    return read;
  };
  const std::string fits(508, 'a');
  // The 508 characters are followed by CR LF, which shows that the line end does not count towards
  // the limit.
  const auto read = firstLines("key 1\r\nkey 2\n" + fits + "\r\nlast", 4);
  ASSERT_EQ(read.size(), 4u);
  EXPECT_EQ(read[0], std::make_pair(TextLineStatus::Line, std::string("key 1")));
  EXPECT_EQ(read[1], std::make_pair(TextLineStatus::Line, std::string("key 2")));
  EXPECT_EQ(read[2], std::make_pair(TextLineStatus::Line, fits));
  EXPECT_EQ(read[3], std::make_pair(TextLineStatus::End, std::string("last")));
  // 509 is the first length over the limit; 600 is well past it.
  for (size_t length : {509u, 600u})
    EXPECT_EQ(firstLines(std::string(length, 'b') + "\nkey 3\n", 1)[0].first, TextLineStatus::TooLong) << length;
}

}  // namespace
}  // namespace quorra::test
