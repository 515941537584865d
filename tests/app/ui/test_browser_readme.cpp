/*
 * Tests the readme window, the web page and mail commands that share it, the copying of text to
 * the clipboard and the search for the script host. The browser tests first destroy any earlier
 * window, because one window is shared through BrowserDlg() and would carry over from test to
 * test. Pages are read from a temporary program folder, and message boxes go to a recording
 * service.
 */
#include <cstring>

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBrowser>

#include "app/program_identity.h"
#include "app/ui/browser_dlg.h"
#include "data/settings_names.h"
#include "platform/framework_calls.h"
#include "platform/message_service.h"
#include "ui_test_env.h"

using namespace quorra;

namespace {

struct ProgramFolderFixture {
  QTemporaryDir dir;
  ProgramFolderFixture()
  {
    const QByteArray f = (dir.path() + "/").toLocal8Bit();
    // strncpy fills the rest of the copied range with zeros, so nothing of a longer path from an
    // earlier test is left behind.
    std::strncpy(g_programFolder, f.constData(), sizeof g_programFolder - 1);
    QDir().mkpath(dir.path() + "/Readme Files");
  }
  QString ReadMe(const char* name) const { return dir.path() + "/Readme Files/" + name; }
  void Write(const char* name) const
  {
    // The file is closed, and its text flushed, when f goes out of scope, so the page is complete
    // once Write returns.
    QFile f(ReadMe(name));
    f.open(QIODevice::WriteOnly);
    f.write("<html><body><h1>Welcome</h1></body></html>");
  }
};

}  // namespace

TEST(ReadMe, ShownOnceAfterAnInstallationThenRenamed)
{
  quorra_test::EnsureWidgetsApp();
  TestMessageService boxes;
  ScopedMessageService scoped(boxes);
  ProgramFolderFixture pf;
  DestroyBrowserDlg();

  ShowReadMe(nullptr);  // nothing delivered: no window
  EXPECT_EQ(BrowserDlg(), nullptr);

  pf.Write(kReadMe);  // an older page is replaced
  pf.Write(kFirstReadMe);
  ShowReadMe(nullptr);
  ASSERT_NE(BrowserDlg(), nullptr);
  EXPECT_TRUE(BrowserDlg()->isVisible());
  EXPECT_EQ(BrowserDlg()->windowTitle(), "Readme File");
  EXPECT_EQ(BrowserDlg()->Browser()->source(), QUrl::fromLocalFile(pf.ReadMe(kFirstReadMe)));
  EXPECT_TRUE(BrowserDlg()->Browser()->toPlainText().contains("Welcome"));

  // A plain QFile::rename would fail here, since kReadMe exists already and Qt does not overwrite
  // a file.
  RenameReadMe();
  EXPECT_FALSE(QFileInfo::exists(pf.ReadMe(kFirstReadMe)));
  EXPECT_TRUE(QFileInfo::exists(pf.ReadMe(kReadMe)));
  DestroyBrowserDlg();
  // kReadMe alone opens no window; it takes kFirstReadMe to do so.
  ShowReadMe(nullptr);
  EXPECT_EQ(BrowserDlg(), nullptr);
  // With the source gone, the page already in place has to survive.
  RenameReadMe();  // nothing left to rename
  EXPECT_TRUE(QFileInfo::exists(pf.ReadMe(kReadMe)));
}

TEST(WebPage, ClosedReadMeWindowComesBackForTheWebPageAndMailKeepsItHidden)
{
  quorra_test::EnsureWidgetsApp();
  TestMessageService boxes;
  ScopedMessageService scoped(boxes);
  ProgramFolderFixture pf;
  DestroyBrowserDlg();
  pf.Write(kFirstReadMe);
  ShowReadMe(nullptr);
  // Kept for comparison: the same pointer later shows that the window was reused, not built anew.
  CBrowserDlg* first = BrowserDlg();
  ASSERT_NE(first, nullptr);
  first->close();
  EXPECT_FALSE(first->isVisible());
  EXPECT_EQ(BrowserDlg(), first);  // closing only hides

  ShowMakerWebPage(nullptr);
  EXPECT_EQ(BrowserDlg(), first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->windowTitle(), "Webpage View");
  EXPECT_EQ(first->Address(), MakerWebPage());

  first->close();
  // The mail address goes through the same browser window, which has to stay hidden.
  OpenSupportMail(nullptr);
  EXPECT_FALSE(first->isVisible());
  EXPECT_EQ(first->windowTitle(), "Webpage View");  // caption unchanged
  EXPECT_EQ(first->Address(), MakerSupportMail());
  EXPECT_TRUE(MakerSupportMail().startsWith("mailto:"));

  // The page area follows the window's size.
  first->show();
  first->resize(700, 420);
  EXPECT_EQ(first->Browser()->geometry(), QRect(0, 0, 700, 420));
  DestroyBrowserDlg();
}

TEST(ProgramIdentity, ClipboardTextAndScriptHostCheck)
{
  quorra_test::EnsureWidgetsApp();
  TestMessageService boxes;
  ScopedMessageService scoped(boxes);

  QGuiApplication::clipboard()->setText("before");
  // 0 reports that nothing was copied, 1 that the text is on the clipboard.
  EXPECT_EQ(CopyTextToClipboard("", nullptr), 0);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");  // untouched
  EXPECT_EQ(CopyTextToClipboard("/data/Mixed Case.stp", nullptr), 1);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "/data/Mixed Case.stp");

  const QByteArray savedPath = qgetenv("PATH");
  QTemporaryDir bin;
  // With PATH reduced to an empty folder, a script host installed on the machine cannot turn up in
  // the search.
  qputenv("PATH", bin.path().toLocal8Bit());
  // Looked for in an empty folder and on the search path: missing. (The built host lies beside
  // the tests, where CheckScriptHost itself would find it.)
  EXPECT_EQ(CheckScriptHostIn({bin.path()}), 0);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].icon, BoxIcon::Stop);
  // rfind with position 0 matches at the start only, so this tests a prefix and leaves the address
  // after it open.
  EXPECT_EQ(boxes.Boxes()[0].text.rfind("The program for running scripts is not installed.\n"
                                        "Please download it for free from Microsoft '",
                                        0),
            0u);
  EXPECT_NE(boxes.Boxes()[0].text.find("' and install it.\nThen restart the program.\nAt least Win98 required."),
            std::string::npos);

  QFile host(bin.path() + "/" + kScriptHostProgram);
  ASSERT_TRUE(host.open(QIODevice::WriteOnly));
  host.write("#!/bin/sh\n");
  host.close();
  // A newly created file has no execute permission, so it is added to make the stub a runnable
  // program.
  host.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  EXPECT_EQ(CheckScriptHostIn({bin.path()}), 1);
  EXPECT_EQ(CheckScriptHost(), 1);
  // Still the one box from the failed search: a host that is found is reported by the return value
  // alone.
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  qputenv("PATH", savedPath);
}
