// The switch to another preference set as the Buffer Assignment window shows it.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QTabBar>

#include "../../app/ui/ui_test_env.h"
#include "../../data/settings_test_support.h"
#include "commands/view_mode.h"
#include "control/ui/buffer_assign_window.h"
#include "control/ui/control_services.h"
#include "data/preference_sets.h"
#include "platform/window_registry.h"

namespace quorra::test {
namespace {

class PreferenceSetSwitchTest : public SettingsTest {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    SettingsTest::SetUp();
    LiveStmBuffers(8);
    // The switch runs its refresh once the Scan and Approach Control frame and its three
    // approach pages exist.
    for (int k = 0; k < 4; ++k) RegisterWindow(kSwitchWindows[k], &switchWindows_[k]);
    InstallControlServices();
  }
  void TearDown() override
  {
    panel_.reset();
    for (WindowId id : kSwitchWindows) RegisterWindow(id, nullptr);
    ResetAllServices();
    SettingsTest::TearDown();
  }
  // Every bank's buffers in groups of `size` (group ids count within each bank, as files keep them).
  void Groups(int size)
  {
    for (int i = 0; i < kBufferRecordCount; ++i) Buffer(i).Group_id = i % MaxBuffers / size * size;
  }
  std::vector<std::string> GroupEntries() const
  {
    std::vector<std::string> entries;
    auto* groups = panel_->findChild<QComboBox*>(QStringLiteral("1558"));
    for (int i = 0; groups && i < groups->count(); ++i) entries.push_back(groups->itemText(i).toStdString());
    return entries;
  }

  static constexpr WindowId kSwitchWindows[4] = {WindowId::ScanControlFrame, WindowId::ApproachPage,
                                                 WindowId::InchwormApproachPage, WindowId::EsdApproachPage};
  QObject switchWindows_[4];
  std::unique_ptr<CBufferAssignDlg> panel_;
};

// The set "paired" keeps the same resolution and buffer count as the current one but its buffers
// in groups of two: after the switch the window's group list holds one entry per pair and the
// current group two tabs.
TEST_F(PreferenceSetSwitchTest, TheBufferAssignmentWindowShowsTheGroupsOfTheNewSet)
{
  QDir().mkpath(QString::fromStdString(Path("Preferences/paired")));
  Groups(2);
  ASSERT_EQ(SaveEnvironmentFile(g_bufferTable, g_scanSettings, "paired", ".env", 1), 0);
  Groups(1);
  g_currentBuffer = 0;
  panel_.reset(CreateBufferAssignWindow(nullptr));
  ASSERT_EQ(GroupEntries().size(), size_t(g_bufferCount)) << "groups of one before the switch";

  ASSERT_EQ(SwitchPreferenceFile("paired"), 0);

  EXPECT_STREQ(g_settingsFileNames.preferenceSet, "paired");
  EXPECT_EQ(Buffer(1).Group_id, 0);
  std::vector<std::string> pairs;  // "# 1" .. "#15" for the 30 buffers the memory holds
  for (int g = 1; g <= g_bufferCount / 2; ++g) pairs.push_back(FormatC("#%2i", g));
  EXPECT_EQ(GroupEntries(), pairs);
  auto* tabs = panel_->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->count(), 2);
}

}  // namespace
}  // namespace quorra::test
