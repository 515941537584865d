// A whole scan on the simulated controller as the operator runs it: a group of 8 buffers of
// 512 x 512 (eight channels), the fastest line rate typed into the Scan page, one scan, START. For
// each scan, from START to the last line: the program's own CPU time per line (every thread but the
// simulated firmware's) beside the line time, and the time from the last line's arrival to the
// frame on the Data Buffers window (every buffer's drawn count complete and the window painted
// after that). Beside them the program's context switches per line and the machine's load average:
// on a busy machine the CPU per line grows several times over for the same work, while the count of
// switches stays, so compare builds by running them in turn under the same load. Run by hand, never
// by CTest.
//
// usage: whole_scan_bench [scans]   (3 by default; the median of them is printed last)
// Pin it as the other benchmarks, e.g. taskset -c 0,1 build/bin/whole_scan_bench; without a
// display the windows are drawn off screen.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "control/acquisition_thread.h"
#include "control/acquisition_timer_driver.h"
#include "control/acquisition_timers.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/lib_controller.h"
#include "control/ui/buffer_assign_window.h"
#include "control/ui/control_services.h"
#include "control/ui/scan_control_sheet.h"
#include "data/buffer_banks.h"
#include "data/calibration_file.h"
#include "data/controller_definition.h"
#include "data/data_folder.h"
#include "data/scan_settings.h"
#include "data/window_layout.h"
#include "display/tile_drawing.h"
#include "display/ui/buffer_window.h"
#include "display/ui/display_services.h"
#include "platform/message_service.h"
#include "platform/ui/window_service_qt.h"
#include "platform/ui_calls.h"
#include "platform/window_registry.h"
#include "simulated_scanner.h"

using namespace quorra;

namespace {

constexpr int kSize = 512;
constexpr int kChannels = 8;

// Why a scan gave no figures, where a person reading only the figures sees it too.
void Fail(const std::string& why)
{
  std::printf("no figures: %s\n", why.c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "no figures: %s\n", why.c_str());
}

// Every live thread's time on a CPU to the nanosecond: the simulated firmware's apart, the
// benchmark's own watcher left out.
constexpr const char* kWatcherName = "bench-watch";
struct CpuTimes {
  double program = 0.0;  // seconds
  double firmware = 0.0;
  long programSwitches = 0;  // the program's threads' context switches, voluntary or not
};

// The wake-ups of one thread. Most of the program's CPU per line is the kernel's work around them,
// which grows with the machine's load while their count does not: the count tells a slower program
// from a busier machine.
long ContextSwitches(const std::string& taskDir)
{
  std::ifstream status(taskDir + "/status");
  long sum = 0;
  for (std::string line; std::getline(status, line);)
    if (line.find("ctxt_switches:") != std::string::npos) sum += std::atol(line.c_str() + line.find(':') + 1);
  return sum;
}

// The machine's load average over the last minute, printed beside each scan's figures.
double LoadAverage()
{
  std::ifstream loadavg("/proc/loadavg");
  double load = -1.0;
  loadavg >> load;
  return load;
}

CpuTimes ReadCpuTimes()
{
  CpuTimes t;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return t;
  while (const dirent* e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    const std::string dir = std::string("/proc/self/task/") + e->d_name;
    std::ifstream stat(dir + "/schedstat"), comm(dir + "/comm");
    double ns = 0.0;
    std::string name;
    if (!(stat >> ns) || !std::getline(comm, name) || name == kWatcherName) continue;
    if (name == "tarvix-fw") {
      t.firmware += ns * 1e-9;
    } else {
      t.program += ns * 1e-9;
      t.programSwitches += ContextSwitches(dir);
    }
  }
  closedir(tasks);
  return t;
}

// Runs the event loop (waiting for events, as the program does) until `done`, at most `timeoutMs`.
template <typename Done>
bool RunUntil(Done done, int timeoutMs)
{
  QEventLoop loop;
  QTimer check, limit;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  check.start(50);
  limit.setSingleShot(true);
  limit.start(timeoutMs);
  if (!done()) loop.exec();
  return done();
}

template <typename W>
W* Control(QWidget* parent, const char* id)
{
  W* w = parent->findChild<W*>(QString::fromLatin1(id));
  if (!w) {
    Fail(std::string("no control ") + id);
    std::exit(1);
  }
  return w;
}

// Notes the first paint of the Data Buffers window that shows every line of every buffer of the
// group. It does not wait for the watcher to have seen the last line: on a busy machine the
// watcher can see it only after that paint, and waiting for a later paint would wait for ever
// once the program has nothing more to draw.
class FrameOnScreen : public QObject {
 public:
  explicit FrameOnScreen(const QElapsedTimer& clock) : clock_(clock) {}
  std::atomic<qint64> lastLine{-1};
  qint64 shown = -1;

 protected:
  bool eventFilter(QObject*, QEvent* e) override;

 private:
  const QElapsedTimer& clock_;
};

// The group of eight buffers of 512 x 512 on the scanner of the program's tests: 50 nm/V on 210 V
// outputs, a 100 nm area in its middle, the X and Y position inputs taken in turn.
void PrepareGroup()
{
  for (int b = 0; b < MaxBuffers; ++b) {
    PrepareSimulatedScanRecord(*g_bufferTable[b], b < kChannels ? 0 : b, kSize);
    g_bufferTable[b]->source_mode = 18 + b % 2;
  }
  g_calibrationFileBlock = g_bufferTable[0]->calibration;  // the scanner file in use
  g_currentBuffer = 0;
  AllocateBufferMemory();
  g_controller->SendBufferParameters(0);
  EnableGroupOnController(0);
}

// The Data Buffers window shows the eight buffers in two rows of four tiles of 256 pixels.
std::unique_ptr<QWidget> ShowBuffers()
{
  ResetWindowLayout();
  std::memset(&g_windowCompositions, 0, sizeof g_windowCompositions);
  for (int w = 0; w < kChannels; ++w) {
    float* tile = g_windowCompositions.windows[w];
    // Four tiles to a row.
    // NOLINTNEXTLINE(bugprone-integer-division)
    const float left = 10.0f + 266.0f * (w % 4), top = 10.0f + 266.0f * (w / 4);
    tile[0] = 1.0f, tile[2] = left, tile[3] = left + 256.0f, tile[4] = top, tile[5] = top + 256.0f;
  }
  InstallDisplayServices();
  MarkBuffersOnScreen(0, 0);
  if (!CreateScreenBitmap()) return nullptr;
  std::unique_ptr<QWidget> window(CreateBufferWindow(nullptr));
  if (!window) return nullptr;
  window->resize(1100, 560);
  window->show();
  return window;
}

struct ScanFigures {
  double lineRate;      // set, lines per second
  double lineMs;        // measured from START to the last line
  double cpuPerLineMs;  // the program's own
  double firmwarePerLineMs;
  double switchesPerLine;      // the program's context switches
  double loadAverage;          // the machine's, at the scan's end
  double toScreenMs;           // from the last line to the frame on the window
  double watcherLateMs = 0.0;  // the frame was painted this long before the watcher saw the last line
};

constexpr int kFull = kSize * kSize;

bool AllBuffers(int32_t (*count)(const BufferRecord&))
{
  for (int b = 0; b < kChannels; ++b)
    if (count(*g_bufferTable[b]) < kFull) return false;
  return true;
}

bool FrameOnScreen::eventFilter(QObject*, QEvent* e)
{
  if (e->type() == QEvent::Paint && shown < 0 && AllBuffers(LoadDrawnCount)) shown = clock_.nsecsElapsed();
  return false;
}

int32_t SumOfCounts(int32_t (*count)(const BufferRecord&))
{
  int32_t sum = 0;
  for (int b = 0; b < kChannels; ++b) sum += count(*g_bufferTable[b]);
  return sum;
}

std::string Counts()
{
  std::string text = "lines arrived / drawn per buffer:";
  for (int b = 0; b < kChannels; ++b)
    text += " " + std::to_string(LoadValidCount(*g_bufferTable[b]) / kSize) + "/" +
            std::to_string(LoadDrawnCount(*g_bufferTable[b]) / kSize);
  return text;
}

bool OneScan(QWidget* scanPage, FrameOnScreen& frame, const QElapsedTimer& clock, ScanFigures& out,
             const TestMessageService& boxes)
{
  for (int b = 0; b < kChannels; ++b) {
    StoreValidCount(*g_bufferTable[b], 0);
    StoreDrawnCount(*g_bufferTable[b], 0);
  }
  frame.lastLine = -1;
  frame.shown = -1;
  // The last line's arrival, seen by a thread of the benchmark's own (left out of the figures) that
  // looks every half millisecond; the user-interface thread only runs its event loop.
  std::atomic<bool> watching{true};
  CpuTimes atLastLine;
  std::thread watcher([&] {
    pthread_setname_np(pthread_self(), kWatcherName);
    while (watching.load()) {
      if (AllBuffers(LoadValidCount)) {
        atLastLine = ReadCpuTimes();
        frame.lastLine = clock.nsecsElapsed();
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  const CpuTimes before = ReadCpuTimes();
  const qint64 started = clock.nsecsElapsed();
  Control<QPushButton>(scanPage, "1111")->click();  // START
  const bool refused = !boxes.Boxes().empty();
  // Ends with the frame on screen, or with the reason as soon as the scan stops moving: no line for
  // kStill, or the last line kStill ago and still not drawn or not painted.
  constexpr qint64 kStill = 20'000'000'000;  // ns
  std::string stuck;
  int32_t arrived = -1;
  qint64 movedAt = clock.nsecsElapsed();
  const bool done = !refused &&
                    RunUntil(
                        [&] {
                          if (frame.shown >= 0 && frame.lastLine >= 0) return true;
                          const qint64 now = clock.nsecsElapsed();
                          if (const int32_t sum = SumOfCounts(LoadValidCount); sum != arrived) {
                            arrived = sum;
                            movedAt = now;
                          }
                          if (frame.lastLine < 0 && now - movedAt > kStill)
                            stuck = "no line arrived for 20 s";
                          else if (frame.lastLine >= 0 && now - frame.lastLine > kStill)
                            stuck = AllBuffers(LoadDrawnCount) ? "every line drawn, but no paint of the window followed"
                                                               : "the last line arrived 20 s ago and is not drawn";
                          return !stuck.empty();
                        },
                        600000) &&
                    stuck.empty();
  watching = false;
  watcher.join();
  if (refused) {
    Fail("START showed: " + boxes.Boxes().back().text);
    return false;
  }
  if (!done) {
    Fail((stuck.empty() ? std::string("the scan did not end on screen within 600 s") : stuck) + "; " + Counts());
    return false;
  }
  // The scan's own end (the frame-complete reply and its work) before the next one starts.
  if (!RunUntil([] { return LoadScanning() == 0; }, 30000)) {
    Fail("the scan was still running 30 s after its last line");
    return false;
  }
  out.lineRate = g_bufferTable[0]->line_freq;
  out.lineMs = (frame.lastLine - started) / 1e6 / kSize;
  out.cpuPerLineMs = (atLastLine.program - before.program) * 1e3 / kSize;
  out.firmwarePerLineMs = (atLastLine.firmware - before.firmware) * 1e3 / kSize;
  out.switchesPerLine = static_cast<double>(atLastLine.programSwitches - before.programSwitches) / kSize;
  out.loadAverage = LoadAverage();
  // The watcher, sleeping between looks, may see the last line only after the frame was painted.
  out.toScreenMs = std::max<qint64>(frame.shown - frame.lastLine, 0) / 1e6;
  out.watcherLateMs = std::max<qint64>(frame.lastLine - frame.shown, 0) / 1e6;
  return true;
}

void Print(const char* what, const ScanFigures& f)
{
  std::printf(
      "%s: line time %.2f ms (set %.1f lines/s), program CPU %.3f ms "
      "per line = %.1f %% of the "
      "line time (simulated firmware %.3f ms), last line to the frame "
      "on screen %.0f ms; %.0f context switches per line, load average %.1f\n",
      what, f.lineMs, f.lineRate, f.cpuPerLineMs, 100.0 * f.cpuPerLineMs / f.lineMs, f.firmwarePerLineMs, f.toScreenMs,
      f.switchesPerLine, f.loadAverage);
  if (f.watcherLateMs > 0.0)
    std::printf("  (the frame was on screen %.0f ms before the benchmark's watcher saw the last line)\n",
                f.watcherLateMs);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
  const int scans = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure out as soon as it is known
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TestMessageService boxes;
  InstallMessageService(&boxes);
  QtWindowService windows;
  InstallWindowService(&windows);
  QTemporaryDir folder;
  std::snprintf(g_dataFolder.drive, sizeof g_dataFolder.drive, "%s", "");
  std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s/",
                QDir(folder.path()).absolutePath().toLocal8Bit().constData());

  InitBufferRecords();
  AllocateBufferMemory();
  InitIoCalibrationDefaults();
  InstallControlServices();
  auto sheet = std::make_unique<QTabWidget>();
  BuildScanControlSheet(sheet.get());
  std::unique_ptr<CBufferAssignDlg> assign(CreateBufferAssignWindow(nullptr));
  g_controller = &g_libController;
  g_interfaceType = 4;
  // Connected as start-up does: the worker, the timers, the relay and the controller's clock.
  if (!g_libController.Binding().IsLoaded() || g_controller->Initialize(nullptr) != 1 || g_controller->Connect() != 0 ||
      g_viewMode.load() != 0) {
    Fail("no simulated controller");
    return 1;
  }
  g_acquisitionRunning = 1;
  g_acquisitionTimers.displayActive = 1;
  StartAcquisitionThread();
  AcquisitionTimerDriver driver;
  if (!driver.Arm(g_interfaceType)) {
    Fail("the acquisition timers could not be armed");
    return 1;
  }
  g_controller->SetRelay(1);
  g_highVoltageOn = 1;
  RunUntil([] { return g_hardwareInfo.received == 1; }, 10000);
  PrepareGroup();
  assign->FillBufferTabs();
  std::unique_ptr<QWidget> bufferWindow = ShowBuffers();
  QWidget* scanPage = qobject_cast<QWidget*>(RegisteredWindow(WindowId::ScanPage));
  if (!bufferWindow || !scanPage) {
    Fail("no Data Buffers window or Scan page");
    return 1;
  }
  QElapsedTimer clock;
  clock.start();
  FrameOnScreen frame(clock);
  bufferWindow->installEventFilter(&frame);
  QLineEdit* speed = Control<QLineEdit>(scanPage, "112");
  speed->setText(QStringLiteral("100000"));  // clamped to the fastest rate the page allows
  Q_EMIT speed->editingFinished();
  Control<QPushButton>(scanPage, "1915")->click();  // one scan

  std::vector<ScanFigures> runs;
  for (int k = 0; k < scans; ++k) {
    ScanFigures f{};
    if (!OneScan(scanPage, frame, clock, f, boxes)) break;
    runs.push_back(f);
    Print(("scan " + std::to_string(k + 1) + " of 512 x 512, 8 channels").c_str(), f);
  }
  auto median = [&](double ScanFigures::*field) {
    std::vector<double> v;
    for (const ScanFigures& f : runs) v.push_back(f.*field);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  if (!runs.empty()) {
    ScanFigures m{median(&ScanFigures::lineRate),        median(&ScanFigures::lineMs),
                  median(&ScanFigures::cpuPerLineMs),    median(&ScanFigures::firmwarePerLineMs),
                  median(&ScanFigures::switchesPerLine), median(&ScanFigures::loadAverage),
                  median(&ScanFigures::toScreenMs)};
    Print(("median of " + std::to_string(runs.size())).c_str(), m);
  }

  driver.Kill();
  StopAcquisitionThread();
  g_controller->DisableData();
  g_controller->Close();
  DrainUiCalls();
  bufferWindow.reset();
  assign.reset();
  sheet.reset();
  InstallMessageService(nullptr);
  return static_cast<int>(runs.size()) == scans ? 0 : 1;
}
