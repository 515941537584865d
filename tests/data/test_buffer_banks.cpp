// Sample memory budget, groups, the current buffer and scan areas of the live bank.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "app/services.h"
#include "buffer_test_support.h"
#include "control/current_buffer.h"
#include "control/group_enable.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/deferred_action.h"
#include "platform/dialog_service.h"
#include "platform/message_dlg.h"

namespace quorra::test {
namespace {

using BankTest = BufferTest;

// Drives the bank functions by writing sizes and group ids straight into the global buffer table,
// then checks the globals, the recorded controller calls and the message boxes. Sizes have to be
// set before an allocation, because the memory limit derives the buffer count from them. The count
// in turn bounds the groups, the current buffer and the scan areas, so tests that allocate first
// store their own count afterwards. The last test shares the sample memory with a second thread
// and relies on g_sampleMemoryGate to keep the two apart.
void SetAllSizes(int rows, int columns)
{
  for (int b = 0; b < MaxBuffers; ++b) {
    g_bufferTable[b]->samples_y = rows;
    g_bufferTable[b]->samples_x = columns;
  }
}

// Gives the listed ids to buffers 0, 1, 2 and so on, and id b + 100 to each buffer b after them,
// so that the rest stay out of the small-numbered groups: {0, 0, 2} leaves buffer 3 with id 103.
// The list must not be longer than MaxBuffers, as the index is not checked.
void SetGroups(std::initializer_list<int> ids)
{
  int b = 0;
  for (int id : ids) g_bufferTable[b++]->Group_id = id;
  for (; b < MaxBuffers; ++b) g_bufferTable[b]->Group_id = b + 100;
}

// A sample takes two bytes, so 512 x 512 needs 524,288 bytes and 4,194,304 / 524,288 = 8 buffers
// fit. At 64 x 64 the budget would hold 512 buffers, and the result stops at 30.
TEST_F(BankTest, BufferCountFollowsTheFourMegabyteBudget)
{
  struct Case {
    int rows, columns;
    int expected;
  } cases[] = {
      {256, 256, 30},  // 3,932,160 bytes: all fit
      {512, 512, 8},  {1024, 1024, 2}, {64, 64, 30}, {512, 256, 16},
  };
  for (const Case& c : cases) {
    SetAllSizes(c.rows, c.columns);
    // Starting from 1 shows that the limit also raises the count, not just lowers it.
    StoreBufferCount(1);
    LimitBufferCountToMemory();
    EXPECT_EQ(g_bufferCount, c.expected) << c.rows << " x " << c.columns;
  }
}

TEST_F(BankTest, AllocationGivesZeroedSamplesAndFitSums)
{
  SetAllSizes(128, 100);
  ASSERT_EQ(AllocateBufferMemory(), 1);
  EXPECT_EQ(g_bufferCount, 30);
  for (int b = 0; b < 30; ++b) {
    ASSERT_NE(Buffer(b).samples, nullptr) << b;
    // Index 12,799 is the last sample of a 128 x 100 block, so this read also needs the block to
    // have its full size.
    EXPECT_EQ(Buffer(b).samples[128 * 100 - 1], 0);
    EXPECT_EQ(Buffer(b).valid_count, 0);
  }
  EXPECT_FLOAT_EQ(Buffer(0).fit_sum_x, 4950.0f);     // 0 + 1 + ... + 99
  EXPECT_FLOAT_EQ(Buffer(0).fit_sum_x2, 328350.0f);  // 0 + 1 + 4 + ... + 99^2
  // The determinant of a straight-line fit over 100 columns: 32,835,000 - 24,502,500 = 8,332,500.
  EXPECT_FLOAT_EQ(Buffer(0).fit_det, 100.0f * 328350.0f - 4950.0f * 4950.0f);
  EXPECT_EQ(controller_.calls.front(), "ArrangeBuffers");
}

TEST_F(BankTest, OneBufferLargerThanTheBudgetIsRefusedNotAnEmptyBank)
{
  SetAllSizes(256, 256);
  ASSERT_EQ(ReconfigureBuffers(), 1);
  // One such buffer needs 8,388,608 bytes, twice the budget. The new sizes are already in the
  // records when the refusal comes, so it has to put the old ones back for sizes and blocks to
  // agree again.
  SetAllSizes(2048, 2048);
  EXPECT_EQ(ReconfigureBuffers(), 0);
  EXPECT_EQ(g_bufferCount, 30);
  EXPECT_EQ(Buffer(0).samples_x, 256);
  EXPECT_EQ(Buffer(0).samples_y, 256);
  ASSERT_NE(Buffer(0).samples, nullptr);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find("2048 x 2048"), std::string::npos);
}

TEST_F(BankTest, UniformGroupsKeepTheCountAWholeNumberOfGroups)
{
  struct Case {
    int groupSize, rows;
    int expected;
  } cases[] = {
      {3, 256, 30},
      {3, 512, 6},   // 8 fit, aligned down to two groups of 3
      {7, 1024, 2},  // 2 fit: the group counted below the count is 2
      {1, 512, 8},
  };
  for (const Case& c : cases) {
    SetAllSizes(c.rows, c.rows);
    // Integer division makes runs of equal ids: with a group size of 3, buffers 0 to 2 get id 0
    // and buffers 3 to 5 get id 1.
    for (int b = 0; b < MaxBuffers; ++b) g_bufferTable[b]->Group_id = b / c.groupSize;
    StoreBufferCount(30);
    AllocateBufferMemory();
    EXPECT_EQ(g_bufferCount, c.expected) << "groups of " << c.groupSize << ", " << c.rows;
    EXPECT_EQ(g_scanSettings.uniform_groups, 1);
  }
  // With 10 buffers fitting and groups of 3 the count becomes 9; blocks beyond it are freed.
  for (int b = 0; b < MaxBuffers; ++b) {
    // The first ten buffers take 128 KB each, and each later one takes 4 MB, so the eleventh
    // cannot fit. Buffer 9 would fit but belongs to an incomplete group, and so ends up without a
    // block.
    g_bufferTable[b]->samples_x = b < 10 ? 256 : 1024;
    g_bufferTable[b]->samples_y = b < 10 ? 256 : 2048;
    g_bufferTable[b]->Group_id = b / 3;
  }
  AllocateBufferMemory();
  EXPECT_EQ(g_bufferCount, 9);
  EXPECT_EQ(Buffer(9).samples, nullptr);
}

TEST_F(BankTest, ReconfiguringOneBufferKeepsTheOthers)
{
  SetAllSizes(256, 256);
  AllocateBufferMemory();
  for (int b = 0; b < 30; ++b) StoreValidCount(Buffer(b), 100);
  // Kept to show that the neighbour's block is neither moved nor replaced, which comparing its
  // contents alone would not prove.
  uint16_t* other = Buffer(2).samples;
  {
    // The inner scope releases the gate before the reconfiguration starts. A std::mutex must not
    // be locked twice by one thread, so a callee that takes the gate has to find it free.
    std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
    Buffer(3).samples_y = Buffer(3).samples_x = 512;
  }
  ReconfigureBuffer(3);
  // With 29 buffers the total is 28 x 131,072 + 524,288 = 4,194,304 bytes, exactly the budget, so
  // a bank that fills it completely is still accepted.
  EXPECT_EQ(g_bufferCount, 29);  // 3 x 128 KB more than before: the last buffer no longer fits
  EXPECT_EQ(g_scanSettings.uniform_groups, 0);
  EXPECT_EQ(AllocatedSampleCount(3), 512 * 512);
  EXPECT_EQ(Buffer(3).valid_count, 0);
  EXPECT_EQ(Buffer(2).valid_count, 100) << "only the reconfigured buffer loses its data";
  EXPECT_EQ(Buffer(2).samples, other);
  EXPECT_EQ(Buffer(29).samples, nullptr) << "blocks beyond the new count are freed";
  EXPECT_FLOAT_EQ(Buffer(3).fit_sum_x, 511.0f * 512.0f / 2.0f);
}

// A group is a run of neighbouring buffers with the same id, here 0-2, 3, 4-5, 6 and 7. Buffer 5
// therefore has first buffer 4, size 2 and next group 6, while the group after the last one wraps
// to 0.
TEST_F(BankTest, GroupHelpers)
{
  StoreBufferCount(8);
  SetGroups({0, 0, 0, 3, 4, 4, 6, 7});
  struct Case {
    int index;
    int first, size, next, grouped;
  } cases[] = {
      {0, 0, 3, 3, 1}, {2, 0, 3, 3, 1}, {3, 3, 1, 4, 0}, {5, 4, 2, 6, 1}, {7, 7, 1, 0, 0},
  };
  for (const Case& c : cases) {
    int first = -1;
    int next = -1;
    FindGroupFirstBuffer(c.index, first);
    GetNextGroupStart(c.index, next);
    EXPECT_EQ(first, c.first) << c.index;
    EXPECT_EQ(GetGroupSize(c.index), c.size) << c.index;
    EXPECT_EQ(next, c.next) << c.index;
    EXPECT_EQ(IsBufferGrouped(c.index), c.grouped) << c.index;
  }
  // Only buffer 5 is enabled, yet asking for 4 succeeds because one enabled member is enough for
  // the group.
  Buffer(5).controller_enabled = 1;
  EXPECT_TRUE(GroupIsControllerEnabled(4));
  EXPECT_FALSE(GroupIsControllerEnabled(3));
  int enabled = 0;
  EXPECT_EQ(FindFirstEnabledBuffer(enabled), 1);
  EXPECT_EQ(enabled, 5);
  ClearControllerEnabledFlags();
  // With nothing enabled the two searches leave different indexes, -1 here and the buffer count 8
  // below. Neither is a usable buffer, so the return value must be checked first.
  EXPECT_EQ(FindFirstEnabledBuffer(enabled), 0);
  EXPECT_EQ(enabled, -1);
  EXPECT_EQ(ScanForEnabledBuffer(enabled), 0);
  EXPECT_EQ(enabled, 8);
  g_currentBuffer = 5;
  // The current buffer is 5, so the mode is found by looking through its whole group.
  Buffer(4).source_mode = 24;
  EXPECT_EQ(GroupHasGridSpectroscopy(), 1);
}

TEST_F(BankTest, GroupLargerThanTheCountBecomesOneGroup)
{
  StoreBufferCount(4);
  SetGroups({0, 0, 0, 0, 0, 0});
  g_currentBuffer = 0;
  // 0 reports that the layout had to be changed and 1 that it was already valid, so a second call
  // confirms the repair.
  EXPECT_EQ(RepairGroupLayout(), 0);
  for (int b = 0; b < 4; ++b) EXPECT_EQ(Buffer(b).Group_id, 0);
  EXPECT_EQ(Buffer(4).Group_id, 4);
  EXPECT_EQ(RepairGroupLayout(), 1);
}

TEST_F(BankTest, ReconfigurationResetsAnOutOfRangeCurrentBufferAndReportsGroupRepair)
{
  SetAllSizes(512, 512);
  SetGroups({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  g_scanSettings.uniform_groups = 0;
  // Only 8 buffers of 512 x 512 fit, which puts the current buffer, the first shown buffer and the
  // enabled buffer all beyond the new count.
  g_currentBuffer = 12;
  g_firstShownBuffer = 10;
  Buffer(12).controller_enabled = 1;
  ReconfigureBuffers();
  EXPECT_EQ(g_bufferCount, 8);
  EXPECT_EQ(g_currentBuffer, 0);
  EXPECT_EQ(g_firstShownBuffer, 0);
  EXPECT_EQ(Buffer(12).controller_enabled, 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Group size adjusted."});
  const std::vector<std::string> expected = {"ArrangeBuffers", "SendBufferParameters 0", "DefineDataSources"};
  // Compares the whole list, so an extra call or another order fails as well.
  EXPECT_EQ(controller_.calls, expected);
}

TEST_F(BankTest, SetCurrentBufferWrapsAndRespectsTheScan)
{
  StoreBufferCount(6);
  g_scanSettings.always_copy = 0;
  struct Case {
    int request;
    int expected;
  } cases[] = {{-1, 5}, {6, 0}, {3, 3}};
  for (const Case& c : cases) {
    SetCurrentBuffer(c.request, false);
    EXPECT_EQ(g_currentBuffer, c.expected) << c.request;
    EXPECT_EQ(g_deferredAction.action, 2);
  }
  // During a scan a buffer of another group is refused with a confirmation box; the Buffer
  // Assignment window goes back to the current buffer's tab and the Enable tool is brought up to date.
  ShellServicesStandIn shellLog;
  ControlServicesStandIn controlLog;
  RegisterShellServices(&shellLog);
  RegisterControlServices(&controlLog);
  StoreScanning(1);
  g_currentBuffer = 1;
  g_scanSettings.scan_restart_flag = 0;
  SetCurrentBuffer(4, true);
  EXPECT_EQ(g_currentBuffer, 1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Buffer change is not allowed during scan!"});
  EXPECT_EQ(g_scanSettings.scan_restart_flag, 1);
  EXPECT_EQ(controlLog.CallCount("SelectBufferTab"), 1);
  EXPECT_EQ(shellLog.CallCount("UpdateEnableTool"), 1);
  RegisterShellServices(nullptr);
  RegisterControlServices(nullptr);
}

TEST_F(BankTest, ChangingGroupCopiesScanSettingsAfterConfirmation)
{
  StoreBufferCount(6);
  SetGroups({0, 0, 2, 2, 4, 5});
  SetAllSizes(64, 64);
  AllocateBufferMemory();
  // The allocation has just raised the count to what fits, 30 for 64 x 64, so the six buffers have
  // to be set again.
  StoreBufferCount(6);
  g_currentBuffer = 0;
  Buffer(0).tip_bias = Buffer(1).tip_bias = 1.25f;
  Buffer(0).samples[0] = 777;
  Buffer(1).samples[0] = 778;
  StoreValidCount(Buffer(2), 10);  // the new group holds data: the operator is asked

  TestDialogService dialogs;
  ScopedDialogService scopedDialogs(dialogs);
  // The flag is global and outlives a test. It is cleared here so that the question appears, and
  // again at the end for later tests.
  g_messageDlgs[kOverwriteMessageDlg].m_dontShowAgain = 0;
  DialogReply cancel;
  cancel.result = 2;
  dialogs.QueueReply(cancel);
  SetCurrentBuffer(2, true);
  EXPECT_EQ(g_currentBuffer, 0) << "not confirmed: nothing changes";
  EXPECT_FLOAT_EQ(Buffer(2).tip_bias, 0.5f);
  ASSERT_EQ(dialogs.dialogs.size(), 1u);
  EXPECT_EQ(dialogs.dialogs[0].text, "This action will overwrite your old data!");
  EXPECT_EQ(dialogs.dialogs[0].beepsBefore, 1) << "the program beeps before the message";
  EXPECT_EQ(dialogs.beeps, 1);

  DialogReply ok;
  ok.checkClicks = {true};  // and don't ask again
  dialogs.QueueReply(ok);
  SetCurrentBuffer(2, true);
  EXPECT_EQ(g_currentBuffer, 2);
  EXPECT_FLOAT_EQ(Buffer(2).tip_bias, 1.25f);
  EXPECT_FLOAT_EQ(Buffer(3).tip_bias, 1.25f);
  // Samples are copied by position within the group: buffer 0 goes to 2 and buffer 1 to 3.
  EXPECT_EQ(Buffer(2).samples[0], 777);
  EXPECT_EQ(Buffer(3).samples[0], 778);
  EXPECT_EQ(Buffer(2).controller_enabled, 1) << "high voltage off: the new group is enabled";
  EXPECT_EQ(Buffer(0).controller_enabled, 0);
  // Back to the first group without a question: the box was ticked.
  Buffer(0).tip_bias = 2.0f;
  StoreValidCount(Buffer(0), 5);
  SetCurrentBuffer(0, true);
  EXPECT_EQ(dialogs.dialogs.size(), 2u);
  // The 2.0 written above is replaced by the bias of the group being left, so the copy still runs
  // when the question is skipped.
  EXPECT_FLOAT_EQ(Buffer(0).tip_bias, 1.25f);
  EXPECT_EQ(dialogs.beeps, 2) << "no beep without its message";
  g_messageDlgs[kOverwriteMessageDlg].m_dontShowAgain = 0;
}

TEST_F(BankTest, ScanAreasAreKeptInsideTheRange)
{
  StoreBufferCount(3);
  // Buffer 0: right edge beyond the range -> moved left.
  Buffer(0).start_x = 20000.0f;
  Buffer(0).length_x = 200.0f;  // 2000 wide
  // Buffer 1: wider than the whole range -> reported, left alone.
  Buffer(1).start_x = 100.0f;
  Buffer(1).length_x = 3000.0f;
  // Buffer 2: in range.
  EXPECT_EQ(ScanAreaOutOfRange(0), 1 | 64);
  EXPECT_EQ(ScanAreaOutOfRange(2), 0);
  Buffer(2).servo_range = 300.0f;
  EXPECT_EQ(ScanAreaOutOfRange(2), 2);

  int mask = 0;
  EXPECT_EQ(ClampScanAreasToRange(mask), 1);
  // The mask joins the bits of all three buffers: 65 from buffer 0 and 2 from the servo range of
  // buffer 2.
  EXPECT_EQ(mask, 1 | 2 | 64);
  EXPECT_FLOAT_EQ(Buffer(0).start_x, 19000.0f);
  EXPECT_FLOAT_EQ(Buffer(1).start_x, 100.0f);
  EXPECT_FLOAT_EQ(Buffer(1).length_x, 3000.0f);
  EXPECT_FLOAT_EQ(Buffer(2).servo_range, 210.0f);
  EXPECT_EQ(ClampScanAreasToRange(mask), 1) << "buffer 1 still does not fit";
}

// The acquisition worker writes samples under the gate while the UI thread reconfigures; the
// sanitizer builds catch a write into freed or moved memory.
TEST_F(BankTest, ReconfigurationExcludesTheSampleWriter)
{
  SetAllSizes(128, 128);
  AllocateBufferMemory();
  std::atomic<bool> stop{false};
  std::atomic<int> lines{0};
  std::thread pump([&] {
    while (!stop.load()) {
      // The writer never waits for the gate; if it is taken, the loop goes round and looks at the
      // stop flag again.
      std::unique_lock<std::mutex> gate(g_sampleMemoryGate, std::try_to_lock);
      if (!gate.owns_lock()) continue;
      BufferRecord& r = *g_bufferTable[0];
      // Read anew under the gate on each pass, since the block may have been replaced since the
      // last one.
      const int64_t capacity = AllocatedSampleCount(0);
      if (capacity == 0) continue;
      // A count left from a larger block is folded into the present one: 60,000 becomes 2,656 when
      // the capacity is 4,096.
      const int64_t done = LoadValidCount(r) % capacity;
      // The second condition matters between a size change and its reconfiguration, when samples_x
      // may already be 256 while the block still holds 64 x 64 samples.
      for (int x = 0; x < r.samples_x && done + x < capacity; ++x) r.samples[done + x] = static_cast<uint16_t>(x);
      StoreValidCount(r, static_cast<int32_t>((done + r.samples_x) % capacity));
      lines.fetch_add(1);
    }
  });
  // The writer must be running before the race starts and must go on writing after it; on a busy
  // machine it may not win the gate during the 200 reconfigurations themselves.
  const auto waitForLinesAbove = [&](int count) {
    // Polls for at least five seconds at most, so a writer that stands still fails the expectation
    // below and does not hang the test.
    for (int i = 0; i < 5000 && lines.load() <= count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return lines.load();
  };
  waitForLinesAbove(0);
  for (int i = 0; i < 200; ++i) {
    const int size = (i % 2) ? 256 : 64;
    {
      // Sizes of live buffers change only where the writer cannot be reading them.
      std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
      SetAllSizes(size, size);
    }
    ReconfigureBuffers();
  }
  const int afterRace = lines.load();
  // EXPECT and not ASSERT: returning here would destroy a thread that has not been joined, which
  // ends the program.
  EXPECT_GT(waitForLinesAbove(afterRace), afterRace);
  stop = true;
  pump.join();
  // The last pass has i = 199, which is odd, so the final size is 256.
  EXPECT_EQ(Buffer(0).samples_x, 256);
}

}  // namespace
}  // namespace quorra::test
