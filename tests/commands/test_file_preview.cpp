// The open dialogs' preview: data files load into the preview's own records (the live buffers
// keep their data), the description lines of STM, AFM and AC-AFM files, the images of a file with
// several, the slideshow's order by write time and its period.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../data/buffer_test_support.h"
#include "../platform/fifo_stall.h"
#include "commands/file_preview.h"
#include "commands/open_commands.h"
#include "data/channel_names.h"
#include "data/data_file.h"
#include "data/data_folder.h"
#include "platform/file_dialog_service.h"

namespace quorra::test {
namespace {

namespace fs = std::filesystem;

// Fixture in which every test has its own data folder, named after the process and the test. The
// live buffers serve as the source from which WriteFile saves files that the preview then reads
// back.
class FilePreviewTest : public BufferTest {
 protected:
  void SetUp() override
  {
    BufferTest::SetUp();
    dir_ = fs::temp_directory_path() / ("quorra_preview_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    CopyText(g_dataFolder.drive, "");
    // The folder ends in a slash because it is handed on apart from the file name; with the empty
    // drive it leads exactly to dir_.
    CopyText(g_dataFolder.directory, (dir_.string() + "/").c_str());
    // Every buffer is 8 x 8, so an image has the 64 samples that the loops and checks below count
    // on. The sizes are set before the memory is allocated.
    for (int b = 0; b < MaxBuffers; ++b) {
      Buffer(b).samples_y = 8;
      Buffer(b).samples_x = 8;
    }
    ASSERT_EQ(AllocateBufferMemory(), 1);
  }
  void TearDown() override
  {
    // The preview's blocks are globals that outlive a test, so they are released here and the next
    // test starts without an old picture.
    FreePreviewBlocks();
    fs::remove_all(dir_);
    BufferTest::TearDown();
  }

  struct Image {
    const char* name;
    char opMode;
    char subMode;
    // Also the index into g_channelNames under which a file with several images lists this one.
    int32_t sourceMode;
    float bias;
  };

  // Writes live buffers 0 .. images.size() - 1, each with a ramp of samples, as one file.
  void WriteFile(const char* file, const std::vector<Image>& images)
  {
    for (size_t i = 0; i < images.size(); ++i) {
      BufferRecord& r = Buffer(static_cast<int>(i));
      CopyText(r.buffername, images[i].name);
      r.op_mode = images[i].opMode;
      r.sub_mode = images[i].subMode;
      r.source_mode = images[i].sourceMode;
      r.tip_bias = images[i].bias;
      r.length_x = 25.0f;
      r.length_y = 12.5f;
      CopyText(r.Date, "14.12.2026");
      CopyText(r.time, "09:30:00");
      // Each image starts 1000 higher than the one before and rises by 100 a sample: image 0 runs
      // from 1000 to 7300, image 3 from 4000 to 10300, all within 16 bits.
      for (int s = 0; s < 64; ++s) r.samples[s] = static_cast<uint16_t>(1000 * (i + 1) + 100 * s);
      StoreValidCount(r, 64);
    }
    int first = 0;
    int last = static_cast<int>(images.size()) - 1;
    // A failed assertion here leaves only WriteFile; the calling test goes on and then fails at
    // its own load checks.
    ASSERT_EQ(DataFileEngine(nullptr, kSaveOneFile, first, last, true, false, g_bufferTable, g_scanSettings, "",
                             g_dataFolder.directory, file, -1),
              1);
  }

  fs::path dir_;
};

// All three images use source 2, so the differing first words of the mode line come from op_mode
// and sub_mode alone. The bias is worded per mode too: "Bias=" for STM, "defl." and "ampl." for
// the others.
TEST_F(FilePreviewTest, ModeLineOfStmAfmAndAcAfmFiles)
{
  struct Case {
    Image image;
    const char* modeLine;
  };
  const Case cases[] = {
      {{"stm", 'S', '0', 2, 1.5f}, "STM Current, Bias= 1.5 V"},
      {{"afm", 'A', '0', 2, 2.0f}, "AFM Deflection at 2.0 V defl."},
      {{"ac", 'A', 'M', 2, 0.5f}, "AC AFM Amplitude at 0.5 V ampl."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image.name);
    WriteFile(c.image.name, {c.image});
    const DataPreview preview = PreviewDataFile(std::string(c.image.name) + ".STP", 0);
    ASSERT_TRUE(preview.loaded);
    // lastImage is a zero-based index, so 0 stands for a file with one image and 3 for one with
    // four.
    EXPECT_EQ(preview.lastImage, 0);
    EXPECT_EQ(preview.texts.lines[0], c.image.name);
    EXPECT_EQ(preview.texts.lines[1], c.modeLine);
    EXPECT_EQ(preview.texts.lines[2], "25.0 x 12.5 nm, 8 x 8 points");
    // rfind with position 0 tests for a prefix; the scale's value is left open.
    EXPECT_EQ(preview.texts.lines[3].rfind("Height-scale: ", 0), 0u) << preview.texts.lines[3];
    EXPECT_EQ(preview.texts.lines[4], "Acquired: 14.12.2026 09:30:00");
    EXPECT_EQ(preview.texts.lines[5], "") << "one image: no list";
  }
}

TEST_F(FilePreviewTest, FourImagesAreListedAndEachLoadsIntoItsOwnRecord)
{
  WriteFile("four", {{"topo", 'S', '0', 1, 1.0f},
                     {"curr", 'S', '0', 2, 1.0f},
                     {"aux1", 'S', '0', 13, 1.0f},
                     {"bnc", 'S', '0', 14, 1.0f}});
  // The live buffers hold other data, which the preview must leave alone.
  for (int b = 0; b < 4; ++b) {
    // Done after the file is written, so file and live data differ: image 0 ends at 7300 in the
    // file, while its live buffer holds 7 throughout. A preview that loaded into the live buffers
    // would show in the checks at the end.
    std::fill(Buffer(b).samples, Buffer(b).samples + 64, static_cast<uint16_t>(7));
    CopyText(Buffer(b).buffername, "live");
    Buffer(b).filter_history[0] = 9;
    Buffer(b).filter_history_index = 1;
  }

  DataPreview preview = PreviewDataFile("four.STP", 0);
  ASSERT_TRUE(preview.loaded);
  EXPECT_EQ(preview.lastImage, 3);
  const std::string expected = std::string("4 scans in file: ") + g_channelNames[1] + ", " + g_channelNames[2] + ", " +
                               g_channelNames[13] + ", " + g_channelNames[14];
  EXPECT_EQ(preview.texts.lines[5], expected);
  EXPECT_EQ(preview.texts.lines[0], "topo");
  // The picture of the first image: its lowest sample row is rendered into the pixel block.
  ASSERT_TRUE(g_previewPixels);
  // Each row of 8 starts 800 above the previous one, so two equal rows would mean that the ramp
  // was not drawn.
  EXPECT_NE(std::memcmp(g_previewPixels.get(), g_previewPixels.get() + 8, 8), 0) << "rows differ: a ramp";

  preview = PreviewDataFile("four.STP", 2);
  ASSERT_TRUE(preview.loaded);
  EXPECT_EQ(preview.texts.lines[0], "aux1");
  EXPECT_EQ(preview.lastImage, 3);
  EXPECT_EQ(g_previewRecords[2].samples, nullptr) << "the sample block lives only while drawn";

  for (int b = 0; b < 4; ++b) {
    EXPECT_STREQ(Buffer(b).buffername, "live");
    EXPECT_EQ(Buffer(b).samples[63], 7);
    EXPECT_EQ(Buffer(b).filter_history[0], 9) << "a preview clears no live filter history";
    EXPECT_EQ(Buffer(b).filter_history_index, 1);
  }

  struct Step {
    int from, delta, to;
  };
  // The step is subtracted and the result held within 0 and the last image: from 0 by -1 gives 1,
  // from 3 by -1 would give 4 and stays at 3, from 2 by 1 gives 1.
  for (const Step& s : {Step{0, -1, 1}, Step{3, -1, 3}, Step{0, 1, 0}, Step{2, 1, 1}})
    EXPECT_EQ(StepPreviewImage(s.from, s.delta, 3), s.to) << s.from << " by " << s.delta;
}

TEST_F(FilePreviewTest, UnreadableFilesShowNoPreviewSayWhyAndRaiseNoBox)
{
  // Highlighting a file is no request to open it: what is wrong is said in the panel only.
  WriteFile("cut", {{"cut", 'S', 'N', 1, 0.5f}});
  const std::string whole = ReadBytes((dir_ / "cut.STP").string());
  // Only the last 10 bytes go, so the file is still recognised as a data file and is reported as
  // cut short, unlike broken.STP, whose very start is wrong.
  WriteBytes((dir_ / "cut.STP").string(), whole.substr(0, whole.size() - 10));
  std::ofstream(dir_ / "broken.STP") << "not a data file\r\n";
  // Drops whatever boxes were recorded while the files were prepared, so the check further down
  // counts the preview's own.
  boxes_.Clear();
  struct Case {
    const char* name;
    std::string problem;
  } cases[] = {
      {"broken.STP", "file is not a quorra file"},
      {"cut.STP", "Data file damaged: cut.STP is cut short, it ends before its images.\nFile load terminated."},
      {"missing.STP", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const DataPreview preview = PreviewDataFile(c.name, 0);
    EXPECT_FALSE(preview.loaded) << c.name;
    EXPECT_EQ(preview.texts.lines[0], "") << c.name;
    EXPECT_EQ(preview.problem, c.problem) << c.name;
  }
  // A fifo (one that would stall a reader) shows nothing at once.
  for (const bool withWriter : {false, true}) {
    StallingFifo fifo((dir_ / "pipe.STP").string(), withWriter);
    // Starts as true, so the check below fails unless the preview really returned and said that
    // nothing was loaded.
    bool loaded = true;
    EXPECT_TRUE(fifo.FinishesPromptly([&] { loaded = PreviewDataFile("pipe.STP", 0).loaded; })) << withWriter;
    EXPECT_FALSE(loaded) << withWriter;
  }
  EXPECT_TRUE(PreviewPictureFile((dir_ / "none.bmp").string()).isNull());
  std::ofstream(dir_ / "garbage.bmp") << "no picture in here";
  EXPECT_TRUE(PreviewPictureFile((dir_ / "garbage.bmp").string()).isNull());
  // The message after << is evaluated only on failure, so front() is not reached when the list is
  // empty.
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();

  struct Kind {
    const char* path;
    bool previewable, picture;
  };
  // Extensions match in any letter case, and a picture is also previewable, while data files are
  // previewable without being pictures.
  for (const Kind& k : {Kind{"x.txt", false, false}, Kind{"x.BMP", true, true}, Kind{"a'1.stp", true, false},
                        Kind{"scan.dat", true, false}, Kind{"photo.Jpg", true, true}}) {
    EXPECT_EQ(IsPreviewablePath(k.path), k.previewable) << k.path;
    EXPECT_EQ(IsPicturePath(k.path), k.picture) << k.path;
  }
}

TEST_F(FilePreviewTest, OpenAndImportDialogsCarryThePanelInTheirMode)
{
  TestFileDialogService files;
  ScopedFileDialogService scoped(files);
  g_viewOnly = 1;
  struct Case {
    int command;
    int imageMode;
  };
  for (const Case& c : {Case{kImportImageCommand, 1}, Case{kOpenDataCommand, 0}}) {
    // -1 is neither mode, so the value checked below must have been set by this command and not
    // left by the previous one.
    g_previewImageMode = -1;
    // No answer is queued for the dialog, so it ends as cancelled and the command returns 0.
    EXPECT_EQ(OpenDataFileCommand(c.command, nullptr, nullptr), 0);
    ASSERT_FALSE(files.requests.empty());
    EXPECT_EQ(files.requests.back().panel, "LOADFILE") << c.command;
    EXPECT_EQ(g_previewImageMode, c.imageMode) << c.command;
  }
}

TEST(SlideshowList, OrderedByWriteTimeWithEqualTimesInListingOrder)
{
  std::vector<SlideshowEntry> list;
  // "ten-b" has the same time as "ten" and comes later, so it must be placed behind it, not
  // before.
  for (const SlideshowEntry& e : {SlideshowEntry{"ten", 1000}, SlideshowEntry{"nine", 900},
                                  SlideshowEntry{"eleven", 1100}, SlideshowEntry{"ten-b", 1000}})
    ASSERT_TRUE(InsertSlideshowEntry(list, e));
  std::vector<std::string> names;
  for (const SlideshowEntry& e : list) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"nine", "ten", "ten-b", "eleven"}));

  std::vector<SlideshowEntry> full(kSlideshowMaxEntries);
  // A full list refuses the entry and keeps its size; nothing is pushed out to make room.
  EXPECT_FALSE(InsertSlideshowEntry(full, {"late", 1}));
  EXPECT_EQ(full.size(), 32001u);
}

TEST(SlideshowList, FolderListingMatchesTheExtensionAndSortsByWriteTime)
{
  const fs::path dir = fs::temp_directory_path() / ("quorra_slides_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Three hours back, so that even the latest file, two hours after this, has a write time in the
  // past.
  const auto nine = fs::file_time_type::clock::now() - std::chrono::hours(3);
  const struct {
    const char* name;
    int hoursAfterNine;
  } files[] = {{"b.stp", 1}, {"a.STP", 0}, {"c.stp", 2}, {"d.dat", 0}, {"x.txt", 0}};
  // The files are created in another order than their times, so a listing in creation order would
  // fail. "a.STP" must match the lower-case pattern, and "d.dat" is left out despite its early
  // time.
  for (const auto& f : files) {
    std::ofstream(dir / f.name) << "x";
    fs::last_write_time(dir / f.name, nine + std::chrono::hours(f.hoursAfterNine));
  }
  std::vector<std::string> names;
  for (const SlideshowEntry& e : BuildSlideshowList(dir.string(), "*.stp")) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a.STP", "b.stp", "c.stp"}));
  EXPECT_TRUE(BuildSlideshowList((dir / "missing").string(), "*.stp").empty());
  fs::remove_all(dir);
}

TEST(SlideshowPeriod, TextsPatternsAndTimer)
{
  struct Case {
    const char* text;
    int32_t ms;
    bool timer;
  };
  // Seconds become milliseconds, and text without a number gives the fallback 1234. Out-of-range
  // values are converted, not corrected: "-1" gives -1000, and it is SlidePeriodRunsTimer that
  // turns it down, as it does 1 and 20000.
  for (const Case& c : {Case{"0.5", 500, true}, Case{"20", 20000, false}, Case{"0.001", 1, false},
                        Case{"9.5", 9500, true}, Case{"abc", 1234, true}, Case{"-1", -1000, false}}) {
    const int32_t ms = SlidePeriodFromText(c.text, 1234);
    EXPECT_EQ(ms, c.ms) << c.text;
    EXPECT_EQ(SlidePeriodRunsTimer(ms), c.timer) << c.text;
  }
  EXPECT_EQ(SlidePeriodText(1000), "1.0");
  EXPECT_EQ(SlidePeriodText(2500), "2.5");

  struct Pattern {
    int imageMode, filter;
    const char* pattern;
  };
  // The filter number counts from 1, and its meaning depends on the mode: filter 1 is "*.stp" for
  // data and "*.bmp" for pictures.
  for (const Pattern& p : {Pattern{0, 1, "*.stp"}, Pattern{0, 2, "*.dat"}, Pattern{1, 1, "*.bmp"},
                           Pattern{1, 2, "*.jpg"}, Pattern{1, 3, "*.tif"}})
    EXPECT_EQ(SlideshowPattern(p.imageMode, p.filter), p.pattern);
}

}  // namespace
}  // namespace quorra::test
