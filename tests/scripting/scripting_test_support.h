#pragma once
// Shared set-up of the automation tests: the live buffers reset with sample memory, and an
// automation endpoint in a private folder of its own.
#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "../app/app_test_env.h"
#include "commands/deferred_actions.h"
#include "control/controller_base.h"
#include "data/buffer_banks.h"
#include "scripting/automation_client.h"
#include "scripting/automation_object.h"
#include "scripting/automation_server.h"

namespace quorra::test {

// Makes a test's controller the current one while it lives.
class ScopedController {
 public:
  explicit ScopedController(CControllerBase& controller) : m_previous(g_controller) { g_controller = &controller; }
  ~ScopedController() { g_controller = m_previous; }
  ScopedController(const ScopedController&) = delete;
  ScopedController& operator=(const ScopedController&) = delete;

 private:
  CControllerBase* m_previous;
};

// The local time zone for a test's span (dates on the wall clock must not move with it), the
// previous one back afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) : m_had(std::getenv("TZ") != nullptr)
  {
    if (m_had) m_previous = std::getenv("TZ");
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone()
  {
    if (m_had)
      setenv("TZ", m_previous.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool m_had;
  std::string m_previous;
};

// Fresh live buffers (30 records, `count` in use, 64 x 64 each unless a test changes it) with their
// sample memory, buffer 1 current.
class AutomationBuffers : public ::testing::Test {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureCoreApp();
    InitBufferRecords();
    ResetDeferredActions();
    for (int i = 0; i < MaxBuffers; ++i) {
      BufferAt(i).samples_x = 64;
      BufferAt(i).samples_y = 64;
    }
    g_currentBuffer = 0;
    ASSERT_EQ(AllocateBufferMemory(), 1);
    g_bufferCount = 4;
  }
  void TearDown() override { FreeBufferMemory(); }

  // As the client does: by-reference outputs land in `args`.
  automation::Reply Call(const char* name, std::vector<automation::Value>& args)
  {
    automation::Reply r = object.Dispatch({automation::Kind::Call, 0, name, args});
    for (size_t i = 0; i < r.args.size() && i < args.size(); ++i)
      if (r.args[i].type != automation::VarType::Empty) args[i] = r.args[i];
    return r;
  }
  automation::Reply Get(const char* name) { return object.Dispatch({automation::Kind::Get, 0, name, {}}); }
  automation::Reply Put(const char* name, automation::Value v)
  {
    return object.Dispatch({automation::Kind::Put, 0, name, {std::move(v)}});
  }

  automation::AutomationObject object;
};

}  // namespace quorra::test
