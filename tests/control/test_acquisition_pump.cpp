// The reply pump driven by a scripted process_io: every reply kind, the kinds that end a pass,
// the communication error and replies that do not fit.
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "commands/deferred_actions.h"
#include "control/acquisition_pump.h"
#include "control/line_trip.h"
#include "control/private_message.h"
#include "control/pump_snapshot.h"
#include "control/scan_start.h"
#include "control/services.h"
#include "control_fixture.h"
#include "data/header_values.h"
#include "display/services.h"
#include "spectroscopy/page_actions.h"
#include "spectroscopy/page_cursors.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra::testing {
namespace {

class PumpTest : public ControlTest {
 protected:
  // As the UI thread's poll timer does: publish what the pass reads, then pump.
  void Pump(std::initializer_list<TControllerResponse> replies)
  {
    // Replies are appended to a queue that outlives the call. What a pass leaves behind is taken
    // first by the next one, and the tests read the queue's size to see where a pass ended.
    for (const auto& r : replies) FakeLibrary::replies.push_back(r);
    PublishPumpSnapshot();
    controller.ProcessReplies();
  }
  // The index is linear: in a buffer 256 samples wide, row 3 begins at 3 * 256 = 768.
  uint16_t Sample(int buffer, int index) { return g_bufferTable[buffer]->samples[index]; }
};

TEST_F(PumpTest, ScanLinesGoToTheirBufferAndRowWithoutEndOfPassWork)
{
  std::vector<uint16_t> line(256);
  for (int i = 0; i < 256; ++i) line[i] = static_cast<uint16_t>(1000 + i);
  Pump({ScanLineReply(1, 3, line), ScanLineReply(2, 0, line), Reply(rcNone)});
  EXPECT_EQ(Sample(1, 3 * 256), 1000);
  EXPECT_EQ(Sample(1, 3 * 256 + 255), 1255);
  EXPECT_EQ(Sample(2, 0), 1000);
  EXPECT_EQ(LoadValidCount(*g_bufferTable[1]), 256);
  EXPECT_EQ(LoadValidCount(*g_bufferTable[2]), 256);
  EXPECT_EQ(LoadValidCount(*g_bufferTable[0]), 0);
  EXPECT_EQ(ReadMeterState().liveLine, 0);
  EXPECT_EQ(DrainUiCalls(), 0);  // type 0 ends the pass without its closing work
}

// Both filters work in place and the end samples copy their neighbour. Median of 10, 50, 20, 40:
// the second becomes 20, and the third is then the median of 20, 20, 40. For 9, 0, 30, 3 the mean
// gives 13, then (13 + 30 + 3) / 3 = 15, and the median leaves 13, 13, 15, 15; with the median
// first all four would be 9.
TEST_F(PumpTest, RealTimeFiltersOfALine)
{
  struct Case {
    const char* what;
    uint8_t smooth, median;
    int32_t sourceMode;
    float modulation, modulationHigh;
    std::vector<uint16_t> in, out;
  };
  const Case cases[] = {
      {"smooth", 1, 0, 1, 0, 0, {10, 20, 60}, {30, 30, 30}},
      {"median", 0, 1, 1, 0, 0, {10, 50, 20, 40}, {20, 20, 20, 20}},
      {"smooth then median", 1, 1, 1, 0, 0, {9, 0, 30, 3}, {13, 13, 15, 15}},
      {"dI/dV scaled by the modulation", 0, 0, 3, 1.5f, 0.5f, {10, 100}, {32773, 32818}},
      {"zero modulation is held at mid-scale", 0, 0, 4, 0, 0, {10, 100}, {32768, 32768}},
  };
  for (const Case& k : cases) {
    BufferRecord& b = *g_bufferTable[5];
    b.rt_smooth = k.smooth;
    b.rt_median = k.median;
    b.source_mode = k.sourceMode;
    b.modulation = k.modulation;
    b.modulationHigh = k.modulationHigh;
    // The valid count grows with each stored line, and all cases share buffer 5, so it has to
    // start from 0 for the comparison with the line's length.
    StoreValidCount(b, 0);
    Pump({ScanLineReply(5, 2, k.in)});
    const size_t n = k.in.size();
    // A row starts at the row number times the line's own sample count, so row 2 of a line of
    // three samples starts at index 6.
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(Sample(5, 2 * n + i), k.out[i]) << k.what << " " << i;
    EXPECT_EQ(LoadValidCount(b), static_cast<int32_t>(n)) << k.what;
  }
}

// Row 256 of a 256 x 256 buffer would start at sample 65536, one past the last, and row -1 at
// -256. Such a line must be dropped whole: no valid count may move and no sample of buffer 1 may
// change.
TEST_F(PumpTest, LinesOutsideTheSampleMemoryAreDropped)
{
  std::vector<uint16_t> line(256, 7);
  struct Case {
    const char* what;
    TControllerResponse reply;
  };
  TControllerResponse tooLong = ScanLineReply(1, 0, line);
  // The count is raised without adding data, so the reply claims more than a line can hold; the
  // pump has to reject it by the count before it copies.
  tooLong.lineCount = 1025;
  TControllerResponse wide = ScanLineReply(1, 0, std::vector<uint16_t>(257, 7));
  const Case cases[] = {
      {"buffer 30", ScanLineReply(30, 0, line)},
      {"negative buffer", ScanLineReply(-1, 0, line)},
      {"buffer without memory", ScanLineReply(29, 0, line)},
      {"row past the last", ScanLineReply(1, 256, line)},
      {"negative row", ScanLineReply(1, -1, line)},
      {"more samples than columns", wide},
      {"more samples than a line holds", tooLong},
      {"no samples", ScanLineReply(1, 0, {})},
  };
  // The pointer is kept and put back after the loop, because the sample memory belongs to the
  // fixture and other checks still use the buffer table.
  uint16_t* memory29 = g_bufferTable[29]->samples;
  g_bufferTable[29]->samples = nullptr;
  for (const Case& k : cases) {
    Pump({k.reply});
    for (int b = 0; b < MaxBuffers; ++b) EXPECT_EQ(LoadValidCount(*g_bufferTable[b]), 0) << k.what;
  }
  g_bufferTable[29]->samples = memory29;
  // An unchanged valid count would not reveal a partly copied line, so the samples of buffer 1,
  // which five of the cases name, are read as well.
  for (int i = 0; i < 256 * 256; ++i) ASSERT_EQ(Sample(1, i), 0) << i;
}

TEST_F(PumpTest, ScanStateChangeMarksPartialDataAndStampsTheGroup)
{
  struct Cursor : ShellServicesStandIn {
    std::vector<bool> shown;
    void SetWaitCursor(bool wait) override { shown.push_back(wait); }
  } shell;
  RegisterShellServices(&shell);
  const std::vector<bool>& cursor = shell.shown;
  for (int b = 0; b < 5; ++b) g_bufferTable[b]->partial_data = 0;
  // Buffer 3 belongs to the scanning group but is not enabled. It therefore gets the date stamp
  // below but no partial-data mark, while buffer 4, outside the group, gets neither.
  g_bufferTable[3]->controller_enabled = 0;
  g_scanStartPending = 1;
  Pump({ValueReply(rcScanInProgress, 1), ScanLineReply(0, 0, {1})});
  // The scanning flag changes within the pass itself. The buffer records, the cursor and the
  // deferred action wait for DrainUiCalls, which plays the UI thread.
  EXPECT_EQ(LoadScanning(), 1);
  EXPECT_EQ(g_scanStartPending.load(), 0);
  EXPECT_EQ(FakeLibrary::replies.size(), 1u) << "the state change ends the pass";
  for (int b = 0; b < 5; ++b) EXPECT_EQ(g_bufferTable[b]->partial_data, 0) << "records are the UI thread's";
  DrainUiCalls();
  const uint8_t partial[5] = {1, 1, 1, 0, 0};
  for (int b = 0; b < 5; ++b) EXPECT_EQ(g_bufferTable[b]->partial_data, partial[b]) << b;
  EXPECT_EQ(cursor, std::vector<bool>{true});
  EXPECT_EQ(g_deferredAction.action, 4);
  EXPECT_EQ(g_deferredAction.state, 5);
  const AcquisitionStamp now = CurrentAcquisitionStamp();
  for (int b = 0; b < 4; ++b) {
    EXPECT_STREQ(g_bufferTable[b]->Date, now.date) << b;
    // The stamp counts in days, so 5 / 86400 allows five seconds between the pump's stamp and the
    // one taken for comparison.
    EXPECT_NEAR(g_bufferTable[b]->image_id_ole, now.oleDate, 1.0 / 86400 * 5) << b;
    EXPECT_EQ(g_bufferTable[b]->image_id_alt, 0.0) << b;
  }
  EXPECT_EQ(g_bufferTable[4]->image_id_ole, 0.0);

  // The same state again: the pass ends with nothing changed.
  g_deferredAction = DeferredAction{};
  // The scan line left over from the first pass is taken ahead of this reply. The repeated state
  // then finds the flag already set and must not post the deferred action again.
  Pump({ValueReply(rcScanInProgress, 1)});
  DrainUiCalls();
  EXPECT_EQ(g_deferredAction.action, 0);
  EXPECT_EQ(LoadScanning(), 1);
}

// The work is split by thread: the pass itself clears the valid counts and the filled flag, so
// lines that follow at once count from 0, while the drawn counts, the histogram and the direction
// are changed when the UI calls run. Buffer 4 is outside the group and keeps its 100.
TEST_F(PumpTest, ScanPreparedResetsTheGroupAndTakesItsDirection)
{
  for (int b = 0; b < 5; ++b) {
    StoreValidCount(*g_bufferTable[b], 100);
    g_bufferTable[b]->drawn_count = 100;
  }
  g_lineAccumulator[9] = 5;
  g_scanFilledFrame = 1;
  // Action 2 is already pending here. The reply raises its state to 5 but must not replace the
  // action code.
  PostDeferredAction(2, 2);
  Pump({ValueReply(rcScanPrepared, 1)});
  for (int b = 0; b < 4; ++b) EXPECT_EQ(LoadValidCount(*g_bufferTable[b]), 0) << b;
  EXPECT_EQ(LoadValidCount(*g_bufferTable[4]), 100);
  EXPECT_EQ(LoadScanning(), 1);
  EXPECT_EQ(g_scanFilledFrame.load(), 0);
  // The renderer's histogram and drawn counts are cleared on the UI thread, in turn.
  EXPECT_EQ(g_lineAccumulator[9], 5);
  EXPECT_EQ(g_bufferTable[0]->drawn_count, 100);
  DrainUiCalls();
  EXPECT_EQ(g_lineAccumulator[9], 0);
  for (int b = 0; b < 4; ++b) EXPECT_EQ(g_bufferTable[b]->drawn_count, 0) << b;
  EXPECT_EQ(g_bufferTable[4]->drawn_count, 100);
  for (int b = 0; b < 4; ++b) EXPECT_EQ(g_bufferTable[b]->scan_dir, 1) << b;
  EXPECT_EQ(g_bufferTable[4]->scan_dir, 0);
  EXPECT_EQ(g_deferredAction.action, 2) << "a pending bring-into-view keeps its code";
  EXPECT_EQ(g_deferredAction.state, 5);
}

// The frame counts as filled when the buffers of the group hold all of their samples: one line
// missing in buffer 2, 256 * 255 instead of 256 * 256, is enough to say no. The decision is made
// in the pass, before the UI calls run.
TEST_F(PumpTest, EndOfScanDecidesWhetherTheFrameWasFilled)
{
  // Which buffer was current when the Data Buffers window was asked to draw.
  struct Lines : DisplayServicesStandIn {
    std::vector<int> drawn;
    void DrawAcquiredLines() override { drawn.push_back(g_currentBuffer); }
  } display;
  RegisterDisplayServices(&display);
  std::vector<int>& drawn = display.drawn;
  struct Case {
    int32_t validOfBuffer2;
    float tilt;
    int32_t filled;
    bool tipMoved;
  };
  const Case cases[] = {{256 * 256, 0.0f, 1, false}, {256 * 255, 0.0f, 0, false}, {256 * 256, 2.0f, 1, true}};
  for (const Case& k : cases) {
    for (int b = 0; b < 4; ++b) StoreValidCount(*g_bufferTable[b], 256 * 256);
    StoreValidCount(*g_bufferTable[2], k.validOfBuffer2);
    g_bufferTable[0]->tilt_angle_zx = k.tilt;
    FakeLibrary::calls.clear();
    drawn.clear();
    // The flag has to be set in each round, since the reply does its work only while a scan is
    // running and clears the flag itself.
    StoreScanning(1);
    Pump({ValueReply(rcEndOfScan, 1)});
    EXPECT_EQ(LoadScanning(), 0);
    EXPECT_EQ(g_scanFilledFrame.load(), k.filled);
    // A tilt other than 0 brings one library call at the end of the scan, which sends the tip to
    // 0, 0; without a tilt the library is not called.
    EXPECT_EQ(FakeLibrary::calls.size(), k.tipMoved ? 1u : 0u);
    if (k.tipMoved) {
      EXPECT_EQ(FakeLibrary::calls[0].words, (std::vector<uint32_t>{0, 0, 1}));
    }
    DrainUiCalls();
    EXPECT_EQ(drawn, std::vector<int>{0}) << "drawn count 0 differs from the valid count";
    for (int b = 0; b < 4; ++b) EXPECT_EQ(g_bufferTable[b]->nextscan_dir, 1);
  }
  // Not scanning: the reply only ends the pass.
  g_scanFilledFrame = 7;
  Pump({ValueReply(rcEndOfScan, 0)});
  EXPECT_EQ(g_scanFilledFrame.load(), 7);
}

// The flag is raised from the UI call that also updates the records, not from the pass. Raised
// earlier, it would let the end-of-frame step run on records that still say the frame is partial.
TEST_F(PumpTest, FrameCompletedRaisesTheFlagForTheEndOfFrameStep)
{
  for (int b = 0; b < 5; ++b) g_bufferTable[b]->partial_data = 1;
  Pump({Reply(rcFrameCompleted), ScanLineReply(0, 0, {1})});
  EXPECT_EQ(FakeLibrary::replies.size(), 1u);
  // The end-of-frame step must not see the frame before the records say so.
  EXPECT_EQ(g_frameComplete.load(), 0);
  EXPECT_EQ(g_bufferTable[0]->frame_complete, 0);
  EXPECT_EQ(g_bufferTable[0]->partial_data, 1);
  DrainUiCalls();
  EXPECT_EQ(g_frameComplete.load(), 1);
  EXPECT_EQ(g_bufferTable[0]->frame_complete, 1);
  for (int b = 0; b < 4; ++b) EXPECT_EQ(g_bufferTable[b]->partial_data, 0);
  EXPECT_EQ(g_bufferTable[4]->partial_data, 1);
}

// A library that, as the real one, refuses a scan start while it has not yet read the end-of-scan
// reply of the scan before: that reply clears its busy state as process_io hands it out. Its hook
// stands for the operator acting while the pump is in the middle of a pass.
struct BusyUntilEndOfScan {
  static inline bool busy = false;
  static inline std::function<void()> atTipHome;  // during the tip home of a tilted scan's end
  static int32_t Scan(TScanCommand c, float x, float y)
  {
    // Just a start or a continue can be refused; a stop and a keep-state command get through while
    // busy. A refusal is logged under its own name, so a test can tell it from an accepted call.
    const bool refused = busy && (c == scStart || c == scContinue);
    FakeLibrary::Record(refused ? "acq_def_scan refused" : "acq_def_scan",
                        {FakeLibrary::Word(c), FakeLibrary::Word(x), FakeLibrary::Word(y)});
    if (refused) return ceBusy;
    // Keep-state leaves the busy flag as it was. A start or continue sets it, and a stop clears
    // it.
    if (c != scKeepState) busy = c == scStart || c == scContinue;
    return ceOK;
  }
  static TControllerResponse* ProcessIo()
  {
    TControllerResponse* r = FakeLibrary::ProcessIo();
    if (r->type == rcEndOfScan) {
      // Cleared before the reply is handed back, so when the pump handles the end of scan the
      // library already accepts a start.
      busy = false;
      FakeLibrary::Record("end of scan read");
    }
    return r;
  }
  static void PositionTip(int32_t x, int32_t y, int32_t mode)
  {
    FakeLibrary::Record("acq_position_tip", {FakeLibrary::Word(x), FakeLibrary::Word(y), FakeLibrary::Word(mode)});
    // The hook is taken out before it runs, so it fires once even if it leads to another tip
    // command.
    if (auto hook = std::exchange(atTipHome, nullptr)) hook();
  }
  static void Install(ControllerLibraryBinding& b)
  {
    // Set again for each round, because the previous round's end-of-scan reply has cleared it.
    busy = true;  // a frame is being scanned
    atTipHome = nullptr;
    b.SetEntry(kAcqPositionTip, reinterpret_cast<void*>(&PositionTip));
    b.SetEntry(kAcqDefScan, reinterpret_cast<void*>(&Scan));
    b.SetEntry(kProcessIo, reinterpret_cast<void*>(&ProcessIo));
  }
};

// The frame-completed reply ends a pass ahead of the frame's end-of-scan reply, so the end-of-frame
// step can restart a continuous series before the library has read that reply and is ready for a
// start. The refused restart goes out as soon as the pump has taken the reply, after a tilted
// scan's tip has been sent home, with the overscan of any new scan parameters sent in between;
// the start buttons show the series going on. A STOP in between wins and nothing starts again:
// sent before the reply, or reaching StopScan once the reply has ended the scan but before the
// pass has ended (its caller saw the scan running an instant before).
TEST_F(PumpTest, ARestartRefusedBeforeTheFramesEndOfScanGoesOutOnceThatReplyHasCome)
{
  g_controller = &controller;
  enum Moment { None, Tilted, StopBeforeTheReply, NewParametersBeforeTheReply, StopAtTheReply };
  const char* names[] = {"series runs on", "tilted series runs on", "STOP before the end of scan",
                         "new scan parameters before the end of scan",
                         "StopScan once the end of scan has stopped the scan"};
  for (const Moment moment : {None, Tilted, StopBeforeTheReply, NewParametersBeforeTheReply, StopAtTheReply}) {
    SCOPED_TRACE(names[moment]);
    BusyUntilEndOfScan::Install(controller.Binding());
    g_scanSettings = ScanSettings{};
    g_scanSettings.ScanPreset = -1;  // continuous
    g_scanSettings.OverscanXPrcnt = 12.5f;
    // Tilted, the end of a scan brings the tip home (and gives the moment to press STOP at).
    const bool tilted = moment == Tilted || moment == StopAtTheReply;
    g_bufferTable[g_currentBuffer]->tilt_angle_zx = tilted ? 2.0f : 0.0f;
    StoreScanning(1);
    // The first reply ends the pass, so the end-of-scan reply stays in the queue. The UI call that
    // follows raises the frame flag while the library is still busy, which is the situation under
    // test.
    Pump({Reply(rcFrameCompleted), ValueReply(rcEndOfScan, 0)});
    DrainUiCalls();
    ASSERT_EQ(g_frameComplete.load(), 1);
    FakeLibrary::calls.clear();
    if (moment == StopAtTheReply)
      BusyUntilEndOfScan::atTipHome = [] {
        ASSERT_EQ(LoadScanning(), 0);
        StopScan(0);  // a caller that saw the scan running just before the pump ended it
      };
    // The library is still busy, so this start is refused and has to be kept for later. The frame
    // is counted as done all the same.
    AdvanceScanFrame();  // the heartbeat's end-of-frame step restarts the series
    EXPECT_EQ(g_scanSettings.frames_done, 1);
    if (moment == StopBeforeTheReply) controller.DefineScan(0);
    if (moment == NewParametersBeforeTheReply) {
      g_scanSettings.OverscanXPrcnt = 5.0f;
      // A -1 reaches the library as keep-state: the new overscan is sent without starting or
      // stopping. It must not use up the kept restart, which later goes out with 5.0 instead of
      // 12.5.
      controller.DefineScan(-1);
    }
    // No new reply is given; the pass takes the end-of-scan reply that the first one left in the
    // queue.
    Pump({});
    const bool restarted = moment != StopBeforeTheReply && moment != StopAtTheReply;
    EXPECT_EQ(g_scanStartPending.load(), restarted ? 1 : 0) << "as the pass's refresh finds it";
    DrainUiCalls();
    // A UI call may post another one, which has to wait for the next drain. The second drain runs
    // what the first has posted.
    DrainUiCalls();
    // The common start is the list call and the refused scan start. In the StopAtTheReply round no
    // accepted scan call follows at all: the scan has already ended, so StopScan sends nothing but
    // still cancels the kept restart.
    std::vector<std::string> expected{"acq_def_ds_list", "acq_def_scan refused"};
    if (moment == StopBeforeTheReply || moment == NewParametersBeforeTheReply) expected.push_back("acq_def_scan");
    expected.push_back("end of scan read");
    if (tilted) expected.push_back("acq_position_tip");
    if (restarted) expected.push_back("acq_def_scan");
    ASSERT_EQ(FakeLibrary::Names(), expected);
    const LibraryCall& last = FakeLibrary::calls.back();
    if (restarted) {
      EXPECT_EQ(last.words[0], FakeLibrary::Word(scStart));
      EXPECT_EQ(last.words[1], FakeLibrary::Word(moment == NewParametersBeforeTheReply ? 5.0f : 12.5f)) << "overscan";
      EXPECT_EQ(g_scanStartPending.load(), 1) << "the start buttons show the scan starting";
    }
    if (moment == StopBeforeTheReply) {
      // Calls 0 and 1 are the list and the refused start, so call 2 is the command sent between
      // the refusal and the end-of-scan reply.
      EXPECT_EQ(FakeLibrary::calls[2].words[0], FakeLibrary::Word(scStop));
    }
    if (moment == NewParametersBeforeTheReply) {
      EXPECT_EQ(FakeLibrary::calls[2].words[0], FakeLibrary::Word(scKeepState));
    }
  }
  g_scanSettings = ScanSettings{};
  g_bufferTable[g_currentBuffer]->tilt_angle_zx = 0.0f;
  ResetDeferredActions();
}

// Only the end-of-frame step's restart is kept: a second START while the first is on its way is
// refused by the library and stays refused, or a one-frame scan would run twice; also when it is
// pressed after a frame has ended, before the heartbeat's end-of-frame step has run.
TEST_F(PumpTest, AStartRefusedOutsideTheEndOfFrameStepIsNotSentAgain)
{
  for (const int32_t frameEnded : {0, 1}) {
    SCOPED_TRACE(frameEnded ? "a frame has ended" : "during a frame");
    BusyUntilEndOfScan::Install(controller.Binding());
    FakeLibrary::calls.clear();
    StoreScanning(1);
    // Set by hand to stand for a frame that has ended while the heartbeat has not yet acted on it.
    // AdvanceScanFrame is not called, so the start below comes from outside the end-of-frame step.
    g_frameComplete = frameEnded;
    controller.DefineScan(1);
    Pump({ValueReply(rcEndOfScan, 0)});
    DrainUiCalls();
    EXPECT_EQ(FakeLibrary::Names(), (std::vector<std::string>{"acq_def_scan refused", "end of scan read"}));
  }
  g_frameComplete = 0;
}

// The pass must read the published copy and not the live records. Buffer 1 is still cleared
// although it is now disabled, and buffer 5 goes from 100 to 103 valid samples and is not cleared,
// although it is now the current buffer.
TEST_F(PumpTest, APassWorksOnTheStatePublishedBeforeIt)
{
  // Published: buffer 0 current, gain 4, buffer 5 smoothing its lines.
  for (int b = 0; b < 6; ++b) StoreValidCount(*g_bufferTable[b], 100);
  g_bufferTable[0]->Prog_inp_gain = 2;
  g_bufferTable[5]->rt_smooth = 1;
  PublishPumpSnapshot();
  // Changed by the UI thread afterwards, without publishing.
  g_currentBuffer = 5;
  g_bufferTable[5]->controller_enabled = 1;
  g_bufferTable[1]->controller_enabled = 0;
  g_bufferTable[0]->Prog_inp_gain = 0;
  g_bufferTable[5]->rt_smooth = 0;
  TControllerResponse meter = Reply(rcMeter);
  SetMeterWord(meter, 0, 32768);
  // The replies are queued one by one without Pump, because Pump would publish the changed state
  // first and defeat the test.
  for (const TControllerResponse& r : {ValueReply(rcScanPrepared, 1), meter, ScanLineReply(5, 0, {10, 20, 60})}) {
    FakeLibrary::replies.push_back(r);
    controller.ProcessReplies();
  }
  for (int b = 0; b < 4; ++b) EXPECT_EQ(LoadValidCount(*g_bufferTable[b]), 0) << b;
  // The word 32768 is 10 V, and the published gain of 4 makes it 2.5 V; the gain set afterwards
  // would leave it at 10 V.
  EXPECT_NEAR(ReadMeterState().servoInputVoltage, 32768 / 3276.8 / 4, 1e-5);
  EXPECT_EQ(Sample(5, 1), 30) << "the line is smoothed";
  EXPECT_EQ(LoadValidCount(*g_bufferTable[5]), 103);
}

TEST_F(PumpTest, AnswersAreKeptUntilReadAndDescribeTheirBytes)
{
  auto answer = [](int32_t kind, int32_t count, const char* text) {
    TControllerResponse r = Reply(rcCustomAnswer);
    r.customKind = kind;
    r.customLength = count;
    std::strncpy(r.customText, text, sizeof r.customText);
    return r;
  };
  // The second answer comes before the first has been cleared. The first is kept whole, with its
  // length of 8, and the second leaves no more than the overrun mark.
  Pump({answer(8, 8, "DSP OK!\n"), answer(8, 4, "LATE")});
  DspAnswer a = controller.ReadDspAnswer();
  EXPECT_EQ(a.isNew, 1);
  EXPECT_EQ(a.overrun, 1);
  EXPECT_EQ(a.kind, 8);
  EXPECT_EQ(a.length, 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(a.data), 8), "DSP OK!\n");

  controller.ClearDspAnswer();
  // 32-bit elements beyond what the reply carries: only the 120 words it holds are kept, beside
  // the count the controller reported.
  Pump({answer(4, 500, "abcd")});
  // 500 elements of 4 bytes would be 2000 bytes, while the 120 words held are 480. A reader
  // therefore has to go by stored, not by length, when it walks the data.
  a = controller.ReadDspAnswer();
  EXPECT_EQ(a.kind, 4);
  EXPECT_EQ(a.length, 500);
  EXPECT_EQ(a.stored, 120);
  EXPECT_EQ(a.overrun, 0);
  controller.ClearDspAnswer();
  Pump({answer(2, 3, "xyz")});  // 6 bytes: whole words only, so 4 bytes, 2 elements
  EXPECT_EQ(controller.ReadDspAnswer().length, 3);
  EXPECT_EQ(controller.ReadDspAnswer().stored, 2);
}

TEST_F(PumpTest, HardwareInformationReachesTheWindowsOnTheUiThread)
{
  struct AuxTool : ShellServicesStandIn {
    bool available = false;
    void SetAuxIoToolAvailable(bool on) override { available = on; }
  } shell;
  RegisterShellServices(&shell);
  const bool& aux = shell.available;
  // 256 points there and back at 1 line/s with the reported 40 MHz: half of 1e6 / (512 x 40) is
  // 24.4 clock units a point (with the 25 MHz before the reply it would be 39).
  g_bufferTable[0]->samples_x = 256;
  g_bufferTable[0]->line_freq = 1.0f;
  g_bufferTable[0]->calibration.values[kCalHysteresisX] = 0.0f;
  const ScanSettings kept = g_scanSettings;
  g_scanSettings.OverscanXPrcnt = 0.0f;
  g_scanSettings.smooth_scan = 1;
  g_scanSettings.average_input = 0;
  TControllerResponse r = Reply(rcHardwareInfo);
  r.hardwareFrequency = 40.0f;
  // The value 2 sets the second bit alone: the auxiliary board is reported present and the
  // interface board absent.
  r.hardwareFlags = 2;
  Pump({r});
  EXPECT_EQ(g_hardwareInfo.received, 0) << "nothing changes before the UI thread runs it";
  DrainUiCalls();
  EXPECT_EQ(g_hardwareInfo.frequency, 40.0f);
  EXPECT_EQ(g_hardwareInfo.interfaceBoard, 0);
  EXPECT_EQ(g_hardwareInfo.auxiliaryBoard, 1);
  EXPECT_TRUE(aux);
  EXPECT_EQ(g_pointCounts.smoothing, 24);
  EXPECT_EQ(g_pointCounts.averaging, 1) << "\"Max # Samples\" is off";
  // The scan settings are global, so the copy taken above is put back.
  g_scanSettings = kept;
  EXPECT_EQ(g_deferredAction.action, 13);
  EXPECT_EQ(g_deferredAction.state, 1);
}

// Words 2 to 13 become the twelve meter values, so value i comes from word i + 2. Word 0 is 13108,
// which is 4 V at the input; the gain of 4 makes it 1 V, and the conversion factor of 10 turns
// that into a signal of 10.
TEST_F(PumpTest, MeterValuesApproachStateAndZOffset)
{
  std::vector<PrivateMessage> events;
  SetPrivateMessageHandler(PrivateMessageTarget::BufferAssignWindow,
                           [&](const PrivateMessage& m) { events.push_back(m); });
  g_bufferTable[0]->Prog_inp_gain = 2;  // gain 4
  g_bufferTable[0]->calibration.values[kCalConversion] = 10.0f;
  TControllerResponse r = Reply(rcMeter);
  SetMeterWord(r, 0, 3277 * 4);
  SetMeterWord(r, 1, 32768);
  for (int i = 2; i < 14; ++i) SetMeterWord(r, i, i * 100);
  SetMeterWord(r, 17, 1);
  SetMeterFloat(r, 22, 3.5f);
  SetMeterWord(r, 19, 1);
  SetMeterWord(r, 20, 21);
  SetMeterWord(r, 23, 40);
  SetMeterWord(r, 24, 11);
  SetMeterWord(r, 25, 12);
  SetMeterWord(r, 26, 49152);  // three quarters of the auxiliary input's span
  g_approachDirection = 1;
  Pump({r, ScanLineReply(0, 0, {1})});
  EXPECT_EQ(FakeLibrary::replies.size(), 1u) << "a meter reply ends the pass";
  const MeterState m = ReadMeterState();
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m.values[i], (i + 2) * 100.0f);
  EXPECT_NEAR(m.servoInputVoltage, 3277 * 4 / 3276.8 / 4, 1e-5);
  EXPECT_NEAR(m.servoSignal, 10.0 * 3277 / 3276.8, 1e-4);
  // The Z word and the auxiliary word have their zero at mid-scale: 32768 / 3276.8 - 10 is 0 V,
  // and 49152 / 3276.8 - 10 is 5 V.
  EXPECT_NEAR(m.zVoltage, 32768 / 3276.8 - 10.0, 1e-5);
  EXPECT_NEAR(m.auxVolts, 5.0, 1e-5);
  EXPECT_EQ(m.controllerLine, 40);
  EXPECT_EQ(m.liveLine, 40);
  EXPECT_EQ(m.tipX, 11);
  EXPECT_EQ(m.tipY, 12);
  EXPECT_EQ(g_approachState.load(), 1);
  EXPECT_EQ(g_approachDirection.load(), 1) << "only states 11 and 12 reset the direction";
  EXPECT_EQ(g_timeConstant.load(), 227.25f);
  // The pass publishes the meter state itself but leaves the buffer records alone. The Z offset
  // reaches them, in every buffer and not just the scanning group, when the UI calls run.
  EXPECT_NE(g_bufferTable[5]->z_bias, 3.5f);
  DrainUiCalls();
  for (int b = 0; b < MaxBuffers; ++b) EXPECT_EQ(g_bufferTable[b]->z_bias, 3.5f);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].wParam, 0);
  EXPECT_EQ(events[0].lParam, 1);
  EXPECT_EQ(events[0].approachState, 1);
  // The handler refers to the local events vector, so it is removed before that vector goes out of
  // scope.
  SetPrivateMessageHandler(PrivateMessageTarget::BufferAssignWindow, nullptr);
}

// Input six has the index 5, the same number as the meter value that holds about 3 V here. The
// expected -5.00 V, from 16384 / 3276.8 - 10, shows that the index is not used to pick a meter
// value.
TEST_F(PumpTest, MeterReplysAuxiliaryInputIsTheSpectroscopyInputSix)
{
  TControllerResponse r = Reply(rcMeter);
  SetMeterWord(r, 7, 3 * 3277);  // meter value 5: about 3 V
  SetMeterWord(r, 26, 16384);    // the auxiliary input a quarter up its span: -5 V
  Pump({r});
  auto page = std::make_unique<SpectroscopyPage>();
  page->store_aux = 1;
  page->aux_input_id = 5;
  std::strcpy(page->inputChannels[5].unit, "V");
  EXPECT_EQ(LiveInputText(*page, 1), "-5.00 V");
  // The meter state is global, so a default one is published to keep these readings from the tests
  // that follow.
  PublishMeterState(MeterState{});
}

// The states ending in 1 or 2 lose their tens digit: 11, 21 and 31 are kept as 1, and 12, 22 and
// 32 as 2. A 3 is kept as 0 and -6 as 6, while 4 and 9 pass unchanged.
TEST_F(PumpTest, ApproachStatesAsTheProgramKeepsThem)
{
  const std::pair<int32_t, int32_t> cases[] = {{3, 0},  {11, 1}, {21, 1}, {31, 1}, {12, 2},
                                               {22, 2}, {32, 2}, {-6, 6}, {4, 4},  {9, 9}};
  for (const auto& [reported, kept] : cases) EXPECT_EQ(MapApproachState(reported), kept) << reported;
}

// The status is looked at before the type: the bad reply calls itself a scan line but is handled
// as an error. View mode is set within the pass, which ends there and leaves the next line queued.
TEST_F(PumpTest, CommunicationErrorSwitchesToViewModeAndTellsTheUiThread)
{
  TControllerResponse bad = Reply(rcScanLine);
  bad.status = -4;
  Pump({bad, ScanLineReply(0, 0, {1})});
  EXPECT_EQ(g_viewMode.load(), 1);
  EXPECT_EQ(FakeLibrary::replies.size(), 1u);
  EXPECT_TRUE(boxes.Boxes().empty()) << "the worker never shows a box itself";
  DrainUiCalls();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Error communicating with controller: -4.\nAborting acquisition.");
}

// The test holds the gate that guards the sample memory, so the pass has to give up at once and
// not wait. The reply stays in the queue for a later pass and is not lost.
TEST_F(PumpTest, PassIsSkippedWhileSampleMemoryIsReallocated)
{
  std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
  Pump({ScanLineReply(0, 0, {1})});
  EXPECT_EQ(FakeLibrary::replies.size(), 1u);
  EXPECT_EQ(LoadValidCount(*g_bufferTable[0]), 0);
}

// Installs a point spectroscopy page as page 0 and an electrochemistry page as page 1. A running
// sweep has command 1, and the scale factor 0.5 of input '2' makes a sample count double, since
// samples are divided by it: 10 becomes 20.
class SpectroscopyPumpTest : public PumpTest {
 protected:
  void SetUp() override
  {
    PumpTest::SetUp();
    page = std::make_unique<SpectroscopyPage>();
    ec = std::make_unique<SpectroscopyPage>();
    g_spectroscopyPages[0] = page.get();
    g_spectroscopyPages[1] = ec.get();
    page->sweep.command = 1;
    page->sweep.inputChannel = '2';
    page->scaleFactors[kFirstInputControl] = 0.5f;
    page->data_channels = 4;
    // The commanded values become the x values of a curve. Buffers 0 and 3 get different steps, so
    // a curve stored with the wrong buffer's axis would show.
    for (int i = 0; i < 4; ++i) page->buffers[0].points[i].commanded = 0.25f * i;
    for (int i = 0; i < 4; ++i) page->buffers[3].points[i].commanded = -1.0f * i;
    SetPrivateMessageHandler(PrivateMessageTarget::PointSpectroscopyPage,
                             [&](const PrivateMessage& m) { spsMessages.push_back(m); });
    SetPrivateMessageHandler(PrivateMessageTarget::ElectrochemistryPage,
                             [&](const PrivateMessage& m) { ecMessages.push_back(m); });
    CopyText(g_bufferTable[0]->buffername, "surface");
    g_bufferTable[0]->image_id_ole = 45000.5;
  }
  void TearDown() override
  {
    // The handlers capture this fixture, and the page table points at its pages, so both are
    // cleared before the base class is torn down and the members go.
    SetPrivateMessageHandler(PrivateMessageTarget::PointSpectroscopyPage, nullptr);
    SetPrivateMessageHandler(PrivateMessageTarget::ElectrochemistryPage, nullptr);
    g_spectroscopyPages[0] = g_spectroscopyPages[1] = nullptr;
    PumpTest::TearDown();
  }
  // Builds a curve reply with a fixed tip position of 17, 19. The source number tells the pump
  // where the curve belongs: a buffer, a further channel of the current buffer, or from 100 on a
  // curve of the grid.
  static TControllerResponse Curve(int32_t source, std::vector<int32_t> samples)
  {
    TControllerResponse r = Reply(rcFastPlot);
    r.fastPlotSource = source;
    r.fastPlotCount = static_cast<int32_t>(samples.size());
    r.fastPlotTipX = 17;
    r.fastPlotTipY = 19;
    std::copy(samples.begin(), samples.end(), r.fastPlotData);
    return r;
  }
  std::unique_ptr<SpectroscopyPage> page, ec;
  std::vector<PrivateMessage> spsMessages, ecMessages;
};

TEST_F(SpectroscopyPumpTest, FastCurveIsScaledStoredAndAnnounced)
{
  page->sweep.zMode = 5;
  Pump({Curve(3, {10, -20, 32767, 8})});
  EXPECT_EQ(page->sweep.curvePending[3], 0) << "the page is the UI thread's";
  DrainUiCalls();
  const SpectroscopyPoint* p = page->buffers[3].points;
  // The sample 32767 stands for an invalid point: it is stored as y 0 with valid 0, while the
  // points after it are still converted.
  const float y[4] = {20.0f, -40.0f, 0.0f, 16.0f};
  const uint32_t valid[4] = {1, 1, 0, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(p[i].y, y[i]) << i;
    EXPECT_EQ(p[i].valid, valid[i]) << i;
    EXPECT_FLOAT_EQ(p[i].x, -1.0f * i) << i;
  }
  EXPECT_EQ(page->sweep.curvePending[3], 1);
  EXPECT_EQ(page->bufferInfo[3].acq_tip_pos_x, 17);
  EXPECT_EQ(page->bufferInfo[3].acq_tip_pos_y, 19);
  EXPECT_STREQ(page->bufferInfo[3].assoc_image_n, "surface");
  EXPECT_EQ(page->bufferInfo[3].assoc_imid_ole, 45000.5);
  // The message to the page is posted by the UI call that stores the curve, so it arrives one
  // drain later, when the data and the pending mark are already in place.
  EXPECT_TRUE(spsMessages.empty());
  DrainUiCalls();
  ASSERT_EQ(spsMessages.size(), 1u);
  EXPECT_EQ(spsMessages[0].wParam, 0);
  EXPECT_EQ(spsMessages[0].lParam, 3);
}

TEST_F(SpectroscopyPumpTest, AveragingBlendsLaterSweeps)
{
  page->averaging_mode = 2;
  page->sweep.sweepCounters[3] = 2;
  page->buffers[3].points[0].y = 100.0f;
  Pump({Curve(3, {10})});
  DrainUiCalls();
  // With earlier sweeps counted, the new value enters with a weight of one tenth: 0.9 * 100 + 0.1
  // * 20 = 92.
  EXPECT_FLOAT_EQ(page->buffers[3].points[0].y, 0.9f * 100.0f + 0.1f * 20.0f);
}

// Sources 26 and 27 name a channel and not a buffer, and the page's current buffer 2 completes the
// address: 26 + 2 = 28 for the second channel and 52 + 2 = 54 for the third.
TEST_F(SpectroscopyPumpTest, SecondAndThirdChannelsFollowTheCurrentBuffer)
{
  page->currentBuffer = 2;
  Pump({Curve(26, {3276}), Curve(27, {3276})});
  DrainUiCalls();
  EXPECT_NEAR(page->buffers[28].points[0].y, 3276 / 3276.8, 1e-5);
  EXPECT_NEAR(page->buffers[54].points[0].y, 3276 / 3276.8, 1e-5);
  EXPECT_EQ(page->sweep.curvePending[28], 1);
  EXPECT_EQ(page->bufferInfo[2].acq_tip_pos_x, 17) << "the letter's record serves all channels";
}

// Each channel takes its scale from its own input. The first is volts times the conversion 4 over
// the gain 2, about 2; the second is 10 / 0.25 = 40; the third is a current input shown in volts,
// so the conversion is left out and about 0.5 remains.
TEST_F(SpectroscopyPumpTest, ChannelInputKindsChooseTheirScale)
{
  ec->scaleFactors[kFirstInputControl] = 0.25f;
  page->sweep.inputChannel = '1';
  page->profile.units[kFirstInputControl][0] = 'A';
  g_bufferTable[0]->Prog_inp_gain = 1;  // gain 2
  g_bufferTable[0]->calibration.values[kCalConversion] = 4.0f;
  page->aux_input_id = 1;
  page->ch3_input_id = 4;
  page->profile.units[7][0] = 'V';
  Pump({Curve(0, {3276}), Curve(26, {10}), Curve(27, {3276})});
  DrainUiCalls();
  EXPECT_NEAR(page->buffers[0].points[0].y, 4.0 * 3276 / 3276.8 / 2, 1e-4) << "current input, not in volts";
  EXPECT_FLOAT_EQ(page->buffers[26].points[0].y, 40.0f) << "electrochemistry input: 1 / its scale";
  EXPECT_NEAR(page->buffers[52].points[0].y, 3276 / 3276.8 / 2, 1e-5) << "current input in volts";
}

// Words 14 and 15 of the meter reply are signed readings for the electrochemistry page, so -7 has
// to arrive as -7 and not as a large positive number.
TEST_F(SpectroscopyPumpTest, MeterMonitorValuesReachTheElectrochemistryPage)
{
  TControllerResponse r = Reply(rcMeter);
  SetMeterWord(r, 14, 120);
  SetMeterWord(r, 15, -7);
  Pump({r});
  DrainUiCalls();
  EXPECT_EQ(ec->sweep.liveReadings[0], 120.0f);
  EXPECT_EQ(ec->sweep.liveReadings[1], -7.0f);
}

// Command 0 means the sweep was stopped while its curve was on the way. The curve is thrown away,
// the pending mark is cleared, and the command goes to 255.
TEST_F(SpectroscopyPumpTest, StoppedSweepDropsItsCurve)
{
  page->sweep.command = 0;
  page->sweep.curvePending[3] = 1;
  Pump({Curve(3, {10})});
  DrainUiCalls();
  EXPECT_EQ(page->sweep.command, 255);
  EXPECT_EQ(page->sweep.curvePending[3], 0);
  EXPECT_EQ(page->buffers[3].points[0].valid, 0u);
}

TEST_F(SpectroscopyPumpTest, CurvesThatDoNotFitAreDropped)
{
  TControllerResponse tooMany = Curve(3, {1});
  tooMany.fastPlotCount = 2049;
  Pump({Curve(28, {1}), Curve(-1, {1}), Curve(99, {1}), tooMany});
  DrainUiCalls();
  // Announcements come one drain after the storing, so a second drain is needed before the empty
  // message list proves anything.
  DrainUiCalls();
  for (int b = 0; b < kSpectroscopyBuffers; ++b) EXPECT_EQ(page->sweep.curvePending[b], 0) << b;
  EXPECT_TRUE(spsMessages.empty());
}

// With 4 points a curve, source 100 + k fills the records from 4 * k on. Curve 2 would need
// records 8 to 11 and is cut after 9, and curve 3 would begin at 12 and stores nothing.
TEST_F(SpectroscopyPumpTest, GridCurvesFillTheGridArray)
{
  std::vector<SpectroscopyPoint> grid(10);
  g_spsDataArray.points = grid.data();
  g_spsDataArray.recordCount = 10;
  // Record 5 is point 1 of curve 1, so its direction, like its x and commanded value, must come
  // from point 1 of the page's first buffer.
  page->buffers[0].points[1].direction = 1;
  g_gridSpectroscopy.count = 0;
  Pump({Curve(101, {2, 4, 6, 8}), Curve(102, {2, 4, 6, 8}), Curve(103, {2, 4, 6, 8})});
  EXPECT_EQ(grid[4].valid, 0u) << "the grid array is the UI thread's";
  DrainUiCalls();
  // Curve 1 fills records 4..7, curve 2 only 8 and 9: the array ends there.
  EXPECT_FLOAT_EQ(grid[4].y, 4.0f);  // first-channel scale 1 / 0.5
  EXPECT_FLOAT_EQ(grid[5].x, 0.25f);
  EXPECT_FLOAT_EQ(grid[5].commanded, 0.25f);
  EXPECT_EQ(grid[5].direction, 1);
  EXPECT_EQ(grid[7].valid, 1u);
  EXPECT_FLOAT_EQ(grid[9].y, 8.0f);
  EXPECT_EQ(grid[0].valid, 0u);
  // storedCount reaches 3 even though the third curve found no room, whereas the count in the
  // description below is limited by the array.
  EXPECT_EQ(g_spsDataArray.storedCount.load(), 3);
  // The description a saved file carries counts the curves, as many as the array holds: 10 / 4.
  EXPECT_EQ(g_gridSpectroscopy.count, 2);
  // The array belongs to a local vector, so the global pointer is cleared before that vector is
  // destroyed.
  g_spsDataArray.points = nullptr;
}

TEST_F(SpectroscopyPumpTest, SlowPointsGoToTheRunningPage)
{
  TControllerResponse point = Reply(rcSlowPlot);
  for (int i = 0; i < 6; ++i) point.slowPlot[i] = 10 + i;
  struct Case {
    bool slowSweep, ecRunning;
    size_t sps, ecs;
  };
  // A slow sweep on the point page takes the values even when the electrochemistry page is running
  // too. A point page that runs without a slow sweep gets none, so they go to the running
  // electrochemistry page or, if there is none, nowhere.
  const Case cases[] = {{true, true, 1, 0}, {false, true, 0, 1}, {false, false, 0, 0}};
  for (const Case& k : cases) {
    spsMessages.clear();
    ecMessages.clear();
    page->sweepRunning = 1;
    page->slowSweep = k.slowSweep;
    ec->sweepRunning = k.ecRunning;
    Pump({point});
    DrainUiCalls();
    ASSERT_EQ(spsMessages.size(), k.sps);
    ASSERT_EQ(ecMessages.size(), k.ecs);
    if (k.sps) {
      // The point page is given the first four values and zeros for the rest, while the
      // electrochemistry page receives all six.
      const int32_t expected[6] = {10, 11, 12, 13, 0, 0};
      EXPECT_TRUE(std::equal(expected, expected + 6, spsMessages[0].slowPoint));
      EXPECT_EQ(spsMessages[0].wParam, 1);
    }
    if (k.ecs) {
      EXPECT_EQ(ecMessages[0].slowPoint[5], 15);
      EXPECT_STREQ(ec->bufferInfo[0].assoc_image_n, "surface");
    }
  }
}

}  // namespace
}  // namespace quorra::testing

namespace quorra::testing {
namespace {

// The multiplier works out to 2 in the first three cases: 2 for the second trace, 1 * 2 for AFM
// and 10 * 2 / 10 for STM. Full scale is then 50 pixels, so 1000 gives 60 - 1.5, cut to 58, and
// the extremes are held two pixels inside the area, at 12 and 108.
TEST(ScopeTrace, PointsScaledIntoTheMonitorArea)
{
  const ScopeArea area{0, 10, 100, 110};  // height 100, zero line at 60
  int16_t samples[50] = {};
  samples[0] = 1000;
  samples[1] = -32768;
  samples[2] = 32767;
  struct Case {
    const char* what;
    ScopeScale scale;
    int32_t y0, y1, y2, y3;
  };
  const Case cases[] = {
      {"second trace", {'2', 2.0f, 0.0f, 4.0f, false, 10.0f}, 58, 108, 12, 60},
      {"AFM", {'1', 1.0f, 0.0f, 2.0f, true, 10.0f}, 58, 108, 12, 60},
      {"STM uses the conversion", {'1', 10.0f, 0.0f, 2.0f, false, 10.0f}, 58, 108, 12, 60},
      {"offset moves the zero line", {'2', 2.0f, 1.0f, 1.0f, false, 1.0f}, 68, 108, 20, 70},
      {"no scope multiplier", {'2', 0.0f, 0.0f, 1.0f, false, 1.0f}, 60, 60, 60, 60},
      // A vertical position far beyond the area holds the whole trace at the nearer edge.
      {"offset 1e12 below the area", {'2', 2.0f, 1e12f, 1.0f, false, 1.0f}, 108, 108, 108, 108},
      {"offset -1e12 above the area", {'2', 2.0f, -1e12f, 1.0f, false, 1.0f}, 12, 12, 12, 12},
      {"offset 3e38 below the area", {'2', 2.0f, 3e38f, 1.0f, false, 1.0f}, 108, 108, 108, 108},
      {"offset -3e38 above the area", {'2', 2.0f, -3e38f, 1.0f, false, 1.0f}, 12, 12, 12, 12},
  };
  // An offset of 1 moves the zero line down by 10 pixels, from 60 to 70. The huge offsets give
  // positions that do not fit an int32_t, so the limit has to be applied before the conversion to
  // a whole number.
  for (const Case& k : cases) {
    int32_t points[50][2];
    ComputeScopeTrace(area, samples, k.scale, points);
    // Points are two pixels apart starting at 1, so point 3 lies at 1 + 2 * 3 = 7 and the 50
    // points span the width of 100.
    EXPECT_EQ(points[0][0], 1) << k.what;
    EXPECT_EQ(points[3][0], 7) << k.what;
    EXPECT_EQ(points[0][1], k.y0) << k.what;
    EXPECT_EQ(points[1][1], k.y1) << k.what;
    EXPECT_EQ(points[2][1], k.y2) << k.what;
    EXPECT_EQ(points[3][1], k.y3) << k.what;
  }
}

}  // namespace
}  // namespace quorra::testing
