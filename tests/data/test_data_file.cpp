// The data file engine: golden files of every saving form, round trips, older dialects, resampling
// and every failure of the reader.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "buffer_test_support.h"
#include "commands/open_commands.h"
#include "control/controller_state.h"
#include "control/sps_grid_data.h"
#include "data/comments_text.h"
#include "data/data_file.h"
#include "data/deferred_action.h"
#include "data/header_values.h"
#include "data/settings_names.h"
#include "display/services.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra::test {
namespace {

namespace fs = std::filesystem;

// Works in a private folder so that the "filename" line of a header holds a short relative path.
class DataFileTest : public BufferTest {
 protected:
  // Gives the test its own folder, named by process id and test name so that parallel runs do not
  // meet, and makes it the current one. remove_all first clears what an earlier run with the same
  // id may have left. The old folder is noted before the change because TearDown has to return to
  // it.
  void SetUp() override
  {
    BufferTest::SetUp();
    previousDir_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("quorra_datafile_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    // The values from here on are globals that outlive a test and go into file headers. They are
    // set afresh so that the saved bytes do not depend on which test ran before.
    ClearComments();
    g_gridSpectroscopy = SpsGridInfo{};
    g_esdRamp[0] = 0.5f;
    g_esdRamp[1] = 1.5f;
    g_esdRamp[2] = 10.0f;
    g_esdRamp[3] = 0.25f;
    g_timeConstant = 2.5f;
    CopyText(g_settingsFileNames.colorTable, "Default.col");
  }
  void TearDown() override
  {
    // The point array may come from MakeGrid or from a load; either way it is released here.
    // Deleting a null pointer is harmless, and nulling it afterwards keeps the next test from
    // freeing it twice.
    delete[] g_spsDataArray.points;
    g_spsDataArray.points = nullptr;
    g_spsDataArray.recordCount = 0;
    // The process leaves the folder before it is deleted, since some systems refuse to remove the
    // current directory.
    fs::current_path(previousDir_);
    fs::remove_all(dir_);
    BufferTest::TearDown();
  }

  // All live buffers rows x columns with memory; buffers 0 and 1 hold the fixture's data.
  void MakeFixture(int rows = 3, int columns = 4)
  {
    // Sizes and the buffer count are stored before AllocateBufferMemory, because the sample loops
    // below write rows * columns values into the memory it provides.
    for (int b = 0; b < MaxBuffers; ++b) {
      Buffer(b).samples_y = rows;
      Buffer(b).samples_x = columns;
    }
    StoreBufferCount(30);
    ASSERT_EQ(AllocateBufferMemory(), 1);
    BufferRecord& a = Buffer(0);
    BufferRecord& b = Buffer(1);
    a.op_mode = b.op_mode = 'S';
    CopyText(a.buffername, "gold(111) topography");
    CopyText(b.buffername, "gold(111) current");
    CopyText(a.Date, "14.12.2026");
    CopyText(b.Date, "14.12.2026");
    CopyText(a.time, "05:30:12");
    CopyText(b.time, "05:30:12");
    // A day number with the time as its fraction, in step with the time text: 0.229306 of a day is
    // 19812 s, which is 5 h 30 min 12 s.
    a.image_id_ole = b.image_id_ole = 46370.229306;
    b.source_mode = 2;
    a.tip_bias = 0.75f;
    b.tip_bias = -1.25f;
    a.BiasAppliedTo = 1;
    a.filter_history_index = 2;
    a.filter_history[0] = 12;
    a.filter_history[1] = 7;
    a.co_window_lo = 1.5f;
    a.co_window_hi = 30.0f;
    a.calibration.values[kCalHysteresisX] = 2.0f;
    for (int i = 0; i < rows * columns; ++i) {
      // Sample 1 is 4100 (0x1004) and sample 11 is 45090. From sample 16 on the product passes
      // 65535 and the cast wraps it, so sample 16 is 49. Buffer 1 counts down from 65535 instead,
      // so mixed-up images cannot look alike.
      a.samples[i] = static_cast<uint16_t>(i * 4099 + 1);  // both bytes used
      b.samples[i] = static_cast<uint16_t>(65535 - i * 3);
    }
    StoreValidCount(a, rows * columns);
    StoreValidCount(b, rows * columns);
    // One shared group id makes buffers 0 and 1 a group, which the grid lines in the golden
    // headers depend on.
    a.Group_id = b.Group_id = 0;
    SetCommentsText("Au(111) in UHV\r\nsecond line");
  }

  // Grid spectroscopy on buffer 0: two spectra of three points.
  void MakeGrid()
  {
    Buffer(0).source_mode = 9;
    SpsGridInfo& g = g_gridSpectroscopy;
    g.points = 3;
    g.count = 2;
    g.mode = 11;
    g.step = 2;
    // The last of the seven sweep values is 3.0, which the read-back test looks for.
    for (int i = 0; i < 7; ++i) g.sweep[i] = 0.5f * static_cast<float>(i);
    CopyText(g.text1, "V");
    CopyText(g.text2, "nA");
    // Six records are two spectra of three points, zeroed by the trailing parentheses. The global
    // pointer is overwritten without a delete, so an array from an earlier call has to be freed
    // before this runs again.
    g_spsDataArray.points = new SpectroscopyPoint[6]();
    g_spsDataArray.recordCount = 6;
    for (int i = 0; i < 6; ++i) {
      SpectroscopyPoint& p = g_spsDataArray.points[i];
      p.x = 0.1f * static_cast<float>(i);
      p.y = -2.0f * static_cast<float>(i);
      p.commanded = 1000.0f + static_cast<float>(i);
      p.direction = static_cast<uint8_t>(i & 1);
      p.valid = 1;
    }
  }

  // Runs the engine with a saving code over buffers first to last. The result is 1 on success and
  // 0 for a code the engine does not know; the code, together with SaveAsASCII, decides which
  // files appear.
  int Save(char code, int first, int last, const char* name)
  {
    return DataFileEngine(nullptr, code, first, last, true, false, g_bufferTable, g_scanSettings, "", "", name, -1);
  }

  // Loads starting at buffer first. The engine reports the last buffer it filled through a
  // reference, which is passed on only when the caller supplies a pointer. Results are 1 for a
  // load, 0 for a failure and kLoadDeclined when the user answers No. A single value of -1 selects
  // no particular image.
  int Load(const char* name, int first = 0, bool fit = false, int single = -1, int* last = nullptr)
  {
    int lastOut = first;
    const int result = DataFileEngine(nullptr, kLoadDataFile, first, lastOut, true, fit, g_bufferTable, g_scanSettings,
                                      "", "", name, single);
    if (last) *last = lastOut;
    return result;
  }

  // Compared byte for byte with the reference files that datafiles/make_data_files.py builds from
  // the file layout and the fixture's values.
  void ExpectGolden(const std::string& produced, const std::string& golden)
  {
    // An ASSERT leaves only this helper, so the calling test goes on to its next file.
    const std::string bytes = ReadBytes(dir_ / produced);
    ASSERT_FALSE(bytes.empty()) << produced;
    const std::string expected = ReadBytes(kGoldenDataFiles / golden);
    size_t at = 0;
    while (at < bytes.size() && at < expected.size() && bytes[at] == expected[at]) ++at;
    // Compares with a plain bool so that a mismatch prints the offset and both sizes instead of
    // two binary strings. When one file is a prefix of the other, the offset equals the shorter
    // length.
    EXPECT_TRUE(bytes == expected) << produced << " differs from " << golden << " at byte " << at << " ("
                                   << bytes.size() << " against " << expected.size() << " bytes)";
  }

  fs::path dir_;

 private:
  fs::path previousDir_;
};

// Each saving form is written from the same fixture and compared with its reference. Code '1'
// gives a .STP file, or .DAT when SaveAsASCII is set; code 'S' spreads the data over three files.
// The name "bin.x" also shows that a given extension is replaced.
TEST_F(DataFileTest, SavedFormsMatchTheGoldenFiles)
{
  MakeFixture();
  MakeGrid();
  // The group of buffers 0 and 1 holds height data in both: each block carries the grid lines.
  // Buffer 1 scans right to left.
  Buffer(1).source_mode = 1;
  Buffer(0).collect_mode = 1;
  Buffer(1).collect_mode = 2;
  struct Case {
    char code;
    int first, last;
    int ascii;
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // produced, golden
  } cases[] = {
      {'1', 0, 1, 0, "bin.x", {{"bin.STP", "one_file_binary.STP"}}},
      {'1', 0, 1, 1, "text", {{"text.DAT", "one_file_text.DAT"}}},
      {'S',
       0,
       1,
       0,
       "split",
       {{"split.STP", "split_set.STP"}, {"split.STD", "split_set.STD"}, {"split.TXT", "split_set.TXT"}}},
      {'2', 0, 1, 0, "temp", {{"temp.STP", "temporary.STP"}}},
      {'3', 0, 1, 0, "undo", {{"undo.STP", "undo.STP"}}},
  };
  for (const Case& c : cases) {
    g_scanSettings.SaveAsASCII = c.ascii;
    ASSERT_EQ(Save(c.code, c.first, c.last, c.name), 1) << c.code;
    for (const auto& [produced, golden] : c.files) ExpectGolden(produced, golden);
  }
}

TEST_F(DataFileTest, GoldenHeaderKeepsItsFramingAndLittleEndianSamples)
{
  // Independent of the golden bytes: the pieces every reader relies on.
  const std::string bytes = ReadBytes(kGoldenDataFiles / "one_file_binary.STP");
  ASSERT_FALSE(bytes.empty());
  // rfind with position 0 can match only at the very start, so this checks the opening lines as a
  // prefix.
  EXPECT_EQ(bytes.rfind("ZU RORA\r\nsoftware      RA2002R 5.3\r\nfilename      bin.STP\r\n", 0), 0u);
  // The count 27 is that of the text in memory: 14 characters, a two-character line break and 11
  // more. On disk the line feed gains another carriage return, so 28 bytes follow, and
  // Data_section comes directly after the last one with no line break.
  EXPECT_NE(bytes.find("Comments      27\r\nAu(111) in UHV\r\r\nsecond lineData_section  \r\n"), std::string::npos);
  EXPECT_NE(bytes.find("Approach_par  \r\n              1.000000\r\n              50000.000000\r\n"),
            std::string::npos);
  EXPECT_NE(bytes.find("length_x      5250.000000\r\n"), std::string::npos);
  // After the history index 2 comes 8, the number of entries that follow: 12, 7 and six zeros.
  EXPECT_NE(bytes.find("FilterHistory   2  8 12  7  0  0  0  0  0  0\r\n"), std::string::npos);
  // The fourth to seventh numbers are the fixture's points (3), spectra (2), mode (11) and step
  // (2).
  EXPECT_NE(bytes.find("bulkdata      2 100 0 3 2 11 2 0\r\n"), std::string::npos);
  // The tag is 12 characters padded to 14, plus the line break, so the data begin 16 bytes after
  // its start.
  const size_t data = bytes.find("Data_section  \r\n") + 16;
  // Buffer 0 sample 1 is 4100 = 0x1004, least significant byte first; then buffer 1; then
  // 6 spectroscopy records of 20 bytes.
  EXPECT_EQ(bytes.substr(data + 2, 2), std::string("\x04\x10", 2));
  // Two images of 12 two-byte samples make 48 bytes and six records 120, so 168 bytes follow the
  // tag and nothing comes after them.
  EXPECT_EQ(bytes.size(), data + 2 * 12 * 2 + 6 * 20);
  const std::string split = ReadBytes(kGoldenDataFiles / "split_set.STP");
  EXPECT_EQ(split.find("Data_type"), std::string::npos);
  EXPECT_EQ(split.find("Data_section"), std::string::npos);
}

// Saves in each form, rebuilds the buffers, blanks what the fixture would otherwise supply and
// loads again. The blanking matters because MakeFixture writes the same values the file holds, and
// an unread field would pass unnoticed.
TEST_F(DataFileTest, EveryFormReadsBackUnchanged)
{
  struct Case {
    char code;
    int ascii;
    const char* name;
  } cases[] = {{'1', 0, "bin"}, {'1', 1, "text"}, {'S', 0, "split"}, {'S', 1, "splittext"}, {'2', 0, "temp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.code) + " " + c.name);
    InitBufferRecords();
    MakeFixture();
    g_scanSettings.SaveAsASCII = c.ascii;
    ASSERT_EQ(Save(c.code, 0, 1, c.name), 1);
    const BufferRecord saved0 = Buffer(0);
    const BufferRecord saved1 = Buffer(1);
    // The record copies share their samples pointer with the live buffers, so the values are
    // copied out before those buffers are rebuilt.
    const std::vector<uint16_t> samples0(saved0.samples, saved0.samples + 12);
    const std::vector<uint16_t> samples1(saved1.samples, saved1.samples + 12);

    InitBufferRecords();
    MakeFixture();
    // 24 bytes are the 12 two-byte samples of a 3 x 4 image.
    for (int b = 0; b < 2; ++b) std::memset(Buffer(b).samples, 0, 24);
    CopyText(Buffer(0).buffername, "");
    Buffer(0).BiasAppliedTo = 0;
    Buffer(1).tip_bias = 0.0f;
    ClearComments();
    int last = -1;
    ASSERT_EQ(Load(c.name, 0, false, -1, &last), 1);
    const bool split = c.code == 'S';
    // A split set brings back buffer 0 alone although two buffers were named in the save, so
    // buffer 1 is checked for the other forms only.
    EXPECT_EQ(last, split ? 0 : 1);
    EXPECT_EQ(std::vector<uint16_t>(Buffer(0).samples, Buffer(0).samples + 12), samples0);
    EXPECT_STREQ(Buffer(0).buffername, saved0.buffername);
    EXPECT_EQ(Buffer(0).BiasAppliedTo, 1) << "own files keep their bias target";
    EXPECT_FLOAT_EQ(Buffer(0).length_x, saved0.length_x);
    EXPECT_FLOAT_EQ(Buffer(0).co_window_lo, saved0.co_window_lo);
    EXPECT_EQ(Buffer(0).filter_history_index, 2);
    EXPECT_EQ(Buffer(0).filter_history[1], 7);
    EXPECT_DOUBLE_EQ(Buffer(0).image_id_ole, saved0.image_id_ole);
    EXPECT_EQ(CommentsText(), "Au(111) in UHV\r\nsecond line");
    if (!split) {
      EXPECT_EQ(std::vector<uint16_t>(Buffer(1).samples, Buffer(1).samples + 12), samples1);
      EXPECT_STREQ(Buffer(1).buffername, saved1.buffername);
      EXPECT_FLOAT_EQ(Buffer(1).tip_bias, -1.25f);
      EXPECT_EQ(Buffer(1).source_mode, 2);
      EXPECT_EQ(Buffer(1).Group_id, Buffer(0).Group_id);
    }
    EXPECT_EQ(Buffer(0).partial_data, 0);
    EXPECT_EQ(Buffer(0).valid_count, 12);
  }
}

TEST_F(DataFileTest, GridSpectraReadBack)
{
  MakeFixture();
  MakeGrid();
  ASSERT_EQ(Save('1', 0, 1, "grid"), 1);
  // The records are blanked in place and the array is kept, so the values found below must have
  // been read from the file. Record 5 should return 1000 + 5 as its commanded value, and record 4
  // a y of -2 * 4.
  for (int i = 0; i < 6; ++i) g_spsDataArray.points[i] = SpectroscopyPoint{};
  g_gridSpectroscopy = SpsGridInfo{};
  ASSERT_EQ(Load("grid"), 1);
  ASSERT_NE(g_spsDataArray.points, nullptr);
  EXPECT_EQ(g_spsDataArray.bufferIndex, 0);
  EXPECT_EQ(g_gridSpectroscopy.points, 3);
  EXPECT_STREQ(g_gridSpectroscopy.text2, "nA");
  EXPECT_FLOAT_EQ(g_gridSpectroscopy.sweep[6], 3.0f);
  EXPECT_FLOAT_EQ(g_spsDataArray.points[5].commanded, 1005.0f);
  EXPECT_FLOAT_EQ(g_spsDataArray.points[4].y, -8.0f);
  EXPECT_EQ(g_spsDataArray.points[5].direction, 1);
  EXPECT_EQ(g_spsDataArray.points[5].valid, 1u);
  EXPECT_EQ(Buffer(0).source_mode, 9);
}

TEST_F(DataFileTest, NamesAndIdsOfTheSavingCodes)
{
  MakeFixture();
  // Buffers 3 to 5: code '2' writes ids 0, 1, 2; code '3' a header id 3 and ids 3, 4, 5.
  ASSERT_EQ(Save('2', 3, 5, "rel"), 1);
  ASSERT_EQ(Save('3', 3, 5, "abs"), 1);
  ASSERT_EQ(Save('1', 0, 0, "two.dots.name"), 1);
  const std::string rel = ReadBytes(dir_ / "rel.STP");
  const std::string abs = ReadBytes(dir_ / "abs.STP");
  EXPECT_NE(rel.find("buffer_id     0\r\n"), std::string::npos);
  EXPECT_NE(rel.find("buffer_id     2\r\n"), std::string::npos);
  EXPECT_EQ(rel.find("buffer_id     3\r\n"), std::string::npos);
  // The first id line must stand before the first buffer name, so it belongs to the header and not
  // to a block. A missing id line fails as well, because find then returns npos, the largest
  // possible position.
  EXPECT_LT(abs.find("buffer_id     3\r\nimage_id_ole"), abs.find("buffername"));
  EXPECT_NE(abs.find("buffer_id     5\r\n"), std::string::npos);
  // The name is cut at its first dot, not its last, so "two.dots.name" becomes "two".
  EXPECT_TRUE(fs::exists(dir_ / "two.STP"));
  EXPECT_EQ(Save('X', 0, 0, "bad"), 0);
}

// A comment of a lone carriage return counts as empty, just like no text. In a split set the
// comment has its own .TXT file, which is then not written.
TEST_F(DataFileTest, CommentsAreLeftOutWhenEmpty)
{
  MakeFixture();
  struct Case {
    const char* comment;
    bool line;
  } cases[] = {{"", false}, {"\r", false}, {"x", true}};
  for (const Case& c : cases) {
    SetCommentsText(c.comment);
    ASSERT_EQ(Save('1', 0, 0, "c"), 1);
    EXPECT_EQ(ReadBytes(dir_ / "c.STP").find("Comments") != std::string::npos, c.line) << c.comment;
  }
  ClearComments();
  fs::remove(dir_ / "s.TXT");
  ASSERT_EQ(Save('S', 0, 0, "s"), 1);
  EXPECT_FALSE(fs::exists(dir_ / "s.TXT"));
}

// With buffer_mode 1 and buffer_arg_1 4, saving buffer 0 alone takes buffers 1 to 4 along.
TEST_F(DataFileTest, SeriesModeCarriesTheBiasOfEveryBufferAndTheirSamples)
{
  MakeFixture();
  g_scanSettings.buffer_mode = 1;
  g_scanSettings.buffer_arg_1 = 4;
  for (int b = 1; b <= 4; ++b) Buffer(b).tip_bias = 0.1f * static_cast<float>(b);
  ASSERT_EQ(Save('1', 0, 0, "series"), 1);
  const std::string bytes = ReadBytes(dir_ / "series.STP");
  EXPECT_NE(bytes.find("buffer_arg_1  4\r\nbuffer_arg_2  4\r\n"), std::string::npos);
  // The first value is buffer 0's own bias from the fixture; the four indented lines carry buffers
  // 1 to 4 in order.
  EXPECT_NE(bytes.find("tip_bias      0.750000\r\n              0.100000\r\n              0.200000\r\n"
                       "              0.300000\r\n              0.400000\r\nforce_setpnt"),
            std::string::npos);
  const size_t data = bytes.find("Data_section  \r\n") + 16;
  EXPECT_EQ(bytes.size(), data + 5 * 12 * 2) << "samples of buffers 0 to 4";
}

TEST_F(DataFileTest, SplitSeriesLoadNamesTheBuffersByBias)
{
  MakeFixture(4, 4);  // series images are square
  g_scanSettings.buffer_mode = 1;
  g_scanSettings.buffer_arg_1 = 2;
  Buffer(1).tip_bias = 0.0004f;
  Buffer(2).tip_bias = -1.5f;
  ASSERT_EQ(Save('S', 0, 0, "cits"), 1);
  // The rebuilt fixture calls buffer 1 "gold(111) current" again, so the CITS names below must
  // come from the load.
  InitBufferRecords();
  MakeFixture(4, 4);
  ASSERT_EQ(Load("cits"), 1);
  // The name shows the bias with three decimals, so 0.0004 V appears as 0.000.
  EXPECT_STREQ(Buffer(1).buffername, "CITS 0.000 V");
  EXPECT_STREQ(Buffer(2).buffername, "CITS -1.500 V");
  EXPECT_EQ(Buffer(2).Group_id, 0);
}

// A minimal hand-made header around the given lines, with 2 x 2 binary samples attached.
std::string HandMade(const std::string& software, const std::string& lines,
                     const std::string& samples = std::string("\x01\x00\x02\x00\x03\x00\x04\x01", 8))
{
  // The given lines land after buffer_id and the sizes, so they belong to the block of buffer 0.
  // The default samples read as 1, 2, 3 and 0x0104; their length of 8 is passed explicitly because
  // the bytes contain zeros that would end a C string. Several tests search for these exact texts
  // and replace them, so padding and order matter.
  return "ZU RORA\r\nsoftware      " + software + "\r\nData_type     attached\r\nop_mode       STM\r\n" +
         "buffer_id     0\r\nsamples_y     2\r\nsamples_x     2\r\n" + lines + "last_entry    \r\nData_section  \r\n" +
         samples;
}

TEST_F(DataFileTest, OlderDialectsLoad)
{
  MakeFixture(2, 2);
  // One old header that needs several conversions at once: a two-digit year gains its century and
  // loses the text behind it, drawmode 6 turns into drawmode 0 with hist_equal set, and the stored
  // length is divided by ten, 1000 becoming 100. The bare number lines after append_iv must be
  // passed over without ending the header.
  WriteBytes(dir_ / "old2002.stp", HandMade("RA2002",
                                            "date          03.11.98 extra\r\nimage_id      1A2B3C4D5E\r\n"
                                            "drawmode      6\r\nlength_x      1000.0\r\nappend_iv     3\r\n"
                                            "5\r\n6\r\n1.5\r\n2.5\r\n3.5\r\nBiasAppliedTo 0\r\n"));
  ASSERT_EQ(Load("old2002"), 1);
  const BufferRecord& r = Buffer(0);
  EXPECT_STREQ(r.Date, "03.11.1998");
  EXPECT_EQ(r.drawmode, 0);
  EXPECT_EQ(r.hist_equal, 1);
  EXPECT_FLOAT_EQ(r.length_x, 100.0f);
  EXPECT_EQ(r.BiasAppliedTo, 2) << "a 2002 file without version number";
  EXPECT_EQ(r.samples[3], 0x0104) << "append_iv lines are part of the measured text";

  WriteBytes(dir_ / "oldest.stp", HandMade("DI90VEVO", "drawmode      5\r\n"));
  DataFileHeaderInfo info;
  auto header = std::make_unique<DataFileHeader>();
  // The header reader reports success as 0, whereas the engine reports it as 1.
  ASSERT_EQ(ReadDataFileHeader((dir_ / "oldest.stp").string(), 0, -1, false, g_scanSettings, *header, info), 0);
  EXPECT_TRUE(info.oldestLayout);
  ASSERT_EQ(Load("oldest"), 1);
  // Drawmode 5 does not switch hist_equal on, unlike the 6 in the previous file, whose load had
  // left it at 1.
  EXPECT_EQ(Buffer(0).hist_equal, 0);

  // This file and the next differ only in their version number, so the changed bias target can
  // come from nothing else.
  WriteBytes(dir_ / "v51.stp", HandMade("RA2002S 5.1", "BiasAppliedTo 1\r\n"));
  ASSERT_EQ(Load("v51"), 1);
  EXPECT_EQ(Buffer(0).BiasAppliedTo, 2) << "versions below 5.2 keep the old rule";
  WriteBytes(dir_ / "v53.stp", HandMade("RA2002S 5.3", "BiasAppliedTo 1\r\n"));
  ASSERT_EQ(Load("v53"), 1);
  EXPECT_EQ(Buffer(0).BiasAppliedTo, 1);
}

// Sets the process's time zone for one test.
class ScopedTimeZone {
 public:
  // Copies the old value into a string, since setenv may invalidate the pointer getenv returned.
  // hadOld_ tells an unset variable from an empty one. The zone uses the POSIX sign, where a minus
  // lies east of Greenwich, and tzset makes the C library take it up.
  explicit ScopedTimeZone(const char* zone)
  {
    if (const char* old = std::getenv("TZ")) old_ = old;
    hadOld_ = std::getenv("TZ") != nullptr;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // Puts the old zone back, or removes the variable if there was none, so that later tests see the
  // time zone the process started with.
  ~ScopedTimeZone()
  {
    if (hadOld_)
      ::setenv("TZ", old_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::string old_;
  bool hadOld_ = false;
};

TEST_F(DataFileTest, LoadTimesAreLocalTime)
{
  // Five and a half hours east of Greenwich, all year: 19800 s ahead of UTC.
  const ScopedTimeZone zone("IST-5:30");
  MakeFixture(2, 2);
  // The low 32 bits of the old hexadecimal id, 0x2B3C4D5E, are 725372254 s after 1970 (UTC).
  WriteBytes(dir_ / "oldid.stp", HandMade("RA2002", "image_id      1A2B3C4D5E\r\n"));
  ASSERT_EQ(Load("oldid"), 1);
  // 25569 is the day number on which Unix time starts. With the offset added, 725392054 s are
  // about 8395.741366 days, giving 33964.741366. The leading 1A of the id plays no part, and the
  // tolerance of 1e-7 day is under 9 ms.
  EXPECT_NEAR(Buffer(0).image_id_ole, 25569.0 + (725372254.0 + 19800.0) / 86400.0, 1e-7);

  // A block without a stored id takes the moment of the load.
  WriteBytes(dir_ / "noid.stp", HandMade("RA2002S 5.3", ""));
  // The clock is read before and after the load, so the id has to fall between the two, however
  // long the load takes.
  const double before = static_cast<double>(std::time(nullptr));
  ASSERT_EQ(Load("noid"), 1);
  const double after = static_cast<double>(std::time(nullptr));
  EXPECT_GE(Buffer(0).image_id_ole, 25569.0 + (before + 19800.0) / 86400.0 - 1e-7);
  EXPECT_LE(Buffer(0).image_id_ole, 25569.0 + (after + 19800.0) / 86400.0 + 1e-7);
}

// Spectroscopy records as the writer appends them; record i has x = i and is valid.
std::string SpectrumRecords(int count)
{
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    // Layout of a 20-byte record: x at 0, y at 4, the commanded value at 8 and the valid flag at
    // 16. Bytes 12 to 15 stay zero.
    char record[20] = {};
    const float x = static_cast<float>(i);
    const float y = -1.0f;
    const float commanded = 0.5f;
    const uint32_t valid = 1;
    std::memcpy(record, &x, 4);
    std::memcpy(record + 4, &y, 4);
    std::memcpy(record + 8, &commanded, 4);
    std::memcpy(record + 16, &valid, 4);
    bytes.append(record, 20);
  }
  return bytes;
}

TEST_F(DataFileTest, GridArrayIsSizedByTheGridNotByTheDeclaredSpectra)
{
  // 2 x 2 images with two points per sweep: grid step 1 gives 2 x 2 positions (8 records), grid
  // step 2 one position (2 records), whatever the file declares.
  MakeFixture(2, 2);
  const std::string samples("\x01\x00\x02\x00\x03\x00\x04\x01", 8);
  const char* const outOfBounds = "Error loading SPS data: out of bounds (too many spectra in file).";
  struct Case {
    const char* what;
    const char* bulkdata;
    int recordsInFile;
    int32_t capacity;   // records
    int loadedRecords;  // records holding the file's values
    std::vector<std::string> boxes;
  } cases[] = {
      {"fewer spectra than positions", "2 100 0 2 3 11 1 0", 6, 8, 6, {}},
      {"as many spectra as positions", "2 100 0 2 4 11 1 0", 8, 8, 8, {}},
      {"more spectra than positions", "2 100 0 2 6 11 1 0", 12, 8, 8, {outOfBounds}},
      {"a count no grid could hold", "2 100 0 2 2000000000 11 1 0", 8, 8, 8, {outOfBounds}},
      {"a coarser grid", "2 100 0 2 2 11 2 0", 4, 2, 2, {outOfBounds}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.Clear();
    WriteBytes(dir_ / "grid.stp", HandMade("RA2002S 5.3", std::string("bulkdata      ") + c.bulkdata + "\r\n",
                                           samples + SpectrumRecords(c.recordsInFile)));
    ASSERT_EQ(Load("grid"), 1);
    EXPECT_EQ(BoxTexts(), c.boxes);
    ASSERT_NE(g_spsDataArray.points, nullptr);
    // Capacity is positions times points. In the third case six declared spectra would need 12
    // records, but four positions hold 8, so the rest is dropped with a message and the load still
    // succeeds. Two thousand million spectra of two points would not even fit a 32-bit count, so
    // the declared number must not size the array.
    EXPECT_EQ(g_spsDataArray.recordCount, c.capacity);
    EXPECT_EQ(g_spsDataArray.bufferIndex, 0);
    for (int i = 0; i < c.capacity; ++i) {
      const bool loaded = i < c.loadedRecords;
      // Records beyond those in the file must read as zero with valid 0. With three spectra for
      // four positions, records 6 and 7 are such a remainder.
      EXPECT_FLOAT_EQ(g_spsDataArray.points[i].x, loaded ? static_cast<float>(i) : 0.0f) << i;
      EXPECT_EQ(g_spsDataArray.points[i].valid, loaded ? 1u : 0u) << i;
    }
  }
}

// The live values a load may change, taken whole.
struct LiveValues {
  std::vector<BufferRecord> records;
  std::vector<std::vector<uint16_t>> samples;
  ScanSettings settings;
  SpsGridInfo grid;
  std::vector<float> atomTrack;
  std::string comments;
  SpectroscopyPoint* gridPoints;
  int32_t gridRecords;
  int32_t redrawAll;

  // Takes a snapshot deep enough to compare later. Structs are copied with memcpy so that their
  // padding is kept too, as the comparison goes byte by byte. Samples are copied apart, because a
  // record holds just their address; a buffer without memory yields an empty list.
  static LiveValues Take()
  {
    LiveValues v{};
    v.records.resize(MaxBuffers);
    for (int b = 0; b < MaxBuffers; ++b) {
      std::memcpy(&v.records[b], g_bufferTable[b], sizeof(BufferRecord));
      const BufferRecord& r = *g_bufferTable[b];
      v.samples.emplace_back(r.samples, r.samples ? r.samples + r.samples_x * r.samples_y : r.samples);
    }
    std::memcpy(&v.settings, &g_scanSettings, sizeof v.settings);
    std::memcpy(&v.grid, &g_gridSpectroscopy, sizeof v.grid);
    v.atomTrack.assign(std::begin(g_atomTrackHeader), std::end(g_atomTrackHeader));
    v.comments = CommentsText();
    // The address is kept, not the records behind it, so the comparison shows whether the array
    // was replaced and not whether its contents changed.
    v.gridPoints = g_spsDataArray.points;
    v.gridRecords = g_spsDataArray.recordCount;
    v.redrawAll = g_deferredAction.redrawAll;
    return v;
  }
};

// The first byte at which two blocks differ, -1 when they agree.
long FirstDifference(const void* a, const void* b, size_t size)
{
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  // Returning the offset instead of a yes or no lets a failure message lead to the member at that
  // place in the struct.
  for (size_t i = 0; i < size; ++i)
    if (x[i] != y[i]) return static_cast<long>(i);
  return -1;
}

// Uses EXPECT throughout, so one run reports every value that changed and not just the first.
void ExpectUnchanged(const LiveValues& before)
{
  const LiveValues now = LiveValues::Take();
  for (int b = 0; b < MaxBuffers; ++b) {
    EXPECT_EQ(FirstDifference(&before.records[b], &now.records[b], sizeof(BufferRecord)), -1)
        << "record " << b << " changed from this byte on";
    EXPECT_EQ(before.samples[b], now.samples[b]) << "samples of buffer " << b;
  }
  EXPECT_EQ(FirstDifference(&before.settings, &now.settings, sizeof(ScanSettings)), -1) << "scan settings";
  EXPECT_EQ(FirstDifference(&before.grid, &now.grid, sizeof(SpsGridInfo)), -1) << "grid values";
  EXPECT_EQ(before.atomTrack, now.atomTrack);
  EXPECT_EQ(before.comments, now.comments);
  EXPECT_EQ(before.gridPoints, now.gridPoints);
  EXPECT_EQ(before.gridRecords, now.gridRecords);
  EXPECT_EQ(before.redrawAll, now.redrawAll);
}

// A load has to take effect as a whole or not at all. Each case breaks or declines a file at a
// different stage, then compares a snapshot from just before the load with the state after it. The
// accepted load at the end proves that the same lines do change these values.
TEST_F(DataFileTest, DeclinedOrFailedLoadLeavesEveryLiveValue)
{
  // A file that sets names, calibration, ranges, starts, scan settings, grid, atom tracking, filter
  // history and comments.
  const std::string lines =
      "buffername    other name\r\nx_v_to_angs_0 99.000000\r\nlength_x      1000.0\r\nstart_x       12.5\r\n"
      "ScanPreset    7\r\ntip_restore   TRUE\r\nup_dwn_toggle TRUE\r\nbulkdata      2 100 0 2 1 11 1 0\r\n"
      "atomtrackhdr  1.5 2.5 3.5 0\r\nFilterHistory   1  8  3  4  0  0  0  0  0  0\r\n"
      "image_id_ole  40000.5\r\ntip_bias      2.5\r\n";
  const std::string samples("\x01\x00\x02\x00\x03\x00\x04\x01", 8);
  const std::string complete = HandMade("RA2002S 5.3", lines, samples + SpectrumRecords(2));
  auto withComments = [&](const char* count) {
    std::string bytes = complete;
    // The count should match the text: "5" fits "hello", while "1001" exceeds the limit and is
    // refused whatever follows.
    return bytes.replace(bytes.find("Data_section"), 0, std::string("Comments      ") + count + "\r\nhello");
  };
  auto without = [&](const std::string& text) {
    std::string bytes = complete;
    // The text has to occur in the file, since erase throws when find returns npos. Removing
    // everything from the fourth sample byte on leaves 3 of the 8 bytes.
    return bytes.erase(bytes.find(text), text.size());
  };
  // The file carries a grid, so the question is the one for grid images.
  const std::string question =
      "Scan resolution of image on disk is different from buffer!\nSPS images can not be resized.\n"
      "Images in other buffers will be erased.\nDo you want to proceed?";
  struct Case {
    const char* what;
    int rows;  // of the live buffers; the file's images have 2 x 2 samples
    std::string bytes;
    int result;
    std::vector<std::string> boxes;
  } cases[] = {
      {"reconfiguration declined", 3, withComments("5"), kLoadDeclined, {question}},
      {"short sample data", 2, without(samples.substr(3) + SpectrumRecords(2)), 0, {}},
      {"comment count above 1000", 2, withComments("1001"), 0, {}},
      {"split set without its sample file", 2, without("Data_type     attached\r\n"), 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InitBufferRecords();
    MakeFixture(c.rows, 2);
    MakeGrid();
    // These start values differ from those in the file, 1.5 and 7, so even a partly applied header
    // would show.
    g_atomTrackHeader[0] = -4.0f;
    g_scanSettings.ScanPreset = 3;
    boxes_.Clear();
    if (c.rows != 2) boxes_.QueueAnswer(kIdNo);  // only a resolution change asks
    WriteBytes(dir_ / "case.stp", c.bytes);
    const LiveValues before = LiveValues::Take();
    EXPECT_EQ(Load("case"), c.result);
    EXPECT_EQ(BoxTexts(), c.boxes);
    ExpectUnchanged(before);
    // Frees the array before the next round's MakeGrid overwrites the pointer, and only after the
    // comparison has used its address.
    delete[] g_spsDataArray.points;
    g_spsDataArray.points = nullptr;
  }

  // The same file, accepted, sets each of these values: the cases above compared something.
  InitBufferRecords();
  MakeFixture(3, 2);
  boxes_.QueueAnswer(kIdYes);
  WriteBytes(dir_ / "case.stp", withComments("5"));
  ASSERT_EQ(Load("case"), 1);
  EXPECT_STREQ(Buffer(0).buffername, "other name");
  EXPECT_FLOAT_EQ(Buffer(0).calibration.values[0], 99.0f);
  // Lengths are divided by ten here as well, under version 5.3, while start_x is taken as it
  // stands.
  EXPECT_FLOAT_EQ(Buffer(0).length_x, 100.0f);
  EXPECT_FLOAT_EQ(Buffer(0).start_x, 12.5f);
  EXPECT_FLOAT_EQ(Buffer(0).tip_bias, 2.5f);
  EXPECT_EQ(Buffer(0).filter_history[0], 3);
  EXPECT_EQ(Buffer(0).samples_y, 2);
  EXPECT_EQ(Buffer(0).samples[3], 0x0104);
  EXPECT_EQ(g_scanSettings.ScanPreset, 7);
  EXPECT_EQ(g_scanSettings.tip_restore, 1);
  EXPECT_FLOAT_EQ(g_atomTrackHeader[0], 1.5f);
  EXPECT_EQ(g_gridSpectroscopy.points, 2);
  EXPECT_EQ(CommentsText(), "hello");
  EXPECT_EQ(g_deferredAction.redrawAll, 1);
  // The accepted load leaves this request pending in a global; clearing it keeps it out of later
  // tests.
  g_deferredAction.redrawAll = 0;
}

// Loads one after another each give their own file's samples: a file of few images after one of
// many, a short file (which fails and changes nothing) and then a whole one, and an image
// expanded into a larger buffer after loads that left other samples behind.
TEST_F(DataFileTest, LoadsInARowGiveEachFileItsOwnSamples)
{
  MakeFixture(4, 4);
  auto fill = [&](int buffers, int base) {
    for (int b = 0; b < buffers; ++b)
      for (int i = 0; i < 16; ++i) Buffer(b).samples[i] = static_cast<uint16_t>(base + 100 * b + i);
  };
  auto samples = [&](int b) { return std::vector<uint16_t>(Buffer(b).samples, Buffer(b).samples + 16); };
  auto expected = [](int b, int base) {
    std::vector<uint16_t> v(16);
    for (int i = 0; i < 16; ++i) v[size_t(i)] = static_cast<uint16_t>(base + 100 * b + i);
    return v;
  };
  fill(30, 1000);
  ASSERT_EQ(Save('1', 0, 29, "many"), 1);
  fill(2, 40000);
  ASSERT_EQ(Save('1', 0, 1, "few"), 1);
  const std::string few = ReadBytes(dir_ / "few.STP");
  // The last 5 bytes belong to buffer 1, so buffer 0's image is still complete in the short file.
  // It must stay untouched all the same, which rules out copying images as they are read.
  WriteBytes(dir_ / "short.STP", few.substr(0, few.size() - 5));

  fill(30, 7);
  ASSERT_EQ(Load("many"), 1);
  ASSERT_EQ(Load("few"), 1);
  EXPECT_EQ(samples(0), expected(0, 40000));
  EXPECT_EQ(samples(1), expected(1, 40000));
  EXPECT_EQ(samples(2), expected(2, 1000));  // left by the first load
  EXPECT_EQ(samples(29), expected(29, 1000));

  // Overwrites what the loads left, so the checks after the failed load compare with known values.
  fill(30, 7);
  EXPECT_EQ(Load("short"), 0);
  EXPECT_EQ(samples(0), expected(0, 7));
  EXPECT_EQ(samples(1), expected(1, 7));
  ASSERT_EQ(Load("few"), 1);
  EXPECT_EQ(samples(0), expected(0, 40000));
  EXPECT_EQ(samples(1), expected(1, 40000));

  // A 2 x 2 image into 3 x 3 buffers, by linear interpolation, nothing of the loads before.
  MakeFixture(2, 2);
  for (int i = 0; i < 4; ++i) Buffer(0).samples[i] = static_cast<uint16_t>(std::vector<int>{0, 200, 400, 600}[i]);
  ASSERT_EQ(Save('1', 0, 0, "tiny"), 1);
  MakeFixture(3, 3);
  ASSERT_EQ(Load("tiny", 0, true), 1);
  EXPECT_EQ(std::vector<uint16_t>(Buffer(0).samples, Buffer(0).samples + 9),
            (std::vector<uint16_t>{0, 100, 200, 200, 300, 400, 400, 500, 600}));
}

// Gives the reader one damaged file after another and checks the result and the first message. The
// result is not always 0: a missing data tag or bad spectroscopy data brings up a message, yet the
// load counts as done.
TEST_F(DataFileTest, FailuresGiveTheirMessageAndResult)
{
  MakeFixture(2, 2);
  const std::string longLine(260, 'x');
  // Positions for the replacements are looked up in a header without extra lines. They also fit a
  // header that has some, because the replaced fields stand before the place where extra lines go
  // in. Replacement texts for sizes and data type keep or follow the 14-column keys.
  struct Case {
    const char* what;
    std::string bytes;
    int result;
    const char* message;  // nullptr: no message
  } cases[] = {
      {"not a data file", "HELLO\r\nsoftware      RA2002R 5.3\r\n", 0, "file is not a quorra file"},
      {"unknown software", HandMade("OTHERPROG 1.0", ""), 0, nullptr},
      {"ends before last_entry", "ZU RORA\r\nsoftware      RA2002R 5.3\r\nsamples_x     2\r\n", 0,
       "Parameterfile read error:\nRead past end of file or incorrect line format"},
      {"line of 254 characters", "ZU RORA\r\n" + longLine + "\r\nlast_entry    \r\n", 0,
       "Parameterfile read error:\nRead past end of file or incorrect line format"},
      {"comment count above 1000",
       HandMade("RA2002R 5.3", "")
           .replace(HandMade("RA2002R 5.3", "").find("Data_section"), 0, "Comments      1001\r\n"),
       0, nullptr},
      {"missing Data_section",
       HandMade("RA2002R 5.3", "")
           .replace(HandMade("RA2002R 5.3", "").find("Data_section"), 16, "Data_lost     \r\nfiller\r\n"),
       1, "data tag not found - data corrupted"},
      {"short sample read", HandMade("RA2002R 5.3", "", std::string("\x01\x00\x02", 3)), 0, nullptr},
      {"no columns",
       HandMade("RA2002R 5.3", "").replace(HandMade("RA2002R 5.3", "").find("samples_x     2"), 15, "samples_x     0"),
       0, "Data file damaged: samples_x or samples_y out of range.\nFile load terminated."},
      {"beyond the sample budget",
       HandMade("RA2002R 5.3", "")
           .replace(HandMade("RA2002R 5.3", "").find("samples_x     2"), 15, "samples_x     9999999"),
       0, "Error: no global handle for temp image data during load"},
      {"split header beyond the sample budget",
       HandMade("RA2002R 5.3", "")
           .replace(HandMade("RA2002R 5.3", "").find("samples_x     2"), 15, "samples_x     9999999")
           .replace(HandMade("RA2002R 5.3", "").find("Data_type     attached"), 22, "Data_type     split   "),
       0, "Error: no global handle for aux image data"},
      {"series first image beyond the sample budget",
       HandMade("RA2002R 5.3", "buffer_mode   1\r\nbuffer_arg_1  2\r\nbuffer_arg_2  2\r\n")
           .replace(HandMade("RA2002R 5.3", "").find("samples_x     2"), 15, "samples_x     9999999"),
       0, "Data file damaged: samples_x or samples_y out of range.\nFile load terminated."},
      {"series image beyond the sample budget",
       HandMade("RA2002R 5.3", "buffer_mode   1\r\nbuffer_arg_1  2\r\nbuffer_arg_2  2000\r\n"), 0,
       "Data file damaged: buffer_arg_2 out of range.\nFile load terminated."},
      {"series count beyond the buffers", HandMade("RA2002R 5.3", "buffer_mode   1\r\nbuffer_arg_1  40\r\n"), 0,
       "Data file damaged: buffer_arg_1 out of range.\nFile load terminated."},
      {"inconsistent bulk data", HandMade("RA2002R 5.3", "bulkdata      2 100 0 5000 3 11 2 0\r\n"), 1,
       "Inconsistent SPS bulk parameter"},
      {"short spectrum read",
       HandMade("RA2002R 5.3", "bulkdata      2 100 0 2 1 11 2 0\r\n",
                std::string("\x01\x00\x02\x00\x03\x00\x04\x01", 8) + std::string(20, '\0')),
       1, "error loading SPS data: unable to complete read operation\n nr channels=2 index=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.Clear();
    // Series cases are among the files, so each case starts outside series mode.
    g_scanSettings.buffer_mode = 0;
    WriteBytes(dir_ / "case.stp", c.bytes);
    EXPECT_EQ(Load("case"), c.result);
    const std::vector<std::string> texts = BoxTexts();
    if (c.message) {
      ASSERT_FALSE(texts.empty());
      // Only the first box is compared; later ones may follow from the same damage.
      EXPECT_EQ(texts.front(), c.message);
    } else {
      // The streamed text is evaluated only when the check fails, so front() is not called on an
      // empty list.
      EXPECT_TRUE(texts.empty()) << texts.front();
    }
  }
  boxes_.Clear();
  // A file that does not exist fails silently, with no box, unlike a file with damaged contents.
  EXPECT_EQ(Load("missing"), 0);
  EXPECT_TRUE(BoxTexts().empty());
}

// The file has 3 rows and the live buffers 4, so loading would discard what they hold. Answering
// No must leave the size alone; answering Yes resizes other buffers too, as buffer 5 shows.
TEST_F(DataFileTest, ReconfigurationIsAskedBeforeDataIsLost)
{
  MakeFixture(3, 4);
  ASSERT_EQ(Save('1', 0, 0, "small"), 1);
  MakeFixture(4, 4);  // other rows, buffers hold data
  boxes_.QueueAnswer(kIdNo);
  EXPECT_EQ(Load("small"), kLoadDeclined) << "declined is no success";
  EXPECT_EQ(Buffer(0).samples_y, 4) << "declined: nothing changed";
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Scan resolution of image on disk is different from buffer!\n"
                                                 "Do you want to reconfigure buffers ?\n"
                                                 "Images in other buffers will be erased."});
  boxes_.QueueAnswer(kIdYes);
  EXPECT_EQ(Load("small"), 1);
  EXPECT_EQ(Buffer(0).samples_y, 3);
  EXPECT_EQ(Buffer(5).samples_y, 3);
  // The fixture's sample 1 again, so the image itself was loaded after the resizing.
  EXPECT_EQ(Buffer(0).samples[1], 4100);
}

TEST_F(DataFileTest, FitToBuffersResamples)
{
  // A 4 x 4 file into 2 x 2 buffers is shrunk by averaging 2 x 2 blocks.
  MakeFixture(4, 4);
  for (int i = 0; i < 16; ++i) Buffer(0).samples[i] = static_cast<uint16_t>(i * 10);
  ASSERT_EQ(Save('1', 0, 0, "big"), 1);
  MakeFixture(2, 2);
  ASSERT_EQ(Load("big", 0, true), 1);
  const std::vector<uint16_t> shrunk(Buffer(0).samples, Buffer(0).samples + 4);
  // Samples are ten times their index. The first block holds 0, 10, 40 and 50 with a mean of 25,
  // the next one 20, 30, 60 and 70 with a mean of 45.
  EXPECT_EQ(shrunk, (std::vector<uint16_t>{25, 45, 105, 125}));

  // A 2 x 2 file into 3 x 3 buffers is expanded by linear interpolation.
  for (int i = 0; i < 4; ++i) Buffer(0).samples[i] = static_cast<uint16_t>(std::vector<int>{0, 200, 400, 600}[i]);
  ASSERT_EQ(Save('1', 0, 0, "tiny"), 1);
  MakeFixture(3, 3);
  ASSERT_EQ(Load("tiny", 0, true), 1);
  const std::vector<uint16_t> expanded(Buffer(0).samples, Buffer(0).samples + 9);
  // Corner samples are kept. The middle of the first row is halfway between 0 and 200, the middle
  // of the first column halfway between 0 and 400, and the centre is 300, the mean of all four.
  EXPECT_EQ(expanded, (std::vector<uint16_t>{0, 100, 200, 200, 300, 400, 400, 500, 600}));
}

TEST_F(DataFileTest, EnlargingBeyondTheExpandLimitSaysWhichSizeAndLoadsOn)
{
  // 2000 samples a line is more than the enlargement handles: one message for the rows and one
  // for the columns, and the load still succeeds.
  MakeFixture(1, 1000);
  ASSERT_EQ(Save('1', 0, 0, "wide"), 1);
  MakeFixture(1, 2000);
  // Fitting to the buffers asks no question about the differing sizes, so the two messages are the
  // only boxes.
  EXPECT_EQ(Load("wide", 0, true), 1);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Error in 'expand' parameter: NewSamplesPerLine",
                                                  "Error in 'expand_one_column' parameter: SamplesPerLine"}));
  // The valid count covers the whole enlarged line, not the 1000 samples in the file.
  EXPECT_EQ(Buffer(0).valid_count, 2000);
}

TEST_F(DataFileTest, ALiveLoadUpdatesThePointSpectroscopyCalibrationWithoutASpectroscopyFile)
{
  // The loaded images bring their own calibration: outside the view-only state the live
  // point-spectroscopy page takes it, whether or not a spectroscopy file lies beside the image.
  MakeFixture();
  ASSERT_EQ(Save('1', 0, 1, "plain"), 1);
  auto page = std::make_unique<SpectroscopyPage>();  // too large for the stack
  // The global gets a bare pointer while the unique_ptr keeps ownership, so the slot must be
  // emptied before this test ends.
  g_spectroscopyPages[0] = page.get();
  struct CalibrationLog : SpectroscopyServicesStandIn {
    std::vector<int> slots;
    void UpdateCalibration(int slot) override { slots.push_back(slot); }
  } log;
  RegisterSpectroscopyServices(&log);
  const struct {
    int32_t viewOnly;
    std::vector<int> updated;
  } cases[] = {{0, {0}}, {1, {}}};
  for (const auto& c : cases) {
    // With view-only off, slot 0 is updated once per load; with it on, no slot is.
    g_viewOnly = c.viewOnly;
    log.slots.clear();
    ASSERT_EQ(Load("plain"), 1);
    EXPECT_EQ(log.slots, c.updated) << "view-only " << c.viewOnly;
  }
  // Both the service and the page live in this function, so their registrations are withdrawn
  // before they are destroyed.
  g_viewOnly = 0;
  RegisterSpectroscopyServices(nullptr);
  g_spectroscopyPages[0] = nullptr;
}

TEST_F(DataFileTest, OpenCommandPreparesEveryLoadedBuffer)
{
  MakeFixture();
  ASSERT_EQ(Save('1', 0, 1, "open"), 1);
  // These flags are set to values the open command has to clear, so the zeros checked below cannot
  // be leftovers of the fixture.
  Buffer(0).controller_enabled = Buffer(1).controller_enabled = 1;
  Buffer(1).frame_complete = 1;
  Buffer(1).fft_flag = 1;
  // Forgets earlier controller calls, so the first one found later was made by the open command.
  controller_.calls.clear();
  struct Case {
    bool all;
    int count;
  } cases[] = {{true, 2}, {false, 1}};
  for (const Case& c : cases) {
    // The switch decides how many images of the file are taken: two with it on, one with it off.
    g_loadAllImages = c.all;
    int count = 0;
    ASSERT_EQ(LoadFileIntoBuffers(nullptr, 0, "", "", "open", count), 1);
    EXPECT_EQ(count, c.count);
  }
  // The switch is a global, so it is set back for the tests that follow.
  g_loadAllImages = true;
  EXPECT_EQ(controller_.calls.front(), "DefineScan 0");
  EXPECT_EQ(Buffer(0).controller_enabled, 0);
  EXPECT_EQ(Buffer(1).frame_complete, 0);
  EXPECT_EQ(Buffer(1).fft_flag, 0);
  EXPECT_EQ(g_scanSettings.show_points, 1);
  int count = 0;
  EXPECT_EQ(LoadFileIntoBuffers(nullptr, 0, "", "", "absent", count), 0);
}

// Loading a file forgets the scan-line cursor of each loaded buffer's tile at once, not only at
// its next redraw: the pixels the cursor saved belong to the image before.
TEST_F(DataFileTest, ALoadForgetsTheLoadedTilesLineCursors)
{
  MakeFixture();
  ASSERT_EQ(Save('1', 0, 1, "open"), 1);
  struct Tiles : DisplayServicesStandIn {
    std::vector<int> forgotten;
    void MarkLineCursorNotDrawn(int window) override { forgotten.push_back(window); }
  } tiles;
  RegisterDisplayServices(&tiles);
  Buffer(0).tile_index = 3;
  Buffer(1).tile_index = 5;
  g_loadAllImages = true;
  int count = 0;
  ASSERT_EQ(LoadFileIntoBuffers(nullptr, 0, "", "", "open", count), 1);
  ASSERT_EQ(count, 2);
  // The notice carries the tile index and not the buffer number: buffers 0 and 1 sit in tiles 3
  // and 5, and are reported in that order.
  EXPECT_EQ(tiles.forgotten, (std::vector<int>{3, 5}));
  RegisterDisplayServices(nullptr);
}

TEST_F(DataFileTest, SingleImageLoadsIntoItsOwnBufferWithoutQuestions)
{
  MakeFixture();
  ASSERT_EQ(Save('3', 0, 1, "undo1"), 1);
  const std::vector<uint16_t> image1(Buffer(1).samples, Buffer(1).samples + 12);
  std::memset(Buffer(0).samples, 0, 24);
  std::memset(Buffer(1).samples, 0, 24);
  // The start buffer and the wanted image are both 1: image 1 goes into buffer 1, where it came
  // from.
  ASSERT_EQ(Load("undo1", 1, false, 1), 1);
  EXPECT_EQ(std::vector<uint16_t>(Buffer(1).samples, Buffer(1).samples + 12), image1);
  EXPECT_EQ(Buffer(0).samples[1], 0) << "image 0 is skipped";
  EXPECT_TRUE(BoxTexts().empty());
}

// The same four bytes after a 3-byte prefix are read in three ways: singly, as words with the low
// byte first (0x0201), and with the bytes swapped (0x0102). Text lines may end in either line
// break, and may hold values up to 65535.
TEST_F(DataFileTest, RawSampleReaderFormats)
{
  WriteBytes(dir_ / "raw.bin", std::string("HDR\x01\x02\x03\x04", 7));
  WriteBytes(dir_ / "raw.txt", "12\r\n65535\n7\r\n0\r\n");
  struct Case {
    const char* file;
    int64_t skip;
    SampleFormat format;
    std::vector<uint16_t> expected;
  } cases[] = {
      {"raw.bin", 3, SampleFormat::Byte, {1, 2, 3, 4}},
      {"raw.bin", 3, SampleFormat::Word, {0x0201, 0x0403}},
      {"raw.bin", 3, SampleFormat::WordSwapped, {0x0102, 0x0304}},
      {"raw.txt", 0, SampleFormat::Text, {12, 65535, 7, 0}},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> out(c.expected.size());
    const int32_t columns = static_cast<int32_t>(c.expected.size()) / 2;
    ASSERT_EQ(ReadImageSamples((dir_ / c.file).string(), c.skip, c.format, 2, columns, out.data()), 0) << c.file;
    EXPECT_EQ(out, c.expected) << c.file;
  }
  std::vector<uint16_t> out(4);
  // Four words need 8 bytes, but only 4 follow the prefix.
  EXPECT_EQ(ReadImageSamples((dir_ / "raw.bin").string(), 3, SampleFormat::Word, 2, 2, out.data()), -1) << "short read";
}

TEST(ImageResample, ExpandShrinkAndArea)
{
  // Rows first, then columns, end points meeting.
  const uint16_t source[4] = {0, 300, 600, 900};  // 2 x 2
  uint16_t expanded[16] = {};
  ExpandImage(source, 2, expanded, 4, 4, 0, 0, 1, 1);
  const std::vector<uint16_t> e(expanded, expanded + 16);
  // Both directions are cut into thirds: 300 across gives steps of 100 and 600 down gives steps of
  // 200, so the second sample of the second row is 300.
  EXPECT_EQ(e, (std::vector<uint16_t>{0, 100, 200, 300, 200, 300, 400, 500, 400, 500, 600, 700, 600, 700, 800, 900}));

  // Three columns onto two: positions 0, 0, 1; then the two rows onto one.
  const uint16_t row[6] = {10, 20, 30, 40, 50, 60};  // 2 x 3
  uint16_t shrunk[2] = {};
  ShrinkImage(row, 3, 2, shrunk, 2, 1);
  EXPECT_EQ(shrunk[0], 30);  // mean of 15 and 45
  EXPECT_EQ(shrunk[1], 45);  // mean of 30 and 60

  BufferRecord a{};
  BufferRecord b{};
  std::vector<uint16_t> sa(20 * 20);
  // The target starts filled with 7, a value the source never holds, so any write to it can be
  // seen.
  std::vector<uint16_t> sb(4 * 4, 7);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) sa[y * 20 + x] = static_cast<uint16_t>(x * 100);
  a.samples = sa.data();
  a.samples_x = a.samples_y = 20;
  b.samples = sb.data();
  b.samples_x = b.samples_y = 4;
  // The call still returns 1 when it leaves the target as it was, so the result does not tell
  // whether samples were written.
  EXPECT_EQ(ResampleArea(a, b, 5.0f, 5.0f, 5.9f, 5.0f), 1);
  EXPECT_EQ(sb[0], 7) << "an area of 10 samples or fewer is left alone";
  EXPECT_EQ(ResampleArea(a, b, 17.7f, 16.0f, 2.0f, 1.0f), 1);  // corners ordered: x 2..17
  // The source value is 100 times its column. Columns 2 to 17 spread over four targets give steps
  // of 5, so columns 2, 7, 12 and 17 are taken; the 17.7 in the call counts as 17.
  EXPECT_EQ(sb[0], 200);
  EXPECT_EQ(sb[1], 700);
  EXPECT_EQ(sb[3], 1700);
}

}  // namespace
}  // namespace quorra::test
