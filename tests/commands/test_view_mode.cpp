// Switching preference sets and the view-only state: the groups kept in temporary data files and
// loaded back, the switch with its resolution question, and what entering the view-only state
// writes and clears.
#include <string>
#include <vector>

#include <QFile>

#include "../data/settings_test_support.h"
#include "commands/view_mode.h"
#include "control/controller_state.h"
#include "control/services.h"
#include "data/calibration_file.h"
#include "data/comments_text.h"
#include "data/preference_sets.h"
#include "display/services.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra::test {
namespace {

constexpr const char* kKeepQuestion = "Do you want to keep data currently in buffers";
// Compared as a whole with the box text, so the line breaks and the space before the question mark
// count too.
constexpr const char* kResolutionQuestion =
    "Do you want to use the scan resolution\nassociated with the new Preference File ?\nImage data will be lost.";

// Fixture with eight buffers, whose restore flags and unsaved count start at zero. Tests queue an
// answer in boxes_ before the call that asks, then compare the texts of the boxes shown.
class ViewModeTest : public SettingsTest {
 protected:
  void SetUp() override
  {
    SettingsTest::SetUp();
    LiveStmBuffers(8);
    // These flags are globals that outlive a test; one left at 1 would mark a group as kept that
    // this test never wrote.
    for (int32_t& saved : g_savedForRestore) saved = 0;
    g_keptImagesUnsaved = 0;
    boxes_.Clear();
  }

  // What a test put aside and never loaded back is not left for the next test's end question.
  void TearDown() override
  {
    for (int32_t& saved : g_savedForRestore) saved = 0;
    g_keptImagesUnsaved = 0;
    SettingsTest::TearDown();
  }

  bool Exists(const std::string& relative) const { return QFile::exists(QString::fromStdString(Path(relative))); }

  // Groups {0, 1}, {2}, {3, 4}, {5, 6}, {7}; data in 0, 1, 2, 3 and 6: the group {5, 6} starts
  // with an empty buffer.
  void MakeGroupsWithData()
  {
    // Each id is the index of the group's first buffer: buffers 3 and 4 both hold 3, so the pair
    // starts at buffer 3.
    const int32_t groups[8] = {0, 0, 2, 3, 3, 5, 5, 7};
    for (int i = 0; i < 8; ++i) Buffer(i).Group_id = groups[i];
    for (int i : {0, 1, 2, 3, 6}) {
      const int32_t n = Buffer(i).samples_x * Buffer(i).samples_y;
      // The value carries the buffer number, so data loaded into the wrong buffer shows: sample 5
      // of buffer 3 is 3005.
      for (int s = 0; s < n; ++s) Buffer(i).samples[s] = static_cast<uint16_t>(1000 * i + s);
      StoreValidCount(Buffer(i), n);
      Buffer(i).drawn_count = n;
    }
  }
  // Checks that a buffer holds the full pattern from MakeGroupsWithData, 16 x 16 = 256 samples.
  // ASSERT leaves only this helper, so the calling test goes on to its next buffer.
  void ExpectSamples(int i)
  {
    SCOPED_TRACE(i);
    ASSERT_EQ(LoadValidCount(Buffer(i)), 256);
    for (int s = 0; s < 256; ++s) ASSERT_EQ(Buffer(i).samples[s], static_cast<uint16_t>(1000 * i + s));
  }
};

// Runs the three answers to the keep question. Yes returns the number of files written, No returns
// 0 and empties the buffers, and Cancel returns -1 and leaves the data alone.
TEST_F(ViewModeTest, KeepingWritesOneFilePerGroupThatStartsWithData)
{
  struct Case {
    const char* name;
    int answer;
    int result;
    std::vector<const char*> files;
    int32_t validAfter;  // of buffer 0
  };
  const Case cases[] = {
      {"yes", kIdYes, 3, {"templ0.STP", "templ2.STP", "templ3.STP"}, 256},
      {"no", kIdNo, 0, {}, 0},
      {"cancel", kIdCancel, -1, {}, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.Clear();
    MakeGroupsWithData();
    boxes_.QueueAnswer(c.answer);
    EXPECT_EQ(KeepBuffersInTempFiles("templ"), c.result);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kKeepQuestion});
    for (int i = 0; i < 8; ++i) {
      const std::string file = "templ" + std::to_string(i) + ".STP";
      bool expected = false;
      for (const char* f : c.files) expected = expected || file == f;
      EXPECT_EQ(Exists(file), expected) << file;
      // The flags are not reset between cases, so the No and Cancel cases also show that the call
      // clears those the Yes case set.
      EXPECT_EQ(g_savedForRestore[i], expected ? 1 : 0) << i;
      // Files left by the Yes case would fail the next case, which expects none.
      QFile::remove(QString::fromStdString(Path(file)));
    }
    EXPECT_EQ(LoadValidCount(Buffer(0)), c.validAfter);
    EXPECT_EQ(Buffer(0).drawn_count, c.validAfter);
  }
}

TEST_F(ViewModeTest, KeepingWithoutDataAsksNothing)
{
  // A stale flag from an earlier keep must be cleared even when there is nothing to ask about.
  g_savedForRestore[2] = 1;
  EXPECT_EQ(KeepBuffersInTempFiles("tmp"), 0);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(g_savedForRestore[2], 0);
}

// Only the buffers in use count: data in the last of them asks, data beyond them (or with no buffer
// in use) does not.
TEST_F(ViewModeTest, KeepingAsksOnlyWhenABufferInUseHoldsData)
{
  struct Case {
    int32_t count;
    int withData;
    bool asked;
  };
  const Case cases[] = {{8, 7, true}, {8, 8, false}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.withData));
    boxes_.Clear();
    // Exactly one record holds data, a single sample, so the answer depends only on whether its
    // index lies below the buffer count.
    for (int i = 0; i < kBufferRecordCount; ++i) StoreValidCount(Buffer(i), i == c.withData ? 1 : 0);
    StoreBufferCount(c.count);
    boxes_.QueueAnswer(kIdNo);
    KeepBuffersInTempFiles("tmp");
    EXPECT_EQ(BoxTexts(), c.asked ? std::vector<std::string>{kKeepQuestion} : std::vector<std::string>{});
  }
  // The last case leaves the count at 0.
  StoreBufferCount(8);
}

TEST_F(ViewModeTest, RestoringEmptiesTheBuffersAndReloadsTheKeptGroups)
{
  MakeGroupsWithData();
  boxes_.QueueAnswer(kIdYes);
  ASSERT_EQ(KeepBuffersInTempFiles("templ"), 3);
  // Shares the base name of a kept file; the restore is expected to delete it along with
  // templ0.STP.
  Put("templ0.ivs", "stray");
  // Wipes the samples in memory, so the pattern checked below can only have come from the files.
  for (int i = 0; i < 8; ++i) std::fill(Buffer(i).samples, Buffer(i).samples + 256, 0);

  RestoreBuffersFromTempFiles(3, "templ");

  for (int i : {0, 1, 2, 3}) ExpectSamples(i);
  // Buffer 6 had data, but no file was written for a group that starts with the empty buffer 5.
  EXPECT_EQ(LoadValidCount(Buffer(6)), 0);  // its group was not kept
  for (const char* file : {"templ0.STP", "templ0.ivs", "templ2.STP", "templ3.STP"}) EXPECT_FALSE(Exists(file)) << file;
  for (int i = 0; i < MaxBuffers; ++i) EXPECT_EQ(g_savedForRestore[i], 0) << i;
}

// Both switches return -1, but at different points: the current set is recognised without regard
// to letter case before anything is saved, while a missing set is noticed only after the current
// one was written.
TEST_F(ViewModeTest, SwitchingToTheCurrentOrAnUnreadableSet)
{
  // Removed first, so that finding the file later proves that a switch wrote it.
  QFile::remove(QString::fromStdString(Path("Preferences/default/Preferences.env")));
  EXPECT_EQ(SwitchPreferenceFile("DEFAULT"), -1);
  EXPECT_FALSE(Exists("Preferences/default/Preferences.env"));  // nothing was saved
  EXPECT_TRUE(BoxTexts().empty());

  EXPECT_EQ(SwitchPreferenceFile("missing"), -1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Unable to Open new Preference File"});
  EXPECT_STREQ(g_settingsFileNames.preferenceSet, "default");
  EXPECT_TRUE(Exists("Preferences/default/Preferences.env"));  // the current set was saved first
}

TEST_F(ViewModeTest, SwitchingToASetOfAnotherResolution)
{
  // The set "fine" keeps 32 columns in every buffer; group ids count within each bank, as the
  // file stores them.
  QDir().mkpath(QString::fromStdString(Path("Preferences/fine")));
  for (int i = 0; i < kBufferRecordCount; ++i) Buffer(i).Group_id = i % MaxBuffers;
  for (int i = 0; i < MaxBuffers; ++i) Buffer(i).samples_x = Buffer(i).samples_y = 32;
  // The set must be saved while the buffers have 32 columns; the smaller sizes that follow make
  // the loaded resolution differ from the current one.
  ASSERT_EQ(SaveEnvironmentFile(g_bufferTable, g_scanSettings, "fine", ".env", 1), 0);
  for (int i = 0; i < MaxBuffers; ++i) Buffer(i).samples_x = Buffer(i).samples_y = 16;
  Buffer(1).samples_x = Buffer(1).samples_y = 8;

  struct Case {
    const char* name;
    bool withData;
    int answer;
    std::vector<std::string> messages;
    int32_t columns0, columns1, valid0;
  };
  // The question comes only when there is data to lose. OK takes the 32 columns of the file and
  // drops the data; Cancel keeps 16 columns in buffer 0 with its 16 x 16 = 256 samples.
  const Case cases[] = {
      {"no data: no question", false, 0, {}, 32, 32, 0},
      {"ok", true, kIdOk, {kResolutionQuestion}, 32, 32, 0},
      {"cancel keeps the old columns, square", true, kIdCancel, {kResolutionQuestion}, 16, 8, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case ends with "fine" as the current set, and switching to the current set would return
    // -1 without doing anything.
    CopyField(g_settingsFileNames.preferenceSet, "default");
    for (int i = 0; i < MaxBuffers; ++i) Buffer(i).samples_x = Buffer(i).samples_y = i == 1 ? 8 : 16;
    // The previous case may have left 32 columns, so memory is allocated again for the sizes just
    // set before samples are written.
    AllocateBufferMemory();
    if (c.withData) MakeGroupsWithData();
    boxes_.Clear();
    if (c.answer) boxes_.QueueAnswer(c.answer);

    // Returns 0 for Cancel as well: that answer refuses the new resolution, not the new set.
    EXPECT_EQ(SwitchPreferenceFile("fine"), 0);

    EXPECT_EQ(BoxTexts(), c.messages);
    EXPECT_STREQ(g_settingsFileNames.preferenceSet, "fine");
    EXPECT_EQ(Buffer(0).samples_x, c.columns0);
    EXPECT_EQ(Buffer(0).samples_y, c.columns0);
    // In the Cancel case buffer 29 must end with 8 columns like buffer 1, although the loop above
    // gives 8 to buffer 1 alone.
    for (int i : {1, 29}) {
      EXPECT_EQ(Buffer(i).samples_x, c.columns1) << i;
      EXPECT_EQ(Buffer(i).samples_y, c.columns1) << i;
    }
    EXPECT_EQ(LoadValidCount(Buffer(0)), c.valid0);
  }
}

// Enters the view-only state once with the buffers kept and once with them dropped. Local fakes
// record the calls made to the controls, the spectroscopy pages and the image window.
TEST_F(ViewModeTest, EnteringTheViewOnlyStatePutsTheLiveStateAside)
{
  struct Case {
    const char* name;
    int answer;
    int32_t kept;
    bool groupsDissolved;
  };
  const Case cases[] = {
      {"kept", kIdYes, 3, false},
      {"dropped", kIdNo, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case leaves this at 1, and the check after the call must see it change.
    g_viewOnly = 0;
    boxes_.Clear();
    // The scan controls disabled, and the spectroscopy pages' curves and layout.
    struct ControlsFake : ControlServicesStandIn {
      std::vector<std::pair<int, bool>> controls;
      int pagesDisabled = 0;
      void EnableBufferAssignControl(int id, bool enable) override { controls.emplace_back(id, enable); }
      void EnableAcquisitionPages(bool enable) override { pagesDisabled += enable ? 0 : 1; }
    } controlsFake;
    // A sweep running when the view-only state begins is stopped, with the pages' recorders.
    struct PagesFake : SpectroscopyServicesStandIn {
      int curveClears = 0, viewLayouts = 0, sweepStops = 0;
      void ClearCurveBuffers() override { ++curveClears; }
      void SetViewOnlyLayout(bool viewOnly) override { viewLayouts += viewOnly ? 1 : 0; }
      void StopSweeps() override { ++sweepStops; }
    } pagesFake;
    // The image window's tools end, but its marking frames are not put back at their start places.
    struct ImageWindowFake : DisplayServicesStandIn {
      std::vector<std::string> asked;
      void ResetImageWindow() override { asked.push_back("ResetImageWindow"); }
      void EndImageTools() override { asked.push_back("EndImageTools"); }
    } imageWindowFake;
    RegisterControlServices(&controlsFake);
    RegisterSpectroscopyServices(&pagesFake);
    RegisterDisplayServices(&imageWindowFake);
    const auto& controls = controlsFake.controls;
    const int& pagesDisabled = controlsFake.pagesDisabled;
    const int& curveClears = pagesFake.curveClears;
    const int& viewLayouts = pagesFake.viewLayouts;
    MakeGroupsWithData();
    CopyField(Buffer(0).buffername, "gold");
    Buffer(2).controller_enabled = 1;
    g_storedPoints[4] = {12, 34};
    SetCommentsText("a comment");
    // Both files are removed so that their presence afterwards shows that entering the state wrote
    // them.
    for (const char* file : {"Preferences/default/Preferences.env", "startup.sta"})
      QFile::remove(QString::fromStdString(Path(file)));
    boxes_.QueueAnswer(c.answer);

    EnterViewMode();

    EXPECT_EQ(g_viewOnly, 1);
    EXPECT_EQ(g_keptTempFileCount, c.kept);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kKeepQuestion});
    // The ids are compared in order, so the sequence in which the controls are disabled is checked
    // too.
    EXPECT_EQ(controls, (std::vector<std::pair<int, bool>>{
                            {164, false}, {165, false}, {173, false}, {168, false}, {1007, false}}));
    EXPECT_EQ(pagesDisabled, 1);
    EXPECT_EQ(imageWindowFake.asked, std::vector<std::string>{"EndImageTools"});
    // The curves are cleared only when no buffers were kept.
    EXPECT_EQ(curveClears, c.kept == 0 ? 1 : 0);
    EXPECT_EQ(viewLayouts, 1);
    EXPECT_EQ(pagesFake.sweepStops, 1);
    EXPECT_TRUE(CommentsText().empty());
    EXPECT_EQ(Buffer(2).controller_enabled, 0);
    // Only x is overwritten with -1; y keeps its 34.
    EXPECT_EQ(g_storedPoints[4].x, -1);
    EXPECT_EQ(g_storedPoints[4].y, 34);
    EXPECT_TRUE(Exists("Preferences/default/Preferences.env"));  // written with the ".bak" suffix
    EXPECT_TRUE(Exists("startup.sta"));
    // Buffer 1 began in group 0 with buffer 0. Dropping the data gives it its own index as group
    // id, while keeping the data leaves it at 0.
    EXPECT_EQ(Buffer(1).Group_id == 1, c.groupsDissolved);
    EXPECT_EQ(std::string(Buffer(0).buffername).empty(), c.groupsDissolved);
    for (int i = 0; i < 8; ++i) QFile::remove(QString::fromStdString(Path("templ" + std::to_string(i) + ".STP")));
    // The fakes live only for this pass of the loop, so they are unregistered before they go out
    // of scope and leave dangling pointers.
    RegisterControlServices(nullptr);
    RegisterSpectroscopyServices(nullptr);
    RegisterDisplayServices(nullptr);
  }
}

}  // namespace
}  // namespace quorra::test
