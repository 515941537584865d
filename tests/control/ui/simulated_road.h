#pragma once
// The operator's roads on the simulated controller: the library as the program loads it, the worker
// thread and the acquisition timers, run by the event loop as the program runs them. A road test
// connects as start-up does, drives the real windows and waits on the loop for what it expects.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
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
#include "platform/ui_calls.h"
#include "platform/window_registry.h"
#include "resources/program_folder_defaults.h"
#include "spectroscopy/page_files.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/ui/viewer_frame.h"
#include "spectroscopy/viewer_slots.h"

namespace quorra::testing {

class SimulatedRoadTest : public ControlTest {
 protected:
  // Opens the simulated controller (g_controller, interface 4) as start-up does and starts the
  // worker and the timers, the relay closed. What the road lays out next (buffers, group) is its own.
  void OpenSimulatedController()
  {
    ASSERT_TRUE(g_libController.Binding().IsLoaded());
    ASSERT_EQ(g_controller->Initialize(nullptr), 1);
    ASSERT_EQ(g_controller->Connect(), 0);
    ASSERT_EQ(g_viewMode.load(), 0);
    g_acquisitionRunning = 1;
    g_acquisitionTimers.displayActive = 1;
    StartAcquisitionThread();
    ASSERT_TRUE(driver.Arm(g_interfaceType));
    g_controller->SetRelay(1);
  }

  // Stops the timers and the worker and closes the controller; the calls the worker left for the
  // interface are run, so that none reaches the next test.
  void CloseSimulatedController()
  {
    driver.Kill();
    StopAcquisitionThread();
    g_controller->DisableData();
    g_controller->Close();
    DrainUiCalls();
  }

  // Runs the event loop until done or the cap, taking a turn at least every 5 ms. The thread
  // sleeps between events as the program's own loop does, so a wait measured here is the
  // program's, and the test's thread adds no busy load of its own.
  template <typename Done>
  bool RunUntil(Done done, int capMs, const std::function<void()>& eachTurn = {})
  {
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(5);
    while (!done() && t.elapsed() < capMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
      if (eachTurn) eachTurn();
    }
    return done();
  }

  AcquisitionTimerDriver driver;
};

// One point of a saved curve as the data file holds it (20 bytes, little-endian).
struct SavedCurvePoint {
  float x, y, commanded;
  uint8_t direction;
  uint32_t valid;
};

// The curve of a single-buffer spectroscopy data file: the records after its "data" line.
inline std::vector<SavedCurvePoint> ReadSavedCurve(const QString& path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  const qsizetype at = bytes.indexOf("\ndata ");
  if (at < 0) return {};
  const qsizetype end = bytes.indexOf('\n', at + 1);
  const int count = bytes.mid(at + 6, end - at - 6).trimmed().toInt();
  std::vector<SavedCurvePoint> points;
  for (int i = 0; i < count && end + 1 + 20 * (i + 1) <= bytes.size(); ++i) {
    const char* record = bytes.constData() + end + 1 + 20 * i;
    SavedCurvePoint p{};
    std::memcpy(&p.x, record, 4);
    std::memcpy(&p.y, record + 4, 4);
    std::memcpy(&p.commanded, record + 8, 4);
    p.direction = static_cast<uint8_t>(record[12]);
    std::memcpy(&p.valid, record + 16, 4);
    points.push_back(p);
  }
  return points;
}

// A sweep road of one live spectroscopy page (slot 0 point spectroscopy, slot 1 electrochemistry):
// a program folder of its own holding the delivered spectroscopy settings, where the page saves
// its curves.
class SweepRoadTest : public SimulatedRoadTest {
 protected:
  explicit SweepRoadTest(int slot) : slot_(slot) {}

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
    CloseSimulatedController();
    delete ViewerFrame(slot_);
    ResetWindowRegistry();
    SetPrivateMessageHandler(
        slot_ == 0 ? PrivateMessageTarget::PointSpectroscopyPage : PrivateMessageTarget::ElectrochemistryPage, nullptr);
    g_spectroscopyPages[slot_] = nullptr;
    std::memset(g_spectroscopyLastFolder, 0, sizeof g_spectroscopyLastFolder);
    std::memcpy(g_programFolder, savedFolder, sizeof savedFolder);
    std::memcpy(g_settingsFileNames.preferenceSet, savedSet, sizeof savedSet);
    ControlTest::TearDown();
  }

  // Connects as start-up does, with buffers 0 and 1 as the live group, and waits for the
  // controller's first report.
  void Connect()
  {
    for (int b = 0; b < MaxBuffers; ++b) PrepareSimulatedScanRecord(*g_bufferTable[b], b < 2 ? 0 : b, 32);
    AllocateBufferMemory();
    OpenSimulatedController();
    g_controller->SendBufferParameters(0);
    EnableGroupOnController(0);
    ASSERT_TRUE(RunUntil([] { return g_hardwareInfo.received == 1; }, 20000));
  }

  // The curve files in the program folder whose names match `pattern`, by name.
  QStringList SavedCurves(const char* pattern) const
  {
    return QDir(folder.path()).entryList({QString::fromLatin1(pattern)}, QDir::Files, QDir::Name);
  }

  QTemporaryDir folder;
  std::string root;

 private:
  int slot_;
  char savedFolder[sizeof g_programFolder] = {};
  char savedSet[sizeof g_settingsFileNames.preferenceSet] = {};
};

}  // namespace quorra::testing
