#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "../data/buffer_test_support.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "data/comments_text.h"
#include "data/data_file.h"
#include "data/deferred_action.h"
#include "data/settings_names.h"
#include "display/undo_files.h"
#include "platform/dialog_service.h"
#include "rendering_test_support.h"
#include "undo_folder_support.h"

using namespace quorra;

namespace {

namespace fs = std::filesystem;

// A controller whose scan stops when told to, or (lostStopReply) never reports it. Each scan
// command is also noted with the time it came and how many wait windows had been made by then.
class ScanStoppingController : public test::RecordingController {
 public:
  struct ScanCommand {
    int32_t command;
    std::chrono::steady_clock::time_point at;
    size_t waitsMade;
  };
  void DefineScan(int32_t command) override
  {
    RecordingController::DefineScan(command);
    scanCommands.push_back({command, std::chrono::steady_clock::now(), wait ? wait->viewParents.size() : 0u});
    if (command == 0 && !lostStopReply) StoreScanning(0);
  }
  bool lostStopReply = false;
  const TestDialogService* wait = nullptr;
  std::vector<ScanCommand> scanCommands;
};

class UndoTest : public test::BufferTest {
 protected:
  void SetUp() override
  {
    test::EnsureGuiApp();
    BufferTest::SetUp();
    g_controller = &scanner_;
    folder_ = std::make_unique<test::TempProgramFolder>("quorra_undo_");
    dir_ = folder_->Path();
    for (int b = 0; b < MaxBuffers; ++b) {
      Buffer(b).samples_x = 4;
      Buffer(b).samples_y = 4;
      Buffer(b).Group_id = b < 5 ? b : b < 8 ? 5 : b;  // buffers 5, 6 and 7 form one group
      Buffer(b).length_x = Buffer(b).length_y = 100.0f;
    }
    ASSERT_EQ(AllocateBufferMemory(), 1);
    StoreBufferCount(8);
    g_undoCount = 0;
    g_currentBuffer = 0;
    g_undoScanStopTimeoutMs = 5000;
    // With the high voltage on, making a buffer current sends nothing of its own, so the
    // controller calls seen are the undo's.
    g_highVoltageOn = 1;
  }
  void TearDown() override
  {
    g_undoCount = 0;
    g_highVoltageOn = 0;
    g_deferredAction = DeferredAction{};
    StoreScanning(0);
    folder_.reset();
    BufferTest::TearDown();
  }
  void Fill(int b, uint16_t value)
  {
    std::fill(Buffer(b).samples, Buffer(b).samples + 16, value);
    StoreValidCount(Buffer(b), 16);
  }
  uint16_t Sample(int b) const { return g_bufferTable[b]->samples[5]; }
  std::vector<std::string> UndoFiles() const
  {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "Undo")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  ScanStoppingController scanner_;
  fs::path dir_;
  std::unique_ptr<test::TempProgramFolder> folder_;
};

TEST_F(UndoTest, NumberedFilesRestoreTheOlderStatesInTurnAndNumbersStartAgain)
{
  Fill(0, 100);
  BackupForUndo(0, 1);
  Fill(0, 200);
  BackupForUndo(0, 1);
  Fill(0, 300);
  EXPECT_EQ(g_undoCount, 2);
  EXPECT_EQ(UndoFiles(), (std::vector<std::string>{"UNDO1.STP", "UNDO2.STP"}));

  OnUndo();
  EXPECT_EQ(Sample(0), 200);
  EXPECT_EQ(g_undoCount, 1);
  OnUndo();
  EXPECT_EQ(Sample(0), 100);
  EXPECT_EQ(g_undoCount, 0);
  Fill(0, 400);
  OnUndo();  // nothing left to undo
  EXPECT_EQ(Sample(0), 400);
  EXPECT_EQ(g_undoCount, 0);

  // The next backup takes number 1 again, over the old file.
  BackupForUndo(0, 1);
  EXPECT_EQ(g_undoCount, 1);
  Fill(0, 500);
  OnUndo();
  EXPECT_EQ(Sample(0), 400);
  EXPECT_TRUE(BoxTexts().empty());
}

// An Undo gives back samples older than those last saved: the buffer is unsaved again, and the
// buffers the undo file does not hold stay saved.
TEST_F(UndoTest, AnUndoAfterASaveLeavesTheRestoredBufferUnsaved)
{
  Fill(0, 100);
  Fill(1, 100);
  BackupForUndo(0, 1);  // as a filter of buffer 1 takes its level
  Fill(0, 200);
  int first = 0, last = 1;
  ASSERT_EQ(DataFileEngine(nullptr, kSaveOneFile, first, last, true, false, g_bufferTable, g_scanSettings, "",
                           (dir_.string() + "/").c_str(), "saved", -1),
            1);
  ASSERT_EQ(IsBufferUnsaved(0), 0);

  OnUndo();

  EXPECT_EQ(Sample(0), 100);
  EXPECT_EQ(IsBufferUnsaved(0), 1);
  EXPECT_EQ(IsBufferUnsaved(1), 0);
}

// Undo gives back the images of its level. A comment typed after the level was taken is in no
// file: it stays as typed and still counts as unsaved; a comment nobody typed since the last file
// comes back with the images.
TEST_F(UndoTest, UndoKeepsACommentTypedSinceTheLastFile)
{
  const struct {
    const char* what;
    bool typedAfter;
    std::string comment;  // after the Undo
    bool unsaved;
  } cases[] = {{"typed after the level", true, "first part SECOND", true}, {"not typed", false, "first part", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fill(0, 100);
    SetCommentsText("first part");
    SetCommentsTypedSinceFile(false);
    BackupForUndo(0, 1);
    Fill(0, 200);
    SetCommentsText(c.typedAfter ? "first part SECOND" : "replaced by a script");
    SetCommentsTypedSinceFile(c.typedAfter);

    OnUndo();

    EXPECT_EQ(Sample(0), 100);
    EXPECT_EQ(CommentsText(), c.comment);
    EXPECT_EQ(CommentsUnsaved(), c.unsaved);
  }
  ClearComments();
}

TEST_F(UndoTest, ScopesCoverTheBufferItsGroupOrEveryBufferInUse)
{
  const struct {
    int buffer, scope, first, last;
  } cases[] = {{6, 1, 6, 6}, {5, 2, 5, 7}, {2, 2, 2, 2}, {3, 4, 0, 7}, {4, 9, 4, 4}};
  for (const auto& c : cases) {
    const UndoRange r = UndoScope(c.buffer, c.scope);
    EXPECT_EQ(r.first, c.first) << c.buffer << " scope " << c.scope;
    EXPECT_EQ(r.last, c.last) << c.buffer << " scope " << c.scope;
  }
}

TEST_F(UndoTest, AGroupComesBackIntoTheBuffersItCameFromAndIsSent)
{
  for (int b = 0; b < 8; ++b) Fill(b, static_cast<uint16_t>(10 + b));
  BackupForUndo(5, 2);
  for (int b = 0; b < 8; ++b) Fill(b, 99);
  scanner_.calls.clear();
  ASSERT_TRUE(RestoreUndoBackup());
  EXPECT_EQ(Sample(0), 99);
  EXPECT_EQ(Sample(4), 99);
  EXPECT_EQ(Sample(5), 15);
  EXPECT_EQ(Sample(6), 16);
  EXPECT_EQ(Sample(7), 17);
  for (int b = 5; b < 8; ++b) EXPECT_EQ(Buffer(b).Group_id, 5) << b;
  EXPECT_EQ(g_currentBuffer, 5);
  EXPECT_EQ(scanner_.calls,
            (std::vector<std::string>{"DefineNewScanArea 5", "SendBufferParameters 5", "DefineDataSources"}));
}

TEST_F(UndoTest, ViewOnlyRestoresAndSelectsButSendsNothing)
{
  Fill(3, 33);
  BackupForUndo(3, 1);
  Fill(3, 0);
  g_viewOnly = 1;
  scanner_.calls.clear();
  ASSERT_TRUE(RestoreUndoBackup());
  EXPECT_EQ(Sample(3), 33);
  EXPECT_EQ(g_currentBuffer, 3);
  EXPECT_TRUE(scanner_.calls.empty());
  g_viewOnly = 0;
}

TEST_F(UndoTest, AScanOnTheGroupIsStoppedAndStartedAgainAroundTheRestore)
{
  Fill(5, 55);
  BackupForUndo(5, 2);
  Fill(5, 1);
  g_currentBuffer = 6;
  StoreScanning(1);
  scanner_.calls.clear();
  ASSERT_TRUE(RestoreUndoBackup());
  EXPECT_EQ(Sample(5), 55);
  EXPECT_EQ(g_currentBuffer, 6);
  EXPECT_EQ(scanner_.calls, (std::vector<std::string>{"DefineScan 0", "DefineNewScanArea 6", "DefineScan 1",
                                                      "SendBufferParameters 5", "DefineDataSources"}));
}

TEST_F(UndoTest, AStopReplyThatNeverComesEndsTheWaitAndLeavesTheBuffers)
{
  Fill(2, 22);
  BackupForUndo(2, 1);
  Fill(2, 7);
  scanner_.lostStopReply = true;
  g_undoScanStopTimeoutMs = 100;
  StoreScanning(1);
  EXPECT_FALSE(RestoreUndoBackup());
  EXPECT_EQ(Sample(2), 7);
  EXPECT_EQ(g_undoCount, 1);
  // Once the scan has stopped the same undo goes through.
  StoreScanning(0);
  EXPECT_TRUE(RestoreUndoBackup());
  EXPECT_EQ(Sample(2), 22);
}

// Abort on the wait's window ends the wait at once, long before the time-out (an Abort that is not
// shown is never reported pressed).
TEST_F(UndoTest, AbortEndsTheWaitForTheScanToStop)
{
  TestDialogService dialogs;
  ScopedDialogService dialogScope{dialogs};
  dialogs.pressAbort = true;
  Fill(2, 22);
  BackupForUndo(2, 1);
  Fill(2, 7);
  scanner_.lostStopReply = true;
  g_undoScanStopTimeoutMs = 60000;
  StoreScanning(1);
  const auto began = std::chrono::steady_clock::now();
  EXPECT_FALSE(RestoreUndoBackup());
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30)) << "the time-out is a minute";
  EXPECT_EQ(dialogs.viewParents.size(), 1u) << "the wait showed its window";
  EXPECT_EQ(Sample(2), 7);
  StoreScanning(0);
}

// An Undo during a scan that restores nothing. A stop that is never reported (the wait times out)
// or a wait the user aborts gives the undo up: the scan is started again once the wait is over,
// and the undo level stays. A load whose reconfiguration the user declines has used the level up
// and leaves the scan stopped.
TEST_F(UndoTest, AnUndoDuringAScanThatRestoresNothing)
{
  struct Case {
    const char* what;
    bool lostStopReply, abort, decline;
    std::vector<int32_t> scanCommands;
    int32_t undoCountAfter;
  };
  const Case cases[] = {
      {"stop never reported", true, false, false, {0, 1}, 1},
      {"wait aborted", true, true, false, {0, 1}, 1},
      {"reconfiguration declined", false, false, true, {0}, 0},
  };
  const std::string question =
      "Not all images on disk fit into configured buffer space!\nDo you want to reconfigure buffers ?\n"
      "Images in other buffers will be erased.";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestDialogService dialogs;
    ScopedDialogService dialogScope{dialogs};
    dialogs.pressAbort = k.abort;
    scanner_.wait = &dialogs;
    StoreBufferCount(8);
    for (int b = 0; b < 8; ++b) Fill(b, 22);
    g_undoCount = 0;
    BackupForUndo(0, 4);
    for (int b = 0; b < 8; ++b) Fill(b, 7);
    if (k.decline) {
      // Fewer buffers than the file holds, of another size: the load asks before it
      // reconfigures them.
      StoreBufferCount(6);
      Buffer(0).samples_y = 8;
      boxes_.QueueAnswer(kIdNo);
    }
    scanner_.lostStopReply = k.lostStopReply;
    // An aborted wait is given a time-out no loaded machine reaches, so that ending before it shows
    // the abort; a wait left to time out is given a short one.
    g_undoScanStopTimeoutMs = k.abort ? 60000 : 150;
    StoreScanning(1);
    scanner_.calls.clear();
    scanner_.scanCommands.clear();
    const size_t asked = boxes_.Boxes().size();
    OnUndo();

    std::vector<int32_t> sent;
    for (const auto& c : scanner_.scanCommands) sent.push_back(c.command);
    EXPECT_EQ(sent, k.scanCommands);
    EXPECT_EQ(scanner_.calls.size(), k.scanCommands.size()) << "nothing but the scan commands is sent";
    EXPECT_EQ(dialogs.viewParents.size(), 1u) << "the wait showed its window";
    if (sent.size() == 2) {
      EXPECT_EQ(scanner_.scanCommands[0].waitsMade, 0u) << "the stop comes before the wait";
      EXPECT_EQ(scanner_.scanCommands[1].waitsMade, 1u) << "the scan goes on after the wait";
      const auto waited = scanner_.scanCommands[1].at - scanner_.scanCommands[0].at;
      if (k.abort) {
        EXPECT_LT(waited, std::chrono::seconds(30)) << "the time-out is a minute";
      } else {
        EXPECT_GE(waited, std::chrono::milliseconds(150));
      }
    }
    EXPECT_EQ(g_undoCount, k.undoCountAfter);
    EXPECT_EQ(Sample(0), 7);
    EXPECT_EQ(boxes_.Boxes().size(), asked + (k.decline ? 1 : 0));
    if (k.decline && boxes_.Boxes().size() > asked) {
      EXPECT_EQ(boxes_.Boxes().back().text, question);
    }
    StoreScanning(0);
    scanner_.wait = nullptr;
    Buffer(0).samples_y = 4;
  }
}

TEST_F(UndoTest, FailuresReportOnceOrCountTheAttempt)
{
  fs::remove_all(dir_ / "Undo");  // nowhere to write
  Fill(1, 11);
  BackupForUndo(1, 1);
  EXPECT_EQ(g_undoCount, 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Unable to backup data. UNDO will not be available!"}));

  // A file that is gone loads nothing; the count still drops, so the next Undo reads the one before.
  fs::create_directories(dir_ / "Undo");
  BackupForUndo(1, 1);
  BackupForUndo(1, 1);
  fs::remove(dir_ / "Undo" / "UNDO2.STP");
  Fill(1, 0);
  EXPECT_FALSE(RestoreUndoBackup());
  EXPECT_EQ(g_undoCount, 1);
  EXPECT_TRUE(RestoreUndoBackup());
  EXPECT_EQ(Sample(1), 11);
}

}  // namespace
