// The Buffer Assignment panel on the offscreen platform: its buttons reach the records and the
// controls follow; what the other parts ask of it through the control services.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include "../../app/ui/ui_test_env.h"
#include "../../platform/ui/modal_helpers.h"
#include "../../value_field_said.h"
#include "control/controller_state.h"
#include "control/services.h"
#include "control/ui/buffer_assign_window.h"
#include "control/ui/control_services.h"
#include "data/buffer_banks.h"
#include "data/view_only_state.h"
#include "platform/message_service.h"
#include "platform/ui/qt_message_service.h"
#include "platform/window_registry.h"

namespace quorra::test {
namespace {

class BufferAssignWindowTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    InitBufferRecords();
    StoreBufferCount(MaxBuffers);
    g_currentBuffer = 0;
    g_viewOnly = 0;
    // A buffer of another group cannot be chosen during a scan: these tests choose them.
    StoreScanning(0);
    window_ = CreateBufferAssignWindow(nullptr);
    InstallControlServices();
  }
  void TearDown() override
  {
    delete window_;
    ResetAllServices();
    ResetWindowRegistry();
    g_viewOnly = 0;
  }
  template <class W>
  W* Control(int id)
  {
    return window_->findChild<W*>(QString::number(id));
  }
  int Tabs() { return window_->findChild<QTabBar*>(QStringLiteral("1351"))->count(); }

  CBufferAssignDlg* window_ = nullptr;
  TestMessageService boxes_;
  ScopedMessageService scoped_{boxes_};
};

TEST_F(BufferAssignWindowTest, GroupButtonsReshapeTheTabsAndLabels)
{
  struct Step {
    int button;  // 118 "+", 119 "-", 134 "X"
    bool viewOnly;
    int tabs;
    const char* increment;
    bool removeEnabled;
  };
  const Step steps[] = {
      {118, false, 2, "Group++", true}, {118, false, 3, "Group++", true},   {119, false, 2, "Group++", true},
      {118, true, 2, "Group++", true},  {134, false, 1, "Buffer++", false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.button);
    g_viewOnly = s.viewOnly ? 1 : 0;
    Control<QPushButton>(s.button)->click();
    EXPECT_EQ(Tabs(), s.tabs);
    EXPECT_EQ(GetGroupSize(0), s.tabs);
    EXPECT_EQ(Control<QCheckBox>(164)->text(), QString::fromLatin1(s.increment));
    EXPECT_EQ(Control<QPushButton>(119)->isEnabled(), s.removeEnabled);
  }
}

// Each box shown as the program shows it, modal, taking the keyboard focus from the window until
// OK is pressed on it; its text is recorded.
class ModalBoxes : public MessageService {
 public:
  int Show(const MessageBoxRequest& request) override
  {
    texts.push_back(request.text);
    quorra_test::OnModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    return boxes_.Show(request);
  }
  std::vector<std::string> texts;

 private:
  QtMessageService boxes_;
};

// A character that no file name may hold, typed into the name with the keyboard, is dropped from
// the field as the warning says, and leaving the field with Tab names the buffer without it.
TEST_F(BufferAssignWindowTest, ARefusedCharacterTypedIntoTheNameIsDroppedAndTheBufferNamedWithoutIt)
{
  ModalBoxes modal;
  ScopedMessageService modalScope{modal};
  window_->show();
  window_->activateWindow();
  QLineEdit* name = Control<QLineEdit>(194);
  const struct {
    const char* typed;
    const char* name;
  } cases[] = {{"ab?", "ab"}, {"a:", "a"}, {"scan<", "scan"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    modal.texts.clear();
    window_->activateWindow();
    name->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(name->hasFocus());
    test::PressKey(name, Qt::Key_A, {}, Qt::ControlModifier);
    test::TypeKeys(name, c.typed);
    EXPECT_EQ(name->text().toStdString(), c.name);
    EXPECT_EQ(modal.texts, std::vector<std::string>{"Character not allowed for Windows file name!"});
    window_->activateWindow();
    name->setFocus();
    QApplication::processEvents();
    test::PressKey(name, Qt::Key_Tab);
    EXPECT_FALSE(name->hasFocus());
    EXPECT_STREQ(BufferAt(0).buffername, c.name);
    EXPECT_EQ(name->text().toStdString(), c.name);
  }
}

// A group chosen in the list makes its first buffer current, a tab the buffer of the group, live
// and in the view-only state alike (in view-only the list showed "# 3" while buffer 1 stayed
// current, so Open Data loaded elsewhere than the operator chose). Groups of two: the third
// entry's first buffer is buffer 5 (index 4).
TEST_F(BufferAssignWindowTest, GroupListAndTabsChooseTheCurrentBufferAlsoViewOnly)
{
  auto* groups = Control<QComboBox>(1558);
  auto* tabs = window_->findChild<QTabBar*>(QStringLiteral("1351"));
  ASSERT_TRUE(groups && tabs);
  for (const int viewOnly : {0, 1}) {
    SCOPED_TRACE(viewOnly);
    for (int b = 0; b < MaxBuffers; ++b) g_bufferTable[b]->Group_id = b / 2;
    g_currentBuffer = 0;
    g_viewOnly = viewOnly;
    window_->FillBufferTabs();
    ASSERT_GE(groups->count(), 3);
    EXPECT_EQ(groups->itemText(2), QStringLiteral("# 3"));
    groups->setCurrentIndex(2);
    Q_EMIT groups->activated(2);
    EXPECT_EQ(g_currentBuffer, 4);
    EXPECT_EQ(groups->currentIndex(), 2);
    ASSERT_EQ(tabs->count(), 2);
    tabs->setCurrentIndex(1);
    EXPECT_EQ(g_currentBuffer, 5);
  }
}

TEST_F(BufferAssignWindowTest, StoreWithoutANameSwitchesItselfOff)
{
  BufferAt(0).buffername[0] = 0;
  Control<QCheckBox>(168)->click();
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text, "Please enter a name for the file");
  EXPECT_FALSE(Control<QCheckBox>(168)->isChecked());
  EXPECT_EQ(g_scanSettings.file_auto_sav, 0);
}

TEST_F(BufferAssignWindowTest, TypedNameIsCleanedAndGoesToTheBufferOnLeaving)
{
  QLineEdit* name = Control<QLineEdit>(194);
  name->setText(QStringLiteral("scan:001"));
  name->textEdited(name->text());
  EXPECT_EQ(name->text(), QStringLiteral("scan001"));
  name->editingFinished();
  EXPECT_STREQ(BufferAt(0).buffername, "scan001");
}

TEST_F(BufferAssignWindowTest, BoxesTakeAnAssistiveToolsToggleAndIgnoreTheirOwnRefresh)
{
  window_->show();
  BufferRecord& current = BufferAt(0);
  std::snprintf(current.buffername, sizeof current.buffername, "%s", "scan");
  current.next_collect_mode = 1;
  current.rt_median = 0;
  current.rt_smooth = 0;
  g_scanSettings.incr_scan_buf = 0;
  g_scanSettings.always_copy = 0;
  g_scanSettings.revolve_buf = 0;
  g_scanSettings.file_auto_nbr = 0;
  g_scanSettings.file_auto_sav = 0;
  window_->UpdateControls();

  struct Case {
    int id;
    std::function<int()> setting;
    int after;
  };
  const Case cases[] = {
      {1007, [] { return g_scanSettings.always_copy; }, 1},
      {165, [] { return g_scanSettings.revolve_buf; }, 1},
      {168, [] { return g_scanSettings.file_auto_sav; }, 1},
      // Offered once "Store" is set, which numbers the names: the toggle stops the numbering.
      {173, [] { return g_scanSettings.file_auto_nbr; }, 0},
      {1144, [&current] { return int(current.rt_median); }, 1},
      {242, [&current] { return int(current.next_collect_mode); }, 2},  // "Left (<-)"
      {241, [&current] { return int(current.next_collect_mode); }, 1},  // "Right (->)" again
      {164, [] { return g_scanSettings.incr_scan_buf; }, 1},            // "Buffer++"
      {1145, [&current] { return int(current.rt_smooth); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto* box = Control<QAbstractButton>(c.id);
    ASSERT_NE(box, nullptr);
    window_->UpdateControls();  // as the panel's repaint does
    ASSERT_TRUE(quorra_test::ToggleAsAssistiveTool(box));
    EXPECT_EQ(box->isChecked(), c.after != 0);
    EXPECT_EQ(c.setting(), c.after);
    // The panel's own refresh shows the setting without taking it for a change.
    window_->UpdateControls();
    EXPECT_EQ(c.setting(), c.after);
    EXPECT_EQ(box->isChecked(), c.after != 0);
  }
  g_scanSettings.file_auto_sav = 0;
}

// A repaint of the panel shows the current buffer's settings as they are now, also those that a
// script or another window changed without refreshing the panel; the repaints that refresh causes
// die out.
TEST_F(BufferAssignWindowTest, RepaintShowsTheSettingsChangedBehindThePanel)
{
  window_->show();
  QCoreApplication::processEvents();
  Control<QLineEdit>(194)->clearFocus();  // a name being typed is left alone
  BufferRecord& b = *g_bufferTable[0];
  b.rt_median = 1;
  b.rt_smooth = 1;
  b.next_collect_mode = 2;  // left
  std::snprintf(b.buffername, sizeof b.buffername, "%s", "graphite");
  ASSERT_FALSE(Control<QCheckBox>(1144)->isChecked());

  window_->repaint();
  EXPECT_TRUE(Control<QCheckBox>(1144)->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(1145)->isChecked());
  EXPECT_TRUE(Control<QRadioButton>(242)->isChecked());
  EXPECT_FALSE(Control<QRadioButton>(241)->isChecked());
  EXPECT_EQ(Control<QLineEdit>(194)->text(), QStringLiteral("graphite"));

  quorra_test::EventCounter counter(QEvent::Paint);
  window_->installEventFilter(&counter);
  window_->update();
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_LT(counter.count, 10);
  window_->removeEventFilter(&counter);
}

TEST_F(BufferAssignWindowTest, ServicesReachThePanel)
{
  control().EnableBufferAssignControl(1007, false);
  EXPECT_FALSE(control().IsBufferAssignControlEnabled(1007));
  EXPECT_FALSE(Control<QCheckBox>(1007)->isEnabled());
  control().EnableBufferAssignControl(1007, true);
  EXPECT_TRUE(control().IsBufferAssignControlEnabled(1007));
  // Another part regroups the buffers and asks the panel to rebuild its tabs.
  BufferAt(1).Group_id = 0;
  control().FillBufferTabs();
  EXPECT_EQ(Tabs(), 2);
  EXPECT_TRUE(UnservedMembersOfExistingWindows().empty());
}

}  // namespace
}  // namespace quorra::test
