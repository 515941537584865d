// The operator's main road on the simulated controller, with the real windows, the worker thread and
// the acquisition timers: Store and Name++ set on the Buffer Assignment window, the fastest line
// rate typed into the Scan page, START, three frames of a two-buffer group saved under consecutive
// names and read back with the samples the buffers held, STOP asking about the partial frame. A
// second test measures how long a click waits while a large scan runs.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "../../app/ui/ui_test_env.h"
#include "../control_fixture.h"
#include "../simulated_scanner.h"
#include "commands/acquired_data_saving.h"
#include "commands/deferred_actions.h"
#include "control/acquisition_thread.h"
#include "control/acquisition_timer_driver.h"
#include "control/acquisition_timers.h"
#include "control/group_enable.h"
#include "control/scan_page_logic.h"
#include "control/ui/buffer_assign_window.h"
#include "control/ui/control_services.h"
#include "control/ui/scan_control_sheet.h"
#include "data/calibration_file.h"
#include "data/data_file.h"
#include "data/data_folder.h"
#include "data/settings_names.h"
#include "data/window_layout.h"
#include "display/tile_drawing.h"
#include "display/ui/buffer_window.h"
#include "display/ui/display_services.h"
#include "platform/ui/window_service_qt.h"
#include "platform/window_registry.h"
#include "scripting/automation_client.h"
#include "scripting/automation_server.h"
#include "simulated_road.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/spectroscopy_profile.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"

namespace quorra::testing {
namespace {

// Time a thread of this process has spent runnable but waiting for a core since it started (the
// kernel's scheduler statistics), in ns; 0 where the kernel keeps none. A wait measured on the UI
// thread minus the growth of this is what the program itself took: a busy machine stretches the rest.
qint64 WaitedForACore(pid_t thread)
{
  std::ifstream stats("/proc/self/task/" + std::to_string(thread) + "/schedstat");
  long long onCpu = 0, waiting = 0;
  return stats >> onCpu >> waiting ? waiting : 0;
}

// The UI thread's wait from `at` till now, less the time it stood waiting for a core meanwhile;
// made on the UI thread, read from any.
struct OwnClock {
  const QElapsedTimer& clock;
  const pid_t uiThread = gettid();
  struct Mark {
    qint64 at = -1, queued = 0;
  };
  Mark Now() const { return {clock.nsecsElapsed(), WaitedForACore(uiThread)}; }
  qint64 Since(const Mark& from) const
  {
    const Mark now = Now();
    return (now.at - from.at) - (now.queued - from.queued);
  }
};

class ScanMainRoadTest : public SimulatedRoadTest {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    ControlTest::SetUp();
    ResetDeferredActions();
    g_scanSettings = ScanSettings{};
    ASSERT_TRUE(folder.isValid());
    std::snprintf(g_dataFolder.drive, sizeof g_dataFolder.drive, "%s", "");
    std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s/",
                  QDir(folder.path()).absolutePath().toLocal8Bit().constData());
    InstallControlServices();
    sheet = std::make_unique<QTabWidget>();
    BuildScanControlSheet(sheet.get());
    assign.reset(CreateBufferAssignWindow(nullptr));
    g_controller = &g_libController;
    g_interfaceType = 4;
  }

  void TearDown() override
  {
    CloseSimulatedController();
    assign.reset();
    sheet.reset();
    FreeScreenBitmap();
    ResetWindowLayout();
    std::memset(&g_windowCompositions, 0, sizeof g_windowCompositions);
    ResetWindowRegistry();
    ResetDeferredActions();
    g_scanSettings = ScanSettings{};
    // A stop asked for at the end of a test completes on later events that no longer come.
    StoreScanning(0);
    ControlTest::TearDown();
  }

  // Buffers 0 and 1 form the scanning group, showing the X and Y position inputs, whose images the
  // simulated controller fills with the scan's ramps.
  void PrepareGroup(int samples)
  {
    for (int b = 0; b < MaxBuffers; ++b) PrepareSimulatedScanRecord(*g_bufferTable[b], b < 2 ? 0 : b, samples);
    g_bufferTable[0]->source_mode = 18;
    g_bufferTable[1]->source_mode = 19;
    g_calibrationFileBlock = g_bufferTable[0]->calibration;  // the scanner file in use
    // As start-up does once connected: the sample memory, which tells the controller the line
    // layout, then the first parameters and the group.
    AllocateBufferMemory();
    g_controller->SendBufferParameters(0);
    EnableGroupOnController(0);
    assign->FillBufferTabs();
  }

  // Connects to the simulated controller as start-up does and starts the worker and the timers.
  // Then PrepareGroup lays out the buffers.
  void Connect()
  {
    OpenSimulatedController();
    g_highVoltageOn = 1;
    // The controller's clock, which the line-rate rule needs, comes with its first replies.
    RunUntil([] { return g_hardwareInfo.received == 1; }, 10000);
    ASSERT_EQ(g_hardwareInfo.received, 1);
  }

  template <typename W>
  W* Control(QWidget* parent, const char* id)
  {
    W* w = parent->findChild<W*>(QString::fromLatin1(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }

  void Type(QLineEdit* edit, const QString& text)
  {
    edit->setText(text);
    Q_EMIT edit->editingFinished();
  }

  QStringList DataFiles() const
  {
    return QDir(folder.path()).entryList({QStringLiteral("*.STP")}, QDir::Files, QDir::Name);
  }

  // The pages write their scales through the window service, as in the program.
  QtWindowService windows;
  ScopedWindowService windowScope{windows};
  QTemporaryDir folder;
  std::unique_ptr<QTabWidget> sheet;
  std::unique_ptr<CBufferAssignDlg> assign;
};

// The program's automation endpoint in a runtime folder of its own, for the scripts of a test.
struct ScriptEndpoint {
  explicit ScriptEndpoint(const char* name)
  {
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    if (server.Listen(automation::AutomationEndpointPath(name))) path = server.EndpointPath();
  }
  ~ScriptEndpoint()
  {
    server.Close();
    qunsetenv("XDG_RUNTIME_DIR");
  }
  QTemporaryDir runtime;
  automation::AutomationServer server;
  QString path;
};

TEST_F(ScanMainRoadTest, ThreeStoredFramesAreNumberedAndReadBackAndStopAsksAboutThePartialOne)
{
  constexpr int kSize = 32;
  Connect();
  PrepareGroup(kSize);
  std::snprintf(g_bufferTable[0]->buffername, sizeof g_bufferTable[0]->buffername, "%s", "road001");
  std::snprintf(g_bufferTable[1]->buffername, sizeof g_bufferTable[1]->buffername, "%s", "road001");
  QWidget* scanPage = qobject_cast<QWidget*>(RegisteredWindow(WindowId::ScanPage));
  ASSERT_NE(scanPage, nullptr);

  // The operator's settings, through the windows.
  // Store asks for the folder; keeping it switches Name++ on.
  boxes.QueueAnswer(kIdYes);
  Control<QCheckBox>(assign.get(), "168")->click();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Save after EVERY SCAN to folder:\n" + std::string(g_dataFolder.directory) + "  ?");
  boxes.Clear();
  ASSERT_EQ(g_scanSettings.file_auto_sav, 1);
  ASSERT_EQ(g_scanSettings.file_auto_nbr, 1);
  EXPECT_TRUE(Control<QCheckBox>(assign.get(), "173")->isChecked());
  Control<QPushButton>(scanPage, "1116")->click();  // continuous
  QLineEdit* speed = Control<QLineEdit>(scanPage, "112");
  Type(speed, QStringLiteral("100000"));
  // Beyond the fastest line rate: the field keeps the fastest and says so.
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_NE(boxes.Boxes().front().text.find("is limited"), std::string::npos) << boxes.Boxes().front().text;
  boxes.Clear();
  const float fastest = g_bufferTable[0]->line_freq;
  EXPECT_GT(fastest, 100.0f) << "a 32-sample line runs at hundreds of lines per second";
  EXPECT_LE(fastest, 1000.0f);
  EXPECT_EQ(g_bufferTable[1]->line_freq, fastest);

  // What each buffer held when its frame was complete, before the next frame overwrote it.
  std::vector<std::vector<uint16_t>> frames[2];
  auto snapshot = [&] {
    if (g_frameComplete.load() != 1 || LoadScanning() != 0) return;
    if (frames[0].size() > static_cast<size_t>(DataFiles().size())) return;  // already taken, not yet saved
    for (int b = 0; b < 2; ++b)
      frames[b].emplace_back(g_bufferTable[b]->samples, g_bufferTable[b]->samples + kSize * kSize);
  };

  QPushButton* start = Control<QPushButton>(scanPage, "1111");
  ASSERT_FALSE(start->isHidden());
  start->click();
  ASSERT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;
  ASSERT_TRUE(RunUntil([&] { return DataFiles().size() >= 3; }, 60000, snapshot))
      << "files " << DataFiles().join(QLatin1Char(' ')).toStdString() << ", boxes " << boxes.Boxes().size()
      << (boxes.Boxes().empty() ? "" : ", last: " + boxes.Boxes().back().text) << ", scanning " << LoadScanning()
      << ", frames done " << g_scanSettings.frames_done << ", valid " << LoadValidCount(*g_bufferTable[0]);
  EXPECT_EQ(DataFiles(), (QStringList{"road001.STP", "road002.STP", "road003.STP"}));
  EXPECT_STREQ(g_bufferTable[0]->buffername, "road004");

  // STOP during the next frame asks about the partial frame; declining saves nothing.
  ASSERT_TRUE(RunUntil([] { return LoadScanning() == 1 && g_autoSave.scheduled == 1; }, 10000));
  boxes.Clear();
  boxes.QueueAnswer(kIdNo);
  start->click();
  const auto asked = boxes.Boxes();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Store data of partial scan?");
  EXPECT_EQ(asked[0].buttons, BoxButtons::YesNo);
  EXPECT_TRUE(RunUntil([] { return LoadScanning() == 0; }, 10000));
  EXPECT_EQ(DataFiles().size(), 3);

  // Every file reads back with the samples its frame held.
  ASSERT_EQ(frames[0].size(), 3u);
  driver.Kill();
  StopAcquisitionThread();
  for (int f = 0; f < 3; ++f) {
    const std::string base =
        (folder.path() + QStringLiteral("/road%1").arg(f + 1, 3, 10, QLatin1Char('0'))).toStdString();
    int first = 10, last = 10;
    ScanSettings settings = g_scanSettings;
    ASSERT_EQ(LoadDataFile(base, first, last, true, false, settings, -1), 1) << base;
    ASSERT_EQ(last, 11) << base;
    for (int b = 0; b < 2; ++b) {
      const BufferRecord& loaded = *g_bufferTable[10 + b];
      ASSERT_EQ(loaded.samples_x, kSize);
      ASSERT_EQ(loaded.samples_y, kSize);
      const std::vector<uint16_t> read(loaded.samples, loaded.samples + kSize * kSize);
      EXPECT_EQ(read, frames[b][f]) << "frame " << f + 1 << " buffer " << b;
    }
  }
  // The images are the scan's ramps, not empty buffers.
  EXPECT_NE(frames[0][0].front(), frames[0][0][kSize - 1]);
  EXPECT_NE(frames[1][0].front(), frames[1][0][kSize * (kSize - 1)]);
}

// How long a click waits to be handled while a 256 x 256 scan of two buffers runs at its fastest
// rate: the worker's lines and the heartbeat's drawing must leave the event loop free. The same run
// measures how long a line that has arrived waits to be drawn: never longer than one heartbeat.
TEST_F(ScanMainRoadTest, ClicksAreHandledPromptlyDuringAFastLargeScan)
{
  constexpr int kSize = 256;
  Connect();
  PrepareGroup(kSize);
  // The Data Buffers window shows both buffers of the group, so the heartbeat draws their lines.
  ResetWindowLayout();
  std::memset(&g_windowCompositions, 0, sizeof g_windowCompositions);
  for (int w = 0; w < 2; ++w) {
    float* tile = g_windowCompositions.windows[w];
    tile[0] = 1.0f, tile[2] = 10.0f + 270.0f * w, tile[3] = 270.0f + 270.0f * w, tile[4] = 10.0f, tile[5] = 270.0f;
  }
  InstallDisplayServices();
  MarkBuffersOnScreen(0, 0);
  ASSERT_TRUE(g_bufferTable[0]->on_screen && g_bufferTable[1]->on_screen);
  ASSERT_TRUE(CreateScreenBitmap());
  std::unique_ptr<QWidget> bufferWindow(CreateBufferWindow(nullptr));
  ASSERT_TRUE(bufferWindow);
  bufferWindow->resize(800, 640);
  bufferWindow->show();
  QWidget* scanPage = qobject_cast<QWidget*>(RegisteredWindow(WindowId::ScanPage));
  ASSERT_NE(scanPage, nullptr);
  Type(Control<QLineEdit>(scanPage, "112"), QStringLiteral("100000"));
  ASSERT_EQ(boxes.Boxes().size(), 1u);  // limited to the fastest line rate, and said
  EXPECT_NE(boxes.Boxes().front().text.find("is limited"), std::string::npos) << boxes.Boxes().front().text;
  boxes.Clear();
  Control<QPushButton>(scanPage, "1116")->click();  // continuous
  QPushButton probe(QStringLiteral("probe"));
  probe.show();
  QElapsedTimer clock;
  clock.start();
  // Waits are measured as the program's own: the load of other processes on the machine is taken
  // out (OwnClock), so the bounds below hold on a busy CI machine and still catch a UI thread
  // that blocks or works too long.
  const OwnClock own{clock};
  // The clicks come from another thread, as a user's do, so they also land while the heartbeat
  // works; one is posted every 20 ms or so while none is waiting. Only the request crosses: the
  // mouse events are made on the UI thread when it takes the click, since making one writes into
  // the pointing device that the UI thread's delivery of the last click writes too (and made first
  // on the clicking thread, it would create that device there).
  std::atomic<qint64> postedAt{-1}, postedQueued{0};
  std::vector<qint64> waits;
  QObject::connect(&probe, &QPushButton::clicked, [&] {
    waits.push_back(own.Since({postedAt.load(), postedQueued.load()}));
    postedAt = -1;
  });
  const QPointF at(5, 5), global = probe.mapToGlobal(at);
  std::atomic<bool> clicking{true};
  auto clicker = [&] {
    while (clicking) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (postedAt >= 0 || LoadScanning() != 1) continue;
      const OwnClock::Mark now = own.Now();
      postedQueued = now.queued;
      postedAt = now.at;
      QMetaObject::invokeMethod(
          &probe,
          [&probe, at, global] {
            QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&probe, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&probe, &release);
          },
          Qt::QueuedConnection);
    }
  };
  // A line counts as arrived when the UI thread first sees the worker's valid count pass it, and as
  // drawn when the renderer's drawn count reaches it within the same frame.
  struct Arrival {
    int count;
    OwnClock::Mark at;
  };
  std::deque<Arrival> arrived;
  std::vector<qint64> drawWaits;
  int lastValid = 0;
  auto watchLines = [&] {
    const BufferRecord& r = *g_bufferTable[0];
    const int valid = LoadValidCount(r), drawn = LoadDrawnCount(r);
    if (valid < lastValid) arrived.clear();  // a new frame: the last lines are drawn by the frame end
    if (valid > 0 && valid != lastValid) arrived.push_back({valid, own.Now()});
    lastValid = valid;
    while (!arrived.empty() && drawn <= valid && drawn >= arrived.front().count) {
      drawWaits.push_back(own.Since(arrived.front().at));
      arrived.pop_front();
    }
  };
  Control<QPushButton>(scanPage, "1111")->click();
  ASSERT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;
  const int framesBefore = g_scanSettings.frames_done;
  // Two whole frames, clicking all the while.
  QElapsedTimer run;
  run.start();
  const OwnClock::Mark runStart = own.Now();
  std::thread clickThread(clicker);
  auto stopClicking = [&] {
    clicking = false;
    if (clickThread.joinable()) clickThread.join();
  };
  const auto stopOnAnyExit = qScopeGuard(stopClicking);
  ASSERT_TRUE(RunUntil([&] { return g_scanSettings.frames_done >= framesBefore + 2; }, 120000, watchLines))
      << "frames " << g_scanSettings.frames_done - framesBefore;
  stopClicking();
  const double seconds = run.elapsed() / 1000.0;
  std::printf("the UI thread stood %.0f ms of %.0f ms waiting for a core\n", (own.Now().queued - runStart.queued) / 1e6,
              seconds * 1000.0);
  ASSERT_GT(waits.size(), 20u);
  std::sort(waits.begin(), waits.end());
  const double median = waits[waits.size() / 2] / 1e6, worst = waits.back() / 1e6;
  std::printf("256 x 256 scan at %.1f lines/s, two frames in %.1f s: %zu clicks, wait median %.2f ms, worst %.2f ms\n",
              g_bufferTable[0]->line_freq, seconds, waits.size(), median, worst);
  EXPECT_LT(worst, 500.0) << "a click waited longer than one heartbeat";
  ASSERT_GT(drawWaits.size(), 20u);
  std::sort(drawWaits.begin(), drawWaits.end());
  const double drawMedian = drawWaits[drawWaits.size() / 2] / 1e6, drawWorst = drawWaits.back() / 1e6;
  std::printf("%zu line arrivals drawn after median %.1f ms, worst %.1f ms\n", drawWaits.size(), drawMedian, drawWorst);
  // One heartbeat period, plus the heartbeat's own work before it draws.
  EXPECT_LT(drawWorst, 600.0) << "a line waited longer than one heartbeat to be drawn";
}

// A script on the real endpoint: it defines a single scan, starts it, waits with pause until the
// frame is done and reads the samples with GetBufferData, while this thread runs the program's
// event loop and the worker scans.
TEST_F(ScanMainRoadTest, AScriptDefinesAScanStartsItPausesAndReadsItsData)
{
  using namespace automation;
  constexpr int kSize = 32;
  Connect();
  PrepareGroup(kSize);
  ScriptEndpoint scripts("main-road-script");
  ASSERT_FALSE(scripts.path.isEmpty());
  const QString endpoint = scripts.path;

  std::atomic<bool> done{false};
  automation::Reply started, scanning, readBack;
  std::vector<Value> data{Value::MakeArray(std::vector<Value>(kSize * kSize))};
  int pauses = 0;
  std::thread script([&] {
    AutomationClient t;
    if (t.Connect(endpoint)) {
      t.Put("NrScans", Value::MakeShort(1));
      t.Put("ScanLinesPerSecond", Value::MakeSingle(8));  // a frame of about four seconds
      std::vector<Value> none;
      started = t.Call("StartSPMScan", none);
      for (scanning = t.Get("ScanInProgress"); scanning.result == Value::MakeBool(true) && pauses < 200;
           scanning = t.Get("ScanInProgress")) {
        std::vector<Value> tenth{Value::MakeSingle(0.1f)};
        t.Call("pause", tenth);
        ++pauses;
      }
      readBack = t.Call("GetBufferData", data);
    }
    done = true;
  });
  const bool finished = RunUntil([&] { return done.load(); }, 60000);
  script.join();
  ASSERT_TRUE(finished);

  EXPECT_EQ(started.result, Value::MakeBool(true)) << (boxes.Boxes().empty() ? "" : boxes.Boxes()[0].text);
  EXPECT_GT(pauses, 0) << "the frame takes longer than the start's one-second wait";
  EXPECT_EQ(scanning.result, Value::MakeBool(false));
  EXPECT_EQ(readBack.result, Value::MakeLong(kSize * kSize));
  ASSERT_EQ(data[0].array.size(), size_t(kSize * kSize));
  // The array holds the buffer's samples as 16-bit patterns.
  for (int i : {0, kSize * kSize / 2, kSize * kSize - 1})
    EXPECT_EQ(data[0].array[size_t(i)], Value::MakeShort(int16_t(g_bufferTable[0]->samples[i]))) << i;
  const auto differing = std::count_if(data[0].array.begin(), data[0].array.end(),
                                       [&](const Value& v) { return v != data[0].array.front(); });
  EXPECT_GT(differing, 0) << "the simulated surface is not flat";
}

// StartSPMScan answers the script a second after the scan started, and the program goes on
// meanwhile: its timers run and the scan's lines arrive while the script waits.
TEST_F(ScanMainRoadTest, StartSPMScanAnswersTheScriptAfterASecondWhileTheProgramGoesOn)
{
  using namespace automation;
  std::atomic<bool> done{false}, waiting{false};
  automation::Reply started, scanning;
  std::chrono::steady_clock::duration waited{};
  constexpr int kSize = 32;
  Connect();
  PrepareGroup(kSize);
  ScriptEndpoint scripts("start-wait-script");
  ASSERT_FALSE(scripts.path.isEmpty());

  std::thread script([&] {
    AutomationClient t;
    if (t.Connect(scripts.path)) {
      t.Put("ScanLinesPerSecond", Value::MakeSingle(8));  // a frame of about four seconds
      std::vector<Value> none;
      const auto before = std::chrono::steady_clock::now();
      waiting = true;
      started = t.Call("StartSPMScan", none);
      waiting = false;
      waited = std::chrono::steady_clock::now() - before;
      scanning = t.Get("ScanInProgress");
      t.Call("StopSPMScan", none);
    }
    done = true;
  });
  int ticksWhileWaiting = 0;
  int32_t linesBefore = -1, linesAfter = -1;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (!waiting) return;
    ++ticksWhileWaiting;
    const int32_t lines = LoadValidCount(*g_bufferTable[0]) / kSize;
    if (linesBefore < 0) linesBefore = lines;
    linesAfter = lines;
  });
  tick.start(50);
  const bool finished = RunUntil([&] { return done.load(); }, 30000);
  script.join();
  tick.stop();
  ASSERT_TRUE(finished);

  EXPECT_EQ(started.result, Value::MakeBool(true)) << (boxes.Boxes().empty() ? "" : boxes.Boxes()[0].text);
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 1000);
  EXPECT_EQ(scanning.result, Value::MakeBool(true)) << "the scan runs when the script goes on";
  EXPECT_GE(ticksWhileWaiting, 10) << "the program's timers ran while the script waited";
  EXPECT_GT(linesAfter, linesBefore) << "lines arrived while the script waited";
}

}  // namespace
// The point-spectroscopy window's own sweep, START and STOP, then "Topograph & SPS" sampled at every
// 16th point of a 64-point image and the scan's START with Yes to the grid question: the controller
// runs exactly one sweep at each of the 4 x 4 grid points, all of them into the grid, while the
// window's sweep stays stopped; after the scan the window is idle, its count where STOP left it.
TEST_F(ScanMainRoadTest, AGridScanAfterTheWindowsOwnSweepRunsOneSweepPerGridPointAndLeavesTheWindowIdle)
{
  constexpr int kSize = 64;
  // The program folder holds the I-V profile that the window loads.
  char savedProgramFolder[sizeof g_programFolder];
  std::memcpy(savedProgramFolder, g_programFolder, sizeof g_programFolder);
  const auto restoreFolder =
      qScopeGuard([&] { std::memcpy(g_programFolder, savedProgramFolder, sizeof g_programFolder); });
  std::snprintf(g_programFolder, sizeof g_programFolder, "%s/", folder.path().toLocal8Bit().constData());
  ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Plots")));
  ASSERT_EQ(SaveProfile(DefaultIvProfile(), std::string(g_programFolder) + "Plots/iv.pro"), 0);
  Connect();
  PrepareGroup(kSize);
  const QPointer<CIVSpectroscopyXY> sps(CreatePointSpectroscopyPage(nullptr));
  ASSERT_NE(sps, nullptr);
  const auto closePage = qScopeGuard([&] {
    delete RegisteredWindow(WindowId::PointSpectroscopyViewer);
    delete sps.data();
    SetPrivateMessageHandler(PrivateMessageTarget::PointSpectroscopyPage, nullptr);
    g_spectroscopyPages[0] = nullptr;
  });
  SpectroscopyPage& page = *g_spectroscopyPages[0];
  ASSERT_EQ(LoadProfile(page, "iv"), 0);
  std::strcpy(page.profileName, "iv");
  page.dwell_time = 0.05f;  // 50 us per point: the sweeps of the test are short
  ASSERT_EQ(page.mult_sweep, 1) << "the window sweeps again and again until STOP";
  ASSERT_TRUE(page.store_aux != 0 && page.aux_input_id != 99) << "the second channel is on, as in the program";
  QPushButton* spsStart = nullptr;
  QPushButton* spsStop = nullptr;
  for (QPushButton* b : sps->findChildren<QPushButton*>()) {
    if (b->text() == QLatin1String("START")) spsStart = b;
    if (b->text() == QLatin1String("STOP")) spsStop = b;
  }
  ASSERT_TRUE(spsStart && spsStop);

  // SPS: START, a few sweeps, STOP.
  spsStart->click();
  ASSERT_EQ(page.sweepRunning, 1);
  ASSERT_TRUE(RunUntil([&] { return page.sweep.sweepCounters[0] >= 3; }, 60000)) << page.sweep.sweepCounters[0];
  spsStop->click();
  ASSERT_EQ(page.sweepRunning, 0);
  RunUntil([] { return false; }, 500);  // a curve already under way is dropped
  const int32_t counted = page.sweep.sweepCounters[0];

  // Buffer Assignment: "Topograph & SPS", every 16th point.
  auto choose = [&](const char* id, const char* text) {
    auto* combo = Control<QComboBox>(assign.get(), id);
    const int index = combo->findText(QString::fromLatin1(text));
    ASSERT_GE(index, 0) << text;
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
  };
  choose("122", "Topograph & SPS");
  ASSERT_EQ(g_bufferTable[0]->source_mode, 9);
  choose("136", "every 16th point");
  ASSERT_EQ(g_spsDataArray.gridSize, 16);

  // The scan's START, Yes to the grid question, one frame.
  g_scanSettings.ScanPreset = 1;
  QWidget* scanPage = qobject_cast<QWidget*>(RegisteredWindow(WindowId::ScanPage));
  ASSERT_NE(scanPage, nullptr);
  boxes.Clear();
  boxes.QueueAnswer(kIdYes);
  Control<QPushButton>(scanPage, "1111")->click();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text.rfind("SPS parameters selected:\nGrid: 4x4.", 0), 0u) << boxes.Boxes()[0].text;
  ASSERT_NE(g_spsDataArray.points, nullptr);
  ASSERT_TRUE(RunUntil([] { return LoadScanning() == 1; }, 30000));
  ASSERT_TRUE(RunUntil([] { return LoadScanning() == 0; }, 120000)) << "grid curves " << g_spsDataArray.storedCount;
  RunUntil([] { return false; }, 1000);  // what the controller still sends after the frame

  // One sweep per grid point, each into the grid; the window's own sweep never started again.
  EXPECT_EQ(g_spsDataArray.storedCount.load(), 16);
  const int perSweep = page.data_channels;
  for (int g = 0; g < 16; ++g)
    EXPECT_EQ(g_spsDataArray.points[g * perSweep + perSweep / 2].valid, 1) << "grid point " << g;
  EXPECT_EQ(page.sweep.sweepCounters[0], counted);
  EXPECT_EQ(page.sweepRunning, 0) << "the window is left acquiring data";
  EXPECT_EQ(page.sweep.command, 254) << "the grid's definition, not a sweep of the window";
  const int32_t after = page.sweep.sweepCounters[0];
  RunUntil([] { return false; }, 2000);
  EXPECT_EQ(page.sweep.sweepCounters[0], after) << "the window goes on sweeping after the scan";
}

}  // namespace quorra::testing
