// The "Download Dialog" through the Help command's entry: an up-to-date installation leaves nothing
// pending, a download makes the installation wait for the exit, and a second run is refused.
#include "../ftp_server_fixture.h"
#include "app/shell_state.h"
#include "app/update_dates.h"
#include "control/controller_base.h"
#include "data/buffer_banks.h"
#include "app/ui/download_dlg.h"
#include "data/settings_names.h"
#include "platform/message_service.h"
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
