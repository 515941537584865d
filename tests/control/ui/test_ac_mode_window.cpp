// The AC Mode Controls window lets the controller's events in only while it has something due:
// an idle controller is not polled, a connect or a sweep is polled to its end whether the window
// is shown or hidden; a connect leaves it no longer topmost, and made active it brings the main
// window up.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include "../../app/ui/ui_test_env.h"
#include "control/ac_mode_controller.h"
#include "control/ui/ac_mode_window.h"
#include "platform/window_registry.h"

namespace quorra::testing {
namespace {

class AcModeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    window.reset(CreateAcModeWindow(nullptr));
    poll = window->findChild<QTimer*>(QStringLiteral("poll"));
    ASSERT_NE(poll, nullptr);
  }
  void TearDown() override
  {
    window.reset();
    ResetWindowRegistry();
  }
  // Runs the event loop until done holds or a minute passes (a guard only); whether it held.
  static bool RunUntil(const std::function<bool()>& done)
  {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
  }
  // Runs the event loop for ms milliseconds.
  static void Run(int ms)
  {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  std::unique_ptr<CACModeDlg> window;
  QTimer* poll = nullptr;
};

TEST_F(AcModeWindowTest, AConnectEndsTopmostAndActivationBringsTheMainWindowUp)
{
  window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  window->show();
  window->Session().Connect();
  EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(window->isVisible()) << "shown as it was";

  // The offscreen platform has no stacking order to look at: the main window is shown.
  QWidget main;
  RegisterWindow(WindowId::MainFrame, &main);
  ASSERT_FALSE(main.isVisible());
  window->activateWindow();
  EXPECT_TRUE(RunUntil([&] { return main.isVisible(); }));
  RegisterWindow(WindowId::MainFrame, nullptr);
}

TEST_F(AcModeWindowTest, PollsOnlyWhileTheControllerHasSomethingDueShownOrHidden)
{
  SimulatedAcModeController& ac = window->Controller();
  // Hidden and idle: nothing is polled.
  Run(100);
  EXPECT_FALSE(poll->isActive());

  // The window's own connect button: polled until the controller reports the connection.
  window->findChild<QPushButton*>(QStringLiteral("1114"))->click();
  EXPECT_TRUE(poll->isActive());
  ASSERT_TRUE(RunUntil([&] { return ac.Connected(); }));
  EXPECT_TRUE(RunUntil([&] { return !poll->isActive(); }));

  // A sweep of 10 intervals started while the window is hidden runs to its 11th point, then
  // the polling stops.
  ac.SetProperty(kAcSweepStart, int32_t{100000});
  ac.SetProperty(kAcSweepEnd, int32_t{200000});
  ac.SetProperty(kAcSweepIntervals, int32_t{10});
  ASSERT_TRUE(ac.Invoke(kAcStartSweep, 0));
  EXPECT_TRUE(poll->isActive());
  ASSERT_TRUE(RunUntil([&] { return ac.LastSweep().size() == 11u; }));
  EXPECT_TRUE(RunUntil([&] { return !poll->isActive(); }));
  EXPECT_EQ(ac.LastSweep().size(), 11u);
  EXPECT_EQ(ac.LastSweep().back().frequency, 200000.0);

  // Shown, a changed setting is polled once, for the panel to show it, and the window rests again.
  window->show();
  ac.SetProperty(kAcDrive, 5.0f);
  EXPECT_TRUE(poll->isActive());
  EXPECT_TRUE(RunUntil([&] { return !poll->isActive(); }));
}

}  // namespace
}  // namespace quorra::testing
