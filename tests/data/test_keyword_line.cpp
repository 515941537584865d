/*
 * Checks the keyword line format of the settings files from both sides: the exact bytes the
 * writers produce, and what the readers make of bytes laid down by hand. A line carries its key in
 * the first fourteen columns, padded with spaces, and its value starts right behind them. Reading
 * goes from an open FileStream through ReadLine to KeyMatches or KeyIs, and then to a value reader
 * that works on the same line. A reading loop ends at the end marker or at the first ReadLine that
 * returns 0, so an unusable line hides everything after it.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "data/keyword_line.h"
#include "data/settings_io.h"

namespace fs = std::filesystem;
using namespace quorra;

namespace {

// The process id in the folder name keeps test programs running side by side apart. Tests within
// one process share the path, so SetUp clears what an earlier one may have left.
class KeywordLineFile : public ::testing::Test {
 protected:
  void SetUp() override
  {
    dir_ = fs::path(::testing::TempDir()) / ("keyword_line_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Binary mode keeps each CR and LF as given. The temporary stream closes at the end of the
  // statement, so the bytes are in the file before a reader opens it.
  void PutBytes(const std::string& name, const std::string& bytes) const
  {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Bytes(const std::string& name) const
  {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Every ReadLine of a file in binary mode, as the settings readers open them.
  struct Line {
    int result;
    std::string text;
    int32_t count;
  };
  // The call that returns 0 is stored too, so a file with three usable lines gives four entries,
  // and even an empty file gives one.
  std::vector<Line> ReadLines(const std::string& name) const
  {
    FileStream f(Path(name), "rb");
    std::vector<Line> lines;
    char buffer[kLineBufferSize];
    for (;;) {
      // Starts at -1 so that a count of 0 is known to come from ReadLine.
      int32_t count = -1;
      const int result = ReadLine(f, buffer, count);
      lines.push_back({result, buffer, count});
      if (result == 0) return lines;
    }
  }
  // The loop of every settings reader: the keys seen before "last_entry", and whether it came.
  std::pair<std::vector<std::string>, bool> ReadKeys(const std::string& name) const
  {
    FileStream f(Path(name), "rb");
    std::vector<std::string> keys;
    char line[kLineBufferSize];
    int32_t count = 0;
    while (ReadLine(f, line, count)) {
      // Must come before the length test: the marker is itself fourteen characters long and would
      // otherwise be collected as a key.
      if (KeyMatches(line, kEndMarkerKey)) return {keys, true};
      // Copying fourteen characters from a shorter line would run past its end; such lines are
      // skipped and reading goes on.
      if (std::strlen(line) >= 14) keys.emplace_back(line, 14);
    }
    return {keys, false};
  }

  fs::path dir_;
};

TEST_F(KeywordLineFile, WritersProduceTheLinesByteForByteWithCrLf)
{
  {
    // The inner block closes the file, so everything is written out before Bytes reads it.
    FileStream f(Path("w.def"), "wt");
    f.Print("%s\n", kFileSignature);
    f.Print("%s%s\n", kSoftwareKey, kSoftwareVersion);
    // This key fills all fourteen columns, so the number follows without a separator:
    // ControllerType305.
    WriteIntEntry(f, "ControllerType", 305);
    WriteIntEntry(f, "negative      ", -12);
    WriteFloatEntry(f, "z_v_to_angs   ", 1.5f);
    WriteFloatEntry(f, "tiny          ", 0.1f);
    WriteBoolEntry(f, "Start_center_z", 1);
    // Only 1 is written as TRUE; 2 becomes FALSE, unlike the usual C meaning of nonzero.
    WriteBoolEntry(f, "two           ", 2);
    WriteBoolEntry(f, "zero          ", 0);
    f.Print("%s\n", kEndMarkerKey);
  }
  EXPECT_EQ(Bytes("w.def"),
            "ZU RORA\r\n"
            "software      RA2002R 5.3\r\n"
            "ControllerType305\r\n"
            "negative      -12\r\n"
            "z_v_to_angs   1.500000\r\n"
            "tiny          0.100000\r\n"
            "Start_center_zTRUE\r\n"
            "two           FALSE\r\n"
            "zero          FALSE\r\n"
            "last_entry    \r\n");
}

TEST_F(KeywordLineFile, CrLfAndBareLfReadTheSame)
{
  // The 253 characters are the longest text accepted. With CR LF the line has 254 characters
  // before its line feed and still reads, so the CR does not count against the limit.
  const std::vector<std::string> lines = {"ZU RORA",       "software      RA2002R 5.3", "",
                                          "short",         "ControllerType305",         std::string(253, 'a'),
                                          "last_entry    "};
  std::string lf, crlf;
  for (const auto& l : lines) {
    lf += l + "\n";
    crlf += l + "\r\n";
  }
  PutBytes("lf.sta", lf);
  PutBytes("crlf.sta", crlf);
  const auto fromLf = ReadKeys("lf.sta");
  const auto fromCrLf = ReadKeys("crlf.sta");
  EXPECT_TRUE(fromLf.second);
  EXPECT_EQ(fromLf, fromCrLf);
  EXPECT_EQ(fromLf.first.size(), 3u);  // software, ControllerType, the long line; the others are too short
}

TEST_F(KeywordLineFile, ReadLineLimitsAndEnd)
{
  const std::string l253(253, 'x'), l254(254, 'y');
  // Four calls: "abc" with 3 + 2 characters consumed, an empty line that is still a success, the
  // longest line, and the unfinished tail.
  PutBytes("a.txt", "abc\r\n\n" + l253 + "\n" + "tail");
  const auto a = ReadLines("a.txt");
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[0].result, 1);
  EXPECT_EQ(a[0].text, "abc");
  EXPECT_EQ(a[0].count, 5);  // characters consumed, the CR LF included
  EXPECT_EQ(a[1].result, 1);
  EXPECT_EQ(a[1].text, "");
  EXPECT_EQ(a[2].result, 1);
  EXPECT_EQ(a[2].text, l253);
  EXPECT_EQ(a[3].result, 0);  // a last line without line feed is never a line
  EXPECT_EQ(a[3].text, "tail");

  // One character over the limit: 254 are consumed, the call returns 0, and the good line "next"
  // is never reached.
  PutBytes("b.txt", l254 + "\nnext\n");
  const auto b = ReadLines("b.txt");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].result, 0);  // too long: ends the reading
  EXPECT_EQ(b[0].count, 254);

  PutBytes("c.txt", "");
  const auto c = ReadLines("c.txt");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].result, 0);
  EXPECT_EQ(c[0].count, 0);
}

// Without its line feed the marker makes ReadLine return 0, so the loop ends before the key is
// compared. Without padding it has ten characters, is skipped as too short, and the line after it
// becomes the second key.
TEST_F(KeywordLineFile, EndMarkerNeedsItsPaddingAndItsLineFeed)
{
  struct Case {
    const char* bytes;
    bool ended;
    size_t keys;
  };
  const Case cases[] = {
      {"x             1\nlast_entry    \nafter         2\n", true, 1},
      {"x             1\r\nlast_entry    \r\n", true, 1},
      {"x             1\nlast_entry    ", false, 1},                 // no line feed after the marker
      {"x             1\nlast_entry\nafter         2\n", false, 2},  // no padding
  };
  for (const auto& c : cases) {
    PutBytes("e.sta", c.bytes);
    const auto [keys, ended] = ReadKeys("e.sta");
    EXPECT_EQ(ended, c.ended) << c.bytes;
    EXPECT_EQ(keys.size(), c.keys) << c.bytes;
  }
}

// The comparison respects case and tells a tab from a space. A line shorter than fourteen
// characters is not padded out, so an empty line does not match the blank key.
TEST(KeywordLine, KeyMatchesExactlyFourteenCharacters)
{
  struct Case {
    const char* line;
    const char* key;
    bool match;
  };
  const Case cases[] = {
      {"ControllerType305", "ControllerType", true},
      {"Start_center_zTRUE", "Start_center_z", true},
      {"software      RA2002R 5.3", "software      ", true},
      {"last_entry    ", "last_entry    ", true},
      {"last_entry", "last_entry    ", false},
      {"software\t     RA2002R 5.3", "software      ", false},
      {"Software      RA2002R 5.3", "software      ", false},
      {"controllertype305", "ControllerType", false},
      {"", "              ", false},
      {"              0.500000", "              ", true},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyMatches(c.line, c.key), c.match) << c.line;
}

// The settings readers give keys unpadded; the line still has to carry the key in exactly the
// first fourteen columns, padded with spaces.
TEST(KeywordLine, UnpaddedKeyMatchesOnlyTheWholeKeyColumn)
{
  struct Case {
    const char* line;
    const char* key;
    bool match;
  };
  const Case cases[] = {
      {"Buffer_count  30", "Buffer_count", true},
      {"last_entry    ", "last_entry", true},
      {"ControllerType305", "ControllerType", true},
      {"Buffer_count", "Buffer_count", false},      // no padding: the key column is short
      {"Buffer_count 30", "Buffer_count", false},   // value starts inside the key column
      {"Buffer_counts 30", "Buffer_count", false},  // a longer key with the same start
      {"Buffer_count\t 30", "Buffer_count", false},
      {"buffer_count  30", "Buffer_count", false},
      {"ControllerTypes 305", "ControllerTypes", false},  // fifteen characters never fit
      {"              0.5", "", true},
      {"", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyIs(c.line, c.key), c.match) << c.line << " / " << c.key;
}

TEST(KeywordLine, ValueReaders)
{
  struct IntCase {
    const char* line;
    int32_t want;
  };
  const IntCase ints[] = {{"ControllerType305", 305},
                          {"x               -42 7", -42},
                          {"x             abc", 0},
                          {"x             12.7", 12},
                          {"x", 0}};
  for (const auto& c : ints) {
    // The preset shows that the variable is overwritten with 0 when there is no number or the line
    // ends before the value column. Leading spaces are skipped, and parsing stops at the first
    // character that does not fit, so 12.7 gives 12.
    int32_t v = 99;
    ReadIntValue(c.line, v);
    EXPECT_EQ(v, c.want) << c.line;
  }

  struct BoolCase {
    const char* line;
    int32_t want;
  };
  // A capital T directly behind the key column is enough. A lower-case t or one more space before
  // TRUE gives 0.
  const BoolCase bools[] = {{"Start_center_zTRUE", 1},  {"x             T", 1},     {"x             true", 0},
                            {"x              TRUE", 0}, {"x             FALSE", 0}, {"x", 0}};
  for (const auto& c : bools) {
    // Both presets are neither 0 nor 1, so a reader that left its target alone would fail the
    // test.
    int32_t v = 7;
    uint8_t b = 7;
    ReadBoolValue(c.line, v);
    ReadBoolByte(c.line, b);
    EXPECT_EQ(v, c.want) << c.line;
    EXPECT_EQ(b, c.want) << c.line;
  }

  struct FloatCase {
    const char* line;
    float want;
  };
  const FloatCase floats[] = {
      {"z_v_to_angs   1.500000", 1.5f}, {"x             -2.5e+002", -250.0f}, {"x             abc", 0.0f}, {"x", 0.0f}};
  for (const auto& c : floats) {
    float v = 9.0f;
    ReadFloatValue(c.line, v);
    EXPECT_FLOAT_EQ(v, c.want) << c.line;
  }

  uint8_t byte = 0;
  // The value is cut to eight bits, not clamped: 300 - 256 = 44.
  ReadByteValue("x             300", byte);
  EXPECT_EQ(byte, 44);

  float calibration[36] = {};
  // A value other than 0 tells "kept" from "cleared": this reader leaves its target alone where
  // ReadFloatValue stores 0.
  calibration[4] = 3.0f;
  ReadCalibrationValue(calibration, "z_v_to_angs   abc", 4);
  EXPECT_FLOAT_EQ(calibration[4], 3.0f);  // no number: the old value stays
  ReadCalibrationValue(calibration, "z_v_to_angs   12.5", 4);
  EXPECT_FLOAT_EQ(calibration[4], 12.5f);
  ReadCalibrationValue(calibration, "z_v_to_angs   1.0", 36);  // outside the record: ignored
  // Index 35 is the last entry; still 0, it shows that the index was not pulled back into range.
  EXPECT_FLOAT_EQ(calibration[35], 0.0f);

  // Eight bytes hold seven characters and the terminator, so the text is cut inside the third
  // word's predecessor, after "two wor". Spaces within the value are kept.
  char text[8];
  ReadTextValue("name          two words here", text, sizeof text);
  EXPECT_STREQ(text, "two wor");
  // An empty value clears the text left by the previous call.
  ReadTextValue("name          ", text, sizeof text);
  EXPECT_STREQ(text, "");
}

TEST_F(KeywordLineFile, KeylessNumberLinesAndFileExists)
{
  // These lines have no key column: the number is taken from the start of the line, after leading
  // spaces, and text behind it is ignored.
  PutBytes("n.txt", "  -3.25 rest\r\n17x\n");
  FileStream f(Path("n.txt"), "rb");
  float value = 0;
  int32_t number = 0;
  EXPECT_EQ(ReadFloatLine(f, value), 1);
  EXPECT_FLOAT_EQ(value, -3.25f);
  EXPECT_EQ(ReadIntLine(f, number), 1);
  EXPECT_EQ(number, 17);
  // At the end of the file the call returns 0 and also resets the number, so the 17 does not
  // survive.
  EXPECT_EQ(ReadIntLine(f, number), 0);
  EXPECT_EQ(number, 0);

  EXPECT_EQ(FileExists(Path("n.txt")), 1);
  // The file on disk is n.txt, so the lookup has to ignore case.
  EXPECT_EQ(FileExists(Path("N.TXT")), 1);
  EXPECT_EQ(FileExists(Path("missing.txt")), 0);
  // A folder exists at this path but does not count as a file.
  EXPECT_EQ(FileExists(dir_.string()), 0);
}

}  // namespace
