// The Comments window on the offscreen platform: Enter and Tab go into the text, the text follows
// loads and clears, Copy takes the whole text, the box keeps its size below 81 pixels, printing.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTextEdit>
#include <QToolTip>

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

// The box takes what an image data file keeps: 999 bytes, a line break counting as two, and only
// characters of the file's 8-bit code page. Past that, typing and pasting are taken back with the
// reason shown; nothing is cut or replaced later on the way to the file.
TEST_F(CommentsWindowTest, BoxTakesOnlyWhatTheFileKeeps)
{
  QTextEdit* box = window_->Box();
  QGuiApplication::clipboard()->setText(QString(998, 'a'));
  box->paste();
  Press(Qt::Key_Return);
  EXPECT_EQ(box->toPlainText(), QString(998, 'a')) << "a line break would make 1,000 bytes";
  EXPECT_TRUE(QToolTip::text().contains("999")) << QToolTip::text().toStdString();
  QKeyEvent letter(QEvent::KeyPress, 0, Qt::NoModifier, "b");
  QCoreApplication::sendEvent(box, &letter);
  QCoreApplication::sendEvent(box, &letter);
  EXPECT_EQ(CommentsText(), std::string(998, 'a') + "b");

  ClearComments();
  QGuiApplication::clipboard()->setText(QString::fromUtf8("5 \u20AC, \u0394z 2 nm"));
  box->paste();
  EXPECT_TRUE(box->toPlainText().isEmpty()) << "a character the file cannot hold is refused";
  EXPECT_TRUE(QToolTip::text().contains(QString::fromUtf8("\u0394"))) << QToolTip::text().toStdString();
  QGuiApplication::clipboard()->setText(QString::fromUtf8("5 \u20AC, dz 2 nm"));
  box->paste();
  EXPECT_EQ(CommentsText(), "5 \x80, dz 2 nm") << "the euro sign has its byte in the code page";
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
