// The acquisition timers as Qt timers: which are armed, and that they tick on the UI thread.
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "control/acquisition_timer_driver.h"
#include "control_fixture.h"

namespace quorra::testing {
namespace {

TEST_F(ControlTest, TimersNeedTheUiThreadAndTickThere)
{
  AcquisitionTimerDriver driver;
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  EXPECT_FALSE(driver.Arm(4));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "ALL OF WINDOWS TIMER IN USE - CAN'T DO ACQUISITION");

  int argc = 1;
  char name[] = "control_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  // Nor from a thread other than the one that runs the event loop.
  std::thread([&] { EXPECT_FALSE(driver.Arm(4)); }).join();
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].text, "ALL OF WINDOWS TIMER IN USE - CAN'T DO ACQUISITION");
  EXPECT_FALSE(driver.DisplayTimerActive());
  // Each tick of the display timer updates the main window's status bar.
  auto ticks = [] { return ShellServicesStandInObject().CallCount("UpdateStatusBar"); };
  const int ticksBefore = ticks();
  g_acquisitionTimers.displayActive = 1;
  struct Case {
    int32_t interfaceType;
    bool poll;
  };
  for (const Case& k : {Case{4, false}, Case{3, false}, Case{2, true}}) {
    ASSERT_TRUE(driver.Arm(k.interfaceType));
    EXPECT_EQ(driver.PollTimerActive(), k.poll) << k.interfaceType;
    EXPECT_TRUE(driver.DisplayTimerActive());
  }
  QElapsedTimer clock;
  clock.start();
  while (ticks() == ticksBefore && clock.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  EXPECT_GT(ticks(), ticksBefore);
  driver.Kill();
  EXPECT_FALSE(driver.DisplayTimerActive());
}

}  // namespace
}  // namespace quorra::testing
