/*
 * Drives the Qt dialogs through real windows on the offscreen platform and checks what reaches the
 * dialog objects behind them. For a modal dialog, a test first schedules its actions with OnModal
 * and then makes the blocking call, whose event loop runs those actions until one of them, or the
 * dialog's own timer, ends it. The progress and rich text OK windows are modeless, so they are
 * created and inspected directly. The dialog objects are global, which is why the fixture resets
 * the common ones around each test.
 */
#include <cstring>
#include <map>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include "app/common_dialogs.h"
#include "app/progress_dlg.h"
#include "app/rich_text_dlgs.h"
#include "modal_helpers.h"
#include "platform/input_request_dlg.h"
#include "platform/message_dlg.h"
#include "platform/ui/common_dialog_windows.h"
#include "platform/ui/qt_dialog_service.h"

using namespace quorra;

namespace {

class QtDialogs : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ResetCommonDialogs();
    // Becomes the parent of dialogs opened without one, as AskForNumber(nullptr, ...) below shows.
    m_service.SetDialogOwner(&m_main);
  }
  // Runs while m_main still exists, before the fixture's members are destroyed.
  void TearDown() override { ResetCommonDialogs(); }

  QApplication* m_app = quorra_test::EnsureWidgetsApp();  // before any widget
  QMainWindow m_main;
  QtDialogService m_service;
  // Declared after m_service so that the service is uninstalled before it is destroyed.
  ScopedDialogService m_installed{m_service};
};

template <class W>
W* Child(QWidget* window, const char* name)
{
  // Searches the whole tree below the window by object name, so these names are part of what the
  // tests rely on.
  W* child = window->findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

void PressEscape(QWidget* window)
{
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Delivered directly and handled before the call returns, so the window needs neither focus nor
  // activation.
  QApplication::sendEvent(window, &press);
}

}  // namespace

TEST_F(QtDialogs, AskForNumberTypesIntoInputRequestAndTellsACancel)
{
  enum class End { Ok, Cancel, Escape, Close };
  struct Case {
    End end;
    const char* typed;
    float value;
    unsigned char cancelled;
  };
  const Case cases[] = {
      // The typed number is stored however the dialog ends; the cancelled byte tells them apart.
      {End::Ok, "2.5", 2.5f, 0},   {End::Ok, "", 0.0f, 0},     {End::Cancel, "9", 9.0f, 1},
      {End::Escape, "9", 9.0f, 1}, {End::Close, "9", 9.0f, 1},
  };
  for (const Case& c : cases) {
    // Must be scheduled before AskForNumber, which blocks until the dialog ends. Capturing by
    // reference works because the action runs inside that call, while c is still in scope.
    quorra_test::OnModal<InputRequestWindow>([&](InputRequestWindow* window) {
      EXPECT_EQ(window->windowTitle(), QStringLiteral("Tarvix"));
      EXPECT_EQ(window->parentWidget(), &m_main);
      EXPECT_EQ(Child<QPlainTextEdit>(window, "prompt")->toPlainText(),
                QStringLiteral("Please enter a new value for the Servo Offset."));
      QLineEdit* answer = Child<QLineEdit>(window, "answer");
      // The starting value 1.25 is offered with six decimals.
      EXPECT_EQ(answer->text(), QStringLiteral("1.250000"));
      answer->setText(QString::fromLatin1(c.typed));
      // The member follows the box at once, before the dialog ends.
      EXPECT_STREQ(g_inputRequestDlg.m_answer, c.typed);
      switch (c.end) {
        case End::Ok:
          Child<QPushButton>(window, "ok")->click();
          break;
        case End::Cancel:
          Child<QPushButton>(window, "cancel")->click();
          break;
        case End::Escape:
          PressEscape(window);
          break;
        case End::Close:
          window->close();
          break;
      }
    });
    float value = 1.25f;
    // Neither 0 nor 1, so the check fails if the function leaves the byte unwritten on either
    // path.
    unsigned char cancelled = 7;
    AskForNumber(nullptr, &value, &cancelled, "Please enter a new value for the Servo Offset.");
    EXPECT_FLOAT_EQ(value, c.value) << static_cast<int>(c.end);
    EXPECT_EQ(cancelled, c.cancelled) << static_cast<int>(c.end);
  }
}

TEST_F(QtDialogs, MessageDialogFollowsItsCheckBoxAndShowCommands)
{
  CMessageDlg& dlg = g_messageDlgs[kOverwriteMessageDlg];
  std::strcpy(dlg.m_text, "This action will overwrite your old data!");
  // With -1 the message does not time out and waits for the clicks below; the flashing test sets 1
  // instead.
  dlg.m_flashSeconds = -1;
  quorra_test::OnModal<MessageWindow>([](MessageWindow* window) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tarvix"));
    EXPECT_EQ(Child<QPlainTextEdit>(window, "message")->toPlainText(),
              QStringLiteral("This action will overwrite your old data!"));
    for (const char* name : {"ok", "cancel", "dontShowAgain", "icon"})
      EXPECT_TRUE(Child<QWidget>(window, name)->isVisible()) << name;
    QCheckBox* box = Child<QCheckBox>(window, "dontShowAgain");
    // Three clicks go ticked, unticked, ticked, so the last state must win, not merely the fact
    // that the box was touched.
    box->click();
    box->click();
    box->click();
    Child<QPushButton>(window, "ok")->click();
  });
  // DoModal gives 1 for OK, 2 for Cancel or Escape, and 0 when the message closes by itself.
  EXPECT_EQ(dlg.DoModal(), 1);
  EXPECT_EQ(dlg.m_dontShowAgain, 1);

  // Ticked and unticked again: the message is wanted again. Escape answers Cancel.
  quorra_test::OnModal<MessageWindow>([](MessageWindow* window) {
    QCheckBox* box = Child<QCheckBox>(window, "dontShowAgain");
    box->click();
    box->click();
    PressEscape(window);
  });
  EXPECT_EQ(dlg.DoModal(), 2);
  // The member was 1 before this run, and two clicks bring a check box back to where it started; 0
  // therefore shows that each run begins unticked.
  EXPECT_EQ(dlg.m_dontShowAgain, 0);
}

TEST_F(QtDialogs, AFlashingMessageClosesItselfWithItsControlsHidden)
{
  CMessageDlg& dlg = g_messageDlgs[kViewModeMessageDlg];
  std::strcpy(dlg.m_text, "Switching to VIEW mode.");
  // Hides the buttons and the check box together, while the icon has its own switch on the next
  // line.
  dlg.m_showControls = kSwHide;
  dlg.m_showIcon = kSwShow;
  dlg.m_flashSeconds = 1;
  bool sawInverted = false;
  quorra_test::OnModal<MessageWindow>([&](MessageWindow* window) {
    for (const char* name : {"ok", "cancel", "dontShowAgain"})
      EXPECT_FALSE(Child<QWidget>(window, name)->isVisible()) << name;
    EXPECT_TRUE(Child<QWidget>(window, "icon")->isVisible());
    // Owned by the window, so polling stops when the message closes.
    auto* poll = new QTimer(window);
    // A look every 20 ms falls several times within each 200 ms tick, and the |= keeps a sighting
    // after the caption has turned back.
    QObject::connect(poll, &QTimer::timeout, [&sawInverted, window] { sawInverted |= window->CaptionInverted(); });
    poll->start(20);
  });
  // Started before DoModal to cover the whole display: 7 * 200 = 1400 ms, of which the lower bound
  // of 1300 allows 100 ms for early ticks.
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(dlg.DoModal(), 0);
  // Seven ticks of 200 ms; a loaded machine only makes them later.
  EXPECT_GE(clock.elapsed(), 1300);
  EXPECT_LT(clock.elapsed(), 10000);
  EXPECT_TRUE(sawInverted);
}

TEST_F(QtDialogs, RichTextSkipShowsTheButtonsOfItsMode)
{
  struct Case {
    int32_t mode;
    bool cancel;
    bool skip;
    const char* press;
    int result;
  };
  // 1114 is both the mode that brings up Skip and the result that pressing Skip returns.
  const Case cases[] = {
      {0, false, false, "ok", 1},
      {1, true, false, "cancel", 2},
      {1114, true, true, "skip", 1114},
  };
  for (const Case& c : cases) {
    std::strcpy(g_richTextSkipDlg.m_title, "Script message");
    std::strcpy(g_richTextSkipDlg.m_text, "Next sample?");
    g_richTextSkipDlg.m_buttons = c.mode;
    quorra_test::OnModal<RichTextSkipWindow>([&](RichTextSkipWindow* window) {
      EXPECT_EQ(window->windowTitle(), QStringLiteral("Script message"));
      EXPECT_EQ(Child<QTextEdit>(window, "message")->toPlainText(), QStringLiteral("Next sample?"));
      EXPECT_TRUE(Child<QPushButton>(window, "ok")->isVisible());
      EXPECT_EQ(Child<QPushButton>(window, "cancel")->isVisible(), c.cancel) << c.mode;
      EXPECT_EQ(Child<QPushButton>(window, "skip")->isVisible(), c.skip) << c.mode;
      // Being hidden is not enough: outside its mode, Skip must be disabled too.
      EXPECT_EQ(Child<QPushButton>(window, "skip")->isEnabled(), c.skip) << c.mode;
      Child<QPushButton>(window, c.press)->click();
    });
    EXPECT_EQ(g_richTextSkipDlg.DoModal(), c.result) << c.mode;
  }
}

TEST_F(QtDialogs, ProgressBarFillsGreenToItsRightEdgeOverTheRange)
{
  g_progressDlg.Create(&m_main);
  g_progressDlg.SetWindowText("Connecting");
  g_progressDlg.SetStatusText("Loading firmware");
  g_progressDlg.ShowWindow(true);
  auto* window = qobject_cast<ProgressWindow*>(g_progressDlg.Window());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->parentWidget(), &m_main);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Connecting"));
  EXPECT_EQ(window->Status()->text(), QStringLiteral("Loading firmware"));
  EXPECT_FALSE(Child<QPushButton>(window, "abort")->isVisible());
  // Read after the window is shown; the position is measured in pixels of this width, not in units
  // of the range.
  const int width = window->Bar()->width();
  ASSERT_GT(width, 0);

  // Renders the bar to an image and reads one pixel of row 2, so what is checked is the drawing
  // itself.
  auto pixel = [&](int x) { return window->Bar()->grab().toImage().pixelColor(x, 2); };
  g_progressDlg.SetRange(0, 50);
  // 25 of 50 steps fill half the bar: the left edge is green and the right edge still grey.
  for (int i = 0; i < 25; ++i) g_progressDlg.StepIt();
  EXPECT_EQ(pixel(0), QColor(0, 255, 0));
  EXPECT_EQ(pixel(width - 1), QColor(192, 192, 192));
  EXPECT_EQ(window->Percent()->text(),
            QString::number(static_cast<int>(g_progressDlg.Position() * 100.0f / width)) + QStringLiteral(" %"));
  for (int i = 0; i < 25; ++i) g_progressDlg.StepIt();
  // Fifty added fractions of the width must end exactly on the last pixel, with no gap left by
  // rounding.
  EXPECT_EQ(window->Bar()->Filled(), width);
  EXPECT_EQ(pixel(width - 1), QColor(0, 255, 0));

  g_progressDlg.ShowWindow(false);
  EXPECT_FALSE(window->isVisible());
}

// A step of a long range moves the bar by a small part of a pixel: steps that change neither the
// filled pixels nor the percent repaint neither the bar nor the percent; a step that does, both.
TEST_F(QtDialogs, ProgressStepsThatChangeNothingShownRepaintNothing)
{
  g_progressDlg.Create(&m_main);
  g_progressDlg.ShowWindow(true);
  auto* window = qobject_cast<ProgressWindow*>(g_progressDlg.Window());
  ASSERT_NE(window, nullptr);
  const int width = window->Bar()->width();
  ASSERT_GT(width, 0);
  ASSERT_LT(width, 500);  // ten steps of width / 10000 stay below half a pixel
  // Sets a known start, since the steps below must stay within the first half pixel.
  g_progressDlg.SetPos(0.0f);
  g_progressDlg.SetRange(0, 10000);
  g_progressDlg.StepIt();
  // Lets the paints from showing the window and from the first step happen now, before the filter
  // starts counting.
  QCoreApplication::processEvents();
  struct Paints : QObject {
    bool eventFilter(QObject* watched, QEvent* event) override
    {
      if (event->type() == QEvent::Paint) ++count[watched];
      // Returning false passes the event on, so the widgets still paint as usual while being
      // counted.
      return false;
    }
    std::map<QObject*, int> count;
  } paints;
  window->Bar()->installEventFilter(&paints);
  window->Percent()->installEventFilter(&paints);
  for (int i = 0; i < 10; ++i) g_progressDlg.StepIt();
  // Repaints are queued, so the counts mean something only after the queue has been worked off.
  QCoreApplication::processEvents();
  EXPECT_EQ(paints.count[window->Bar()], 0);
  EXPECT_EQ(paints.count[window->Percent()], 0);
  // Eleven steps of 10000 are 0.11 %, which is shown as 0.
  EXPECT_EQ(window->Percent()->text(), QStringLiteral("0 %"));
  // The position is given in pixels, so half the width is 50 %, and the one step after it adds too
  // little to change that figure.
  g_progressDlg.SetPos(width / 2.0f);
  g_progressDlg.StepIt();
  QCoreApplication::processEvents();
  EXPECT_GT(paints.count[window->Bar()], 0);
  EXPECT_GT(paints.count[window->Percent()], 0);
  EXPECT_EQ(window->Percent()->text(), QStringLiteral("50 %"));
  g_progressDlg.ShowWindow(false);
}

TEST_F(QtDialogs, RichTextOkWindowShowsNewTextsAndOkOnlyHidesIt)
{
  // A different parent from m_main, to show that Create uses the window it is given and not the
  // service's default owner.
  QWidget bufferWindow;
  g_richTextOkDlg.Create(&bufferWindow);
  auto* window = qobject_cast<RichTextOkWindow*>(g_richTextOkDlg.Window());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->parentWidget(), &bufferWindow);

  std::strcpy(g_richTextOkDlg.m_title, "Image Statistics");
  // The single byte 0xC5 must appear as the character U+00C5, so the text is not read as UTF-8.
  std::strcpy(g_richTextOkDlg.m_text, "RMS 1.2 \xC5");
  // The window takes over title and text at this point, so both are filled in beforehand.
  g_richTextOkDlg.Show(true);
  EXPECT_TRUE(g_richTextOkDlg.IsVisible());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Image Statistics"));
  EXPECT_EQ(Child<QTextEdit>(window, "message")->toPlainText(), QString::fromUtf8("RMS 1.2 \u00C5"));

  Child<QPushButton>(window, "ok")->click();
  EXPECT_FALSE(g_richTextOkDlg.IsVisible());
  EXPECT_EQ(g_richTextOkDlg.Window(), window);  // hidden, not destroyed

  std::strcpy(g_richTextOkDlg.m_text, "RMS 1.3");
  // Brings the new text into the window without a call to Show, while it is still hidden.
  g_richTextOkDlg.Refresh();
  EXPECT_EQ(Child<QTextEdit>(window, "message")->toPlainText(), QStringLiteral("RMS 1.3"));
}
