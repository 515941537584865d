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
#include "simulated_road.h"
#include "spectroscopy/page_files.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/viewer_frame.h"
#include "spectroscopy/viewer_slots.h"

namespace quorra::testing {
namespace {

class EcSweepRoadTest : public SweepRoadTest {
 protected:
  EcSweepRoadTest() : SweepRoadTest(1) {}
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
  EXPECT_TRUE(RunUntil([&] { return SavedCurves("cv*.ech").size() >= 3; }, 120000))
      << SavedCurves("cv*.ech").join(' ').toStdString();
  stop->click();
  EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;

  const QStringList saved = SavedCurves("cv*.ech");
  ASSERT_GE(saved.size(), 3);
  EXPECT_EQ(saved.mid(0, 3), (QStringList{"cv001.ech", "cv002.ech", "cv003.ech"}));
  for (const QString& name : saved.mid(0, 3)) {
    SCOPED_TRACE(name.toStdString());
    const std::vector<SavedCurvePoint> curve = ReadSavedCurve(folder.path() + "/" + name);
    ASSERT_EQ(curve.size(), 200u);
    EXPECT_EQ(std::count_if(curve.begin(), curve.end(), [](const SavedCurvePoint& p) { return p.valid == 1; }), 200);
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
