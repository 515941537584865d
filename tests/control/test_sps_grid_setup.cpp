// The grid-spectroscopy set-up before a scan: the grid and the array from the current buffer and
// the live page, the cost question asked before anything old is given up, and the size limit.
#include <memory>

#include "control/sps_grid_setup.h"
#include "control_fixture.h"
#include "data/header_values.h"

namespace quorra::testing {
namespace {

class SpsGridSetupTest : public ControlTest {
 protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    page_ = std::make_unique<SpectroscopyPage>();
    page_->data_channels = 100;
    page_->sweep.timePerPoint = 1000.0f;
    g_spectroscopyPages[0] = page_.get();
    CurrentRecord().samples_x = 256;
    g_spsDataArray.placementMode = 11;
    g_spsDataArray.gridSize = 32;
    for (StoredPoint& p : g_storedPoints) p = {5, 6};
  }
  void TearDown() override
  {
    FreeSpsGrid();
    g_spectroscopyPages[0] = nullptr;
    ControlTest::TearDown();
  }
  std::vector<std::string> Texts() const
  {
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : boxes.Boxes()) texts.push_back(box.text);
    return texts;
  }
  std::unique_ptr<SpectroscopyPage> page_;
};

TEST_F(SpsGridSetupTest, AskedGridOfEightByEight)
{
  boxes.QueueAnswer(kIdYes);
  EXPECT_EQ(SetupSpsGrid(1, 3, 1), 0);
  // 8 x 8 positions of 100 points: 6,400 records of 20 bytes, 6.4 s at 1 ms a point.
  EXPECT_EQ(Texts(), std::vector<std::string>{"SPS parameters selected:\nGrid: 8x8.\nCummulative SPS time    6 s.\n"
                                              "SPS data size:  0.1MB\nPrevious SPS data will be erased.\n"
                                              "Do you want to continue ?"});
  // Yes and No, Yes the default: an Enter goes on with the grid and the scan.
  EXPECT_EQ(boxes.Boxes()[0].buttons, BoxButtons::YesNo);
  EXPECT_EQ(boxes.Boxes()[0].defaultButton, 0);
  EXPECT_NE(g_spsDataArray.points, nullptr);
  EXPECT_EQ(g_spsDataArray.recordCount, 6400);
  EXPECT_EQ(g_spsDataArray.bufferIndex, 3);
  EXPECT_EQ(g_storedPoints[0].x, -1);
  EXPECT_EQ(g_gridSpectroscopy.points, 100);
  EXPECT_EQ(g_gridSpectroscopy.step, 32);
}

// The header kept with the grid: the y range, the x range, points, time per point and a spare, then
// the y and x units; before any grid, both ranges -10 .. 10 in volts, 200 points of 1 ms.
TEST_F(SpsGridSetupTest, TheGridHeaderTakesThePageSweep)
{
  ResetGridSpectroscopyState();
  EXPECT_EQ(std::vector<float>(g_gridSpectroscopy.sweep, g_gridSpectroscopy.sweep + 7),
            (std::vector<float>{-10, 10, -10, 10, 200, 1000, 0}));
  EXPECT_STREQ(g_gridSpectroscopy.text1, "V");
  EXPECT_STREQ(g_gridSpectroscopy.text2, "V");
  EXPECT_EQ(g_gridSpectroscopy.constant, 100);
  EXPECT_EQ(g_spsDataArray.placementMode, 0);

  g_spsDataArray.placementMode = 11;
  g_spsDataArray.gridSize = 32;
  page_->input_low = -2.5f, page_->input_high = 3.0f;
  page_->output_low = -1.0f, page_->output_high = 1.5f;
  page_->sweep.timePerPoint = 250.0f;
  std::snprintf(page_->profile.units[kFirstInputControl], 10, "%s", "nA");
  std::snprintf(page_->profile.units[1], 10, "%s", "V");
  page_->sweep_index = 1;
  ASSERT_EQ(SetupSpsGrid(0, 0, 1), 0);
  EXPECT_EQ(std::vector<float>(g_gridSpectroscopy.sweep, g_gridSpectroscopy.sweep + 7),
            (std::vector<float>{-2.5f, 3.0f, -1.0f, 1.5f, 100, 250, 0}));
  EXPECT_STREQ(g_gridSpectroscopy.text1, "nA");
  EXPECT_STREQ(g_gridSpectroscopy.text2, "V");
}

// A grid curve shown on the live page brings the sweep it was measured with.
TEST_F(SpsGridSetupTest, TheLivePageTakesTheGridHeaderBack)
{
  SpsGridInfo header;
  const float sweep[7] = {-0.5f, 2.0f, -3.0f, 4.0f, 64, 500, 0};
  std::copy(std::begin(sweep), std::end(sweep), header.sweep);
  header.points = 64;
  std::snprintf(header.text1, sizeof header.text1, "%s", "pA");
  std::snprintf(header.text2, sizeof header.text2, "%s", "mV");
  page_->sweep_index = 5;
  CopyGridHeaderToPageSweep(header, *page_);
  EXPECT_EQ((std::vector<float>{page_->input_low, page_->input_high, page_->output_low, page_->output_high,
                                page_->out_dspl_low, page_->out_dspl_high, page_->sweep.timePerPoint}),
            (std::vector<float>{-0.5f, 2.0f, -3.0f, 4.0f, -3.0f, 4.0f, 500}));
  EXPECT_EQ(page_->data_channels, 64);
  EXPECT_STREQ(page_->profile.units[kFirstInputControl], "pA");
  EXPECT_STREQ(page_->profile.units[5], "mV") << "the swept output's unit";
  // A points count no sweep can hold leaves the page's own.
  header.points = 5000;
  CopyGridHeaderToPageSweep(header, *page_);
  EXPECT_EQ(page_->data_channels, 64);
}

TEST_F(SpsGridSetupTest, RefusalsKeepThePreviousGridAndPoints)
{
  boxes.QueueAnswer(kIdYes);
  ASSERT_EQ(SetupSpsGrid(1, 0, 0), 0);
  SpectroscopyPoint* previous = g_spsDataArray.points;
  for (StoredPoint& p : g_storedPoints) p = {5, 6};
  struct Case {
    const char* name;
    int32_t columns, divisor, pointsPerSweep;
    int answer;  // to the question; 0 none asked
    std::string message;
  };
  const Case cases[] = {
      {"declined", 256, 32, 100, kIdNo, ""},
      // 2,048 points per sweep at every point of 2,048 columns: 8.6 billion records.
      {"beyond the limit", 2048, 1, 2048, 0, "no space for SPS data array - try fewer SPS points."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.Clear();
    CurrentRecord().samples_x = c.columns;
    g_spsDataArray.gridSize = c.divisor;
    page_->data_channels = c.pointsPerSweep;
    if (c.answer) boxes.QueueAnswer(c.answer);
    EXPECT_EQ(SetupSpsGrid(1, 0, 0), -1);
    EXPECT_EQ(g_spsDataArray.points, previous);
    EXPECT_EQ(g_spsDataArray.recordCount, 6400);
    EXPECT_EQ(g_storedPoints[0].x, 5);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    if (!c.message.empty()) {
      EXPECT_NE(boxes.Boxes()[0].text.find(c.message), std::string::npos);
    }
  }
}

TEST_F(SpsGridSetupTest, NoRegularGridSelectedGivesNoArray)
{
  for (const auto& [mode, divisor] : {std::pair{3, 32}, std::pair{11, 0}}) {
    g_spsDataArray.placementMode = mode;
    g_spsDataArray.gridSize = divisor;
    EXPECT_EQ(SetupSpsGrid(1, 0, 0), -1);
    EXPECT_EQ(g_spsDataArray.points, nullptr);
    EXPECT_TRUE(boxes.Boxes().empty());
  }
}

}  // namespace
}  // namespace quorra::testing
