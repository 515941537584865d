// The seams between subsystems: a services interface reaches its stand-in until an implementation is
// registered, the stand-in records and reports, and the registry of windows knows which members must
// be served.
#include <memory>

#include <gtest/gtest.h>

#include <QObject>

#include "platform/service_stand_in.h"
#include "platform/window_registry.h"

namespace quorra {

#define TEST_PROBE_SERVICES(M)                            \
  M(void, Redraw, (int buffer, int clear), , DataBuffers) \
  M(bool, IsShown, (), false, CrossSection)               \
  M(int, Count, (const char* what), -1, ScanPage)

QUORRA_DECLARE_SERVICES(ProbeServices, TEST_PROBE_SERVICES, probe)
QUORRA_DEFINE_SERVICES(ProbeServices, TEST_PROBE_SERVICES, probe)

namespace {

// Serves only Redraw: the other two stay with the stand-in.
class RedrawOnly : public ProbeServicesStandIn {
 public:
  // Packs both arguments into one number, so Redraw(2, 1) is kept as 21.
  void Redraw(int buffer, int clear) override { drawn.push_back(buffer * 10 + clear); }
  std::vector<int> drawn;
};

// The unserved lists may also name members of other services, so only entries with this
// interface's prefix are kept. Calling rfind with position 0 matches at the start of the string
// only.
std::vector<std::string> ProbeEntries(const std::vector<std::string>& all)
{
  std::vector<std::string> out;
  for (const std::string& entry : all)
    if (entry.rfind("ProbeServices::", 0) == 0) out.push_back(entry);
  return out;
}

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // Recorded calls, first-call reports and registrations outlive a test; without this reset, the
    // exact call lists and stderr text expected below would depend on which tests ran before.
    ResetAllServices();
    ResetWindowRegistry();
  }
  void TearDown() override
  {
    ResetAllServices();
    ResetWindowRegistry();
  }
};

TEST_F(ServicesTest, StandInRecordsEveryCallInOrderAndGivesItsResults)
{
  probe().Redraw(3, 1);
  EXPECT_FALSE(probe().IsShown());
  EXPECT_EQ(probe().Count("x"), -1);
  probe().Redraw(4, 0);
  ProbeServicesStandIn& standIn = ProbeServicesStandInObject();
  EXPECT_EQ(standIn.Calls(), (std::vector<std::string>{"Redraw", "IsShown", "Count", "Redraw"}));
  EXPECT_EQ(standIn.CallCount("Redraw"), 2);
  // The entries come out as Count, IsShown, Redraw, not in the order declared, and each carries
  // the class name of its window.
  EXPECT_EQ(
      ProbeEntries(UnservedServiceMembers()),
      (std::vector<std::string>{"ProbeServices::Count (CScanCntrlPage2)", "ProbeServices::IsShown (CCrossSectionDlg)",
                                "ProbeServices::Redraw (CBufferWindowDlg)"}));
}

TEST_F(ServicesTest, StandInReportsTheFirstCallOfEachMemberOnce)
{
  ::testing::internal::CaptureStderr();
  // Three calls but two lines expected: the second IsShown is silent, while the first Count still
  // reports.
  probe().IsShown();
  probe().IsShown();
  probe().Count("y");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "quorra: ProbeServices::IsShown is not served by a window yet\n"
            "quorra: ProbeServices::Count is not served by a window yet\n");
}

TEST_F(ServicesTest, RegisteredImplementationServesItsMembersAndLeavesTheRestListed)
{
  RedrawOnly impl;
  RegisterProbeServices(&impl);
  probe().Redraw(2, 1);
  EXPECT_FALSE(probe().IsShown());
  EXPECT_EQ(impl.drawn, std::vector<int>{21});
  // The members it leaves to its stand-in part are recorded there.
  EXPECT_EQ(impl.Calls(), std::vector<std::string>{"IsShown"});
  EXPECT_TRUE(ProbeServicesStandInObject().Calls().empty());
  // Count is listed although this test never calls it: what matters is who serves a member, not
  // whether it was used.
  EXPECT_EQ(ProbeEntries(UnservedServiceMembers()),
            (std::vector<std::string>{"ProbeServices::Count (CScanCntrlPage2)",
                                      "ProbeServices::IsShown (CCrossSectionDlg)"}));

  // A member left to the stand-in is a fault only once its window exists.
  EXPECT_TRUE(ProbeEntries(UnservedMembersOfExistingWindows()).empty());
  QObject crossSection;
  // Only the cross section window now exists, so IsShown becomes a fault while Count, whose window
  // is still absent, does not.
  RegisterWindow(WindowId::CrossSection, &crossSection);
  EXPECT_EQ(ProbeEntries(UnservedMembersOfExistingWindows()),
            std::vector<std::string>{"ProbeServices::IsShown (CCrossSectionDlg)"});

  RegisterProbeServices(nullptr);
  probe().Redraw(5, 0);
  EXPECT_EQ(impl.drawn, std::vector<int>{21});
  EXPECT_EQ(ProbeEntries(UnservedServiceMembers()).size(), 3u);
}

TEST_F(ServicesTest, RegistryForgetsDestroyedWindowsAndIteratesByRoleInIdOrder)
{
  // On the heap so that it can be destroyed in the middle of the test.
  auto bufferInfo = std::make_unique<QObject>();
  QObject scanFrame, dataBuffers, viewer;
  // Registered out of id order on purpose, so that the iteration below cannot pass by following
  // the order of registration.
  RegisterWindow(WindowId::DataBuffers, &dataBuffers);
  RegisterWindow(WindowId::BufferInfo, bufferInfo.get());
  RegisterWindow(WindowId::ScanControlFrame, &scanFrame);
  RegisterWindow(WindowId::PointSpectroscopyViewer, &viewer);

  std::vector<WindowId> tools, all;
  ForEachRegisteredWindow(kRoleToolWindow, [&](const WindowInfo& info, WindowHandle) { tools.push_back(info.id); });
  // A role of 0 filters nothing, so all four windows are visited.
  ForEachRegisteredWindow(0, [&](const WindowInfo& info, WindowHandle) { all.push_back(info.id); });
  EXPECT_EQ(tools, (std::vector<WindowId>{WindowId::ScanControlFrame, WindowId::BufferInfo}));
  EXPECT_EQ(all, (std::vector<WindowId>{WindowId::ScanControlFrame, WindowId::BufferInfo, WindowId::DataBuffers,
                                        WindowId::PointSpectroscopyViewer}));

  // Destroying the object is enough to clear its entry; nobody unregisters it.
  bufferInfo.reset();
  EXPECT_EQ(RegisteredWindow(WindowId::BufferInfo), nullptr);
  EXPECT_EQ(RegisteredWindow(WindowId::DataBuffers), &dataBuffers);
  // Registering null clears an entry whose window is still alive.
  RegisterWindow(WindowId::DataBuffers, nullptr);
  EXPECT_EQ(RegisteredWindow(WindowId::DataBuffers), nullptr);
}

}  // namespace
}  // namespace quorra
