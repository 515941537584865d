#include <algorithm>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "control/services.h"
#include "data/buffer_data.h"
#include "data/comments_text.h"
#include "data/data_file.h"
#include "data/data_folder.h"
#include "data/scan_settings.h"
#include "display/services.h"
#include "platform/service_stand_in.h"
#include "scripting_test_support.h"

using namespace quorra;
using namespace quorra::automation;

namespace {

// Adds two helpers to the buffer fixture: one builds a script array of equal elements, the other
// gives a whole buffer one sample value.
class BufferMembers : public test::AutomationBuffers {
 protected:
  Value Array(size_t n, Value element) { return Value::MakeArray(std::vector<Value>(n, element)); }
  // Writes every sample of the buffer at its present size but leaves the valid count alone; a test
  // that depends on the count stores it separately.
  void Fill(int buffer, uint16_t v)
  {
    BufferRecord& r = BufferAt(buffer);
    for (int i = 0; i < r.samples_x * r.samples_y; ++i) r.samples[i] = v;
  }
};

}  // namespace

TEST_F(BufferMembers, CurrentBufferAndSelection)
{
  // The rows run in order on one current buffer, so -1, which is ignored, leaves index 2 from the
  // row before. Numbers above the last buffer select the first.
  const struct {
    int16_t put;
    int expectedIndex;
  } cases[] = {{0, 0}, {3, 2}, {-1, 2}, {5, 0} /* one past the last: the first */, {6, 0}, {4, 3}};
  for (const auto& c : cases) {
    Put("CurrentBuffer", Value::MakeShort(c.put));
    EXPECT_EQ(g_currentBuffer, c.expectedIndex) << c.put;
  }
  std::vector<Value> args{Value::MakeShort(5)};
  // Unlike the property, which turns 5 into the first buffer, the method refuses it and says so.
  EXPECT_EQ(Call("SelectBuffer", args).result, Value::MakeBool(false));
  args = {Value::MakeShort(2)};
  EXPECT_EQ(Call("SelectBuffer", args).result, Value::MakeBool(true));
  EXPECT_EQ(Get("CurrentBuffer").result, Value::MakeShort(2));
  std::vector<Value> none;
  EXPECT_EQ(Call("LastBufferIndex", none).result, Value::MakeShort(4));

  // Names of up to 62 characters are taken; longer ones leave the name alone.
  Put("BufferName", Value::MakeString(QString(62, 'a')));
  EXPECT_EQ(Get("BufferName").result, Value::MakeString(QString(62, 'a')));
  Put("BufferName", Value::MakeString(QString(63, 'b')));
  EXPECT_EQ(Get("BufferName").result, Value::MakeString(QString(62, 'a')));
}

TEST_F(BufferMembers, SampleArraysAreReadAndWrittenOnlyWhenLongEnough)
{
  const int n = 64 * 64;
  Fill(0, 40000);
  // The count is the call's result but does not limit the copy: 100 is returned, and the last of
  // the 4096 elements is filled too.
  StoreValidCount(BufferAt(0), 100);
  std::vector<Value> args{Array(n, Value{})};
  EXPECT_EQ(Call("GetBufferData", args).result, Value::MakeLong(100));
  EXPECT_EQ(args[0].array[size_t(n - 1)], Value::MakeShort(-25536));

  // -1 means that the argument is no array, -4 that the array is too short. One element missing is
  // enough, and a refused write changes no sample.
  const struct {
    const char* member;
    Value array;
    int code;
  } refused[] = {
      {"GetBufferData", Value::MakeLong(3), -1},
      {"GetBufferData", Array(n - 1, Value{}), -4},
      {"PutBufferData", Value::MakeString("x"), -1},
      {"PutBufferData", Array(n - 1, Value::MakeDouble(1)), -4},
  };
  for (const auto& r : refused) {
    std::vector<Value> a{r.array};
    EXPECT_EQ(Call(r.member, a).result.AsNumber(), r.code) << r.member;
  }
  EXPECT_EQ(BufferAt(0).samples[0], 40000);  // nothing was written

  // Numbers lose their fraction and keep the low 16 bits: 70000.7 becomes 70000, and 70000 - 65536
  // = 4464.
  args = {Array(n, Value::MakeDouble(70000.7))};
  args[0].array[1] = Value::MakeBool(true);
  args[0].array[2] = Value::MakeString("12");
  args[0].array[3] = Value::MakeDouble(-1.9);
  EXPECT_EQ(Call("PutBufferData", args).result, Value::MakeShort(0));
  const BufferRecord& r = BufferAt(0);
  EXPECT_EQ(r.samples[0], 4464);
  EXPECT_EQ(r.samples[1], 65535);  // true is -1
  EXPECT_EQ(r.samples[2], 0);      // a string is no number
  EXPECT_EQ(r.samples[3], 65535);  // -1.9 truncates to -1
  EXPECT_EQ(r.samples[n - 1], 4464);
  // A successful write also raises the valid count, from the 100 set above to all 4096 samples.
  EXPECT_EQ(LoadValidCount(r), n);
}

TEST_F(BufferMembers, PutBufferDataExTakesRaw16BitElementsOfALiveBufferOnly)
{
  const int n = 64 * 64;
  // -1 is no array, -2 a buffer number outside 1 to 4, and -4 an array that is too short or whose
  // elements are not shorts. PutBufferData converts doubles, this member does not.
  const struct {
    int16_t buffer;
    Value array;
    int code;
  } cases[] = {
      {2, Value{}, -1},
      {0, Array(n, Value::MakeShort(1)), -2},
      {5, Array(n, Value::MakeShort(1)), -2},  // above the live buffer count
      {2, Array(n - 1, Value::MakeShort(1)), -4},
      {2, Array(n, Value::MakeDouble(1)), -4},
      {2, Array(n, Value::MakeShort(-2)), 0},
  };
  for (const auto& c : cases) {
    std::vector<Value> args{Value::MakeShort(c.buffer), c.array};
    EXPECT_EQ(Call("PutBufferDataEx", args).result, Value::MakeShort(int16_t(c.code))) << c.buffer;
  }
  // The short -2 is stored bit for bit, as 65534.
  EXPECT_EQ(BufferAt(1).samples[n - 1], 65534);
  EXPECT_EQ(LoadValidCount(BufferAt(1)), n);
  // The record after the last live buffer exists in memory, so the refused call for buffer 5 has
  // to be shown not to have written there.
  EXPECT_EQ(BufferAt(4).samples[0], 0);
}

TEST_F(BufferMembers, ProcessDataBuffersCombinesWholeBuffers)
{
  const int n = 64 * 64;
  Fill(0, 1000);
  Fill(1, 3000);
  Fill(2, 7);
  // Buffers 1 and 2 are combined into buffer 3. The factor f and offset o count only where the
  // operation uses them: op 1 gives 1000 + 3000 = 4000, and op 3 gives 1000 x 1.5 = 1500.
  const struct {
    int op;
    float f;
    int o;
    int code;
    uint16_t expected;
  } cases[] = {
      {1, 0, 0, 0, 4000},    {2, 2, 5, 0, uint16_t(-3995)},                        // (1000 - 3000) x 2 + 5, low 16 bits
      {3, 1.5f, 0, 0, 1500}, {4, 0.9f, 0, 0, 1000},         {100, 100, 50, 0, 0},  // (1000 - 3000) x 100 / 4000 + 50
      {5, 1, 0, -2, 7},                                                            // refused, nothing changed
  };
  for (const auto& c : cases) {
    // The target is refilled before every row, so the refused operation can be seen to leave the 7
    // in place.
    Fill(2, 7);
    std::vector<Value> args{Value::MakeLong(1),     Value::MakeLong(2),   Value::MakeLong(3),
                            Value::MakeSingle(c.f), Value::MakeLong(c.o), Value::MakeLong(c.op)};
    EXPECT_EQ(Call("ProcessDataBuffers", args).result, Value::MakeLong(c.code)) << c.op;
    EXPECT_EQ(BufferAt(2).samples[0], c.expected) << c.op;
    EXPECT_EQ(BufferAt(2).samples[n - 1], c.expected) << c.op;
  }
  // Two empty samples in op 100 give the offset, never a division by zero.
  Fill(0, 0);
  Fill(1, 0);
  std::vector<Value> args{Value::MakeLong(1),   Value::MakeLong(2), Value::MakeLong(3),
                          Value::MakeSingle(3), Value::MakeLong(9), Value::MakeLong(100)};
  EXPECT_EQ(Call("ProcessDataBuffers", args).result, Value::MakeLong(0));
  EXPECT_EQ(BufferAt(2).samples[0], 9);
  // 5 is above the live buffers, and a source outside them is refused with -1.
  args[0] = Value::MakeLong(5);
  EXPECT_EQ(Call("ProcessDataBuffers", args).result, Value::MakeLong(-1));
}

TEST_F(BufferMembers, ScanResolutionIsEvenAndWithinLimits)
{
  // An odd value goes up to the next even one, 51 to 52. Values outside 50 to 1024 are brought to
  // the nearer limit.
  const struct {
    int32_t put;
    int expected;
  } cases[] = {{51, 52}, {2000, 1024}, {10, 50}, {128, 128}};
  for (const auto& c : cases) {
    Put("ScanResolution", Value::MakeLong(c.put));
    // The first and the last live buffer are checked, since the property resizes all of them and
    // not just the current one.
    for (int b : {0, 3}) {
      EXPECT_EQ(BufferAt(b).samples_x, c.expected) << c.put;
      EXPECT_EQ(BufferAt(b).samples_y, c.expected) << c.put;
    }
    EXPECT_EQ(Get("ScanResolution").result, Value::MakeLong(c.expected));
  }
  // Here the two sides are set separately: 20 is raised to the minimum of 50, while 70 is kept.
  std::vector<Value> args{Value::MakeShort(20), Value::MakeShort(70)};
  EXPECT_EQ(Call("BufferArrayDimensions", args).result, Value::MakeShort(0));
  EXPECT_EQ(BufferAt(1).samples_x, 50);
  EXPECT_EQ(BufferAt(1).samples_y, 70);
  // Zero is treated as an error and not raised to the minimum. The call gives -1 and the earlier
  // size stays.
  args = {Value::MakeShort(64), Value::MakeShort(0)};
  EXPECT_EQ(Call("BufferArrayDimensions", args).result, Value::MakeShort(-1));
  EXPECT_EQ(BufferAt(1).samples_y, 70);
}

TEST_F(BufferMembers, ANewBufferSizeMarksTheScanValuesChangedAndRefreshesBufferInfo)
{
  ResetAllServices();
  // The refreshes are the expected end of the recorded call list. Only ScanResolution also asks
  // for ShowResolution.
  const struct {
    const char* member;
    std::vector<Value> args;             // none: a property put
    std::vector<std::string> refreshes;  // of the instrument windows, the last ones in order
  } cases[] = {
      {"ScanResolution",
       {},
       {"ShowResolution", "UpdateBufferAssignControls", "FlagScanValuesChanged", "FillBufferTabs"}},
      {"BufferArrayDimensions",
       {Value::MakeShort(60), Value::MakeShort(40)},
       {"UpdateBufferAssignControls", "FlagScanValuesChanged", "FillBufferTabs"}},
  };
  const std::vector<std::string> watched{"ShowResolution", "UpdateBufferAssignControls", "FlagScanValuesChanged",
                                         "FillBufferTabs"};
  for (const auto& c : cases) {
    // Forgets the calls of the set-up and of the previous row, so the counts below belong to this
    // member alone.
    ControlServicesStandInObject().ClearCalls();
    DisplayServicesStandInObject().ClearCalls();
    std::vector<Value> args = c.args;
    // 100 differs from the size the buffers have at this point, so the put is a real change.
    if (args.empty())
      Put(c.member, Value::MakeLong(100));
    else
      Call(c.member, args);
    std::vector<std::string> seen;
    // Calls other than the watched ones are dropped; a member may make more of them without
    // failing the test.
    for (const std::string& call : ControlServicesStandInObject().Calls())
      if (std::find(watched.begin(), watched.end(), call) != watched.end()) seen.push_back(call);
    // The windows are refreshed once the buffers have their new size: these come last.
    ASSERT_GE(seen.size(), c.refreshes.size()) << c.member;
    // Compares the tail of the list only, since a watched call may also come earlier. The change
    // flag alone is counted over the whole list and must appear once.
    EXPECT_EQ(std::vector<std::string>(seen.end() - c.refreshes.size(), seen.end()), c.refreshes) << c.member;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "FlagScanValuesChanged"), 1) << c.member;
    EXPECT_EQ(DisplayServicesStandInObject().CallCount("RefreshBufferInfo"), 1) << c.member << ": its buffer count";
  }
  // The size the buffers have already: nothing happens.
  ControlServicesStandInObject().ClearCalls();
  // 60 is the width that the BufferArrayDimensions row left behind.
  Put("ScanResolution", Value::MakeLong(60));
  EXPECT_EQ(ControlServicesStandInObject().CallCount("FlagScanValuesChanged"), 0);
}

TEST_F(BufferMembers, CopyBufferTakesScanAndDisplayParametersButNoSamples)
{
  ResetAllServices();
  // Every buffer gets its own values, multiples of its number, so the source of a copied field can
  // be read off the result.
  for (int b = 0; b < 4; ++b) {
    BufferAt(b).length_x = 100.0f * (b + 1);
    BufferAt(b).scan_rot = 10.0f * (b + 1);
    BufferAt(b).co_window_hi = 1000.0f * (b + 1);
    Fill(b, uint16_t(b + 1));
  }
  // Each side must be between 1 and 3, or the copy is refused with -1. The last two rows succeed,
  // and the second of them copies what the first has just written.
  const struct {
    int16_t from, to;
    int code;
  } cases[] = {
      {0, 2, -1}, {2, 0, -1}, {4, 1, -1}, {1, 4, -1},  // the last live buffer takes no part
      {5, 1, -1}, {3, 1, 0},  {1, 2, 0},
  };
  for (const auto& c : cases) {
    DisplayServicesStandInObject().ClearCalls();
    std::vector<Value> args{Value::MakeShort(c.from), Value::MakeShort(c.to)};
    EXPECT_EQ(Call("CopyBuffer", args).result, Value::MakeShort(int16_t(c.code))) << c.from << "->" << c.to;
    // A refused copy must not refresh the buffer information, since nothing has changed.
    EXPECT_EQ(DisplayServicesStandInObject().CallCount("RefreshBufferInfo"), c.code == 0 ? 1 : 0)
        << c.from << "->" << c.to;
  }
  // Buffer 3 went into buffer 1, then buffer 1 (now as 3) into buffer 2; buffer 4 kept its own.
  const float lengths[4] = {300, 300, 300, 400}, rotations[4] = {30, 30, 30, 40}, highs[4] = {3000, 3000, 3000, 4000};
  for (int b = 0; b < 4; ++b) {
    EXPECT_EQ(BufferAt(b).length_x, lengths[b]) << b;
    EXPECT_EQ(BufferAt(b).scan_rot, rotations[b]) << b;
    EXPECT_EQ(BufferAt(b).co_window_hi, highs[b]) << b;
    EXPECT_EQ(BufferAt(b).samples[0], b + 1) << b << ": samples stay";
  }
}

TEST_F(BufferMembers, MinMaxComparesUnsignedSamples)
{
  Fill(1, 1000);
  // Read as a signed short, 40000 would be -25536 and turn up as the minimum instead of the
  // maximum.
  BufferAt(1).samples[7] = 40000;  // above 32767: largest as unsigned
  BufferAt(1).samples[100] = 3;
  // Buffer numbers 0 and 5 give -1. A valid number with a left-out output gives -2, since there is
  // nowhere to put the minimum.
  const struct {
    int32_t n;
    bool outputs;
    int code;
    float min, max;
  } cases[] = {
      {2, true, 0, 3.0f, 40000.0f},
      {0, true, -1, 0, 0},
      {5, true, -1, 0, 0},
      {2, false, -2, 0, 0},
  };
  for (const auto& c : cases) {
    // Value{} stands for a variable the script passes to be filled, MakeMissing for an argument it
    // left out.
    std::vector<Value> args{Value::MakeLong(c.n), c.outputs ? Value{} : Value::MakeMissing(), Value{}};
    EXPECT_EQ(Call("GetMinMax", args).result, Value::MakeLong(c.code)) << c.n;
    if (c.code == 0) {
      EXPECT_EQ(args[1], Value::MakeSingle(c.min));
      EXPECT_EQ(args[2], Value::MakeSingle(c.max));
    }
  }
}

TEST_F(BufferMembers, ConversionFactorFollowsTheDataSource)
{
  BufferRecord& r = CurrentRecord();
  r.calibration.values[kCalZSens] = 50.0f;
  r.servo_range = 4.0f;                           // z = 200: 65536 / 400
  r.calibration.values[kCalConversion] = 100.0f;  // 65536 / 2000
  r.source_mode = 99;                             // data a script made: its own factor
  // Put while the source is 99, the one source in the table that returns this stored factor. The
  // other rows must ignore it.
  Put("BufferConversionFactor", Value::MakeSingle(2.5f));
  // Sources fall into groups: by the z range, 65536 / 400 = 163.84; by the conversion value, 65536
  // / 2000 = 32.768; source 11 with a fixed 1; and the rest with 3276.8, which is 65536 / 20.
  const struct {
    int32_t source;
    float factor;
  } cases[] = {
      {1, 163.84f}, {9, 163.84f},  {10, 163.84f}, {24, 163.84f}, {2, 32.768f}, {3, 32.768f}, {4, 32.768f},
      {6, 32.768f}, {15, 32.768f}, {11, 1.0f},    {99, 2.5f},    {5, 3276.8f}, {0, 3276.8f}, {120, 3276.8f},
  };
  for (const auto& c : cases) {
    r.source_mode = c.source;
    EXPECT_FLOAT_EQ(float(Get("BufferConversionFactor").result.number), c.factor) << c.source;
  }
}

TEST_F(BufferMembers, SaveBufferDataExWritesHeaderAndSampleBlocksInTheDataFolderOnly)
{
  QTemporaryDir dir;
  // The folder is put together from drive and directory. With an empty drive and a closing slash
  // on the directory, files land in the temporary folder.
  CopyText(g_dataFolder.drive, "");
  CopyText(g_dataFolder.directory, (dir.path() + "/").toLocal8Bit().constData());
  g_scanSettings.file_auto_nbr = 0;
  CopyText(BufferAt(0).buffername, "grid01");
  // The samples are 0x0102, 0x0204 and 0x0306. The two bytes of each differ, so the file shows
  // both the byte order and which buffer a block came from.
  for (int b = 0; b < 3; ++b) Fill(b, uint16_t(0x0102 * (b + 1)));
  std::vector<Value> args{Value::MakeShort(1), Value::MakeShort(3)};
  EXPECT_EQ(Call("SaveBufferDataEx", args).result, Value::MakeShort(0));
  QFile f(dir.filePath("grid01.stp"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // A 512-byte header and three blocks of 64 x 64 two-byte samples: 512 + 24576 = 25088 bytes,
  // with nothing between or after them.
  ASSERT_EQ(bytes.size(), 512 + 3 * 64 * 64 * 2);
  const QByteArray header = bytes.left(512);
  EXPECT_TRUE(header.startsWith("ZU RORA\r\nsoftware      RA2002R 5.3\r\n"));
  EXPECT_TRUE(
      header.contains("buffer_id     0\r\nbuffer_id     1\r\nbuffer_id     2\r\nsamples_y     64\r\n"
                      "samples_x     64\r\n"));
  EXPECT_TRUE(header.contains("last_entry    \r\nData_section  \r\n"));
  const int textEnd = header.indexOf('\0');
  ASSERT_GE(textEnd, 448);
  // The header text ends at its first zero byte, and the rest up to 512 must be zeros rather than
  // leftover memory.
  EXPECT_EQ(header.mid(textEnd), QByteArray(512 - textEnd, '\0'));
  EXPECT_EQ(bytes.mid(512, 2), QByteArray("\x02\x01", 2));  // little-endian 0x0102
  EXPECT_EQ(bytes.right(2), QByteArray("\x06\x03", 2));     // buffer 3: 0x0306

  // -5 is a name that could lead out of the data folder, with either kind of slash or as "..". -2
  // and -3 are a first or last number of 0, and -4 a range that runs backwards or past the live
  // buffers.
  const struct {
    const char* name;
    int16_t first, last;
    int code;
  } refused[] = {
      {"a/b", 1, 1, -5}, {"..", 1, 1, -5}, {"x\\..\\y", 1, 1, -5}, {"ok", 0, 1, -2},
      {"ok", 1, 0, -3},  {"ok", 2, 1, -4}, {"ok", 1, 5, -4},
  };
  for (const auto& r : refused) {
    CopyText(BufferAt(0).buffername, r.name);
    // One row starts at buffer 2, so both buffers carry the name and the outcome does not depend
    // on which of them supplies it.
    CopyText(BufferAt(1).buffername, r.name);
    std::vector<Value> a{Value::MakeShort(r.first), Value::MakeShort(r.last)};
    EXPECT_EQ(Call("SaveBufferDataEx", a).result, Value::MakeShort(int16_t(r.code))) << r.name;
  }
  // The refused calls must leave nothing behind, not even an empty file.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"grid01.stp"});
}

// A full data file (record, calibration, comment) of the buffer's name is not replaced by the
// compact form, which holds none of them: the member fails as for a file it cannot create, the
// file and the buffer's saved state stay. A compact file of that name is replaced as before.
TEST_F(BufferMembers, SaveBufferDataExKeepsAFullDataFileOfTheSameName)
{
  QTemporaryDir dir;
  CopyText(g_dataFolder.drive, "");
  CopyText(g_dataFolder.directory, (dir.path() + "/").toLocal8Bit().constData());
  g_scanSettings.file_auto_nbr = 0;
  g_scanSettings.SaveAsASCII = 0;
  const int64_t n = 64 * 64;
  for (int b = 0; b < 2; ++b) {
    Fill(b, uint16_t(300 + b));
    StoreValidCount(BufferAt(b), int32_t(n));
  }
  SetCommentsText("tip changed at noon");
  struct Case {
    const char* name;
    bool splitSet;  // the full file is the header of a split set
  };
  // A full file can hold everything itself or be the header of a split set; both must be
  // protected.
  for (const Case& c : {Case{"full", false}, Case{"split", true}}) {
    SCOPED_TRACE(c.name);
    CopyText(BufferAt(0).buffername, c.name);
    int first = 0, last = 0;
    ASSERT_EQ(DataFileEngine(nullptr, c.splitSet ? kSaveSplitSet : kSaveOneFile, first, last, true, false,
                             g_bufferTable, g_scanSettings, "", g_dataFolder.directory, c.name, -1),
              1);
    // The full save uses the ending .STP, the compact one .stp. Where case counts in file names
    // these are two files, so the member has to look for the other spelling as well.
    QFile saved(dir.filePath(QString(c.name) + ".STP"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();
    // The full save has marked the buffer as saved. This is the state that must outlast the
    // refused call.
    ASSERT_EQ(IsBufferUnsaved(0), 0);

    std::vector<Value> args{Value::MakeShort(1), Value::MakeShort(1)};
    EXPECT_EQ(Call("SaveBufferDataEx", args).result, Value::MakeShort(-103));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), before);
    saved.close();
    // A refusal must not put a compact file beside the full one either.
    EXPECT_FALSE(QFile::exists(dir.filePath(QString(c.name) + ".stp")));
    EXPECT_EQ(IsBufferUnsaved(0), 0);
  }

  // A compact file is replaced by the next one.
  CopyText(BufferAt(0).buffername, "compact");
  std::vector<Value> both{Value::MakeShort(1), Value::MakeShort(2)};
  ASSERT_EQ(Call("SaveBufferDataEx", both).result, Value::MakeShort(0));
  std::vector<Value> one{Value::MakeShort(1), Value::MakeShort(1)};
  EXPECT_EQ(Call("SaveBufferDataEx", one).result, Value::MakeShort(0));
  // The second save holds one buffer instead of two, so the file must shrink to 512 + 8192 = 8704
  // bytes. Appending or overwriting in place would leave it longer.
  EXPECT_EQ(QFileInfo(dir.filePath("compact.stp")).size(), 512 + n * 2);
}

TEST_F(BufferMembers, DisplaySettingsOfTheCurrentBuffer)
{
  Put("Rendering", Value::MakeShort(3));
  Put("Rendering", Value::MakeShort(-1));  // ignored
  EXPECT_EQ(Get("Rendering").result, Value::MakeShort(3));
  std::vector<Value> scale{Value::MakeSingle(-1.5f), Value::MakeSingle(2.5f)};
  // The two limits are stored as given in the current record, low before high, and a negative low
  // limit is allowed.
  EXPECT_EQ(Call("SetColorScale", scale).result, Value::MakeBool(true));
  EXPECT_EQ(CurrentRecord().co_window_lo, -1.5f);
  EXPECT_EQ(CurrentRecord().co_window_hi, 2.5f);
  Put("GrayAdjustSensitivity", Value::MakeSingle(40));
  EXPECT_EQ(Get("GrayAdjustSensitivity").result, Value::MakeSingle(40));
}

// A member that changes a buffer's samples, or the record that describes them, leaves that buffer
// unsaved until a file holds it again, stamped or not; a member that only reads leaves it saved.
TEST_F(BufferMembers, MembersThatChangeABufferLeaveItUnsavedUntilItIsSaved)
{
  ResetAllServices();
  const size_t n = 64 * 64;
  // One member call and the single buffer it may mark as unsaved. The numbers in args count from
  // 1, changed from 0: CopyBuffer from 3 to 1 changes buffer 0.
  struct Case {
    const char* member;
    bool put;  // a property put on the current buffer (buffer 1) rather than a call
    std::vector<Value> args;
    int changed;  // 0-based buffer, -1 none
  };
  const Case cases[] = {
      {"PutBufferData", false, {Array(n, Value::MakeShort(5))}, 0},
      {"PutBufferDataEx", false, {Value::MakeShort(2), Array(n, Value::MakeShort(5))}, 1},
      {"ProcessDataBuffers",
       false,
       {Value::MakeLong(1), Value::MakeLong(2), Value::MakeLong(3), Value::MakeSingle(1), Value::MakeLong(0),
        Value::MakeLong(1)},
       2},
      {"CopyBuffer", false, {Value::MakeShort(3), Value::MakeShort(1)}, 0},
      {"CopyBufferOneUp", false, {Value::MakeShort(1)}, 1},
      {"ZoomData",
       false,
       {Value::MakeShort(49), Value::MakeShort(41), Value::MakeShort(17), Value::MakeShort(9), Value::MakeShort(1),
        Value::MakeShort(2)},
       1},
      {"BufferZUnit", true, {Value::MakeString("pA")}, 0},
      {"BufferLabel", true, {Value::MakeString("Current")}, 0},
      {"BufferXYUnit", true, {Value::MakeString("um")}, 0},
      {"BufferZBipolar", true, {Value::MakeBool(true)}, 0},
      {"BufferConversionFactor", true, {Value::MakeSingle(2.5f)}, 0},
      {"DataSource", true, {Value::MakeLong(5)}, 0},
      {"GetBufferData", false, {Array(n, Value::MakeShort(0))}, -1},
      {"GetMinMax", false, {Value::MakeLong(1), Value::MakeSingle(0), Value::MakeSingle(0)}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    g_currentBuffer = 0;
    // Samples, counts and source are set afresh for each row, because the row before has altered
    // some of them. Source 1 makes the later put of 5 a real change.
    for (int b = 0; b < 4; ++b) {
      Fill(b, uint16_t(100 + b));
      StoreValidCount(BufferAt(b), int32_t(n));
      BufferAt(b).source_mode = 1;
    }
    // Must come after the filling above, so that each row starts with all four buffers counted as
    // saved.
    NoteBuffersInFile(0, 3);  // all four just saved
    std::vector<Value> args = c.args;
    if (c.put)
      Put(c.member, args[0]);
    else
      Call(c.member, args);
    // All four buffers are checked, so a member that marks its source or a neighbour as well as
    // its target fails.
    for (int b = 0; b < 4; ++b) EXPECT_EQ(IsBufferUnsaved(b), b == c.changed ? 1 : 0) << "buffer " << b + 1;
  }
}
