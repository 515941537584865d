/*
 * Runs the program's dialogs against a TestDialogService: a test queues the reply a user would
 * give, calls the dialog's code, then reads back what the service recorded. The dialogs are global
 * objects, so the fixture resets them and the window registry before and after each of its tests.
 * Tables of cases clear the recorded dialogs before each row, so a count of one shows that this
 * row opened exactly one. The flash countdown is stepped by hand and needs neither the fixture nor
 * the service.
 */
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QObject>

#include "app/common_dialogs.h"
#include "app/enable_all_windows.h"
#include "app/progress_dlg.h"
#include "app/rich_text_dlgs.h"
#include "platform/app_windows.h"
#include "platform/dialog_service.h"
#include "platform/flash_countdown.h"
#include "platform/input_request_dlg.h"
#include "platform/message_dlg.h"
#include "platform/window_registry.h"

using namespace quorra;

namespace {

class CommonDialogs : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }

  static void ResetAll()
  {
    ResetCommonDialogs();
    ResetWindowRegistry();
  }

  TestDialogService m_service;
  // Declared after m_service, so it is built later and destroyed earlier, and the installed
  // service outlives its installation.
  ScopedDialogService m_installed{m_service};
};

// Leaving typed out means the box is not touched, which differs from an empty string: that one
// empties the box. clicks lists the check box's state after each click, in order.
DialogReply Reply(int result, std::optional<std::string> typed = std::nullopt, std::vector<bool> clicks = {})
{
  DialogReply reply;
  reply.result = result;
  reply.typed = std::move(typed);
  reply.checkClicks = std::move(clicks);
  return reply;
}

}  // namespace

TEST_F(CommonDialogs, InputRequestEndsWithOkOr27AndKeepsWhatTheBoxHolds)
{
  const std::string tooLong(300, 'n');
  struct Case {
    const char* label;
    DialogReply reply;
    int result;
    std::string answer;
  };
  // Result 1 stays 1, while closing the window, 2, comes out as 27 like Cancel. The typed text
  // lands in m_answer in either case, so a caller has to look at the result before using the
  // answer.
  const Case cases[] = {
      {"OK typed", Reply(1, "scan_a"), 1, "scan_a"},
      {"OK untouched", Reply(1), 1, "preset"},
      {"OK emptied", Reply(1, ""), 1, ""},
      {"Cancel after typing", Reply(27, "scan_b"), 27, "scan_b"},
      {"window closed", Reply(2, "x"), 27, "x"},
      {"254 characters at most", Reply(1, tooLong), 1, std::string(254, 'n')},
  };
  for (const Case& c : cases) {
    m_service.dialogs.clear();
    std::strcpy(g_inputRequestDlg.m_title, "Tarvix");
    std::strcpy(g_inputRequestDlg.m_prompt, "Please enter a file name");
    std::strcpy(g_inputRequestDlg.m_answer, "preset");
    m_service.QueueReply(c.reply);
    EXPECT_EQ(g_inputRequestDlg.DoModal(), c.result) << c.label;
    EXPECT_EQ(std::string(g_inputRequestDlg.m_answer), c.answer) << c.label;
    ASSERT_EQ(m_service.dialogs.size(), 1u) << c.label;
    EXPECT_EQ(m_service.dialogs[0].kind, DialogKind::InputRequest);
    EXPECT_EQ(m_service.dialogs[0].title, "Tarvix");
    EXPECT_EQ(m_service.dialogs[0].text, "Please enter a file name");
    // The service records the box as it was when the dialog opened, before the reply's text went
    // in.
    EXPECT_EQ(m_service.dialogs[0].answer, "preset");
  }
}

TEST_F(CommonDialogs, AskForNumberStoresTheAnswerAndTellsACancel)
{
  struct Case {
    const char* label;
    DialogReply reply;
    float value;
    unsigned char cancelled;
  };
  // The text is read as far as it forms a number: " -1.5e2 V" gives -150, and text without a
  // number gives 0 and not an error. A cancel overwrites the value too, so callers must test the
  // flag and cannot rely on the old value being kept.
  const Case cases[] = {
      {"OK with a number", Reply(1, "2.25"), 2.25f, 0},
      {"OK with an exponent and trailing text", Reply(1, " -1.5e2 V"), -150.0f, 0},
      {"OK untouched keeps the preset", Reply(1), 1.5f, 0},
      {"OK with an empty box stores 0", Reply(1, ""), 0.0f, 0},
      {"OK with no number stores 0", Reply(1, "abc"), 0.0f, 0},
      {"Cancel stores what was typed, cancelled", Reply(27, "7"), 7.0f, 1},
      {"closing stores what was typed, cancelled", Reply(2, "7"), 7.0f, 1},
      {"Cancel on the preset keeps it, cancelled", Reply(27), 1.5f, 1},
  };
  for (const Case& c : cases) {
    m_service.dialogs.clear();
    m_service.QueueReply(c.reply);
    float value = 1.5f;
    // 9 is neither of the expected flags, so a call that leaves the flag unwritten fails the row.
    unsigned char cancelled = 9;
    AskForNumber(nullptr, &value, &cancelled, "Please enter a new value for the Servo Offset.");
    EXPECT_FLOAT_EQ(value, c.value) << c.label;
    EXPECT_EQ(cancelled, c.cancelled) << c.label;
    ASSERT_EQ(m_service.dialogs.size(), 1u) << c.label;
    EXPECT_EQ(m_service.dialogs[0].title, "Tarvix") << c.label;
    EXPECT_EQ(m_service.dialogs[0].text, "Please enter a new value for the Servo Offset.") << c.label;
    // The preset 1.5 is offered as text with six decimals, and an untouched box is read back from
    // there.
    EXPECT_EQ(m_service.dialogs[0].answer, "1.500000") << c.label;
  }
}

TEST_F(CommonDialogs, MessageDialogShowsItsMembersAndTheCheckBoxDecidesTheFlag)
{
  struct Case {
    const char* label;
    std::vector<bool> clicks;
    int32_t before;
    int32_t after;
  };
  // The last click decides: ticked, unticked and ticked again ends at 1. Without a click the flag
  // keeps its value from before.
  const Case cases[] = {
      {"ticked", {true}, 0, 1},
      {"ticked and unticked", {true, false}, 0, 0},
      {"ticked twice over", {true, false, true}, 0, 1},
      {"untouched keeps the flag", {}, 0, 0},
  };
  for (const Case& c : cases) {
    CMessageDlg& dlg = g_messageDlgs[kOverwriteMessageDlg];
    dlg.m_dontShowAgain = c.before;
    std::strcpy(dlg.m_text, "This action will overwrite your old data!");
    // The two show members hold window show codes, which reach the service as true and false.
    dlg.m_showControls = kSwShow;
    dlg.m_showIcon = kSwHide;
    dlg.m_flashSeconds = -1;
    m_service.dialogs.clear();
    // Here result 2 comes back from DoModal unchanged, unlike in the input request, which turns it
    // into 27.
    m_service.QueueReply(Reply(2, std::nullopt, c.clicks));
    EXPECT_EQ(dlg.DoModal(), 2) << c.label;
    EXPECT_EQ(dlg.m_dontShowAgain, c.after) << c.label;
    ASSERT_EQ(m_service.dialogs.size(), 1u);
    const MessageDialogContent& shown = m_service.dialogs[0].message;
    EXPECT_EQ(shown.caption, "Tarvix");
    EXPECT_EQ(shown.text, "This action will overwrite your old data!");
    EXPECT_TRUE(shown.controlsShown);
    EXPECT_FALSE(shown.iconShown);
    EXPECT_EQ(shown.flashSeconds, -1);
  }
}

TEST(FlashCountdown, ClosesAfterFiveTicksASecondPlusTwoAndAlternatesTheCaption)
{
  // Gives 7, 12 and 17 ticks for one, two and three seconds.
  for (int seconds : {1, 2, 3}) {
    FlashCountdown countdown(seconds);
    int ticks = 0;
    std::vector<bool> inverted;
    for (;;) {
      ++ticks;
      const FlashCountdown::Tick tick = countdown.Step();
      // The closing tick is counted but its caption is not kept, so inverted holds 5 * seconds + 1
      // entries, six for one second.
      if (tick.close) break;
      inverted.push_back(tick.captionInverted);
      // Ends the test if the countdown never asks to close; the loop has no other bound.
      ASSERT_LT(ticks, 100);
    }
    EXPECT_EQ(ticks, 5 * seconds + 2) << seconds;
    // Together with the last entry being true this fixes the whole sequence: for one second it is
    // false, true, false, true, false, true.
    for (size_t i = 1; i < inverted.size(); ++i) EXPECT_NE(inverted[i], inverted[i - 1]) << seconds << " tick " << i;
    // The count reaches 0 on the last tick before closing: an even count inverts.
    EXPECT_TRUE(inverted.back()) << seconds;
  }
}

TEST_F(CommonDialogs, RichTextSkipButtonsFollowTheMode)
{
  struct Case {
    int32_t mode;
    bool cancel;
    bool skip;
  };
  // Modes 0 and 2 show neither button and 1114 shows both. The other values, among them -1 and
  // 1114's neighbour 1115, show Cancel alone.
  const Case cases[] = {{0, false, false},  {1, true, false},  {2, false, false},  {3, true, false},
                        {1114, true, true}, {-1, true, false}, {1115, true, false}};
  for (const Case& c : cases) {
    const RichTextSkipButtons shown = SkipDlgButtons(c.mode);
    EXPECT_EQ(shown.cancelShown, c.cancel) << c.mode;
    EXPECT_EQ(shown.skipShown, c.skip) << c.mode;
  }

  std::strcpy(g_richTextSkipDlg.m_title, "Script");
  std::strcpy(g_richTextSkipDlg.m_text, "Continue?");
  g_richTextSkipDlg.m_buttons = 1114;
  // The skip button's id passes through DoModal as it is, so a script can tell it from the other
  // buttons.
  m_service.QueueReply(Reply(kIdSkip));
  EXPECT_EQ(g_richTextSkipDlg.DoModal(), kIdSkip);
  ASSERT_EQ(m_service.dialogs.size(), 1u);
  EXPECT_EQ(m_service.dialogs[0].kind, DialogKind::RichTextSkip);
  EXPECT_EQ(m_service.dialogs[0].title, "Script");
  EXPECT_EQ(m_service.dialogs[0].text, "Continue?");
  EXPECT_TRUE(m_service.dialogs[0].skipButtons.skipShown);
}

TEST_F(CommonDialogs, RichTextOkIsCreatedOnceAndRepaintsNewTexts)
{
  QObject bufferWindow;
  EXPECT_EQ(g_richTextOkDlg.Window(), nullptr);
  g_richTextOkDlg.Create(&bufferWindow);
  TestRichTextView* view = m_service.lastRichText;
  ASSERT_NE(view, nullptr);
  // The second call must not make another view: viewParents still holds a single entry.
  g_richTextOkDlg.Create(&bufferWindow);
  EXPECT_EQ(m_service.viewParents, std::vector<WindowHandle>{&bufferWindow});

  std::strcpy(g_richTextOkDlg.m_title, "Statistics");
  std::strcpy(g_richTextOkDlg.m_text, "Mean 12.5");
  g_richTextOkDlg.Show(true);
  EXPECT_TRUE(g_richTextOkDlg.IsVisible());
  EXPECT_EQ(view->title, "Statistics");
  EXPECT_EQ(view->text, "Mean 12.5");

  // A caller changes the member first and then calls Refresh, which brings the new text to the
  // view already open.
  std::strcpy(g_richTextOkDlg.m_text, "Mean 13.0");
  g_richTextOkDlg.Refresh();
  EXPECT_EQ(view->text, "Mean 13.0");
}

TEST_F(CommonDialogs, ProgressFillsTheBarOverTheRangeAndShowsTheCutPercentage)
{
  QObject mainWindow;
  g_progressDlg.Create(&mainWindow);
  TestProgressView* view = m_service.lastProgress;
  ASSERT_NE(view, nullptr);  // bar 200 pixels wide
  // 200 pixels stand for 100 percent, so one pixel is half a percent.
  EXPECT_FLOAT_EQ(g_progressDlg.PercentPerPixel(), 0.5f);
  EXPECT_EQ(g_progressDlg.BarHeight(), 16);

  // 200 pixels over 50 steps make a step of 4 pixels: the first StepIt fills to 4, the fiftieth to
  // 200.
  g_progressDlg.SetRange(0, 50);
  EXPECT_TRUE(view->fills.empty());  // SetRange does not redraw
  for (int i = 0; i < 50; ++i) g_progressDlg.StepIt();
  ASSERT_EQ(view->fills.size(), 50u);
  EXPECT_EQ(view->fills.front(), 4);
  EXPECT_EQ(view->fills.back(), 200);
  EXPECT_EQ(view->percent, "100 %");

  // Equal bounds keep the step rather than dividing by zero.
  g_progressDlg.SetRange(7, 7);
  // 4 is the step left from the range 0 to 50.
  EXPECT_FLOAT_EQ(g_progressDlg.Step(), 4.0f);

  struct Case {
    float position;
    float step;
    const char* percent;
    int fill;
  };
  // The percentage is cut, the bar's edge the nearest pixel.
  const Case cases[] = {{0, 1, "0 %", 1}, {0, 3, "1 %", 3}, {10, 9, "9 %", 19}, {190, 9.9f, "99 %", 200}};
  // Positions and steps are in pixels. 10 + 9 is pixel 19, or 9.5 percent, shown as 9. 190 + 9.9
  // is 199.9, or 99.95 percent, shown as 99 while the bar is already filled to 200.
  for (const Case& c : cases) {
    g_progressDlg.SetPos(c.position);
    g_progressDlg.SetStep(c.step);
    view->fills.clear();
    g_progressDlg.StepIt();
    EXPECT_EQ(view->percent, std::string(c.percent)) << c.position << "+" << c.step;
    EXPECT_EQ(view->fills, std::vector<int>{c.fill});
  }

  g_progressDlg.SetPos(30);
  view->fills.clear();
  g_progressDlg.ShowWindow(true);
  EXPECT_TRUE(view->visible);
  EXPECT_EQ(view->fills, std::vector<int>{30});  // a repaint fills to the current position
}

TEST_F(CommonDialogs, EnableAllWindowsVisitsExistingWindowsInOrder)
{
  // The index stands for the place in the expected order, with the main window at 0. Number 14
  // belongs to the browser, which is registered as null, and so appears in no expected list.
  std::array<QObject, 20> windows;
  QObject* main = &windows[0];
  RegisterWindow(WindowId::RenderingFrame, &windows[1]);
  RegisterWindow(WindowId::ScanControlFrame, &windows[2]);
  RegisterWindow(WindowId::ServoControlFrame, &windows[3]);
  RegisterWindow(WindowId::BufferAssignment, &windows[4]);
  RegisterWindow(WindowId::SignalMonitor, &windows[5]);
  RegisterWindow(WindowId::BitmapView, &windows[6]);
  RegisterWindow(WindowId::BufferInfo, &windows[7]);
  RegisterWindow(WindowId::ColorEditor, &windows[8]);
  RegisterWindow(WindowId::CrossSection, &windows[9]);
  RegisterWindow(WindowId::Comments, &windows[10]);
  RegisterWindow(WindowId::AcMode, &windows[11]);
  RegisterWindow(WindowId::LayoutEditor, &windows[12]);
  RegisterWindow(WindowId::ScriptEditor, &windows[13]);
  RegisterWindow(WindowId::Browser, nullptr);  // never created: skipped
  RegisterWindow(WindowId::AuxIo, &windows[15]);
  RegisterWindow(WindowId::DataBuffers, &windows[16]);
  RegisterWindow(WindowId::FilterToolbox, &windows[17]);
  RegisterWindow(WindowId::SetupSheet, &windows[18]);
  g_richTextOkDlg.Create(nullptr);
  QObject* richText = g_richTextOkDlg.Window();

  // Keeps the order of the calls and drops the enable flag, which is compared separately for each
  // row.
  auto handles = [&] {
    std::vector<WindowHandle> visited;
    for (const auto& [window, enable] : m_service.enableCalls) visited.push_back(window);
    return visited;
  };

  struct Case {
    const char* label;
    bool mainExists;
    bool sheetVisible;
    int32_t enable;
    std::vector<WindowHandle> expected;
  };
  // The windows visited whether or not a main window exists.
  const std::vector<WindowHandle> tail = {&windows[4],  &windows[5],  &windows[6],  &windows[7],  &windows[8],
                                          &windows[9],  &windows[10], &windows[11], &windows[12], &windows[13],
                                          &windows[15], &windows[16], &windows[17]};
  auto with = [](std::vector<WindowHandle> head, const std::vector<WindowHandle>& rest, std::vector<WindowHandle> end) {
    head.insert(head.end(), rest.begin(), rest.end());
    head.insert(head.end(), end.begin(), end.end());
    return head;
  };
  // The setup sheet is visited only while visible, after the tail and before the rich text window.
  // In the last row frames 1 to 3 are still registered, yet they are passed over because the main
  // window is missing.
  const Case cases[] = {
      {"all, sheet hidden", true, false, 0, with({main, &windows[1], &windows[2], &windows[3]}, tail, {richText})},
      {"all, sheet visible", true, true, 1,
       with({main, &windows[1], &windows[2], &windows[3]}, tail, {&windows[18], richText})},
      {"no main window: its frames are left alone", false, false, 0, with({}, tail, {richText})},
  };
  for (const Case& c : cases) {
    SetMainFrameWindow(c.mainExists ? main : nullptr);
    m_service.visibleWindows.clear();
    if (c.sheetVisible) m_service.visibleWindows.insert(&windows[18]);
    m_service.enableCalls.clear();
    EnableAllWindows(c.enable);
    EXPECT_EQ(handles(), c.expected) << c.label;
    // Any enable value other than 0 has to reach the service as true.
    for (const auto& [window, enable] : m_service.enableCalls) EXPECT_EQ(enable, c.enable != 0) << c.label;
  }
}
