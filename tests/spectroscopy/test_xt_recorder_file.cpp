// The recorder's ".xt1"/".xts" files: exact lines, binary and text blocks, round trips, the
// older forms and the failures.
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/shell_state.h"
#include "data/settings_names.h"
#include "file_fixture.h"
#include "platform/message_service.h"
#include "spectroscopy/curve_rebuilding.h"
#include "spectroscopy/xt_recorder_file.h"

namespace quorra::test {
namespace {

// Exercises saving and loading of recorder files inside a temporary folder that stands in as the
// program folder. The setup also fixes the date and time texts, empties the recent lists and
// captures message boxes, so results do not depend on the machine or on an earlier test. A test
// fills a recorder through RecordTick or plain fields, saves it and compares the bytes, or loads a
// file into a recorder and checks its state. The globals are shared with the code under test, so
// the folder must be saved before it is replaced and put back afterwards.
class XtFileTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(folder.isValid());
    // Paths are built as root + name with no separator in between, so the slash has to be part of
    // root.
    root = folder.path().toStdString() + "/";
    // Copies all 256 bytes, here and back in TearDown, so g_programFolder must be at least as
    // large as savedFolder.
    std::memcpy(savedFolder, g_programFolder, sizeof savedFolder);
    std::snprintf(g_programFolder, sizeof g_programFolder, "%s", root.c_str());
    std::strcpy(g_dateText, "01.02.2026");
    std::strcpy(g_timeText, "10:20:30");
    std::memset(g_spectroscopyRecentFiles, 0, sizeof g_spectroscopyRecentFiles);
    InstallMessageService(&messages);
    rec = std::make_unique<XtRecorder>();
  }
  void TearDown() override
  {
    // The service is a member of the fixture and is destroyed with it, so the global pointer is
    // cleared first.
    InstallMessageService(nullptr);
    std::memcpy(g_programFolder, savedFolder, sizeof savedFolder);
  }
  // Ticks whose slots record `first`, first + 1, ... (In1 and In3 read meter inputs 2 and 0).
  void Record(int ticks, float first, bool scanning = false)
  {
    rec->recording = 1;
    // With a factor of 1 on both inputs the slots hold the very numbers fed in, and tests can
    // compare them exactly.
    rec->meterFactors[0] = rec->meterFactors[2] = 1.0f;
    for (int i = 0; i < ticks; ++i) {
      XtTickInput in;
      in.meter.values[2] = first + i;
      // The opposite sign tells the two channels apart: a mix-up of slots 0 and 2 would show in
      // the values.
      in.meter.values[0] = -(first + i);
      in.scanning = scanning ? 1 : 0;
      // A new frame every 100 ticks.
      // NOLINTNEXTLINE(bugprone-integer-division)
      in.frameTime = 46000.0 + i / 100;
      // The line number restarts after 256 ticks; below that it equals the tick index, which lets
      // a stamp be traced back to its tick.
      in.scanLine = i % 256;
      RecordTick(*rec, in);
    }
    rec->recording = 0;
  }
  // The file's bytes without its date and time lines.
  std::string WithoutDateAndTime(const std::string& path)
  {
    std::string bytes = ReadBytes(path);
    for (const char* key : {"date          ", "time          "}) {
      // The leading line feed ties the match to the start of a line. Erasing from at + 1 for (next
      // line feed - at) characters removes the line with its own line feed and keeps the one
      // before it.
      const size_t at = bytes.find(std::string("\n") + key);
      if (at != std::string::npos) bytes.erase(at + 1, bytes.find('\n', at + 1) - at);
    }
    return bytes;
  }

  QTemporaryDir folder;
  std::string root;
  char savedFolder[256] = {};
  TestMessageService messages;
  std::unique_ptr<XtRecorder> rec;
};

TEST_F(XtFileTest, SettingsFormLinesAreExact)
{
  rec->selected[2] = 1;
  rec->currentChannel = 2;
  rec->cursors[0] = 7;
  rec->displayMin[2] = -1.5f;
  ASSERT_EQ(SaveXtFile(*rec, root + "s.xt1", false), 0);
  const std::string bytes = ReadBytes(root + "s.xt1");
  // Keys are padded to 14 characters and the value follows directly, so "cursor_channel2 7 -1" is
  // the key cursor_channel followed by 2 7 -1. The text stops within slot 2, where the selected
  // source and the changed minimum appear; of the rest, just the closing line is checked.
  const std::string head =
      "ZU RORA\n"
      "software      RA2002R 5.3\n"
      "FileVersion   7\n"
      "date          01.02.2026\n"
      "time          10:20:30\n"
      "output_range  0.000000\n"
      "output_offset 500.000000\n"
      "max_sweeptime 5000.000000\n"
      "cursor_channel2 7 -1\n"
      "first_channel 0\n"
      "channel_sel   2\n"
      "xt_adj_all_ch FALSE\n"
      "IntegrateOn   FALSE\n"
      "ascii_format  FALSE\n"
      "buffer_id     0\n"
      "channel_color 0\n"
      "input_offset  -10.000000\n"
      "input_range   20.000000\n"
      "buffer_id     1\n"
      "channel_color 255\n"
      "input_offset  -10.000000\n"
      "input_range   20.000000\n"
      "buffer_id     2\n"
      "source_selctd 2\n"
      "channel_color 65280\n"
      "input_offset  -1.500000\n";
  EXPECT_EQ(bytes.substr(0, head.size()), head);
  // The closing line is 15 bytes long: the 14-character key and a line feed.
  EXPECT_EQ(bytes.substr(bytes.size() - 15), "last_entry    \n");
  EXPECT_EQ(g_spectroscopyRecentFiles[0][0][0], '\0');  // settings stay out of the recent list

  // Read back without data: exactly the named slot is selected and no sample is held.
  auto other = std::make_unique<XtRecorder>();
  // Selected beforehand so that the loop below proves that loading clears a slot the file does not
  // name.
  other->selected[5] = 1;
  ASSERT_EQ(LoadXtFile(*other, root + "s.xt1", false), 0);
  for (int s = 0; s < kXtSlots; ++s) EXPECT_EQ(other->selected[s], s == 2 ? 1 : 0) << s;
  EXPECT_FALSE(HasData(*other, -1));
  EXPECT_FLOAT_EQ(other->displayMin[2], -1.5f);
  EXPECT_EQ(other->cursors[0], 7);
}

TEST_F(XtFileTest, BinaryRoundTripOfAWrappedRingIsIdenticalApartFromDateAndTime)
{
  ApplyCapacity(*rec, 150, true);
  rec->selected[0] = rec->selected[2] = 1;
  std::strcpy(rec->labels[2], "Aux in");
  std::strcpy(rec->units[2], "mV");
  rec->cursors[1] = 40;
  rec->integrate = 1;
  // 170 ticks into 150 records overwrite the first 20, so the ring starts at index 20 and its
  // oldest value is 1 + 20 = 21.
  Record(170, 1.0f, true);
  ASSERT_EQ(rec->ringStart, 20);
  ASSERT_EQ(SaveXtFile(*rec, root + "a.xt1", true), 0);
  EXPECT_STREQ(g_spectroscopyRecentFiles[0][0], (root + "a.xt1").c_str());

  auto loaded = std::make_unique<XtRecorder>();
  ASSERT_EQ(LoadXtFile(*loaded, root + "a.xt1", true), 0);
  EXPECT_EQ(loaded->capacity, 150);
  EXPECT_EQ(loaded->ringStart, 20);
  EXPECT_EQ(ValueAt(*loaded, 0, 0), 21.0f);  // the oldest of the 170 ticks still held
  // ValueAt counts from the oldest record, so 149 is the last tick: -(1 + 169) = -170.
  EXPECT_EQ(ValueAt(*loaded, 2, 149), -170.0f);
  // The stamps are indexed by storage position, not by age: position 5 was overwritten by tick 150
  // + 5, whose scan line is 155.
  EXPECT_EQ(loaded->stamps[5].imageLine, 155);
  EXPECT_STREQ(loaded->labels[2], "Aux in");
  EXPECT_EQ(loaded->integrate, 1);
  EXPECT_EQ(loaded->sampleCount, 149);  // k - 1 of the 150 leading valid records
  EXPECT_EQ(loaded->saved, 1);

  // Another date and time make the second file differ in those two lines, so the comparison after
  // them covers all the other bytes.
  std::strcpy(g_dateText, "28.02.2027");
  std::strcpy(g_timeText, "23:59:01");
  ASSERT_EQ(SaveXtFile(*loaded, root + "b.xt1", true), 0);
  EXPECT_NE(ReadBytes(root + "a.xt1"), ReadBytes(root + "b.xt1"));
  EXPECT_EQ(WithoutDateAndTime(root + "a.xt1"), WithoutDateAndTime(root + "b.xt1"));
}

TEST_F(XtFileTest, TextBlocksCarryTimeAndValueAndInvalidRecordsComeBackInvalid)
{
  ApplyCapacity(*rec, 100, true);
  SetTimeBase(*rec, true);
  rec->selected[0] = 1;
  rec->asciiFormat = 1;
  Record(2, 5.0f);
  ASSERT_EQ(SaveXtFile(*rec, root + "t.xts", true), 0);
  const std::string bytes = ReadBytes(root + "t.xts");
  // The block has as many rows as the capacity, not as the ticks recorded: rows 0 and 1 hold the
  // samples, and the unused third row is marked by time -1 with value 0.
  EXPECT_NE(bytes.find("data          100\n0.000000e+000 \t5.000000e+000\n2.000000e-001 \t6.000000e+000\n"
                       "-1.000000e+000 \t0.000000e+000\n"),
            std::string::npos);
  // The frame time is 0 because the ticks were not scanning, though their line numbers are kept;
  // an unused record has line -1.
  EXPECT_NE(bytes.find("assoc_image_co100\n0.000000 \t0\n0.000000 \t1\n0.000000 \t-1\n"), std::string::npos);

  auto loaded = std::make_unique<XtRecorder>();
  ASSERT_EQ(LoadXtFile(*loaded, root + "t.xts", true), 0);
  EXPECT_EQ(loaded->samples[0][1].value, 6.0f);
  EXPECT_EQ(loaded->samples[0][1].screenX, 1);
  EXPECT_EQ(loaded->samples[0][2].valid, 0u);
  EXPECT_EQ(loaded->stamps[2].imageLine, -1);
}

TEST_F(XtFileTest, NeverRecordedDataFileHasNoDataLinesButEmptyStamps)
{
  ApplyCapacity(*rec, 100, true);
  rec->selected[4] = 1;
  ASSERT_EQ(SaveXtFile(*rec, root + "e.xt1", true), 0);
  const std::string bytes = ReadBytes(root + "e.xt1");
  EXPECT_EQ(bytes.find("data          "), std::string::npos);
  const size_t block = bytes.find("assoc_image_co100\n");
  // Must stop the test here: npos + 18 would wrap round to 17 and the checks below would read the
  // header.
  ASSERT_NE(block, std::string::npos);
  // The block's header line is 18 bytes, and 100 stamps of 16 bytes follow. Bytes 2 to 7 of a
  // stamp are not compared.
  const std::string stamps = bytes.substr(block + 18, 100 * 16);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(stamps.substr(i * 16, 2), std::string("\xFF\xFF", 2)) << i;  // image line -1
    EXPECT_EQ(stamps.substr(i * 16 + 8, 8), std::string(8, '\0')) << i;    // time 0.0
  }
  EXPECT_EQ(bytes.substr(block + 18 + 1600), "last_entry    \n");
}

TEST_F(XtFileTest, LoadFailuresAndClamps)
{
  const std::string head = "ZU RORA\nsoftware      RA2002R 5.3\nFileVersion   7\n";
  struct Case {
    const char* name;
    std::string text;
    int result;
  } cases[] = {
      {"missing file", "", -1},
      {"no line feed after last_entry", head + "last_entry    ", kXtFileUnreadable},
      {"other software", "ZU RORA\nsoftware      RA1999 4.0\nlast_entry    \n", kXtFileWrongSoftware},
      {"slot out of range", head + "buffer_id     24\nlast_entry    \n", -1},
      {"too long line", head + std::string(300, 'x') + "\nlast_entry    \n", kXtFileUnreadable},
      {"clamped values", head + "channel_sel   99\nfirst_channel 9999\nmax_sweeptime 0\nlast_entry    \n", 0},
  };
  for (const Case& c : cases) {
    const std::string path = root + "f.xt1";
    // The cases share one path, so the file of the case before must go, or "missing file" would
    // find one.
    std::remove(path.c_str());
    if (std::string(c.name) != "missing file") WriteBytes(path, c.text);
    auto loaded = std::make_unique<XtRecorder>();
    EXPECT_EQ(LoadXtFile(*loaded, path, true), c.result) << c.name;
    // These four checks also run after a failed load: the recorder must still hold usable indexes
    // and a period above zero.
    EXPECT_GE(loaded->currentChannel, 0) << c.name;
    EXPECT_LT(loaded->currentChannel, kXtSlots) << c.name;
    EXPECT_LT(loaded->ringStart, kXtMaxCapacity) << c.name;
    EXPECT_GT(SamplePeriod(*loaded), 0.0f) << c.name;
    if (c.result == 0) {
      // The values 99, 9999 and 0 in the file are pulled to the nearest allowed ones: the last
      // slot, the last ring position and one second.
      EXPECT_EQ(loaded->currentChannel, 23);
      EXPECT_EQ(loaded->ringStart, kXtMaxCapacity - 1);
      EXPECT_FLOAT_EQ(loaded->retainedSeconds, 1.0f);
    }
  }
}

TEST_F(XtFileTest, OlderFormsNameTheirSlotThroughControlCodes)
{
  // Version 6: the last SPSContrlDesc line decides; units and limits by control index.
  WriteBytes(root + "v6.xt1",
             "ZU RORA\nsoftware      RA2002R 5.3\nFileVersion   6\n"
             "SPSContrlDesc 3 S3\nSPSContrlDesc 3 S6\nSPSDlgUnit    6 pA extra\nSPSScaleMin   3 -4.5\n"
             "SPSScaleMax   7 9.0\nlast_entry    \n");
  // S6 replaces S3 and leads to slot 3. Control indexes are not slot numbers: unit index 6 and
  // minimum index 3 both reach slot 3, while maximum index 7 reaches slot 1. The unit ends at the
  // first space.
  ASSERT_EQ(LoadXtFile(*rec, root + "v6.xt1", true), 0);
  EXPECT_EQ(rec->currentChannel, 3);
  EXPECT_STREQ(rec->units[3], "pA");
  EXPECT_FLOAT_EQ(rec->lowerLimit[3], -4.5f);
  EXPECT_FLOAT_EQ(rec->upperLimit[1], 9.0f);
  EXPECT_EQ(rec->selected[3], 0);  // a versioned file selects only what it names

  // Version 0 (no FileVersion line): a profile names the slot, which is selected at the end.
  QDir(QString::fromStdString(root)).mkdir("Plots");
  WriteBytes(root + "Plots/old.pro", "SPECTROSCOPY PROFILE 5.1\n-\nLA  3 Current\nCD  3 S1\nEND 0 0\n");
  // The name ends in a carriage return, which must not become part of the profile's file name.
  WriteBytes(root + "v0.xt1", "ZU RORA\nsoftware      RA2002R 5.3\nprofile_name  old.pro\r\nlast_entry    \n");
  auto old = std::make_unique<XtRecorder>();
  ASSERT_EQ(LoadXtFile(*old, root + "v0.xt1", true), 0);
  // Code S1 in the profile's CD line leads to slot 4.
  EXPECT_EQ(old->currentChannel, 4);
  EXPECT_EQ(old->selected[4], 1);

  WriteBytes(root + "v1.xt1", "ZU RORA\nsoftware      RA2002R 5.3\nprofile_name  gone\nlast_entry    \n");
  EXPECT_EQ(LoadXtFile(*old, root + "v1.xt1", true), -1);
  // Calling back() on an empty list is undefined, so the test stops here if no message was shown.
  ASSERT_FALSE(messages.Boxes().empty());
  EXPECT_EQ(messages.Boxes().back().text, "unable to load >gone<");
}

TEST_F(XtFileTest, RecentListKeepsAListedPathWhereItIs)
{
  AddToXtFileHistory(1, "/d/a.xts");
  AddToXtFileHistory(1, "/d/b.xts");
  // Adding a.xts again must neither move it to the front nor list it twice; b.xts, added later,
  // stays first.
  AddToXtFileHistory(1, "/d/a.xts");
  EXPECT_STREQ(g_spectroscopyRecentFiles[1][0], "/d/b.xts");
  EXPECT_STREQ(g_spectroscopyRecentFiles[1][1], "/d/a.xts");
  AddToXtFileHistory(2, "/d/c.xts");
  EXPECT_EQ(g_spectroscopyRecentFiles[0][0][0], '\0');
}

}  // namespace
}  // namespace quorra::test
