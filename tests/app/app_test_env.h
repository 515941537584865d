#pragma once
// Shared fixtures of the shell tests: private configuration folders per test, and an
// event loop to run while another thread plays the second start.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

namespace quorra_test {

inline QCoreApplication* EnsureCoreApp()
{
  if (QCoreApplication::instance()) return QCoreApplication::instance();
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  return new QCoreApplication(argc, argv);
}

// Creates an empty file, and its folder when missing.
inline void TouchFile(const QString& path)
{
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// Points the user's and the system's configuration folders at fresh folders.
struct IsolatedSettings {
  QTemporaryDir user;
  QTemporaryDir system;
  IsolatedSettings()
  {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, user.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, system.path());
  }
};

// Runs fn on its own thread while this thread serves events; returns when fn has returned.
template <class Fn>
void RunBesideEventLoop(Fn fn, int timeoutMs = 60000)
{
  std::atomic<bool> done{false};
  std::thread t([&] {
    fn();
    done = true;
  });
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done) loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  t.join();
}

// Serves this thread's events until `done` holds or `timeoutMs` have passed; whether it holds. The
// default is a guard that no loaded sanitizer run reaches.
template <class Pred>
bool ServeEventsUntil(Pred done, int timeoutMs = 60000)
{
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace quorra_test
