// The Comments window on the offscreen platform: Enter and Tab go into the text, the text follows
// loads and clears, Copy takes the whole text, the box keeps its size below 81 pixels, printing.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTextEdit>

#include "../../app/ui/ui_test_env.h"
#include "data/comments_text.h"
#include "data/services.h"
#include "data/ui/comments_window.h"
#include "data/ui/setup_sheet.h"
#include "platform/message_service.h"
#include "platform/print_service.h"

namespace quorra::test {
namespace {

class CommentsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    ClearComments();
    window_ = CreateCommentsWindow(nullptr);
    // The windows' services, as the main window installs them at start-up.
    InstallSetupSheetWindow();
  }
  void TearDown() override
  {
    delete window_;
    ClearComments();
    ResetAllServices();
  }
  void Press(Qt::Key key)
  {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window_->Box(), &press);
  }
  CCommentsDlg* window_ = nullptr;
  TestMessageService boxes_;
  ScopedMessageService scoped_{boxes_};
};

TEST_F(CommentsWindowTest, EnterAndTabGoIntoTheText)
{
  window_->Box()->insertPlainText("a");
  Press(Qt::Key_Return);
  window_->Box()->insertPlainText("b");
  Press(Qt::Key_Tab);
  window_->Box()->insertPlainText("c");
  EXPECT_EQ(CommentsText(), "a\r\nb\tc");
}

TEST_F(CommentsWindowTest, BoxFollowsLoadsAndClears)
{
  SetCommentsText("line 1\r\nline 2");
  EXPECT_EQ(window_->Box()->toPlainText(), "line 1\nline 2");
  ClearComments();
  EXPECT_TRUE(window_->Box()->toPlainText().isEmpty());
}

TEST_F(CommentsWindowTest, CopyTakesTheWholeText)
{
  SetCommentsText("tip 4\r\nsample B");
  window_->OnCopy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "tip 4\r\nsample B");
}

TEST_F(CommentsWindowTest, BoxKeepsItsSizeBelow81Pixels)
{
  window_->show();
  window_->resize(300, 200);
  const QSize large = window_->Box()->size();
  EXPECT_EQ(large.width(), 300);
  window_->resize(80, 200);
  EXPECT_EQ(window_->Box()->size(), large);
}

TEST_F(CommentsWindowTest, PrintStartsTheScriptDocumentOrReportsFailure)
{
  TestPrintService printers;
  ScopedPrintService scoped(printers);
  printers.AddPrinter({"test", {}, 100, ""});
  SetCommentsText("printed comment");
  window_->OnPrint();
  ASSERT_EQ(printers.log->documents, std::vector<std::string>{"script"});
  EXPECT_EQ(printers.log->documentsEnded, 1);
  EXPECT_EQ(printers.log->pages.size(), 1u);

  printers.failStartDocument = true;
  window_->OnPrint();
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text, "Unable to start print job");
  EXPECT_EQ(boxes_.Boxes()[0].icon, BoxIcon::Stop);
}

}  // namespace
}  // namespace quorra::test
