// Profiles and spectroscopy data files: golden bytes, round trips and the reader's refusals.
#include <gtest/gtest.h>

#include <QObject>

#include "control/controller_base.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "file_fixture.h"
#include "platform/cformat.h"
#include "platform/window_registry.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_controls.h"
#include "spectroscopy/page_cursors.h"
#include "spectroscopy/page_files.h"
#include "spectroscopy/page_tools.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_data_file.h"
#include "spectroscopy/spectroscopy_point_record.h"
#include "spectroscopy/sweep_definition.h"

namespace quorra::test {
namespace {

// Checks how profiles and spectroscopy data files are written to disk and read back into a page.
// Some tests compare the written bytes with stored golden files; others assemble a file as text
// and binary blocks, load it into a live page or a viewer and inspect the fields. A data file
// names its profile, so loading one also loads that profile from the Plots folder, and a test that
// needs a special profile must save it before the load. Buffers 0 to 25 hold the first channel,
// and buffer b + 26 holds the second channel of buffer b. Tests that replace global pointers put
// the previous ones back themselves.
const std::string kGolden = std::string(QUORRA_TEST_DATA_DIR) + "/files/";

using ProfileFiles = FileTest;

// The body writes nothing: iv.pro is already in the Plots folder when the test starts, so this
// compares the file the fixture left there byte for byte.
TEST_F(ProfileFiles, WriterMatchesTheGoldenProfile)
{
  EXPECT_EQ(ReadBytes(root + "Plots/iv.pro"), ReadBytes(kGolden + "iv.pro"));
}

TEST_F(ProfileFiles, ReadBackGivesTheSameControlsWithControlTwoReducedToItsLabel)
{
  const SpectroscopyProfile written = DefaultIvProfile();
  const SpectroscopyProfile& read = page->profile;
  for (int c = 0; c < 9; ++c) {
    EXPECT_STREQ(read.labels[c], written.labels[c]) << c;
    // Control 2 comes back with its label alone, so its unit, code and maximum cannot equal what
    // was written; the empty code and the zero maximum are checked after the loop.
    if (c == 2) continue;
    EXPECT_STREQ(read.units[c], written.units[c]) << c;
    EXPECT_STREQ(read.codes[c], written.codes[c]) << c;
    EXPECT_EQ(read.maximum[c], written.maximum[c]) << c;
  }
  EXPECT_STREQ(read.codes[2], "");
  EXPECT_EQ(read.maximum[2], 0);
  EXPECT_STREQ(read.displayModes, "YYYYYYYYYY");
  EXPECT_EQ(read.fixAllowed[1], 1);
  EXPECT_EQ(read.options[10], 1) << "B11 is on by default";
  EXPECT_EQ(page->fixed_index, -1) << "control 5 may not be held fixed";
}

TEST_F(ProfileFiles, OptionLinesAndOverlongTextsAndABadIndex)
{
  // Each text is longer than its field and is cut to leave room for the closing zero: 60 letters
  // become 39, "millivolts" becomes "millivolt" and "S1xyz" becomes "S1x".
  const std::string longLabel(60, 'L');
  WriteBytes(root + "Plots/edge.pec", "SPECTROSCOPY PROFILE 5.1\r\n-\r\nLA  1 " + longLabel +
                                          "\r\nUN  1 millivolts\r\nCD  1 S1xyz\r\n"
                                          "OF 0 1\r\nCB 0 1111\r\nB8 0 1\r\nLA  9 late\r\nLA  3 never\r\nEND 0 0\r\n");
  page->pageKind = 1;
  // These fields start with values that differ from the expected result or, for the switch, from
  // the file's. "CB 0 1111" would turn switch 1 on; it stays '0' while the other three digits are
  // taken and the rest is filled with '0'.
  page->profile.options[7] = 0;
  page->digitalStates[1] = '0';
  page->y_gain = 5;
  // A bad index ends the reading with a warning but is no failure: the load returns 0 and keeps
  // what came before it.
  ASSERT_EQ(LoadProfile(*page, "edge"), 0);
  EXPECT_EQ(std::string(page->profile.labels[1]), std::string(39, 'L'));
  EXPECT_STREQ(page->profile.units[1], "millivolt");
  EXPECT_STREQ(page->profile.codes[1], "S1x");
  EXPECT_EQ(page->slowSweep, 1);
  EXPECT_EQ(page->gainDependence, 0);
  EXPECT_EQ(page->y_gain, 1.0f) << "without the gain option the gain is 1";
  EXPECT_EQ(page->profile.options[7], 1);
  EXPECT_STREQ(page->digitalStates, "101100000") << "the EC switch stays the page's";
  EXPECT_STREQ(page->profile.labels[3], "") << "reading stopped at index 9";
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text, "index out of range");
}

// The closing line's index is checked like any other: an END with index 12 is warned about,
// and what was read before it stays.
TEST_F(ProfileFiles, AnEndLineWithABadIndexIsWarnedAbout)
{
  WriteBytes(root + "Plots/end.pro", "SPECTROSCOPY PROFILE 5.1\r\n-\r\nLA  3 Tunnel\r\nEND 12 0\r\n");
  ASSERT_EQ(LoadProfile(*page, "end"), 0);
  EXPECT_STREQ(page->profile.labels[3], "Tunnel");
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text, "index out of range");
}

// The input's max output in the profile ("OM 3") says at which converter end the LIMIT is off
// and which sign the sweep record's limit takes.
TEST_F(ProfileFiles, TheInputsMaxOutputSignsTheLimitAndItsOffEnd)
{
  // Sign times typed limit decides both results. With max output -10 and -11 typed the product is
  // +11, or 36043.7 in converter codes, held to 32767, and that upper end is "OFF". With +11 typed
  // it ends at -32767, which is a real limit. A limit of 2 stays inside: -1 x 2 x 3276.7 =
  // -6553.4.
  struct Case {
    float maxOutput;
    float typed;
    bool off;
    float sent;  // sign of the max output x limit x 3276.7, held to the converter's codes
  } cases[] = {
      {-10, -11, true, 32767},  {-10, 11, false, -32767},  {10, 11, true, 32767},
      {10, -11, false, -32767}, {-10, 2, false, -6553.4f},
  };
  for (const Case& c : cases) {
    // Only the "OM 3" line changes between rows; the input's own range stays -10 to 10. Output 1
    // is described as well because the sweep defined below runs on it.
    WriteBytes(root + "Plots/lim.pro", FormatC("SPECTROSCOPY PROFILE 5.1\r\n-\r\nLA  3 Current\r\nUN  3 V\r\n"
                                               "MI  3 -10.0\r\nMA  3 10.0\r\nOM  3 %f\r\nCD  3 I1\r\n"
                                               "LA  1 Bias\r\nUN  1 V\r\nMI  1 -10.0\r\nMA  1 10.0\r\n"
                                               "OM  1 10.0\r\nCD  1 S1\r\nEND 0 0\r\n",
                                               double(c.maxOutput)));
    ASSERT_EQ(LoadProfile(*page, "lim"), 0);
    EXPECT_EQ(TakeInputLimit(*page, c.typed) == "OFF", c.off) << c.maxOutput << " " << c.typed;
    page->output_low = -1;
    page->output_high = 1;
    ASSERT_EQ(DefineSweep(*page, 1), 0);
    // DefineSweep hands its record to the test's controller, which keeps it here; without this
    // check the next line would read an empty optional.
    ASSERT_TRUE(controller.fast.has_value());
    EXPECT_FLOAT_EQ(controller.fast->limit, c.sent) << c.maxOutput << " " << c.typed;
  }
}

TEST_F(ProfileFiles, AProfileWithoutAveragingSwitchesItOff)
{
  // Only fast point-spectroscopy sweeps of a profile with "Average Input" (B2) show "Average".
  struct Case {
    int kind, slowScan, averageInput, averaging;
  } cases[] = {{0, 0, 1, 2}, {0, 0, 0, 0}, {0, 1, 1, 0}, {1, 0, 1, 0}};
  for (const Case& c : cases) {
    page->pageKind = c.kind;
    // The page kind selects the extension that LoadProfile adds to the bare name: .pec for kind 1,
    // .pro for kind 0.
    WriteBytes(
        root + (c.kind ? "Plots/avg.pec" : "Plots/avg.pro"),
        FormatC("SPECTROSCOPY PROFILE 5.1\r\n-\r\nOF 0 %d\r\nB2 0 %d\r\nEND 0 0\r\n", c.slowScan, c.averageInput));
    // Set again for each row, because a load that switches averaging off leaves 0 behind and the
    // next row could then pass or fail for the wrong reason.
    page->averaging_mode = 2;
    ASSERT_EQ(LoadProfile(*page, "avg"), 0);
    EXPECT_EQ(page->averaging_mode, c.averaging) << c.kind << c.slowScan << c.averageInput;
  }
}

TEST_F(ProfileFiles, MissingProfileGivesDefaultRangesAndFails)
{
  // The failed load does not leave the old profile in place: the controls hold the default label
  // and range afterwards, and the caller learns of it by the -1 and the one message.
  EXPECT_EQ(LoadProfile(*page, "absent"), -1);
  EXPECT_STREQ(page->profile.labels[5], "LABEL");
  EXPECT_EQ(page->profile.maximum[0], 10.0f);
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text, "Spectroscopy: unable to load >" + root + "Plots/absent.pro<");
}

// A page with two curves of 4 points in buffers A and B and the second channel on.
class DataFiles : public FileTest {
 protected:
  // The model number is a global, so the old value is kept here and put back in TearDown. Buffers
  // 0 and 1 with their second channels 26 and 27 get the curves.
  void SetUp() override
  {
    FileTest::SetUp();
    previousModel = g_controllerModel;
    g_controllerModel = 300;
    page->data_channels = 4;
    page->user_channels = 4;
    page->store_aux = 1;
    page->aux_input_id = 2;
    page->out_dspl_low = -1;  // inside the x limits of the profile, so that a load keeps them
    page->out_dspl_high = 1;
    page->multiBufferCount = 2;
    page->z_v_to_angs = 12.5f;
    page->max_z_volt = 220;
    page->convers_coeff = 1;
    page->Parameter_11 = page->Parameter_22 = 0;
    std::strcpy(page->comments, "first\r\nsecond");
    std::strcpy(page->fileNames[0], "curve\xE9");
    // A single byte above 127 shows whether names pass through the file as Latin-1 without being
    // converted.
    std::strcpy(page->bufferInfo[1].assoc_image_n, "image7");
    page->bufferInfo[1].assoc_imid_ole = 45000.25;
    for (int b : {0, 1, 26, 27}) {
      for (int i = 0; i < 4; ++i) {
        SpectroscopyPoint& p = page->buffers[b].points[i];
        // The y value depends on the buffer as well as the point: point 1 is -1 in buffer 0, 0.25
        // in buffer 1 and 31.5 in buffer 26. A block that lands in the wrong buffer is therefore
        // noticed. Directions alternate between 0 and 1.
        p = {0.5f * i, 1.25f * b - i, 0.5f * i, static_cast<uint8_t>(i & 1), {}, 1};
      }
    }
    // One gap inside a curve, so that the valid flags are tested and not just the values.
    page->buffers[1].points[2].valid = 0;
  }
  void TearDown() override
  {
    g_controllerModel = previousModel;
    FileTest::TearDown();
  }
  int32_t previousModel = 300;
};

TEST_F(DataFiles, SettingsFormMatchesTheGoldenFile)
{
  // No curves are asked for here and the buffer is -1, so the file holds the settings alone. Byte
  // equality is possible because date and time are written from g_dateText and g_timeText, not
  // from the running clock.
  ASSERT_EQ(SaveDataFile(*page, root + "settings.ivs", false, -1, false), 0);
  EXPECT_EQ(ReadBytes(root + "settings.ivs"), ReadBytes(kGolden + "settings.ivs"));
}

TEST_F(DataFiles, TextBlockMatchesTheGoldenFile)
{
  // Switches the data block from binary records to text lines; the save that follows takes buffer
  // 1 only.
  page->ascii_format = 1;
  ASSERT_EQ(SaveDataFile(*page, root + "one.ivs", true, 1, false), 0);
  EXPECT_EQ(ReadBytes(root + "one.ivs"), ReadBytes(kGolden + "one_text.ivs"));
}

TEST_F(DataFiles, BinaryRoundTripIsIdenticalApartFromDateAndTime)
{
  ASSERT_EQ(SaveDataFile(*page, root + "a.ivs", true, 0, true), 0);
  auto viewer = Viewer();
  int other = 0, select = 0;
  ASSERT_EQ(LoadDataFile(*viewer, root + "a.ivs", -1, &other, &select), 0);
  EXPECT_EQ(select, 0) << "a multi-buffer file shows its first buffer";
  for (int b : {0, 1, 26, 27})
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(viewer->buffers[b].points[i].y, page->buffers[b].points[i].y) << b << " " << i;
      EXPECT_EQ(viewer->buffers[b].points[i].valid, page->buffers[b].points[i].valid) << b << " " << i;
    }
  EXPECT_STREQ(viewer->comments, "first\r\nsecond");
  EXPECT_STREQ(viewer->fileNames[0], "curve\xE9") << "Latin-1 letters stay";
  // The second save gets another date and time, which shows that these two texts are the only
  // difference between the files.
  std::strcpy(g_dateText, "24.12.2030");
  std::strcpy(g_timeText, "23:59:59");
  viewer->viewOnly = 0;
  ASSERT_EQ(SaveDataFile(*viewer, root + "b.ivs", true, 0, true), 0);
  std::string a = ReadBytes(root + "a.ivs");
  std::string b = ReadBytes(root + "b.ivs");
  // The sizes are compared while the stamps are still in: old and new ones have the same length,
  // 10 and 8 characters, so any other change in length shows up here. Only then are the stamps cut
  // out and the rest compared.
  ASSERT_EQ(a.size(), b.size());
  for (const char* text : {"01.02.2026", "10:20:30"}) a.replace(a.find(text), std::strlen(text), "");
  for (const char* text : {"24.12.2030", "23:59:59"}) b.replace(b.find(text), std::strlen(text), "");
  EXPECT_EQ(a, b);
}

TEST_F(DataFiles, SavingWithoutAProfileNameWarnsAndStillWritesTheCurves)
{
  // The quick save of the tool bar, with automatic saving on so that a failure would switch it off.
  std::snprintf(g_spectroscopyLastFolder[0], kLastFolderSize, "%s", root.c_str());
  // The file name of buffer A gives the name on disk, noprofile.ivs, in the folder set above.
  std::strcpy(page->fileNames[0], "noprofile");
  page->auto_save = 1;
  page->profileName[0] = '\0';
  EXPECT_EQ(SavePageData(*page, 0, false, nullptr), SaveOutcome::Written);
  // The folder table is global. It is emptied right after the save, before any check, so that no
  // later test saves into this test's folder.
  std::memset(g_spectroscopyLastFolder, 0, sizeof g_spectroscopyLastFolder);
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text, "profile name =0 !!");
  EXPECT_EQ(page->auto_save, 1);
  const std::string bytes = ReadBytes(root + "noprofile.ivs");
  EXPECT_EQ(bytes.find("profile_name"), std::string::npos);
  EXPECT_NE(bytes.find("\ndata          4\n"), std::string::npos) << "the curve of buffer A is in the file";
  // The closing key is padded to 14 columns and ends with a line feed. The reader refuses a last
  // line without that line feed, so the test looks for it at the very end of the file.
  const std::string end = "last_entry    \n";
  EXPECT_TRUE(bytes.size() > end.size() && bytes.compare(bytes.size() - end.size(), end.size(), end) == 0)
      << "the file is complete";
}

TEST_F(DataFiles, SingleBufferFileIsRedirectedWithItsOtherChannel)
{
  page->store_aux = 1;
  // Buffer 2 and its second channel 28 get different constants, 7 and 9, so the checks can tell
  // which one went where.
  for (int i = 0; i < 4; ++i) {
    page->buffers[2].points[i] = {1, 7, 1, 0, {}, 1};
    page->buffers[28].points[i] = {1, 9, 1, 0, {}, 1};
  }
  ASSERT_EQ(SaveDataFile(*page, root + "c.ivs", true, 2, false), 0);
  auto viewer = Viewer();
  int other = 0, select = 0;
  // Target 5 moves both channels: 2 goes to 5, and 28 goes to 5 + 26 = 31. The second channel is
  // reported through "other" and the target buffer through "select".
  ASSERT_EQ(LoadDataFile(*viewer, root + "c.ivs", 5, &other, &select), 0);
  EXPECT_EQ(viewer->buffers[5].points[3].y, 7);
  EXPECT_EQ(viewer->buffers[31].points[3].y, 9);
  EXPECT_EQ(other, 1);
  EXPECT_EQ(select, 5);
}

// Files written by hand around a header that names the profile.
class HandWrittenFiles : public DataFiles {
 protected:
  // Gives the opening lines only; the caller adds its own lines and the closing last_entry. Keys
  // are padded so that values begin at column 14. The profile "iv" means iv.pro or iv.pec,
  // depending on the kind of the page that loads it.
  std::string Header(const char* software = "RA2002R 5.3", int version = 7)
  {
    return FormatC("ZU RORA\nsoftware      %s\nFileVersion   %d\nprofile_name  iv\n", software, version);
  }
  // Writes the bytes over the same h.ivs each time and loads them. Both result fields are cleared
  // first so that a value left by an earlier load cannot satisfy a check. Buffer -1 leaves the
  // blocks in the buffers the file names.
  int Load(const std::string& bytes, SpectroscopyPage& target, int buffer = -1)
  {
    WriteBytes(root + "h.ivs", bytes);
    other = select = 0;
    return LoadDataFile(target, root + "h.ivs", buffer, &other, &select);
  }
  // One text line with the count, followed directly by 20 bytes per point with nothing between the
  // records. All points share the same y, so a test can recognise a block by that number wherever
  // it lands; x is the point's index.
  static std::string Block(int count, float y)
  {
    std::string bytes = FormatC("data          %d\n", count);
    for (int i = 0; i < count; ++i) {
      SpectroscopyPoint p{static_cast<float>(i), y, 0, 0, {}, 1};
      uint8_t record[20];
      EncodePoint(p, record);
      bytes.append(reinterpret_cast<const char*>(record), 20);
    }
    return bytes;
  }
  int other = 0, select = 0;
};

// Each row breaks one thing: the software mark, the line feed of the last line, the length of the
// comments, the missing profile name, and a text block that promises two points but holds one.
// Every load gets a fresh viewer, so no row depends on what a refused file left behind.
TEST_F(HandWrittenFiles, RefusalsCarryTheirCodes)
{
  struct Case {
    std::string bytes;
    int expected;
  } cases[] = {
      {Header("XX1999 5.3") + "last_entry    \n", kSpsFileBadSoftware},
      {Header() + "last_entry    ", kSpsFileUnreadable},
      {Header() + "comments      " + std::string(500, 'c') + "\nlast_entry    \n", kSpsFileUnreadable},
      {"ZU RORA\nsoftware      RA2002R 5.3\nlast_entry    \n", kSpsFileCannotOpen},
      {Header() + "ascii_format  TRUE\nbuffer_id     0\ndata          2\n1.0 2.0\n", kSpsFileUnreadable},
  };
  for (const Case& c : cases) {
    auto viewer = Viewer();
    EXPECT_EQ(Load(c.bytes, *viewer), c.expected) << c.bytes.substr(0, 60);
  }
}

// Even rounding takes 301 to 300 and 1 to 0, both accepted. The counts 0 and 2049 are out of
// range: the page keeps its own count and the reading ends at that line, yet the load still
// returns 0.
TEST_F(HandWrittenFiles, PointCountsFromOneTo2048AreTakenRoundedDownToEven)
{
  struct Case {
    const char* line;
    int user, data;  // expected; -1 keeps the page's 50 / 10
    bool readOn;     // the line after it is read
  } cases[] = {
      {"user_channels 301", 300, -1, true}, {"user_channels 1", 0, -1, true},      {"user_channels 0", 50, -1, false},
      {"data_channels 1", -1, 0, true},     {"data_channels 2049", -1, 10, false},
  };
  for (const Case& c : cases) {
    auto viewer = Viewer();
    viewer->user_channels = 50;
    viewer->data_channels = 10;
    ASSERT_EQ(Load(Header() + c.line + "\ninput_limit   3.0\nlast_entry    \n", *viewer), 0) << c.line;
    // The limit stands on the line after the count, so it serves as a probe: 3 means that reading
    // went on, 0 that it stopped.
    EXPECT_EQ(viewer->input_limit, c.readOn ? 3.0f : 0.0f) << c.line;
    if (c.user >= 0) {
      EXPECT_EQ(viewer->user_channels, c.user) << c.line;
    }
    if (c.data >= 0) {
      EXPECT_EQ(viewer->data_channels, c.data) << c.line;
    }
  }
  // A data block of a single point is read; one of 0 points ends the reading before it.
  for (int count : {1, 0}) {
    auto viewer = Viewer();
    ASSERT_EQ(
        Load(Header() + "buffer_id     0\n" + Block(count, 6.5f) + "input_limit   3.0\nlast_entry    \n", *viewer), 0);
    EXPECT_EQ(viewer->buffers[0].points[0].valid, count == 1 ? 1u : 0u) << count;
    EXPECT_EQ(viewer->buffers[0].points[0].y, count == 1 ? 6.5f : 0.0f) << count;
    EXPECT_EQ(viewer->input_limit, count == 1 ? 3.0f : 0.0f) << count;
  }
}

TEST_F(HandWrittenFiles, ARefusedProfileOrScannerLosesNoCurves)
{
  // A single marked point in buffer D. If it is still valid after a refusal, the file was turned
  // away before any curve was cleared.
  page->buffers[3].points[0] = {1, 2, 1, 0, {}, 1};
  std::string other = "ZU RORA\nsoftware      RA2002R 5.3\nprofile_name  other.pro\nlast_entry    \n";
  EXPECT_EQ(Load(other, *page), kSpsFileOtherProfile);
  EXPECT_EQ(page->buffers[3].points[0].valid, 1u);

  BufferRecord image{};
  image.calibration.values[kCalZSens] = 0.0000004f;  // "%f" writes it as 0.000000
  BufferRecord* previous = g_bufferTable[0];
  // The scanner comparison uses the current image buffer, so a local record is put in slot 0 and
  // made current. The pointer must be taken out again before the record goes out of scope.
  g_bufferTable[0] = &image;
  const int32_t previousCurrent = g_currentBuffer;
  g_currentBuffer = 0;
  const std::string ownFile =
      "ZU RORA\nsoftware      RA2002R 5.3\nz_v_to_angs   0.000000\nprofile_name  iv\nlast_entry    \n";
  EXPECT_EQ(Load(ownFile, *page), kSpsFileOtherScanner) << "a value below 0.000001 comes back as 0 and differs";
  EXPECT_EQ(page->buffers[3].points[0].valid, 1u);
  image.calibration.values[kCalZSens] = 0.0f;
  EXPECT_EQ(Load(ownFile, *page), 0) << "equal as read back";
  // The load just accepted is not expected to keep the marker, so it is set again before the last
  // refusal.
  page->buffers[3].points[0] = {1, 2, 1, 0, {}, 1};
  const std::string otherScanner =
      "ZU RORA\nsoftware      RA2002R 5.3\nz_v_to_angs   3.5\nprofile_name  iv\nlast_entry    \n";
  EXPECT_EQ(Load(otherScanner, *page), kSpsFileOtherScanner);
  EXPECT_EQ(page->buffers[3].points[0].valid, 1u);
  g_bufferTable[0] = previous;
  g_currentBuffer = previousCurrent;
}

TEST_F(HandWrittenFiles, AMissingProfileLeavesTheControlsAndNamesNoFolder)
{
  // This profile lies in the folder above Plots, exactly where "../evil.pro" would lead. The
  // reader drops the folder part and looks for Plots/evil.pro, which does not exist, so the load
  // fails and the label "Mine" stays.
  WriteBytes(root + "evil.pro", "SPECTROSCOPY PROFILE 5.1\n-\nLA  1 Evil\nEND 0 0\n");
  auto viewer = Viewer();
  std::strcpy(viewer->profile.labels[1], "Mine");
  EXPECT_EQ(Load("ZU RORA\nsoftware      RA2002R 5.3\nprofile_name  ../evil.pro\nlast_entry    \n", *viewer),
            kSpsFileProfileMissing);
  EXPECT_STREQ(viewer->profile.labels[1], "Mine");
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text, "Spectroscopy: unable to load >" + root + "Plots/evil.pro<");
  // A backslash separates folders too: "..\iv.pro" is reduced to iv.pro, which is found in Plots.
  EXPECT_EQ(Load("ZU RORA\nsoftware      RA2002R 5.3\nprofile_name  ..\\iv.pro\nlast_entry    \n", *viewer), 0);
  EXPECT_STREQ(viewer->profileName, "iv");
}

TEST_F(HandWrittenFiles, OpeningAFileWithAMissingProfileNamesTheProfileBeforeTheFile)
{
  WriteBytes(root + "gone.ivs", "ZU RORA\nsoftware      RA2002R 5.3\nprofile_name  gone.pro\nlast_entry    \n");
  auto viewer = Viewer();
  // Empties the list so that the two boxes counted below come from the opening alone.
  messages.Clear();
  EXPECT_EQ(OpenPageDataFile(*viewer, -1, root + "gone.ivs", &select, nullptr), kSpsFileProfileMissing);
  ASSERT_EQ(messages.Boxes().size(), 2u);
  EXPECT_EQ(messages.Boxes()[0].text, "Spectroscopy: unable to load >" + root + "Plots/gone.pro<");
  // OpenPageDataFile adds this second message for the refusal code; the first names the profile
  // path that was tried.
  EXPECT_EQ(messages.Boxes()[1].text, "SPS file is unable to read profile file");
}

// The five scanner values as a file carries them ahead of its profile name.
std::string ScannerLines(float zSens, float maxZVolt, float conversion, float zPercent, float maxBias)
{
  // The "%-14s" pads each key so that its value starts at column 14, where the reader takes it.
  // "%f" writes six decimals, so smaller parts of a value do not reach the file.
  return FormatC("%-14s%f\n%-14s%f\n%-14s%f\n%-14s%f\n%-14s%f\n", "z_v_to_angs", zSens, "max_z_volt", maxZVolt,
                 "convers_coeff", conversion, "Parameter_11", zPercent, "Parameter_22", maxBias);
}

TEST_F(HandWrittenFiles, AViewedFileShowsZInTheRangeAndUnitOfItsScanner)
{
  // z range = z percent x maximum z voltage x 0.02; its product with the z sensitivity picks the unit.
  struct Case {
    float zSens, maxZVolt, zPercent;
    float range;
    const char* unit;
    // The divisor turns angstroms into the chosen unit: 8,600 / 10 = 860 nm, and 200,000 / 10,000
    // = 20 micrometres. The range itself stays in volts, as 100 x 215 x 0.02 = 430.
    float divisor;
  } cases[] = {
      {5, 100, 10, 20, " \xC5", 1},          // 100 A
      {20, 215, 100, 430, "nm", 10},         // 8,600 A
      {400, 250, 100, 500, "\xB5m", 10000},  // 200,000 A
  };
  for (const Case& c : cases) {
    auto viewer = Viewer();
    // What the current scanner gave the viewer before the file.
    viewer->zRange = 7;
    std::strcpy(viewer->zUnitText, "xx");
    viewer->zUnitFactor = 3;
    ASSERT_EQ(Load("ZU RORA\nsoftware      RA2002R 5.3\nFileVersion   7\n" +
                       ScannerLines(c.zSens, c.maxZVolt, 1.5f, c.zPercent, 10) + "profile_name  iv\nlast_entry    \n",
                   *viewer),
              0);
    EXPECT_FLOAT_EQ(viewer->zRange, c.range) << c.zSens;
    EXPECT_STREQ(viewer->zUnitText, c.unit) << c.zSens;
    EXPECT_EQ(viewer->zUnitFactor, c.divisor) << c.zSens;
    EXPECT_EQ(viewer->z_v_to_angs, c.zSens);
    EXPECT_EQ(viewer->convers_coeff, 1.5f);
  }
}

TEST_F(HandWrittenFiles, AnElectrochemistryPageTakesTheFilesScannerValues)
{
  // Pages of kind 1 look for the .pec form of the name, so the electrochemistry profile has to be
  // saved under that extension before either load.
  ASSERT_EQ(SaveProfile(DefaultEcProfile(), root + "Plots/iv.pec"), 0);
  auto viewer = Viewer();
  page->viewOnly = 0;
  // The same file goes into a view-only page and a live one; both must end up with the five values
  // of the file.
  for (SpectroscopyPage* target : {viewer.get(), page.get()}) {
    target->pageKind = 1;
    ASSERT_EQ(Load("ZU RORA\nsoftware      RA2002R 5.3\nFileVersion   7\n" + ScannerLines(7.5f, 150, 2.5f, 80, 12) +
                       "profile_name  iv\nlast_entry    \n",
                   *target),
              0)
        << int(target->viewOnly);
    EXPECT_EQ(target->z_v_to_angs, 7.5f) << int(target->viewOnly);
    EXPECT_EQ(target->max_z_volt, 150.0f);
    EXPECT_EQ(target->convers_coeff, 2.5f);
    EXPECT_EQ(target->Parameter_11, 80.0f);
    EXPECT_EQ(target->Parameter_22, 12.0f);
  }
}

TEST_F(HandWrittenFiles, AViewedFilesProfileNameGivesItsMicroscopeAndInputNames)
{
  // The letter comes from the start of the name, and even the short "AF" is enough for 'A'. "AC"
  // gives sub mode 'M' only together with the force microscope: "STM AC iv" keeps '0'. Input names
  // follow from both, so input 4 reads Amplitude, Deflection or Current.
  struct Case {
    const char* profile;
    char letter, subMode;
    const char* input4;
    const char* input2;
  } cases[] = {
      {"AFM AC iv", 'A', 'M', "Amplitude", "Phase"},
      {"AFM contact", 'A', '0', "Deflection", "Friction"},
      {"STM AC iv", 'S', '0', "Current", "Aux In"},
      {"AF", 'A', '0', "Deflection", "Friction"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SaveProfile(DefaultIvProfile(), root + "Plots/" + c.profile + ".pro"), 0);
    auto viewer = Viewer();
    // Both letters start out as the opposite of what is expected, so a load that leaves them alone
    // fails the check.
    viewer->microscopeLetter = c.letter == 'A' ? 'S' : 'A';
    viewer->subModeLetter = c.subMode == 'M' ? '0' : 'M';
    ASSERT_EQ(Load(std::string("ZU RORA\nsoftware      RA2002R 5.3\nprofile_name  ") + c.profile + "\nlast_entry    \n",
                   *viewer),
              0)
        << c.profile;
    EXPECT_EQ(viewer->microscopeLetter, c.letter) << c.profile;
    EXPECT_EQ(viewer->subModeLetter, c.subMode) << c.profile;
    EXPECT_STREQ(viewer->inputChannels[4].name, c.input4) << c.profile;
    EXPECT_STREQ(viewer->inputChannels[2].name, c.input2) << c.profile;
  }
  // A live page goes by the first image buffer's microscope.
  BufferRecord image{};
  // The profile in this header is plain "iv", which names neither microscope nor mode, so the 'A'
  // and 'M' found afterwards can only come from this image record.
  image.op_mode = 'A';
  image.sub_mode = 'M';
  BufferRecord* previous = g_bufferTable[0];
  g_bufferTable[0] = &image;
  page->viewOnly = 0;
  page->subModeLetter = '0';
  EXPECT_EQ(Load(Header() + "last_entry    \n", *page), 0);
  g_bufferTable[0] = previous;
  EXPECT_EQ(page->microscopeLetter, 'A');
  EXPECT_EQ(page->subModeLetter, 'M');
  EXPECT_STREQ(page->inputChannels[4].name, "Amplitude");
}

TEST_F(HandWrittenFiles, WholeNumbersReadAsFloatsStayWithinAnInt)
{
  auto viewer = Viewer();
  // These values are parsed as floats and then stored as integers, and converting 1e18 or a NaN
  // directly would be undefined in C++. The first is held at 2,000,000,000, the NaN becomes 0 and
  // an ordinary 1 passes unchanged.
  ASSERT_EQ(Load(Header() + "ylogaxis      0 1e18\nylogaxis      1 nan\nylogaxis      2 1\nlast_entry    \n", *viewer),
            0);
  EXPECT_EQ(viewer->ylogaxis[0], 2000000000);
  EXPECT_EQ(viewer->ylogaxis[1], 0);
  EXPECT_EQ(viewer->ylogaxis[2], 1);
}

// Where a block goes: an old file's second-channel mark (buffer id 26) is the second channel of the
// target buffer (t + 26, so buffer Z when the file keeps its own buffers), in a multi-buffer file
// too, whose set then shows that block in every buffer; coordinates of a buffer other than A to Z
// go into buffer A's table when binary and are dropped when text; any sweep index is taken.
TEST_F(HandWrittenFiles, BlocksGoWhereTheirBufferIdsSend)
{
  // All three outputs in use, so that the page keeps any of them as the swept one.
  SpectroscopyProfile profile = DefaultIvProfile();
  std::strcpy(profile.labels[5], "Out 2");
  std::strcpy(profile.labels[8], "Out 3");
  ASSERT_EQ(SaveProfile(profile, root + "Plots/iv.pro"), 0);
  // Two coordinate pairs, (1, 2) and (3, 4), as 16-bit numbers with the low byte first. The length
  // is given because the text contains zero bytes and would otherwise end at the first one.
  const std::string pairs("\x01\x00\x02\x00\x03\x00\x04\x00", 8);
  struct Case {
    const char* what;
    std::string body;
    int version;
    int target;
    std::vector<std::pair<int, float>> ys;  // buffer, y of its point 1 (0: no valid point)
    int other;
    int coordinateA;  // buffer A's first coordinate pair's x
    int sweepIndex;
  } cases[] = {
      {"old mark, own buffers",
       "buffer_id     0\n" + Block(2, 4) + "buffer_id     26\n" + Block(2, 8),
       5,
       -1,
       {{0, 4}, {25, 8}, {26, 0}},
       1,
       77,
       1},
      {"old mark into buffer F",
       "buffer_id     2\n" + Block(2, 4) + "buffer_id     26\n" + Block(2, 8),
       5,
       5,
       {{5, 4}, {31, 8}, {2, 0}},
       1,
       77,
       1},
      {"old mark, multi-buffer",
       "multiple_buff 3\nbuffer_id     0\n" + Block(2, 4) + "buffer_id     1\n" + Block(2, 5) + "buffer_id     26\n" +
           Block(2, 8),
       5,
       -1,
       {{0, 8}, {1, 8}, {13, 8}, {25, 8}, {26, 0}},
       1,
       77,
       1},
      {"version 6 keeps 26", "buffer_id     26\n" + Block(2, 8), 6, -1, {{26, 8}, {25, 0}}, 1, 77, 1},
      {"binary pairs of buffer 30", "buffer_id     30\nassoc_image_co2\n" + pairs, 7, -1, {}, 1, 1, 1},
      {"text pairs of buffer 30",
       "ascii_format  TRUE\nbuffer_id     30\nassoc_image_co2\n3 4\n5 6\n",
       7,
       -1,
       {},
       1,
       77,
       1},
      {"binary pairs of buffer D", "buffer_id     3\nassoc_image_co2\n" + pairs, 7, -1, {}, 0, 77, 1},
      {"sweep index 3", "sweep_index   3\n", 7, -1, {}, 0, 77, 3},
      {"sweep index 8", "sweep_index   8\n", 7, -1, {}, 0, 77, 8},
  };
  for (const Case& c : cases) {
    auto viewer = Viewer();
    // A mark that no file here contains: 77 afterwards means that buffer A's table was not
    // written, 1 that the pairs of buffer 30 went into it.
    viewer->imageCoordinates[0][0][0] = 77;
    // In the second row target 5 moves block 2 to 5 and the old mark 26 to 5 + 26 = 31. In the
    // multi-buffer row the marked block comes last and replaces the blocks with y 4 and 5, so
    // every buffer checked from 0 to 25 shows 8. Version 6 takes 26 literally.
    ASSERT_EQ(
        Load(Header("RA2002R 5.3", c.version) + c.body + "input_limit   2.5\nlast_entry    \n", *viewer, c.target), 0)
        << c.what;
    for (const auto& [buffer, y] : c.ys) {
      EXPECT_EQ(viewer->buffers[buffer].points[1].valid, y != 0 ? 1u : 0u) << c.what << " buffer " << buffer;
      EXPECT_EQ(viewer->buffers[buffer].points[1].y, y) << c.what << " buffer " << buffer;
    }
    EXPECT_EQ(other, c.other) << c.what;
    EXPECT_EQ(viewer->imageCoordinates[0][0][0], c.coordinateA) << c.what;
    EXPECT_EQ(viewer->input_limit, 2.5f) << c.what << ": the blocks were read past";
    EXPECT_EQ(viewer->sweep_index, c.sweepIndex) << c.what;
  }
  // Pairs of a buffer from A to Z go into that buffer's own table: for D the second pair is 3, 4.
  // The indexes are buffer, pair, and x or y.
  auto viewer = Viewer();
  ASSERT_EQ(Load(Header() + "buffer_id     3\nassoc_image_co2\n" + pairs + "last_entry    \n", *viewer), 0);
  EXPECT_EQ(viewer->imageCoordinates[3][1][0], 3);
  EXPECT_EQ(viewer->imageCoordinates[3][1][1], 4);
  ASSERT_EQ(Load(Header("RA2002R 5.3", 6) + "buffer_id     25\n" + Block(2, 4) + "last_entry    \n", *viewer), 0);
  EXPECT_EQ(viewer->bufferTags[25].biasTarget, 2) << "files before version 7 were measured at the tip";
}

// A header key counts wherever its padded form stands in a line, its value still read from column
// 14; the keys that follow the header, and the two header keys that must begin the line, count
// only at its start.
TEST_F(HandWrittenFiles, HeaderKeysCountAnywhereInALineTheOthersOnlyAtItsStart)
{
  // The viewer's own smoothing value serves as a mark: it must still be 2 after a line that has
  // the key in its middle.
  auto viewer = Viewer();
  viewer->smooth_fctr = 2;
  ASSERT_EQ(Load(Header() + "comments      see last_entry    here\ninput_limit   2.5\n"
                            "x             7.5 dwell_time    \nx             1 Microscp_type \n"
                            "x             9 smooth_fctr   \nlast_entry    \n",
                 *viewer),
            0);
  EXPECT_EQ(viewer->input_limit, 2.5f) << "a later key in a comment does not end the reading";
  EXPECT_STREQ(viewer->comments, "see last_entry    here");
  EXPECT_EQ(viewer->dwell_time, 7.5f) << "a header key in the middle of the line, its value from column 14";
  EXPECT_EQ(viewer->fileMicroscopeType, 0) << "the microscope type counts only at the start";
  EXPECT_EQ(viewer->smooth_fctr, 2) << "a key after the header counts only at the start";

  // Lines shorter than a key's width, as a hand-edited file may hold them: the later keys know
  // them when they are the key alone, trailing blanks aside; the header keys do not.
  std::strcpy(viewer->comments, "typed before");
  viewer->cycle_preset = 4;
  // The refusal comes only at the last line, so the lines before it have already taken effect. The
  // comments are emptied although the load fails, while the two fields with unusable lines keep 4
  // and 2.
  ASSERT_EQ(Load(Header() + "buffer_id     0\n" + Block(3, 2.5f) +
                     "cycle_preset\nsmooth_fct\ncomments\nsmooth_fctr 6\nlast_entry",
                 *viewer),
            kSpsFileUnreadable)
      << "without its line feed the last line is not whole";
  EXPECT_STREQ(viewer->comments, "") << "a bare comments line empties the box";
  EXPECT_EQ(viewer->cycle_preset, 4) << "a header key needs its full width";
  EXPECT_EQ(viewer->smooth_fctr, 2) << "a key and a value within the width is no key";
  ASSERT_EQ(Load(Header() + "buffer_id     0\n" + Block(3, 2.5f) + "comments  \nlast_entry\n", *viewer), 0)
      << "an unpadded last line ends the reading";
  EXPECT_EQ(viewer->buffers[0].points[2].y, 2.5f);
}

TEST_F(HandWrittenFiles, LongImageNamesAreCutAndIndexesHeldInTheCurve)
{
  auto viewer = Viewer();
  // The index lines stand ahead of the curve in the file, yet they end up within its 4 points:
  // 9999 becomes 3, the last point, and -5 becomes 0. The plot number 7 is held at 3, and the
  // 400-letter name keeps 255 letters.
  ASSERT_EQ(
      Load(Header() + "buffer_id     0\nassoc_image_n " + std::string(400, 'n') +
               "\nfirst_channel 9999\ncursor_channel2 -5 9999\nsplit_plot_id 7\n" + Block(4, 1) + "last_entry    \n",
           *viewer),
      0);
  EXPECT_EQ(std::strlen(viewer->bufferInfo[0].assoc_image_n), 255u);
  EXPECT_EQ(viewer->first_channel, 3);
  EXPECT_EQ(viewer->cursors[0], 0);
  EXPECT_EQ(viewer->cursors[1], 3);
  EXPECT_EQ(viewer->split_plot_id, 3);
}

TEST_F(HandWrittenFiles, TextBlockWithoutMarkersTakesItsDirectionsFromTheSweep)
{
  auto viewer = Viewer();
  // Direction 1 runs from the high end to the low one, so the step is (0 - 1) / 3 and point 1 was
  // commanded to 1 - 1/3 = 0.667. Its measured x stays the 0.5 of the file; the two are kept
  // apart.
  ASSERT_EQ(Load(Header() + "output_low    0.0\noutput_high   1.0\nsweep_dir     1\nascii_format  TRUE\n"
                            "buffer_id     0\ndata          3\n1.0 5.0\n0.5 6.0\n0.0 7.0\nlast_entry    \n",
                 *viewer),
            0);
  const SpectroscopyPoint* p = viewer->buffers[0].points;
  EXPECT_EQ(p[1].x, 0.5f);
  EXPECT_EQ(p[1].y, 6.0f);
  EXPECT_EQ(p[1].valid, 1u);
  EXPECT_EQ(p[1].direction, 1) << "a Down sweep falls";
  EXPECT_FLOAT_EQ(p[1].commanded, 1.0f - 1.0f / 3) << "rebuilt with the step (end - start) / n";
}

// A curve buffer's block with the points (x, y), all valid.
std::string PointBlock(std::initializer_list<std::pair<float, float>> points)
{
  std::string bytes = FormatC("data          %d\n", static_cast<int>(points.size()));
  for (const auto& [x, y] : points) {
    // The given x is stored both as the measured and as the commanded value, with direction 0.
    SpectroscopyPoint p{x, y, x, 0, {}, 1};
    uint8_t record[20];
    EncodePoint(p, record);
    bytes.append(reinterpret_cast<const char*>(record), 20);
  }
  return bytes;
}

TEST_F(HandWrittenFiles, ALoadedFileIsBroughtWithinItsProfile)
{
  // A time sweep whose time per point lies between 10^0 and 10^3 and whose x display is coded "F".
  SpectroscopyProfile profile = DefaultIvProfile();
  std::strcpy(profile.codes[1], "T1");
  std::strcpy(profile.codes[4], "F1");
  profile.minimum[0] = 0;
  profile.maximum[0] = 3;
  ASSERT_EQ(SaveProfile(profile, root + "Plots/time.pro"), 0);
  auto viewer = Viewer();
  // Forgets the calls made so far, so that the count checked below belongs to this load alone.
  SpectroscopyServicesStandInObject().ClearCalls();
  ASSERT_EQ(Load("ZU RORA\nsoftware      RA2002R 5.3\nprofile_name  time\ndwell_time    5000.0\n"
                 "output_low    -5.0\noutput_high   3.0\nlast_entry    \n",
                 *viewer),
            0);
  EXPECT_EQ(viewer->dwell_time, 1000.0f) << "clamped to 10^3";
  EXPECT_EQ(viewer->output_low, 0.0f) << "a time sweep runs from 0";
  EXPECT_EQ(viewer->curveColorIndex, 254) << "the controls were set up for the profile";
  EXPECT_EQ(SpectroscopyServicesStandInObject().CallCount("IsPlotMenuShown"), 2)
      << "the main window's plot menus of both live viewers were rebuilt";
}

// A viewed file's sweep was never laid out: its time per point comes from the file's dwell time
// and sweep range, and the read-outs between the cursors (points 10 and 30) go by it.
TEST_F(HandWrittenFiles, AViewedFileTimesItsPointsFromItsDwellAndRange)
{
  // The count line, then 100 records with x equal to the index and y constantly 1, so an integral
  // over the curve is just the number of points times their time.
  std::string block = "data          100\n";
  for (int i = 0; i < 100; ++i) {
    SpectroscopyPoint p{static_cast<float>(i), 1, static_cast<float>(i), 0, {}, 1};
    uint8_t record[20];
    EncodePoint(p, record);
    block.append(reinterpret_cast<const char*>(record), 20);
  }
  // The time shown is 20 steps, from point 10 to 30: 5000 microseconds give 100 ms, 20000 give 400
  // ms. The integral counts both end points: 21 x 1 nA x 0.005 s = 0.105 nA*s. The
  // electrochemistry page shows seconds, the other milliseconds.
  struct Case {
    int kind;
    const char* timeCode;  // control 0
    const char* timeUnit;
    const char* sweepCode;  // control 1
    const char* dwell;
    int direction;
    float perPoint;  // microseconds
    const char* time;
    const char* integral;  // electrochemistry: 21 points of |1 - 0| over their time
  } cases[] = {
      // "U": |1 - 0| / (100 x 2) x 10^6, doubled for a cycle.
      {0, "U0", "V/s", "S1", "2.0", kSweepUp, 5000, "100.00[ms]", nullptr},
      {0, "U0", "V/s", "S1", "2.0", kSweepDown, 5000, "100.00[ms]", nullptr},
      {0, "U0", "V/s", "S1", "2.0", kSweepCycleUp, 10000, "200.00[ms]", nullptr},
      {1, "U0", "V/s", "S1", "2.0", kSweepUp, 5000, "0.10[s]", "0.105[nA*s]"},
      {1, "U0", "V/s", "S1", "2.0", kSweepCycleDown, 10000, "0.20[s]", "0.210[nA*s]"},
      // "S": a sweep of 2 s, or of 2,000 ms when the time axis counts in milliseconds.
      {0, "S0", "s", "S1", "2.0", kSweepUp, 20000, "400.00[ms]", nullptr},
      {0, "S0", "ms", "S1", "2000.0", kSweepUp, 20000, "400.00[ms]", nullptr},
      // "H": 4 sweeps a second; any other letter: the dwell in milliseconds per point.
      {0, "H0", "Hz", "S1", "4.0", kSweepUp, 2500, "50.00[ms]", nullptr},
      {0, "C0", "ms", "S1", "3.0", kSweepUp, 3000, "60.00[ms]", nullptr},
  };
  for (const Case& c : cases) {
    SpectroscopyProfile profile = c.kind == 1 ? DefaultEcProfile() : DefaultIvProfile();
    std::strcpy(profile.codes[0], c.timeCode);
    std::strcpy(profile.units[0], c.timeUnit);
    std::strcpy(profile.codes[1], c.sweepCode);
    profile.modes[0] = 0;
    // The limits of control 0 are powers of ten here, as in the time sweep test before. From
    // 10^-10 to 10^10 they leave every dwell value of the table alone, including 2000.0.
    profile.minimum[0] = -10;
    profile.maximum[0] = 10;
    // The unit of the measured input is fixed here because it appears in the integral's text as
    // "nA*s".
    std::strcpy(profile.units[3], "nA");
    ASSERT_EQ(SaveProfile(profile, root + (c.kind == 1 ? "Plots/timed.pec" : "Plots/timed.pro")), 0);
    auto viewer = Viewer();
    viewer->pageKind = c.kind;
    const std::string what = std::string(c.timeCode) + " " + c.timeUnit + " " + std::to_string(c.direction);
    ASSERT_EQ(Load(std::string("ZU RORA\nsoftware      RA2002R 5.3\nFileVersion   7\nprofile_name  timed\n") +
                       "output_low    0.0\noutput_high   1.0\nsweep_dir     " + std::to_string(c.direction) +
                       "\ndwell_time    " + c.dwell +
                       "\ndata_channels 100\ncursor_channel2 10 30\n"
                       "buffer_id     0\n" +
                       block + "last_entry    \n",
                   *viewer),
              0)
        << what;
    EXPECT_FLOAT_EQ(viewer->timePerPoint, c.perPoint) << what;
    const IntegralReadout readout = MakeIntegralReadout(*viewer);
    EXPECT_EQ(readout.time, c.time) << what;
    if (c.integral) {
      EXPECT_EQ(readout.integral, c.integral) << what;
    }
  }
}

// With the profile's gain option on, a file's gain scales the ranges of its gain-dependent controls:
// the measured input's limits and the swept output's allowed range are the profile's times the gain
// (a gain of 1,000 or more divided by 1,000 first); controls that do not follow the gain keep theirs.
TEST_F(HandWrittenFiles, AFilesGainScalesTheInputLimitsAndTheSweepRange)
{
  SpectroscopyProfile profile = DefaultIvProfile();
  profile.optionFlags = 2;              // gain
  std::strcpy(profile.codes[1], "U7");  // an output of its own range, swept
  profile.minimum[1] = -5;
  profile.maximum[1] = 5;
  std::strcpy(profile.codes[3], "I2");
  profile.minimum[3] = -20;
  profile.maximum[3] = 20;
  profile.gainDependent[1] = profile.gainDependent[3] = 1;
  ASSERT_EQ(SaveProfile(profile, root + "Plots/gain.pro"), 0);
  // Worked from input limits of 20 and output limits of 5: gain 100 gives 2000 and 500, gain 0.1
  // gives 2 and 0.5. Gain 1000 counts as 1 and leaves 20 and 5, gain 10000 counts as 10 and gives
  // 200 and 50. In the last row the controls do not follow the gain.
  struct Case {
    const char* gain;
    bool dependent;       // controls 1 and 3 follow the gain
    float input, output;  // the limits are -value .. +value
  } cases[] = {
      {"100.0", true, 2000, 500}, {"1000.0", true, 20, 5}, {"0.1", true, 2, 0.5f},
      {"10000.0", true, 200, 50}, {"100.0", false, 20, 5},
  };
  for (const Case& c : cases) {
    // The dependence is part of the profile file, so the file has to be written again before each
    // load.
    profile.gainDependent[1] = profile.gainDependent[3] = c.dependent ? 1 : 0;
    ASSERT_EQ(SaveProfile(profile, root + "Plots/gain.pro"), 0);
    auto viewer = Viewer();
    ASSERT_EQ(Load(std::string("ZU RORA\nsoftware      RA2002R 5.3\nFileVersion   7\nprofile_name  gain\n") +
                       "output_low    -1.0\noutput_high   1.0\ninput_low     -1.0\ninput_high    1.0\n"
                       "sweep_index   1\ny_gain        " +
                       c.gain + "\nlast_entry    \n",
                   *viewer),
              0)
        << c.gain;
    const std::string what = std::string(c.gain) + (c.dependent ? " dependent" : " fixed");
    // The page keeps the gain as the file states it; the division by 1,000 enters only the limits.
    EXPECT_FLOAT_EQ(viewer->y_gain, std::stof(c.gain)) << what;
    EXPECT_FLOAT_EQ(viewer->yLimitLow[0], -c.input) << what;
    EXPECT_FLOAT_EQ(viewer->yLimitHigh[0], c.input) << what;
    EXPECT_FLOAT_EQ(viewer->outputRangeLow, -c.output) << what;
    EXPECT_FLOAT_EQ(viewer->outputRangeHigh, c.output) << what;
    EXPECT_FLOAT_EQ(viewer->input_low, -1.0f) << what << ": the shown range lies within the limits";
  }
  // Without the gain option the file's gain is dropped.
  profile.optionFlags = 0;
  // The controls are marked as dependent again, so the missing option alone must bring the gain
  // back to 1 and leave the input limit at 20.
  profile.gainDependent[1] = profile.gainDependent[3] = 1;
  ASSERT_EQ(SaveProfile(profile, root + "Plots/gain.pro"), 0);
  auto viewer = Viewer();
  ASSERT_EQ(
      Load("ZU RORA\nsoftware      RA2002R 5.3\nprofile_name  gain\ny_gain        100.0\nlast_entry    \n", *viewer),
      0);
  EXPECT_EQ(viewer->y_gain, 1.0f);
  EXPECT_FLOAT_EQ(viewer->yLimitHigh[0], 20.0f);
}

TEST_F(HandWrittenFiles, ARelativeBaselineIsComputedAgainFromTheCurveRead)
{
  auto viewer = Viewer();
  // y = 2x + 1: the baseline through points 0 and 2 is a = 2, b = 1, and a cursor on the curve
  // reads 0 relative to it.
  ASSERT_EQ(Load(Header() +
                     "baseline_rel  TRUE\nbaserel_cursorTRUE\nbaseline_ch   2 0 2\ncursor_channel2 1 3\n"
                     "buffer_id     0\n" +
                     PointBlock({{0, 1}, {1, 3}, {2, 5}, {3, 7}}) + "last_entry    \n",
                 *viewer),
            0);
  EXPECT_FLOAT_EQ(viewer->baselineA, 2.0f);
  EXPECT_FLOAT_EQ(viewer->baselineB, 1.0f);
  EXPECT_EQ(MakeCursorReadout(*viewer, 0, 1).y, "0.000");
}

// A file cut short inside a curve keeps what was read of it, and its reader is told that the file
// is not whole; the whole file is read without a word.
TEST_F(HandWrittenFiles, AFileCutShortInACurveIsShownAndReported)
{
  // The closing line is searched for to find where the block ends, so the cut below does not
  // depend on the header's length.
  const std::string whole = Header() + "buffer_id     0\n" + Block(4, 2.0f) + "last_entry    \n";
  const size_t blockEnd = whole.find("last_entry");
  struct Case {
    size_t size;
    int points;  // whole points read
    bool warned;
  } cases[] = {{whole.size(), 4, false}, {blockEnd - 30, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    messages.Clear();
    auto viewer = Viewer();
    // A cut binary block still loads with 0 and a message, unlike the short text block among the
    // refusals, which returns kSpsFileUnreadable.
    ASSERT_EQ(Load(whole.substr(0, c.size), *viewer), 0) << "what was read is shown";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(viewer->buffers[0].points[i].valid, i < c.points ? 1u : 0u) << i;
    EXPECT_EQ(viewer->buffers[0].points[1].y, 2.0f);
    ASSERT_EQ(messages.Boxes().size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_NE(messages.Boxes()[0].text.find("SPS file is cut short"), std::string::npos) << messages.Boxes()[0].text;
      EXPECT_NE(messages.Boxes()[0].text.find(root + "h.ivs"), std::string::npos) << "the file is named";
    }
  }
}

TEST_F(HandWrittenFiles, AnElectrochemistryFileSendsItsOutputsAgainAndFindsItsCursorsByX)
{
  SpectroscopyProfile profile = DefaultEcProfile();
  std::strcpy(profile.codes[1], "S7");  // output 1 on the controller's output 9
  ASSERT_EQ(SaveProfile(profile, root + "Plots/iv.pec"), 0);
  ScopedImageBuffer image;
  page->pageKind = 1;
  page->viewOnly = 0;
  // Empties the record of outputs so that entries 0 and 1 are the ones this load sent.
  controller.dacs.clear();
  // A cycle 0 .. 2 .. 0: the cursors on the way back (x 1 and 2) find the first points of their x.
  const int result = Load(Header() +
                              "output1_value 0.25\nfixed_index   -1\nsweep_index   1\n"
                              "cursor_channel2 4 3\nbuffer_id     0\n" +
                              PointBlock({{0, 0}, {1, 1}, {2, 2}, {2, 2}, {1, 1}, {0, 0}}) + "last_entry    \n",
                          *page);
  ASSERT_EQ(result, 0);
  // Stops the test if fewer than two outputs were sent, since the next lines index the list
  // directly.
  ASSERT_GE(controller.dacs.size(), 2u);
  EXPECT_EQ(controller.dacs[0], std::make_pair(9, 0.25f)) << "output 1 again";
  EXPECT_EQ(controller.dacs[1].first, 0) << "then output channel 3";
  EXPECT_EQ(page->cursors[0], 1);
  EXPECT_EQ(page->cursors[1], 2);
}

TEST_F(HandWrittenFiles, AViewedAcModeSweepKeepsToTheControllersFrequencies)
{
  SpectroscopyProfile profile = DefaultIvProfile();
  std::strcpy(profile.codes[1], "M1");
  ASSERT_EQ(SaveProfile(profile, root + "Plots/ac.pro"), 0);
  QObject window;
  // The AC mode window is registered for the length of the test. The registry holds a pointer to a
  // local object, so it has to be cleared again before the test returns.
  RegisterWindow(WindowId::AcMode, &window);
  struct Case {
    // The upper end of the sweep picks the range: 400 fits within 5 to 500, while 600 does not and
    // gets the wide range from 0.2 to 1000. The limits are written to control 1 and to control 4
    // alike.
    const char* high;
    float min, max;
  } cases[] = {{"600.0", 0.2f, 1000.0f}, {"400.0", 5.0f, 500.0f}};
  for (const Case& c : cases) {
    auto viewer = Viewer();
    EXPECT_EQ(Load(std::string("ZU RORA\nsoftware      RA2002R 5.3\nprofile_name  ac\noutput_high   ") + c.high +
                       "\nlast_entry    \n",
                   *viewer),
              0);
    for (int control : {1, 4}) {
      EXPECT_EQ(viewer->profile.minimum[control], c.min) << c.high << " " << control;
      EXPECT_EQ(viewer->profile.maximum[control], c.max) << c.high << " " << control;
    }
  }
  RegisterWindow(WindowId::AcMode, nullptr);
}

TEST_F(HandWrittenFiles, TheCellTakesTheGainAndSwitchesALiveElectrochemistryFileLeaves)
{
  // Gain option on: the file's gain 100 is taken after the profile. Word: gain code 16 (0.01, 0.1,
  // 1, 10, 100 in steps of 4), bit 1 the page's "EC" switch on, bit 0 the profile's first switch off.
  SpectroscopyProfile profile = DefaultEcProfile();
  // The value 2 is the gain option, as in the test of the gain's scaling; without it the file's
  // gain of 100 would be dropped and the word would carry the code for gain 1.
  profile.optionFlags = 3;
  ASSERT_EQ(SaveProfile(profile, root + "Plots/iv.pec"), 0);
  const std::string file = Header() + "y_gain        100.0\nlast_entry    \n";
  auto viewer = Viewer();
  viewer->pageKind = 1;
  // The viewer goes first, while the controller still holds -1. After the live load below that
  // check could no longer show anything.
  ASSERT_EQ(Load(file, *viewer), 0);
  EXPECT_EQ(controller.boolId, -1) << "a viewer's file leaves the live cell alone";
  page->pageKind = 1;
  page->viewOnly = 0;
  // Character 0 is the first switch, character 1 the "EC" switch. The second one is kept from the
  // page, not taken from the profile, and puts 2 into the word: 16 + 2 + 0 = 18.
  std::strcpy(page->digitalStates, "010000000");
  ASSERT_EQ(Load(file, *page), 0);
  EXPECT_EQ(page->y_gain, 100.0f);
  EXPECT_EQ(controller.boolId, 19);
  EXPECT_EQ(controller.boolValue, 18);
}

TEST_F(HandWrittenFiles, ALoadedProfileSetsTheCellAndCaptionsTheLiveViewer)
{
  ASSERT_EQ(SaveProfile(DefaultEcProfile(), root + "Plots/iv.pec"), 0);
  // Only a live electrochemistry page sends a word, 8 + 2 = 10, and only live pages are captioned.
  // The view-only page in the last row does neither, although it is of the electrochemistry kind.
  struct Case {
    int slot;
    int kind;
    int viewOnly;
    int word;  // -1 nothing sent
    int captions;
  } cases[] = {
      {1, 1, 0, 10, 1},  // gain 1 (code 8) and the "EC" switch
      {0, 0, 0, -1, 1},
      {5, 1, 1, -1, 0},
  };
  // The live viewers' frames are captioned with the loaded profile's name.
  struct Titles : SpectroscopyServicesStandIn {
    // Keeps slot and title in a list instead of showing them, so that both the number of captions
    // and their text can be compared.
    void SetViewerTitle(int slot, const std::string& title) override { shown.emplace_back(slot, title); }
    std::vector<std::pair<int, std::string>> shown;
  } titles;
  RegisterSpectroscopyServices(&titles);
  for (const Case& c : cases) {
    auto target = Viewer();
    target->viewerSlot = c.slot;
    target->pageKind = c.kind;
    target->viewOnly = static_cast<uint8_t>(c.viewOnly);
    std::strcpy(target->digitalStates, "010000000");
    // Back to -1 for each row, so that the word sent for the first page cannot be mistaken for one
    // sent by a later row.
    controller.boolId = controller.boolValue = -1;
    titles.shown.clear();
    ASSERT_EQ(LoadProfile(*target, "iv"), 0) << c.slot;
    EXPECT_EQ(controller.boolId, c.word < 0 ? -1 : 19) << c.slot;
    EXPECT_EQ(controller.boolValue, c.word) << c.slot;
    // Builds the list with as many copies of the pair as captions are expected; a count of 0 gives
    // an empty list, which means no caption at all.
    const std::vector<std::pair<int, std::string>> expected(c.captions, {c.slot, "iv"});
    EXPECT_EQ(titles.shown, expected) << c.slot;
  }
  // The registered object is local to this test, so it is taken out before it is destroyed.
  RegisterSpectroscopyServices(nullptr);
}

TEST_F(HandWrittenFiles, AnOnlineStartSwitchesTheLiveCellOn)
{
  // SwitchCellOnAtStart takes no argument and finds its page through this global table, so the
  // test page is put in slot 1 for the call. The old entry goes back before the checks.
  SpectroscopyPage* previous = g_spectroscopyPages[1];
  page->pageKind = 1;
  // All switches start off, so the '1' found afterwards and the 2 in the word, 8 + 2 = 10, both
  // come from the call.
  std::strcpy(page->digitalStates, "000000000");
  g_spectroscopyPages[1] = page.get();
  SwitchCellOnAtStart();
  g_spectroscopyPages[1] = previous;
  EXPECT_EQ(page->digitalStates[1], '1');
  EXPECT_EQ(controller.boolId, 19);
  EXPECT_EQ(controller.boolValue, 10) << "gain 1 (code 8) and the switch";
}

}  // namespace
}  // namespace quorra::test
