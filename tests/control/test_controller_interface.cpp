// The no-controller object: every operation returns at once with its neutral result, and it never
// reports a connection.
#include <functional>

#include <gtest/gtest.h>

#include "control/controller_base.h"

namespace quorra {
namespace {

// Calls the null controller through the base interface: a table of operations must return fixed
// results, and Connect must answer -1 and leave g_viewMode at 1. The tests set up no device.
TEST(NullController, OperationsGiveTheirNeutralResults)
{
  CControllerBase& c = g_nullController;
  struct Case {
    const char* slot;
    // Returning double lets integer and float operations share one table; the small integers here
    // convert exactly, so EXPECT_EQ is enough.
    std::function<double()> call;
    double expected;
  };
  const Case cases[] = {
      {"Initialize", [&] { return c.Initialize(nullptr); }, 0},
      {"ReadWordQuick", [&] { return c.ReadWordQuick(); }, 0},
      {"WriteLongSlow", [&] { return c.WriteLongSlow(7); }, 0},
      {"ReadFloat", [&] { return c.ReadFloat(); }, 0.0},
      {"BootController", [&] { return c.BootController(1, nullptr, 3); }, 0},
      {"WriteFlash", [&] { return c.WriteFlash("a", 2, "c", 4, "e", 6); }, 0},
      {"QueryFirmwareVersion", [&] { return c.QueryFirmwareVersion(); }, 0},
      {"UploadFlash", [&] { return c.UploadFlash(1, "x"); }, 0},
      {"UpdateUsbFirmware", [&] { return c.UpdateUsbFirmware("x"); }, -1},
  };
  for (const Case& k : cases) EXPECT_EQ(k.call(), k.expected) << k.slot;
}

TEST(NullController, ConnectNeverReportsAConnection)
{
  ResetControllerFlags();
  // Cleared first so that the 1 read after Connect shows that Connect raised it.
  g_viewMode = 0;
  EXPECT_EQ(g_controller, &g_nullController);
  EXPECT_EQ(g_controller->Connect(), -1);
  EXPECT_EQ(g_viewMode.load(), 1);
}

}  // namespace
}  // namespace quorra
