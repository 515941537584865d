// The "Download Dialog" through the Help command's entry: an up-to-date installation leaves nothing
// pending, a download makes the installation wait for the exit, and a second run is refused.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include "../app_test_env.h"
#include "../ftp_server_fixture.h"
#include "app/shell_state.h"
#include "app/ui/download_dlg.h"
#include "control/controller_base.h"
#include "data/buffer_banks.h"
#include "data/settings_names.h"
#include "data/update_dates.h"
#include "platform/message_service.h"
#include "platform/program_folder.h"
#include "resources/program_folder_defaults.h"
#include "ui_test_env.h"

namespace quorra {
namespace {

class DownloadDialogTest : public UpdateServerTest {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    UpdateServerTest::SetUp();
    std::snprintf(g_programFolder, sizeof g_programFolder, "%s", programFolder.c_str());
    theApp.m_updatePending = 0;
  }
  void TearDown() override
  {
    theApp.m_updatePending = 0;
    UpdateServerTest::TearDown();
  }
  std::vector<std::string> Texts() const { return Texts(boxes); }
  static std::vector<std::string> Texts(const TestMessageService& service)
  {
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : service.Boxes()) texts.push_back(box.text);
    return texts;
  }
  TestMessageService boxes;
  ScopedMessageService boxScope{boxes};
};

TEST_F(DownloadDialogTest, UpToDateLeavesNothingPendingADownloadWaitsAndASecondRunIsRefused)
{
  Serve("bin/a.dat", "new");
  Serve("UpdateList.txt", "SourcePath bin\\a.dat\r\nDestPath bin\\a.dat\r\nFileInfo 0 20261201 3\r\n");
  Local("bin/a.dat", "current", 12, 2);
  CheckForUpdates(server);
  EXPECT_EQ(Texts(), std::vector<std::string>{"No software updates are necessary.\nYour current files have been "
                                              "verified to be up to date.\nPlease try again next week."});
  EXPECT_EQ(theApp.m_updatePending, 0);

  boxes.Clear();
  Local("bin/a.dat", "old", 11, 2);
  boxes.QueueAnswer(kIdNo);  // do not exit now
  CheckForUpdates(server);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Download successful. Installation will begin when you exit the "
                                              "program.\nDo you want to exit now?"});
  EXPECT_EQ(theApp.m_updatePending, 1);
  EXPECT_EQ(Read(programFolder + "Updates/bin/a.dat"), "new");

  boxes.Clear();
  CheckForUpdates(server);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Update process already completed.\nPlease restart Program."});
}

// A list entry that would leave the program folder is passed over and said; the files are called up
// to date only when every listed file is.
TEST_F(DownloadDialogTest, EntriesLeavingTheProgramFolderAreSaidAndNoneIsCalledUpToDate)
{
  Serve("bin/a.dat", "new");
  Serve("UpdateList.txt",
        "SourcePath bin\\a.dat\r\nDestPath bin\\a.dat\r\nFileInfo 0 20261201 3\r\n"
        "SourcePath ..\\evil.dat\r\nDestPath bin\\evil.dat\r\nFileInfo 0 20261201 3\r\n");
  Local("bin/a.dat", "current", 12, 2);
  CheckForUpdates(server);
  EXPECT_EQ(Texts(), std::vector<std::string>{"These entries of the update list lead outside the program folder and "
                                              "were passed over:\n..\\evil.dat -> bin/evil.dat\n\nThe other "
                                              "listed files are up to date."});
  EXPECT_EQ(theApp.m_updatePending, 0);
}

// A folder of the program folder that is a link leading elsewhere: the entry through it is refused
// before any folder is made for it (not through the link, nor below "Updates" or "Backup"), and
// it is said as the other refused entries are, in list order.
TEST_F(DownloadDialogTest, AnEntryThroughALinkMakesNothingAndIsSaidWithTheOthers)
{
  QTemporaryDir outside;
  ASSERT_EQ(symlink(outside.path().toLocal8Bit().constData(), (programFolder + "lib").c_str()), 0);
  Serve("bin/a.dat", "new");
  QDir().mkpath(served.path() + "/Updates/lib/sub");
  Serve("lib/sub/x.dat", "payload");
  Serve("UpdateList.txt",
        "SourcePath bin\\a.dat\r\nDestPath bin\\a.dat\r\nFileInfo 0 20261201 3\r\n"
        "SourcePath lib\\sub\\x.dat\r\nDestPath lib\\sub\\x.dat\r\nFileInfo 0 20261201 7\r\n"
        "SourcePath ..\\evil.dat\r\nDestPath bin\\evil.dat\r\nFileInfo 0 20261201 3\r\n");
  Local("bin/a.dat", "current", 12, 2);
  CheckForUpdates(server);
  EXPECT_EQ(Texts(), std::vector<std::string>{"These entries of the update list lead outside the program folder and "
                                              "were passed over:\nlib\\sub\\x.dat -> lib/sub/x.dat\n..\\evil.dat "
                                              "-> bin/evil.dat\n\nThe other listed files are up to date."});
  EXPECT_TRUE(QDir(outside.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
  for (const char* made : {"Updates/lib", "Backup/lib"})
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(programFolder + made))) << made;
  EXPECT_EQ(theApp.m_updatePending, 0);
}

// The Help menu's "Software Update" logs in with the settings of the program folder: a fresh
// folder carries the maker's server and account, a folder without them has no account to log in
// with, and one that names another account logs in with that. The maker's host is out of reach
// here, so the operator's profile points host and port at the local server.
TEST_F(DownloadDialogTest, TheServerAndAccountComeFromTheProgramFolderSettings)
{
  quorra_test::IsolatedSettings profile;
  ASSERT_TRUE(WriteDefaultProgramFolder(programFolder, false, QUORRA_DELIVERED_FILES_DIR));
  const QString settingsFile = QString::fromStdString(programFolder + "Update.ini");
  {
    const QSettings delivered(settingsFile, QSettings::IniFormat);
    EXPECT_EQ(delivered.value("Update/Host").toString(), "ftp.veltrane.com");
    EXPECT_EQ(delivered.value("Update/Port").toString(), "21");
    EXPECT_EQ(delivered.value("Update/Account").toString(), "licensevx");
    EXPECT_EQ(delivered.value("Update/Password").toString(), "Kq713-wn");
  }
  WriteProfileString("Update", "Host", "127.0.0.1");
  WriteProfileString("Update", "Port", QString::number(port));
  Serve("UpdateList.txt", "SourcePath bin\\a.dat\r\nDestPath bin\\a.dat\r\nFileInfo 0 20261201 3\r\n");
  Local("bin/a.dat", "current", 12, 2);
  const std::string upToDate =
      "No software updates are necessary.\nYour current files have been verified to be up to "
      "date.\nPlease try again next week.";
  const std::string noConnection = "Update Failed.\nCan't get FTP connection (no internet or no server)";

  enum class Settings { Delivered, None, OtherAccount };
  struct Case {
    const char* name;
    Settings settings;
    std::string message;
  };
  const Case cases[] = {
      {"delivered folder", Settings::Delivered, upToDate},
      {"no settings in the folder", Settings::None, noConnection},
      {"another account in the folder", Settings::OtherAccount, upToDate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.settings == Settings::None) QFile::remove(settingsFile);
    if (c.settings == Settings::OtherAccount) {
      account = "operator7";
      password = "Tz-5512q";
      RestartServer();
      QSettings other(settingsFile, QSettings::IniFormat);
      other.setValue("Update/Account", QString::fromStdString(account));
      other.setValue("Update/Password", QString::fromStdString(password));
    }
    boxes.Clear();
    CheckForUpdates();
    EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(theApp.m_updatePending, 0);
  }
}

// What the dialog shows when its closing box comes up: the last status and whether Cancel was
// offered. Connecting and fetching the list cannot be cancelled, a file that was opened on the server
// can; each whole block of 1,024 bytes is announced with the kilobytes received before it.
TEST_F(DownloadDialogTest, StatusCountsTheKilobytesBeforeEachBlockAndCancelComesWithAnOpenFile)
{
  struct DialogWatch : TestMessageService {
    std::string status;
    bool cancelOffered = false;
    int Show(const MessageBoxRequest& request) override
    {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() != QStringLiteral("Download Dialog")) continue;
        const auto* field = w->findChild<QLineEdit*>();
        const auto* cancel = w->findChild<QPushButton*>();
        status = field ? field->text().toStdString() : "(no status field)";
        cancelOffered = cancel && cancel->text() == QStringLiteral("Cancel") && cancel->isEnabled();
      }
      return TestMessageService::Show(request);
    }
  } watch;
  ScopedMessageService scope{watch};
  const std::string list = "SourcePath bin\\a.dat\r\nDestPath bin\\a.dat\r\nFileInfo 0 20261201 -1\r\n";
  const std::string upToDate =
      "No software updates are necessary.\nYour current files have been verified to be up to "
      "date.\nPlease try again next week.";
  const std::string downloaded =
      "Download successful. Installation will begin when you exit the program.\nDo you "
      "want to exit now?";
  struct Case {
    const char* name;
    int served;  // bytes on the server; -1: not there
    bool localCurrent;
    std::string message, status;
    bool cancelOffered;
  };
  const Case cases[] = {
      {"all up to date", 3, true, upToDate, "Opening Update List ...", false},
      {"listed file missing on the server", -1, false,
       "Error: bin/a.dat specified in UpdateList not found on server.\nDownload aborted.", "Opening bin/a.dat ...",
       false},
      {"less than one block", 1023, false, downloaded, "Opening bin/a.dat ...", true},
      {"one block and an empty one", 1024, false, downloaded, "Downloading bin/a.dat ... 0 kB transferred.", true},
      {"two blocks and an empty one", 2048, false, downloaded, "Downloading bin/a.dat ... 1 kB transferred.", true},
      {"five blocks and a short one", 5 * 1024 + 7, false, downloaded, "Downloading bin/a.dat ... 4 kB transferred.",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve("UpdateList.txt", list);
    QFile::remove(QString::fromStdString(serverRoot + "Updates/bin/a.dat"));
    if (c.served >= 0) Serve("bin/a.dat", std::string(static_cast<size_t>(c.served), 'u'));
    QFile::remove(QString::fromStdString(programFolder + "bin/a.dat"));
    if (c.localCurrent) Local("bin/a.dat", "current", 12, 2);
    theApp.m_updatePending = 0;
    watch.Clear();
    watch.status = "(no dialog)";
    watch.QueueAnswer(kIdNo);  // do not exit now
    CheckForUpdates(server);
    EXPECT_EQ(Texts(watch), std::vector<std::string>{c.message});
    EXPECT_EQ(watch.status, c.status);
    EXPECT_EQ(watch.cancelOffered, c.cancelOffered);
  }
}

#if defined(QUORRA_PROGRAM_BINARY) && defined(QUORRA_PROGRAM_FOLDER_TOOL)
// The update account is a setting of the program folder, never part of a program: neither the
// program nor the tool that lays out its folder holds it, and the folder that tool lays out (as an
// installation does, from the files beside it) carries it.
TEST(UpdateSettings, NoProgramHoldsTheAccountAndAFreshFolderCarriesIt)
{
  for (const char* binary : {QUORRA_PROGRAM_BINARY, QUORRA_PROGRAM_FOLDER_TOOL}) {
    SCOPED_TRACE(binary);
    QFile file(QString::fromLocal8Bit(binary));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GT(bytes.size(), 100000);
    EXPECT_FALSE(bytes.contains("licensevx"));
    EXPECT_FALSE(bytes.contains("Kq713-wn"));
  }
  QTemporaryDir installed;
  const QString folder = installed.path() + "/program";
  QProcess tool;
  // The tool also records the folder as the machine's initial folder: kept inside the test's folder.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_CONFIG_DIRS", installed.path() + "/machine");
  environment.insert("XDG_CONFIG_HOME", installed.path() + "/user");
  tool.setProcessEnvironment(environment);
  tool.start(QString::fromLocal8Bit(QUORRA_PROGRAM_FOLDER_TOOL), {folder});
  ASSERT_TRUE(tool.waitForFinished(60000));
  ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  const QSettings delivered(folder + "/Update.ini", QSettings::IniFormat);
  EXPECT_EQ(delivered.value("Update/Host").toString(), "ftp.veltrane.com");
  EXPECT_EQ(delivered.value("Update/Port").toString(), "21");
  EXPECT_EQ(delivered.value("Update/Account").toString(), "licensevx");
  EXPECT_EQ(delivered.value("Update/Password").toString(), "Kq713-wn");
}
#endif

// The weekly offer moves the next date 8 days on before it asks, and asks whatever the state of the
// program folder; the start-up file is not rewritten for it (the exit keeps the date).
TEST_F(DownloadDialogTest, WeeklyOfferMovesTheNextDateOnAndAsks)
{
  struct LookingBoxes : MessageService {
    std::string folder;
    std::vector<std::string> texts, storedLines;
    std::vector<double> datesWhenAsked;
    int Show(const MessageBoxRequest& request) override
    {
      texts.push_back(request.text);
      datesWhenAsked.push_back(g_updateDates[1]);
      std::ifstream in(folder + "startup.sta", std::ios::binary);
      for (std::string line; std::getline(in, line);)
        if (line.rfind("next_update", 0) == 0) storedLines.push_back(line);
      return kIdNo;
    }
  } looking;
  looking.folder = programFolder;
  ScopedMessageService scope{looking};
  InitBufferRecords();
  g_controllerAbsent = 0;
  const std::string question =
      "Do you want to check for Updates? \nThis program may terminate at the end of the "
      "update process.\nDo you want to continue?";
  g_updateDates[1] = 46000.0;
  OfferWeeklyUpdateCheck(46370.0);
  EXPECT_EQ(looking.texts, std::vector<std::string>{question});
  EXPECT_EQ(looking.datesWhenAsked, std::vector<double>{46378.0});
  EXPECT_TRUE(looking.storedLines.empty());
  EXPECT_EQ(g_updateDates[1], 46378.0);
  // Not yet due: nothing is asked.
  OfferWeeklyUpdateCheck(46378.0);
  EXPECT_EQ(looking.texts.size(), 1u);
  // A program folder that cannot be written (here: one that is gone) is asked the same.
  std::snprintf(g_programFolder, sizeof g_programFolder, "%s", (programFolder + "gone/").c_str());
  OfferWeeklyUpdateCheck(46390.0);
  EXPECT_EQ(looking.texts, (std::vector<std::string>{question, question}));
  EXPECT_EQ(looking.datesWhenAsked, (std::vector<double>{46378.0, 46398.0}));
  g_updateDates[1] = 0.0;
}

}  // namespace
}  // namespace quorra
