/*
 * Checks the message box functions against a recording service: a test queues an answer or leaves
 * the default, calls a box function, then reads back the requests the service recorded and the
 * answer the caller got. The fixture installs that service and registers a main window, which a
 * box takes as its owner unless the function keeps its caller's. The window registration is shared
 * by the tests, so it is reset around each one. A test that raises boxes in a loop clears the
 * record on each pass, so that its index 0 is the box just raised.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QObject>

#include "platform/app_windows.h"
#include "platform/message_boxes.h"
#include "platform/window_registry.h"

using namespace quorra;

namespace {

class MessageBoxes : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // Reset first, so that a window registered by an earlier test cannot become an owner here.
    ResetWindowRegistry();
    SetMainFrameWindow(&m_mainWindow);
  }
  // Runs before the members are destroyed, so the registry lets go of m_mainWindow while it still
  // exists.
  void TearDown() override { ResetWindowRegistry(); }

  TestMessageService m_service;
  // Must stay below m_service: members are built in this order and destroyed in reverse, so the
  // service outlives its installation.
  ScopedMessageService m_installed{m_service};
  // Plain QObjects serve as windows, because these tests only compare their addresses.
  QObject m_mainWindow;
  QObject m_editorWindow;
};

}  // namespace

TEST_F(MessageBoxes, EachBoxHasItsStyleCaptionAndOwner)
{
  using Fn = int (*)(WindowHandle, const char*);
  // One row per function; the common signature in Fn lets a single loop drive them all.
  struct Case {
    const char* name;
    Fn fn;
    BoxButtons buttons;
    BoxIcon icon;
    bool ownedByCaller;
    int answer;  // scripted answer, returned unchanged
  };
  const Case cases[] = {
      {"ShowWarning", ShowWarning, BoxButtons::Ok, BoxIcon::Exclamation, false, kIdOk},
      {"ShowStopMessage", ShowStopMessage, BoxButtons::Ok, BoxIcon::Stop, false, kIdOk},
      {"ShowError", ShowError, BoxButtons::Ok, BoxIcon::Stop, false, kIdOk},
      {"AskYesNo", AskYesNo, BoxButtons::YesNo, BoxIcon::Question, false, kIdNo},
      {"AskYesNoOwned", AskYesNoOwned, BoxButtons::YesNo, BoxIcon::Question, true, kIdYes},
      {"AskYesNoCancel", AskYesNoCancel, BoxButtons::YesNoCancel, BoxIcon::Question, false, kIdCancel},
      {"AskOkCancel", AskOkCancel, BoxButtons::OkCancel, BoxIcon::Question, false, kIdCancel},
  };
  for (const Case& c : cases) {
    m_service.Clear();
    // Where No or Cancel is queued, a function that ignored the script would give its first button
    // instead and fail the row.
    m_service.QueueAnswer(c.answer);
    // The editor window is passed every time, yet only AskYesNoOwned may use it as owner; for the
    // other rows the main window must replace it.
    EXPECT_EQ(c.fn(&m_editorWindow, "Overwrite file?"), c.answer) << c.name;
    const auto boxes = m_service.Boxes();
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    const MessageBoxRequest& box = boxes[0];
    EXPECT_EQ(box.caption, "Tarvix") << c.name;
    EXPECT_EQ(box.text, "Overwrite file?") << c.name;
    EXPECT_EQ(box.buttons, c.buttons) << c.name;
    EXPECT_EQ(box.icon, c.icon) << c.name;
    EXPECT_EQ(box.defaultButton, 0) << c.name;
    EXPECT_TRUE(box.topmost) << c.name;
    EXPECT_EQ(box.owner, c.ownedByCaller ? &m_editorWindow : &m_mainWindow) << c.name;
  }
}

TEST_F(MessageBoxes, BeforeTheMainWindowExistsBoxesHaveNoOwnerAndStayOnTop)
{
  // Undoes the fixture's registration, giving the state at program start. The caller's window must
  // not step in as owner, so both boxes expect null.
  SetMainFrameWindow(nullptr);
  ShowWarning(&m_editorWindow, "Unable to create layout dialog");
  char answer = 'O';
  AskConfirmation(&m_editorWindow, 2, "Terminate Program?", 'O', &answer);
  const auto boxes = m_service.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& box : boxes) {
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_TRUE(box.topmost);
  }
}

TEST_F(MessageBoxes, SevereProblemCarriesThePrefixAndTheWholeText)
{
  const std::string longText(600, 'x');  // far beyond the 256 characters a fixed buffer would hold
  // The long case must arrive uncut: 42 characters of prefix, line break included, plus 600 of
  // text make 642.
  for (const std::string& text : {std::string("heap corrupted"), longText}) {
    m_service.Clear();
    // No caller window is given, and the box still gets the main window as owner.
    EXPECT_EQ(ShowSevereProblem(nullptr, text.c_str()), kIdOk);
    const auto boxes = m_service.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Program has encountered a severe problem:\n" + text);
    EXPECT_EQ(boxes[0].buttons, BoxButtons::Ok);
    EXPECT_EQ(boxes[0].icon, BoxIcon::Stop);
    EXPECT_EQ(boxes[0].owner, &m_mainWindow);
  }
}

TEST_F(MessageBoxes, AskConfirmationFollowsItsAnswerTable)
{
  // Each row gives the mode and current answer passed in, the result the box is scripted to
  // return, the look the box must have and the character left in the caller's variable.
  struct Case {
    int mode;
    char current;
    int boxResult;
    BoxButtons buttons;
    BoxIcon icon;
    int defaultButton;
    // Depends on the box result alone: Yes or OK stores 'O', while No or a failed box stores 27.
    // In the row {2, 'N', kIdYes} the current 'N' only moves the default to the second button, and
    // 'O' is still stored.
    char stored;
  };
  const Case cases[] = {
      // Yes/No: 'O' and 'C' keep Yes the default, anything else makes No the default.
      {2, 'O', kIdYes, BoxButtons::YesNo, BoxIcon::Question, 0, 'O'},
      {2, 'C', kIdNo, BoxButtons::YesNo, BoxIcon::Question, 0, 27},
      {2, 'N', kIdYes, BoxButtons::YesNo, BoxIcon::Question, 1, 'O'},
      {0, 27, kIdNo, BoxButtons::YesNo, BoxIcon::Question, 1, 27},
      {2, 0, kIdNo, BoxButtons::YesNo, BoxIcon::Question, 1, 27},
      // Mode 1: a single OK with the exclamation icon.
      {1, 'N', kIdOk, BoxButtons::Ok, BoxIcon::Exclamation, 0, 'O'},
      {1, 'O', kIdOk, BoxButtons::Ok, BoxIcon::Exclamation, 0, 'O'},
      // A box that failed to appear must not leave a stale 'O' that later counts as yes.
      {2, 'O', kBoxFailed, BoxButtons::YesNo, BoxIcon::Question, 0, 27},
      {1, 'O', kBoxFailed, BoxButtons::Ok, BoxIcon::Exclamation, 0, 27},
  };
  for (const Case& c : cases) {
    const std::string label = "mode " + std::to_string(c.mode) + " current " + std::to_string(c.current) + " result " +
                              std::to_string(c.boxResult);
    m_service.Clear();
    m_service.QueueAnswer(c.boxResult);
    // Starts as 'O' so that the rows expecting 27 fail if the function leaves the variable
    // untouched.
    char answer = 'O';
    // The return value is 1 even when the box failed, so a caller can learn the outcome only from
    // answer.
    EXPECT_EQ(AskConfirmation(&m_editorWindow, c.mode, "Stop scan?", c.current, &answer), 1) << label;
    EXPECT_EQ(answer, c.stored) << label;
    const auto boxes = m_service.Boxes();
    ASSERT_EQ(boxes.size(), 1u) << label;
    EXPECT_EQ(boxes[0].buttons, c.buttons) << label;
    EXPECT_EQ(boxes[0].icon, c.icon) << label;
    EXPECT_EQ(boxes[0].defaultButton, c.defaultButton) << label;
    EXPECT_EQ(boxes[0].owner, &m_mainWindow) << label;
    EXPECT_EQ(boxes[0].text, "Stop scan?") << label;
  }
}

TEST_F(MessageBoxes, UnscriptedBoxesAnswerWithTheirDefaultButton)
{
  char answer = 'O';
  AskConfirmation(nullptr, 2, "Change buffer?", 'N', &answer);
  EXPECT_EQ(answer, 27);  // a stray Enter answers No
  // answer still holds 27 from the call before, so finding 'O' proves that it was written again.
  AskConfirmation(nullptr, 2, "Change buffer?", 'C', &answer);
  EXPECT_EQ(answer, 'O');
  EXPECT_EQ(AskYesNoCancel(nullptr, "Save group?"), kIdYes);
  EXPECT_EQ(AskOkCancel(nullptr, "Delete?"), kIdOk);
}

TEST_F(MessageBoxes, BoxesRaisedFromSeveralThreadsAreEachRecordedOnce)
{
  constexpr int kThreads = 4;
  constexpr int kBoxesEach = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([] {
      // kBoxesEach needs no capture because it is a compile-time constant.
      for (int i = 0; i < kBoxesEach; ++i)
        EXPECT_EQ(ShowWarning(nullptr, "Error communicating with controller"), kIdOk);
    });
  // All threads must have ended before the record is read, or the count of 4 * 50 = 200 could come
  // up short.
  for (std::thread& thread : threads) thread.join();
  const auto boxes = m_service.Boxes();
  ASSERT_EQ(boxes.size(), static_cast<size_t>(kThreads * kBoxesEach));
  for (const auto& box : boxes) EXPECT_EQ(box.owner, &m_mainWindow);
}

TEST_F(MessageBoxes, HeldBoxesAreRecordedOnTheirThreadOnlyAndAnsweredByDefault)
{
  std::vector<std::string> held;
  {
    // Holding lasts as long as this object lives and covers only the thread that made it, hence
    // the inner block.
    HeldMessages hold;
    EXPECT_EQ(ShowWarning(nullptr, "damaged"), kIdOk);
    EXPECT_EQ(AskYesNoCancel(nullptr, "keep?"), kIdYes) << "the default button answers";
    // Another thread's box (the acquisition thread's) is shown as ever.
    std::thread([] { ShowWarning(nullptr, "from the worker"); }).join();
    // Copied to a variable outside the block, because hold is gone by the time the texts are
    // compared.
    held = hold.Texts();
  }
  EXPECT_EQ(held, (std::vector<std::string>{"damaged", "keep?"}));
  // The hold has ended, so this box reaches the service again; the two held ones must not turn up
  // there late.
  ShowWarning(nullptr, "after");
  std::vector<std::string> shown;
  for (const MessageBoxRequest& box : m_service.Boxes()) shown.push_back(box.text);
  EXPECT_EQ(shown, (std::vector<std::string>{"from the worker", "after"}));
}
