#include <iterator>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

#include "app/common_dialogs.h"
#include "app/enable_all_windows.h"
#include "app/rich_text_dlgs.h"
#include "app/ui/ui_services.h"
#include "commands/view_mode.h"
#include "control/services.h"
#include "control/ui/control_services.h"
#include "platform/app_windows.h"
#include "platform/dialog_service.h"
#include "platform/message_boxes.h"
#include "platform/window_registry.h"
#include "ui_test_env.h"

using namespace quorra;

namespace {

// Installs the Qt back-ends for one test and puts the default ones back afterwards, so that no
// later test of this program meets a real modal box.
class UiServices : public ::testing::Test {
 protected:
  void TearDown() override
  {
    InstallMessageService(nullptr);
    InstallDialogService(nullptr);
    ResetWindowRegistry();
    ResetCommonDialogs();
  }

  QApplication* m_app = quorra_test::EnsureWidgetsApp();
};

// Answers the next modal box with OK and reports its owner.
void AnswerNextBox(QWidget** owner)
{
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, owner] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      *owner = box->parentWidget();
      box->button(QMessageBox::Ok)->click();
    }
  });
  timer->start();
}

}  // namespace

TEST_F(UiServices, BoxesBelongToTheMainWindowWhileItLives)
{
  auto main = std::make_unique<QMainWindow>();
  QWidget toolWindow;
  InstallUiServices();
  // Before the main window exists a box has no owner.
  QWidget* owner = &toolWindow;
  AnswerNextBox(&owner);
  EXPECT_EQ(ShowStopMessage(&toolWindow, "early"), kIdOk);
  EXPECT_EQ(owner, nullptr);

  InstallUiServices(main.get());
  EXPECT_EQ(MainFrameWindow(), main.get());

  AnswerNextBox(&owner);
  EXPECT_EQ(ShowWarning(&toolWindow, "Unable to START scan: HV is not ON!"), kIdOk);
  EXPECT_EQ(owner, main.get());

  main.reset();
  EXPECT_EQ(MainFrameWindow(), nullptr);
  owner = &toolWindow;
  AnswerNextBox(&owner);
  EXPECT_EQ(ShowError(nullptr, "late"), kIdOk);
  EXPECT_EQ(owner, nullptr);
}

TEST_F(UiServices, EnableAllWindowsLocksExistingWindowsAndLeavesAHiddenSheetAlone)
{
  QMainWindow main;
  InstallUiServices(&main);
  auto scope = std::make_unique<QWidget>();
  QWidget renderingFrame, prefSheet;
  RegisterWindow(WindowId::SignalMonitor, scope.get());
  RegisterWindow(WindowId::RenderingFrame, &renderingFrame);
  RegisterWindow(WindowId::SetupSheet, &prefSheet);
  g_richTextOkDlg.Create(&main);
  auto* richText = qobject_cast<QWidget*>(g_richTextOkDlg.Window());
  ASSERT_NE(richText, nullptr);

  EnableAllWindows(0);
  EXPECT_FALSE(main.isEnabled());
  EXPECT_FALSE(scope->isEnabled());
  EXPECT_FALSE(renderingFrame.isEnabled());
  EXPECT_FALSE(richText->isEnabled());
  EXPECT_TRUE(prefSheet.isEnabled());  // hidden: left alone

  // A destroyed window drops out of the table instead of being touched.
  scope.reset();
  EXPECT_EQ(RegisteredWindow(WindowId::SignalMonitor), nullptr);
  prefSheet.show();
  EnableAllWindows(0);
  EXPECT_FALSE(prefSheet.isEnabled());
  EnableAllWindows(1);
  EXPECT_TRUE(main.isEnabled());
  EXPECT_TRUE(renderingFrame.isEnabled());
  EXPECT_TRUE(prefSheet.isEnabled());
  EXPECT_TRUE(richText->isEnabled());
}

// Entering and leaving the view-only state takes the acquisition pages that exist as whole windows.
TEST_F(UiServices, ViewOnlyTakesTheAcquisitionPagesThatExist)
{
  QWidget servo;
  QWidget scan;
  QWidget unrelated;
  RegisterWindow(WindowId::ServoPage, &servo);
  RegisterWindow(WindowId::ScanPage, &scan);
  RegisterWindow(WindowId::Comments, &unrelated);
  InstallControlServices();
  control().EnableAcquisitionPages(false);
  EXPECT_FALSE(servo.isEnabled());
  EXPECT_FALSE(scan.isEnabled());
  EXPECT_TRUE(unrelated.isEnabled());
  control().EnableAcquisitionPages(true);
  EXPECT_TRUE(servo.isEnabled());
  EXPECT_TRUE(scan.isEnabled());
  RegisterControlServices(nullptr);
}

// The view-only state disables both Servo Control pages, the motor approach page and scan pages 2
// and 3; the inchworm and ESD approach pages stay as they are (they refuse every action by
// themselves while the program is view-only).
TEST_F(UiServices, ViewOnlyDisablesTheServoScanAndMotorApproachPagesOnly)
{
  const struct {
    WindowId id;
    bool disabled;
  } pages[] = {{WindowId::ServoPage, true},        {WindowId::ServoAdvancedPage, true},
               {WindowId::ApproachPage, true},     {WindowId::ScanPage, true},
               {WindowId::AdvancedScanPage, true}, {WindowId::InchwormApproachPage, false},
               {WindowId::EsdApproachPage, false}};
  std::vector<std::unique_ptr<QWidget>> windows;
  for (const auto& page : pages) {
    windows.push_back(std::make_unique<QWidget>());
    RegisterWindow(page.id, windows.back().get());
  }
  InstallControlServices();
  EnableScanControls(0);
  for (size_t i = 0; i < std::size(pages); ++i)
    EXPECT_EQ(windows[i]->isEnabled(), !pages[i].disabled) << static_cast<int>(pages[i].id);
  EnableScanControls(1);
  for (size_t i = 0; i < std::size(pages); ++i) EXPECT_TRUE(windows[i]->isEnabled()) << static_cast<int>(pages[i].id);
  for (const auto& page : pages) RegisterWindow(page.id, nullptr);
  RegisterControlServices(nullptr);
}
