// The operator's road through an electrochemistry sweep on the simulated controller, with the real
// page and viewer, the worker thread and the acquisition timers: "Cycle Up", "Multiple Sweeps" and
// "Auto Save" chosen on the page, START, and every pass read back from its file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include "../../app/ui/ui_test_env.h"
#include "../control_fixture.h"
#include "../simulated_scanner.h"
#include "control/acquisition_thread.h"
#include "control/acquisition_timer_driver.h"
#include "control/acquisition_timers.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/lib_controller.h"
#include "control/private_message.h"
#include "data/buffer_banks.h"
#include "data/settings_names.h"
#include "platform/file_dialog_service.h"
#include "platform/ui_calls.h"
#include "platform/window_registry.h"
#include "resources/program_folder_defaults.h"
#include "spectroscopy/page_files.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/viewer_frame.h"
#include "spectroscopy/viewer_slots.h"

namespace quorra::testing {
namespace {

// One point of a saved curve as the data file holds it (20 bytes, little-endian).
struct FilePoint {
  float x, y, commanded;
  uint8_t direction;
  uint32_t valid;
};

// The curve of a single-buffer data file: the records after its "data" line.
std::vector<FilePoint> ReadCurve(const QString& path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  const qsizetype at = bytes.indexOf("\ndata ");
  if (at < 0) return {};
  const qsizetype end = bytes.indexOf('\n', at + 1);
  const int count = bytes.mid(at + 6, end - at - 6).trimmed().toInt();
  std::vector<FilePoint> points;
  for (int i = 0; i < count && end + 1 + 20 * (i + 1) <= bytes.size(); ++i) {
    const char* record = bytes.constData() + end + 1 + 20 * i;
    FilePoint p{};
    std::memcpy(&p.x, record, 4);
    std::memcpy(&p.y, record + 4, 4);
    std::memcpy(&p.commanded, record + 8, 4);
    p.direction = static_cast<uint8_t>(record[12]);
    std::memcpy(&p.valid, record + 16, 4);
    points.push_back(p);
  }
  return points;
}

class EcSweepRoadTest : public ControlTest {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    ControlTest::SetUp();
    ASSERT_TRUE(folder.isValid());
    root = QDir(folder.path()).absolutePath().toStdString() + "/";
    std::memcpy(savedFolder, g_programFolder, sizeof savedFolder);
    std::memcpy(savedSet, g_settingsFileNames.preferenceSet, sizeof savedSet);
    std::snprintf(g_programFolder, sizeof g_programFolder, "%s", root.c_str());
    std::snprintf(g_settingsFileNames.preferenceSet, sizeof g_settingsFileNames.preferenceSet, "default");
    ASSERT_TRUE(WriteDefaultSpectroscopyFiles(root, false));
    g_controller = &g_libController;
    g_interfaceType = 4;
  }

  void TearDown() override
  {
    driver.Kill();
    StopAcquisitionThread();
    g_controller->DisableData();
    g_controller->Close();
    DrainUiCalls();
    delete ViewerFrame(1);
    ResetWindowRegistry();
    SetPrivateMessageHandler(PrivateMessageTarget::ElectrochemistryPage, nullptr);
    g_spectroscopyPages[1] = nullptr;
    std::memset(g_spectroscopyLastFolder, 0, sizeof g_spectroscopyLastFolder);
    std::memcpy(g_programFolder, savedFolder, sizeof savedFolder);
    std::memcpy(g_settingsFileNames.preferenceSet, savedSet, sizeof savedSet);
    ControlTest::TearDown();
  }

  // Connects to the simulated controller as start-up does, with buffers 0 and 1 as the live group.
  void Connect()
  {
    ASSERT_TRUE(g_libController.Binding().IsLoaded());
    for (int b = 0; b < MaxBuffers; ++b) PrepareSimulatedScanRecord(*g_bufferTable[b], b < 2 ? 0 : b, 32);
    AllocateBufferMemory();
    ASSERT_EQ(g_controller->Initialize(nullptr), 1);
    ASSERT_EQ(g_controller->Connect(), 0);
    ASSERT_EQ(g_viewMode.load(), 0);
    g_acquisitionRunning = 1;
    g_acquisitionTimers.displayActive = 1;
    StartAcquisitionThread();
    ASSERT_TRUE(driver.Arm(g_interfaceType));
    g_controller->SetRelay(1);
    g_controller->SendBufferParameters(0);
    EnableGroupOnController(0);
    ASSERT_TRUE(RunUntil([] { return g_hardwareInfo.received == 1; }, 20000));
  }

  // Runs the event loop until done or the cap, a turn at least every 5 ms.
  static bool RunUntil(const std::function<bool()>& done, int capMs)
  {
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.start(5);
    while (!done() && t.elapsed() < capMs)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
  }

  QStringList SavedCurves() const
  {
    return QDir(folder.path()).entryList({QStringLiteral("cv*.ech")}, QDir::Files, QDir::Name);
  }

  QTemporaryDir folder;
  std::string root;
  char savedFolder[sizeof g_programFolder] = {};
  char savedSet[sizeof g_settingsFileNames.preferenceSet] = {};
  AcquisitionTimerDriver driver;
};

// The delivered electrochemistry settings sweep the tip bias (output 1) over -10 .. 10 V in 200
// points from the live group's bias, 0 V. "Cycle Up" runs 0 -> 10 V in 50 points, 10 -> -10 V in 100 falling points and
// -10 -> 0 V in 50 points (step 20 V / 100 = 0.2 V): point 50 stands at 10 V, point 100 at 0 V
// falling, point 150 at -10 V and the last point at 0 V. Each pass of the multiple sweep is saved
// with its 200 points, under consecutive names.
TEST_F(EcSweepRoadTest, EachPassOfAMultipleCycleIsSavedWithItsPoints)
{
  Connect();
  // The live group's tip bias, which the page's output 1 takes when its settings are read.
  for (int b : {0, 1}) g_bufferTable[b]->tip_bias = 0.0f;
  CreateElectrochemistryPage(nullptr);
  CIVFrameNew* frame = ViewerFrame(1);
  ASSERT_NE(frame, nullptr);
  InitECWindow();
  // The page made here has no profile name yet: its start-up says so and takes the default one.
  boxes.Clear();
  SpectroscopyPage& live = frame->Page();
  ASSERT_EQ(live.data_channels, 200);
  ASSERT_EQ(live.output_low, -10.0f);
  ASSERT_EQ(live.output_high, 10.0f);
  ASSERT_EQ(live.controlValues[1], 0.0f);
  CIVSpectroscopyXY* window = frame->PageWindow();
  frame->show();

  // The operator's choices on the page.
  QComboBox* direction = nullptr;
  for (QComboBox* box : window->findChildren<QComboBox*>())
    if (box->accessibleName() == "Sweep direction") direction = box;
  ASSERT_NE(direction, nullptr);
  const int cycleUp = direction->findText("Cycle Up");
  ASSERT_GE(cycleUp, 0);
  direction->setCurrentIndex(cycleUp);
  Q_EMIT direction->textActivated("Cycle Up");
  QRadioButton* multiple = nullptr;
  for (QRadioButton* radio : window->findChildren<QRadioButton*>())
    if (radio->text() == "Multiple Sweeps") multiple = radio;
  ASSERT_NE(multiple, nullptr);
  ASSERT_TRUE(multiple->isEnabled()) << "offered for a cycle";
  multiple->click();
  ASSERT_EQ(live.mult_sweep, 1);
  // "Auto Save" asks for the name the curves are saved under.
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  dialogs.QueueAccept({root + "cv001.ech"});
  frame->MenuItem(kCmdAutoSave)->trigger();
  ASSERT_EQ(live.auto_save, 1);

  QPushButton* start = nullptr;
  QPushButton* stop = nullptr;
  for (QPushButton* b : window->findChildren<QPushButton*>()) {
    if (b->text() == "START") start = b;
    if (b->text() == "STOP") stop = b;
  }
  ASSERT_NE(start, nullptr);
  ASSERT_NE(stop, nullptr);
  start->click();
  ASSERT_EQ(live.sweepRunning, 1) << (boxes.Boxes().empty() ? "" : boxes.Boxes().back().text);
  EXPECT_TRUE(RunUntil([&] { return SavedCurves().size() >= 3; }, 120000)) << SavedCurves().join(' ').toStdString();
  stop->click();
  EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;

  const QStringList saved = SavedCurves();
  ASSERT_GE(saved.size(), 3);
  EXPECT_EQ(saved.mid(0, 3), (QStringList{"cv001.ech", "cv002.ech", "cv003.ech"}));
  for (const QString& name : saved.mid(0, 3)) {
    SCOPED_TRACE(name.toStdString());
    const std::vector<FilePoint> curve = ReadCurve(folder.path() + "/" + name);
    ASSERT_EQ(curve.size(), 200u);
    EXPECT_EQ(std::count_if(curve.begin(), curve.end(), [](const FilePoint& p) { return p.valid == 1; }), 200);
    const struct {
      int index;
      float x;
      uint8_t falling;
    } marks[] = {{0, 0.0f, 0}, {1, 0.2f, 0}, {50, 10.0f, 1}, {100, 0.0f, 1}, {150, -10.0f, 0}, {199, 0.0f, 0}};
    for (const auto& m : marks) {
      EXPECT_NEAR(curve[m.index].x, m.x, 1e-4) << m.index;
      EXPECT_NEAR(curve[m.index].commanded, m.x, 1e-4) << m.index;
      EXPECT_EQ(curve[m.index].direction != 0, m.falling != 0) << m.index;
    }
  }
}

}  // namespace
}  // namespace quorra::testing
