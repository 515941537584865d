// The "Download Dialog" through the Help command's entry: an up-to-date installation leaves nothing
// pending, a download makes the installation wait for the exit, and a second run is refused.
#include <QSettings>

#include "../app_test_env.h"
#include "../ftp_server_fixture.h"
#include "app/shell_state.h"
#include "app/update_dates.h"
#include "control/controller_base.h"
#include "data/buffer_banks.h"
#include "app/ui/download_dlg.h"
#include "data/settings_names.h"
#include "platform/message_service.h"
#include "platform/program_folder.h"
#include "resources/program_folder_defaults.h"
#include "ui_test_env.h"

namespace quorra {
namespace {

class DownloadDialogTest : public UpdateServerTest {
 protected:
  void SetUp() override {
    quorra_test::EnsureWidgetsApp();
    UpdateServerTest::SetUp();
    std::snprintf(g_programFolder, sizeof g_programFolder, "%s", programFolder.c_str());
    theApp.m_updatePending = 0;
  }
  void TearDown() override {
    theApp.m_updatePending = 0;
    UpdateServerTest::TearDown();
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : boxes.Boxes()) texts.push_back(box.text);
    return texts;
  }
  TestMessageService boxes;
  ScopedMessageService boxScope{boxes};
};

TEST_F(DownloadDialogTest, UpToDateLeavesNothingPendingADownloadWaitsAndASecondRunIsRefused) {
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

// The Help menu's "Software Update" logs in with the settings of the program folder: a fresh
// folder carries the maker's server and account, a folder without them has no account to log in
// with, and one that names another account logs in with that. The maker's host is out of reach
// here, so the operator's profile points host and port at the local server.
TEST_F(DownloadDialogTest, TheServerAndAccountComeFromTheProgramFolderSettings) {
  quorra_test::IsolatedSettings profile;
  ASSERT_TRUE(WriteDefaultProgramFolder(programFolder, false));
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
  const std::string upToDate = "No software updates are necessary.\nYour current files have been verified to be up to "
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

// The weekly offer writes the next date before it asks: a message service that reads "startup.sta"
// while the question is open sees it there.
TEST_F(DownloadDialogTest, WeeklyOfferStoresTheNextDateBeforeItAsks) {
  struct LookingBoxes : MessageService {
    std::string folder, seen;
    std::vector<std::string> texts;
    int Show(const MessageBoxRequest& request) override {
      texts.push_back(request.text);
      std::ifstream in(folder + "startup.sta", std::ios::binary);
      for (std::string line; std::getline(in, line);)
        if (line.rfind("next_update", 0) == 0) seen = line;
      return kIdNo;
    }
  } looking;
  looking.folder = programFolder;
  ScopedMessageService scope{looking};
  InitBufferRecords();
  g_controllerAbsent = 0;
  g_updateDates[1] = 46000.0;
  OfferWeeklyUpdateCheck(46370.0);
  ASSERT_EQ(looking.texts.size(), 1u);
  EXPECT_EQ(looking.texts[0], "Do you want to check for Updates? \nThis program may terminate at the end of the "
                              "update process.\nDo you want to continue?");
  EXPECT_EQ(looking.seen, "next_update   46378.000000\r");
  EXPECT_EQ(g_updateDates[1], 46378.0);
  // Not yet due: nothing is asked.
  OfferWeeklyUpdateCheck(46378.0);
  EXPECT_EQ(looking.texts.size(), 1u);
  // A program folder that cannot be written (here: one that is gone) is only told.
  std::snprintf(g_programFolder, sizeof g_programFolder, "%s", (programFolder + "gone/").c_str());
  OfferWeeklyUpdateCheck(46390.0);
  ASSERT_EQ(looking.texts.size(), 2u);
  EXPECT_EQ(looking.texts[1], "An update check is due, but the program folder cannot be written.\nPlease ask the "
                              "person who installed the program to update it.");
  EXPECT_EQ(g_updateDates[1], 46398.0);
  g_updateDates[1] = 0.0;
}

}  // namespace
}  // namespace quorra
