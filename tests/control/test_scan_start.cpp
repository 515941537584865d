// Starting and stopping a scan: each refusal with its message and in its order, nothing sent
// after a refusal, the commands of a start in their order, and the stop's offer of a partial frame.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/shell_state.h"
#include "command_log_controller.h"
#include "commands/acquired_data_saving.h"
#include "commands/deferred_actions.h"
#include "control/group_enable.h"
#include "control/scan_start.h"
#include "control/services.h"
#include "control/sps_grid_setup.h"
#include "control_fixture.h"
#include "data/calibration_file.h"
#include "display/services.h"
#include "scan_area_fixture.h"
#include "spectroscopy/services.h"

namespace quorra::testing {
namespace {

// Calls to the scan page land in the same list as the controller commands, so a test can see, for
// example, that the wait picture comes before the first command of a start.
class ScanPageLog : public ControlServicesStandIn {
 public:
  explicit ScanPageLog(std::vector<std::string>& log) : log_(log) {}
  void SetStartButtonWait() override { log_.push_back("wait picture"); }
  void ShowScansDone() override { log_.push_back("done field"); }
  void UpdateStartButtons(int buffer) override { log_.push_back("start buttons " + std::to_string(buffer)); }

 private:
  std::vector<std::string>& log_;
};

// The tool reported as current is whatever the test put in mouseTool. A cancel is only logged and
// does not reset that field.
class ImageWindowLog : public DisplayServicesStandIn {
 public:
  explicit ImageWindowLog(std::vector<std::string>& log) : log_(log) {}
  int CurrentMouseTool() override { return mouseTool; }
  void CancelMouseTool() override { log_.push_back("cancel mouse tool"); }
  void UpdateToolStates() override { log_.push_back("tool states"); }
  int mouseTool = 0;

 private:
  std::vector<std::string>& log_;
};

// The pages, the status line and the controller recorder share one list, while message boxes are
// collected separately. A refusal can therefore be checked as one text in the boxes and an empty
// list.
class ScanStartTest : public ControlTest {
 protected:
  // This prepares a start that passes its checks, so each test has to break only the one condition
  // it is about. The scans are 1000 Angstrom wide.
  void SetUp() override
  {
    ControlTest::SetUp();
    PrepareScanBuffers(1000.0f);
    ResetDeferredActions();
    for (int b = 0; b < MaxBuffers; ++b) BufferAt(b).nextscan_dir = 1;
    // The loaded scanner equals that of buffer 0, which keeps a new scan from asking to reload it.
    // Tests that want the question add 1 to the first value.
    g_calibrationFileBlock = BufferAt(0).calibration;
    g_highVoltageOn = 1;
    g_controller = &recorder;
    RegisterControlServices(&page_);
    RegisterDisplayServices(&image_);
    RegisterShellServices(&status_);
  }
  void TearDown() override
  {
    g_highVoltageOn = 0;
    ResetDeferredActions();
    ControlTest::TearDown();
  }

  // A fresh start for the next case of a table.
  void Restart()
  {
    // The complete set-up is repeated because the cases of a table change globals that the next
    // case needs in their starting state. The list and the boxes are emptied last, so nothing from
    // the repeated set-up counts as a result.
    TearDown();
    SetUp();
    log.clear();
    boxes.Clear();
  }

  // Returns the texts in the order the boxes appeared; their other properties are not compared.
  std::vector<std::string> Messages() const
  {
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : boxes.Boxes()) texts.push_back(box.text);
    return texts;
  }
  bool ScanCommandSent() const
  {
    // A reverse search from position 0 can match only at the start of the line. The stop command
    // DefineScan(0) matches as well, while DefineNewScanArea does not.
    for (const std::string& line : log)
      if (line.rfind("DefineScan(", 0) == 0) return true;
    return false;
  }

  std::vector<std::string> log;
  CommandLogController recorder{log};
  ScanPageLog page_{log};
  ImageWindowLog image_{log};
  StatusLineLog status_{log, "status: "};
};

// The preparation is a plain function pointer, so the lambdas in the table cannot capture
// anything. They change the globals and the buffer records only.
struct Refusal {
  const char* name;
  void (*prepare)();
  const char* message;
};

// Cases that break several conditions at once pin down the order: the area comes before FFT, FFT
// before high voltage, and an unsupported source before a second topography & SPS buffer.
TEST_F(ScanStartTest, EachCheckRefusesWithItsMessageInItsOrderAndSendsNothing)
{
  // The margin is a percentage of the 1000 Angstrom scan: 10 % needs 100 before the start but only
  // 50 are there, and 5 % needs 50 where only 40 are there. At the far end 9002 + 1000 = 10002 is
  // two beyond the range of 10000.
  const Refusal cases[] = {
      {"10 % overscan, 100 nm from 50 Angstrom",
       [] {
         g_scanSettings.OverscanXPrcnt = 10.0f;
         BufferAt(0).start_x = 50.0f;
       },
       "Unable to START scan: X scan start < 0!"},
      {"y margin before the range",
       [] {
         g_scanSettings.OverscanYPrcnt = 5.0f;
         BufferAt(0).start_y = 40.0f;
       },
       "Unable to START scan: Y scan start < 0!"},
      {"x end 2 Angstrom past the range", [] { BufferAt(0).start_x = 9002.0f; },
       "Unable to START scan: X scan out of range!"},
      {"y end 2 Angstrom past the range", [] { BufferAt(0).start_y = 9002.0f; },
       "Unable to START scan: Y scan out of range!"},
      {"start before the range beats FFT and HV",
       [] {
         BufferAt(0).start_x = -1.0f;
         BufferAt(0).fft_flag = 1;
         g_highVoltageOn = 0;
       },
       "Unable to START scan: X scan start < 0!"},
      {"FFT beats HV",
       [] {
         BufferAt(0).fft_flag = 1;
         g_highVoltageOn = 0;
       },
       "Unable to START scan: remove FFT!"},
      {"HV off", [] { g_highVoltageOn = 0; }, "Unable to START scan: HV is not ON!"},
      {"dI/dV in the group", [] { BufferAt(2).source_mode = 3; }, "A selected 'data source' is not supported."},
      {"dI/ds in the group beats two topography & SPS",
       [] {
         BufferAt(1).source_mode = 9;
         BufferAt(2).source_mode = 9;
         BufferAt(3).source_mode = 4;
         g_spsDataArray.placementMode = 11;
       },
       "A selected 'data source' is not supported."},
      {"two topography & SPS buffers",
       [] {
         BufferAt(1).source_mode = 9;
         BufferAt(3).source_mode = 9;
         g_spsDataArray.placementMode = 11;
       },
       "Only 1 topography & SPS buffer is allowed"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    c.prepare();
    EXPECT_EQ(StartScan(ScanNew), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list. An empty list also means that not even the wait picture was shown.
    EXPECT_TRUE(log.empty()) << log.front();
  }
}

TEST_F(ScanStartTest, AnAreaThatEndsWithinOneAngstromOfTheRangeStarts)
{
  BufferAt(0).start_x = 9001.0f;  // ends at 10001 Angstrom on a 10000 Angstrom range
  // An overshoot of one Angstrom is still accepted; the table of refusals has the neighbouring
  // case with two.
  EXPECT_EQ(StartScan(ScanNew), 1);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ScanStartTest, SlowSweepsRefuseGridSpectroscopyStoredWithTheImage)
{
  auto page = std::make_unique<SpectroscopyPage>();
  page->slowSweep = 1;
  // The global table holds a bare pointer to a page this test owns, so it is cleared at the end,
  // before the page is destroyed.
  g_spectroscopyPages[0] = page.get();
  g_spsDataArray.placementMode = 5;
  BufferAt(2).source_mode = 24;
  EXPECT_EQ(StartScan(ScanNew), 0);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{
                "Only 'fast' SPS sweep modes are supported.\nPlease select appropriate spectroscopy type."});
  g_spectroscopyPages[0] = nullptr;
}

// The controller keeps each buffer's line at buffer index x points per line in 7,680 samples:
// four buffers of 2048 points would leave the last ones empty without a word.
TEST_F(ScanStartTest, LinesBeyondTheControllersLineStoreAreRefused)
{
  // Four lines of 2048 points need 8192 samples, 512 more than the store has.
  for (int b = 0; b < 4; ++b) BufferAt(b).samples_x = 2048;
  EXPECT_EQ(StartScan(ScanNew), 0);
  ASSERT_EQ(Messages().size(), 1u);
  // Only a part of the message is compared, so its wording can change as long as it names the line
  // store.
  EXPECT_NE(Messages()[0].find("line store"), std::string::npos);
  EXPECT_FALSE(ScanCommandSent());

  Restart();
  for (int b = 0; b < 4; ++b) BufferAt(b).samples_x = 1920;  // 4 x 1920 = 7680 fits exactly
  EXPECT_EQ(StartScan(ScanNew), 1);
  EXPECT_TRUE(Messages().empty());
}

// The two topography & SPS buffers are 1 and 3, so the refusal comes after buffer 0 has been
// passed. A start that applied its changes while still checking would already have taken over the
// waiting line direction.
TEST_F(ScanStartTest, ARefusalAtALaterBufferLeavesLineDirectionsAndSpectroscopyUntouched)
{
  BufferAt(0).next_collect_mode = 2;  // a changed line direction waits in buffer 0
  BufferAt(1).source_mode = 9;
  BufferAt(3).source_mode = 9;
  g_spsDataArray.placementMode = 11;
  // A count other than zero is needed to notice a reset, since setting up a grid sets it to 0.
  g_spsDataArray.storedCount = 7;
  EXPECT_EQ(StartScan(ScanNew), 0);
  EXPECT_EQ(BufferAt(0).collect_mode, 0);
  EXPECT_EQ(g_spsDataArray.storedCount.load(), 7);
  EXPECT_TRUE(SpectroscopyServicesStandInObject().Calls().empty());
}

TEST_F(ScanStartTest, ARegularGridIsSetUpAfterTheChecksAndADeclinedSetUpChangesNothing)
{
  BufferAt(0).next_collect_mode = 2;
  BufferAt(1).source_mode = 9;
  g_spsDataArray.placementMode = 11;
  g_spsDataArray.gridSize = 32;
  boxes.QueueAnswer(kIdNo);  // the cost question declined
  EXPECT_EQ(StartScan(ScanNew), 0);
  ASSERT_EQ(Messages().size(), 1u);
  // Only the beginning of the question is compared. The search from position 0 returns 0 exactly
  // when the text starts with these words.
  EXPECT_EQ(Messages()[0].rfind("SPS parameters selected:\nGrid: 8x8.", 0), 0u);
  EXPECT_EQ(BufferAt(0).collect_mode, 0);
  EXPECT_FALSE(ScanCommandSent());

  Restart();
  // The restart undid the settings, so they are made again for the second half, where the same
  // grid is set up without a question.
  BufferAt(1).source_mode = 9;
  g_spsDataArray.placementMode = 11;
  g_spsDataArray.gridSize = 32;
  theApp.messageControl = 1;  // an automation client: no question
  EXPECT_EQ(StartScan(ScanNew), 1);
  // The flag belongs to the application object and outlives this test, so it is put back directly
  // after the start.
  theApp.messageControl = 0;
  EXPECT_TRUE(Messages().empty());
  EXPECT_NE(g_spsDataArray.points, nullptr);
  EXPECT_EQ(g_spsDataArray.bufferIndex, 1);
  EXPECT_EQ(g_spsDataArray.storedCount.load(), 0);
  // The successful start left the grid's points allocated, so the test releases them itself.
  FreeSpsGrid();
}

TEST_F(ScanStartTest, ANewScanSendsItsCommandsInOrder)
{
  // Both the frame count and the frame's complete flag start with old values, so their zeros
  // afterwards come from the start.
  g_scanSettings.frames_done = 5;
  CurrentRecord().frame_complete = 1;
  BufferAt(1).next_collect_mode = 1;
  EXPECT_EQ(StartScan(ScanNew), 1);
  // The scan command stands last, after the parameters and sources it relies on. Parameter 3 is 1
  // here and 0 when the scan is to advance through the buffers.
  const std::vector<std::string> expected = {
      "wait picture",        "DefineBoolParameter(5, 1)", "SendBufferParameters(0)",
      "DefineDataSources()", "DefineBoolParameter(3, 1)", "done field",
      "DefineScan(1)"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(g_scanSettings.frames_done, 0);
  EXPECT_EQ(CurrentRecord().frame_complete, 0);
  EXPECT_EQ(BufferAt(1).collect_mode, 1);  // the selected line direction became the active one
  EXPECT_TRUE(Messages().empty());
}

// A start empties the filter history of every buffer of a group of two or more, from the group's
// first buffer on whichever member is current; a buffer that is a group of its own keeps its history.
TEST_F(ScanStartTest, AStartEmptiesTheFilterHistoriesOfAGroupButNotOfASingleBuffer)
{
  // Buffers 0-1 and 3-5 form groups, and the others stand alone. From buffer 8 on, the group
  // number is the buffer's own index, so none of them joins a group by chance.
  const int32_t groups[8] = {0, 0, 2, 3, 3, 3, 6, 7};
  struct Case {
    int current;
    std::vector<int> emptied;
  };
  // Buffer 4 is the middle of its group, so clearing from the current buffer onwards would leave
  // buffer 3 untouched. Buffer 2 is alone and keeps its history.
  const Case cases[] = {{0, {0, 1}}, {2, {}}, {4, {3, 4, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    Restart();
    for (int b = 0; b < MaxBuffers; ++b) {
      BufferRecord& r = BufferAt(b);
      r.Group_id = b < 8 ? groups[b] : b;
      // With the group enabled, the start does not stop to ask whether the controller should be
      // enabled.
      r.controller_enabled = 1;
      // The slots hold 1 to 8, so checking the first and the last slot tells an emptied history
      // from a kept one at both ends.
      for (int k = 0; k < 8; ++k) r.filter_history[k] = static_cast<uint8_t>(k + 1);
      r.filter_history_index = 3;
    }
    g_currentBuffer = c.current;
    ASSERT_EQ(StartScan(ScanNew), 1);
    for (int b = 0; b < 8; ++b) {
      SCOPED_TRACE(b);
      const bool emptied = std::find(c.emptied.begin(), c.emptied.end(), b) != c.emptied.end();
      EXPECT_EQ(BufferAt(b).filter_history[0], emptied ? 0 : 1);
      EXPECT_EQ(BufferAt(b).filter_history[7], emptied ? 0 : 8);
      EXPECT_EQ(BufferAt(b).filter_history_index, emptied ? 0 : 3);
    }
  }
  g_currentBuffer = 0;
}

// The same difference in calibration makes a new scan ask about reloading the scanner. A continued
// scan goes straight to its command, with mode 2 instead of 1, and keeps the 5 finished frames.
TEST_F(ScanStartTest, ContinueSkipsTheScannerQuestionKeepsTheCountAndSendsTwo)
{
  g_calibrationFileBlock.values[0] += 1.0f;  // the loaded scanner differs from the buffers'
  g_scanSettings.frames_done = 5;
  EXPECT_EQ(StartScan(ScanContinue), 1);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(log.back(), "DefineScan(2)");
  EXPECT_EQ(g_scanSettings.frames_done, 5);
}

// A continued scan asks nothing about the scanner, so the buffers of the group may still hold other
// calibrations: the start makes the whole group scan with the current buffer's scanner, its
// ranges, unit factors and units; a buffer of another group keeps its own.
TEST_F(ScanStartTest, AStartGivesTheWholeGroupTheCalibrationRangesAndUnitsOfItsFirstBuffer)
{
  // Fills a record with values derived from v, so each buffer has its own scanner. The two
  // hysteresis values are zero in each buffer, so the later comparison says nothing about their
  // being copied.
  const auto scanner = [](BufferRecord& r, float v, const char* unit) {
    for (int i = 0; i < 36; ++i) r.calibration.values[i] = v + static_cast<float>(i);
    r.calibration.values[kCalHysteresisX] = r.calibration.values[kCalHysteresisY] = 0.0f;
    r.range_x = 9000.0f + v;
    r.range_y = 8000.0f + v;
    r.range_z = 700.0f + v;
    r.x_unit_factor = 1.0f + v;
    r.y_unit_factor = 2.0f + v;
    r.z_unit_factor = 3.0f + v;  // the Z gain factor
    CopyText(r.x_unit, unit);
    CopyText(r.y_unit, unit);
    CopyText(r.z_unit, unit);
  };
  for (int b = 0; b < 5; ++b) scanner(BufferAt(b), 10.0f * static_cast<float>(b), b == 0 ? "nm" : "um");
  // Buffer 4 leaves the group and is the control sample: with v = 40 it must still have range 9040
  // and Z factor 43 after the start.
  BufferAt(4).Group_id = 4;
  // The start has to be a continued one, because a new scan could stop at the scanner question
  // before any calibration is copied.
  ASSERT_EQ(StartScan(ScanContinue), 1);
  ASSERT_EQ(log.back(), "DefineScan(2)");
  const BufferRecord& first = BufferAt(0);
  for (int b = 1; b < 4; ++b) {
    SCOPED_TRACE(b);
    const BufferRecord& r = BufferAt(b);
    for (int i = 0; i < 36; ++i) EXPECT_EQ(r.calibration.values[i], first.calibration.values[i]) << i;
    EXPECT_EQ(r.range_x, 9000.0f);
    EXPECT_EQ(r.range_y, 8000.0f);
    EXPECT_EQ(r.range_z, 700.0f);
    EXPECT_EQ(r.x_unit_factor, 1.0f);
    EXPECT_EQ(r.y_unit_factor, 2.0f);
    EXPECT_EQ(r.z_unit_factor, 3.0f);
    EXPECT_STREQ(r.x_unit, "nm");
    EXPECT_STREQ(r.y_unit, "nm");
    EXPECT_STREQ(r.z_unit, "nm");
  }
  const BufferRecord& other = BufferAt(4);
  EXPECT_EQ(other.calibration.values[0], 40.0f);
  EXPECT_EQ(other.range_x, 9040.0f);
  EXPECT_EQ(other.z_unit_factor, 43.0f);
  EXPECT_STREQ(other.z_unit, "um");
}

TEST_F(ScanStartTest, IncrementingBuffersAdvancesAfterTheFrameAndEndsThePickTool)
{
  g_scanSettings.incr_scan_buf = 1;
  // A tool has to be active for the cancel to be seen; the ordinary start, with mouseTool 0, logs
  // none.
  image_.mouseTool = 116;
  EXPECT_EQ(StartScan(ScanNew), 1);
  const std::vector<std::string> expected = {"wait picture",
                                             "DefineBoolParameter(5, 1)",
                                             "SendBufferParameters(0)",
                                             "DefineDataSources()",
                                             "cancel mouse tool",
                                             "DefineBoolParameter(3, 0)",
                                             "done field",
                                             "DefineScan(1)"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(g_scanSettings.increment_active, 1);
}

// Two different questions end the start when answered with No. In both cases the refused question
// is the only box, with no error message after it.
TEST_F(ScanStartTest, DecliningAQuestionReturnsSilently)
{
  g_calibrationFileBlock.values[0] += 1.0f;
  boxes.QueueAnswer(kIdNo);
  EXPECT_EQ(StartScan(ScanNew), 0);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0],
            "The parameters associated with the current image\ndon't match the selected scanner.\nReload scanner?");
  EXPECT_TRUE(log.empty());

  Restart();
  // Switching off the group's enabled flags brings up the second question, this time with a
  // matching scanner.
  for (int b = 0; b < 4; ++b) BufferAt(b).controller_enabled = 0;
  boxes.QueueAnswer(kIdNo);
  EXPECT_EQ(StartScan(ScanNew), 0);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Do you want to enable the controller\nwith the current set of parameters ?"});
  EXPECT_FALSE(ScanCommandSent());
}

// The high voltage is off on purpose, so the start stops after the reload. This shows that the
// calibration reached the group and the parameters went out before the checks began.
TEST_F(ScanStartTest, ReloadingTheScannerEnablesTheGroupBeforeTheChecks)
{
  g_calibrationFileBlock.values[0] += 1.0f;
  g_highVoltageOn = 0;
  boxes.QueueAnswer(kIdYes);
  EXPECT_EQ(StartScan(ScanNew), 0);
  EXPECT_EQ(Messages().back(), "Unable to START scan: HV is not ON!");
  EXPECT_EQ(BufferAt(3).calibration.values[0], g_calibrationFileBlock.values[0]);
  EXPECT_EQ(log.back(), "enable tool");  // the group went to the controller, no scan command
  EXPECT_FALSE(ScanCommandSent());
}

TEST_F(ScanStartTest, StoppingOffersThePartialFrameAndEscapeDiscardsIt)
{
  StoreScanning(1);
  // An automatic save is pending, so that its cancellation by the discarded frame can be seen.
  g_autoSave.scheduled = 1;
  boxes.QueueAnswer(kIdNo);  // the confirmation box's No is the Escape answer
  EXPECT_EQ(StopScan(0), 1);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Store data of partial scan?"});
  EXPECT_EQ(g_autoSave.scheduled, 0);
  EXPECT_EQ(g_scanStopped, 1);  // the end-of-frame step will not save it later
  // The stop itself is DefineScan(0). The start buttons are not updated in this sequence, whereas
  // the forced stop in the next test also logs that update.
  const std::vector<std::string> expected = {"wait picture", "DefineScan(0)", "DefineBoolParameter(3, 1)",
                                             "tool states"};
  EXPECT_EQ(log, expected);
  // The scanning state is shared with the other tests, so it is switched off again here.
  StoreScanning(0);
}

// A stop without a scan still returns 1, so the return value does not tell whether anything was
// stopped. With the argument 1 the stop sequence is sent regardless, and no question about a
// partial frame appears.
TEST_F(ScanStartTest, StoppingWithoutAScanDoesNothingUnlessForced)
{
  StoreScanning(0);
  EXPECT_EQ(StopScan(0), 1);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(StopScan(1), 1);
  const std::vector<std::string> expected = {"wait picture", "DefineScan(0)", "DefineBoolParameter(3, 1)",
                                             "tool states", "start buttons 0"};
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace quorra::testing
