// The titles of the Scan and Approach Control and Servo Control frames follow the current buffer's
// microscope mode when the operator picks a buffer of another mode.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QWidget>

#include "../../app/ui/ui_test_env.h"
#include "control/services.h"
#include "control/ui/buffer_assign_window.h"
#include "control/ui/control_services.h"
#include "data/buffer_banks.h"
#include "data/scan_settings.h"
#include "data/view_only_state.h"
#include "platform/message_service.h"
#include "platform/service_stand_in.h"
#include "platform/window_registry.h"

namespace quorra::test {
namespace {

TEST(ControlFrameTitles, PickingAGroupOfAnotherModeRenewsBothTitles)
{
  quorra_test::EnsureWidgetsApp();
  TestMessageService boxes;
  ScopedMessageService scopedBoxes{boxes};
  InitBufferRecords();
  StoreBufferCount(2);
  g_currentBuffer = 0;
  g_viewOnly = 0;
  const int32_t alwaysCopy = g_scanSettings.always_copy;
  g_scanSettings.always_copy = 0;  // the picked buffer keeps its own parameters
  // Buffer 0 an STM buffer, buffer 1 (a group of its own) an AC-AFM buffer loaded from a file.
  BufferAt(0).op_mode = 'S';
  BufferAt(0).sub_mode = '0';
  BufferAt(0).Group_id = 0;
  BufferAt(1).op_mode = 'A';
  BufferAt(1).sub_mode = 'M';
  BufferAt(1).Group_id = 1;
  QWidget scanFrame, servoFrame;
  RegisterWindow(WindowId::ScanControlFrame, &scanFrame);
  RegisterWindow(WindowId::ServoControlFrame, &servoFrame);
  CBufferAssignDlg* panel = CreateBufferAssignWindow(nullptr);
  InstallControlServices();
  control().UpdateScanControlTitle();
  control().UpdateServoControlTitle();
  ASSERT_EQ(scanFrame.windowTitle(), QStringLiteral("Scan and Approach Control STM"));

  auto* groups = panel->findChild<QComboBox*>(QStringLiteral("1558"));
  ASSERT_NE(groups, nullptr);
  ASSERT_EQ(groups->count(), 2);
  const struct {
    int entry;
    const char* scan;
    const char* servo;
  } picks[] = {{1, "Scan and Approach Control ACAFM", "Servo Control ACAFM"},
               {0, "Scan and Approach Control STM", "Servo Control STM"}};
  for (const auto& p : picks) {
    groups->setCurrentIndex(p.entry);
    Q_EMIT groups->activated(p.entry);
    EXPECT_EQ(g_currentBuffer, p.entry);
    EXPECT_EQ(scanFrame.windowTitle(), QString::fromLatin1(p.scan));
    EXPECT_EQ(servoFrame.windowTitle(), QString::fromLatin1(p.servo));
  }
  EXPECT_TRUE(boxes.Boxes().empty());
  g_scanSettings.always_copy = alwaysCopy;
  delete panel;
  ResetAllServices();
  ResetWindowRegistry();
  InitBufferRecords();
}

}  // namespace
}  // namespace quorra::test
