#pragma once
// The application object: builds the running program in its fixed start-up order and releases
// what start-up created when the event loop has ended.
#include <memory>

#include <QStringList>

#include "control/acquisition_timer_driver.h"

namespace quorra {

class InstanceServer;

class CMainApp {
 public:
  CMainApp();
  ~CMainApp();

  // false ends the program at once (ExitInstance still runs); true enters the event loop. Some
  // failures after the windows exist post the quit and return true.
  bool InitInstance(const QStringList& arguments);
  int ExitInstance();

 private:
  std::unique_ptr<InstanceServer> m_instanceServer;
  AcquisitionTimerDriver m_timers;
};

// Runs the program: start-up, the event loop, the release.
int RunMainApp(const QStringList& arguments);

}  // namespace quorra
