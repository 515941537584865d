/*
 * Exercises the script members that move spectroscopy curves, cursor readings, grid progress and
 * files between a script and the spectroscopy pages. The fixture puts a point-spectroscopy page
 * into g_spectroscopyPages, and tests that need an electrochemistry page add their own and clear
 * its slot again at the end. A call passes its arguments in a vector whose elements the member may
 * overwrite, so outputs are read back from that vector. Other effects are checked in the page, in
 * the global grid data or in temporary folders. Questions to the operator are answered from a
 * queue, which has to be filled before the call that asks.
 */
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "control/sps_grid_data.h"
#include "data/buffer_record.h"
#include "data/data_folder.h"
#include "data/settings_names.h"
#include "platform/cformat.h"
#include "platform/file_stream.h"
#include "platform/message_service.h"
#include "scripting/script_ticker.h"
#include "scripting_test_support.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_data_file.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/spectroscopy_profile.h"

using namespace quorra;
using namespace quorra::automation;

namespace {

// The fixture owns the page, while g_spectroscopyPages holds a plain pointer to it; TearDown
// therefore clears the slot before the page is destroyed. SetUp also drops the grid array and
// placement mode, so a test starts without grid data unless it supplies some itself.
class SweepDataMembers : public test::AutomationBuffers {
 protected:
  void SetUp() override
  {
    AutomationBuffers::SetUp();
    page = std::make_unique<SpectroscopyPage>();
    // Four points per curve is the count the put and get calls on this page are expected to
    // return.
    page->data_channels = 4;
    g_spectroscopyPages[kSpsSlot] = page.get();
    g_spsDataArray.points = nullptr;
    g_spsDataArray.placementMode = 0;
  }
  void TearDown() override
  {
    g_spectroscopyPages[kSpsSlot] = nullptr;
    AutomationBuffers::TearDown();
  }
  // An array of the curve layout: four blocks of 2,048 elements.
  static Value CurveLayout(size_t size = 8192) { return Value::MakeArray(std::vector<Value>(size)); }

  std::unique_ptr<SpectroscopyPage> page;
  TestMessageService boxes;
  ScopedMessageService useBoxes{boxes};
};

}  // namespace

TEST_F(SweepDataMembers, CurvesGoInAndComeBackWithWholeDirectionsAndValidWords)
{
  // Point i sits at i, 2048 + i, 4096 + i and 6144 + i: x, y, direction and valid word. For i = 2
  // that is 1.0, -2.5, 1.9 and 0.7. Doubles and Singles are mixed on the way in, and what comes
  // back is Single throughout.
  Value in = CurveLayout();
  for (int i = 0; i < 4; ++i) {
    in.array[size_t(i)] = Value::MakeDouble(0.5 * i);
    in.array[size_t(2048 + i)] = Value::MakeSingle(-1.25f * float(i));
    in.array[size_t(4096 + i)] = Value::MakeDouble(1.9);
    in.array[size_t(6144 + i)] = Value::MakeDouble(i == 2 ? 0.7 : 1.0);
  }
  // Curves are numbered from 1, so 3 addresses buffers[2]. The last argument chooses between a
  // curve of the page (false) and one of the grid.
  std::vector<Value> put{in, Value::MakeLong(3), Value::MakeBool(false)};
  EXPECT_EQ(Call("PutSPSData", put).result, Value::MakeShort(4));
  EXPECT_EQ(page->buffers[2].points[3].x, 1.5f);  // buffer C

  // The page keeps the tip position counted from 0 and the script receives it counted from 1, so 9
  // and 19 come back as 10 and 20 in the last two arguments.
  page->bufferInfo[2].acq_tip_pos_x = 9;
  page->bufferInfo[2].acq_tip_pos_y = 19;
  std::vector<Value> get{CurveLayout(), Value::MakeLong(3), Value::MakeBool(false), Value{}, Value{}};
  EXPECT_EQ(Call("GetSPSData", get).result, Value::MakeShort(4));
  const std::vector<Value>& out = get[0].array;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out[size_t(i)], Value::MakeSingle(0.5f * float(i)));
    EXPECT_EQ(out[size_t(2048 + i)], Value::MakeSingle(-1.25f * float(i)));
    // Directions and valid words lose their fraction: 1.9 comes back as 1, and the 0.7 given for
    // point 2 becomes 0, which marks that point as not valid.
    EXPECT_EQ(out[size_t(4096 + i)], Value::MakeSingle(1.0f));
    EXPECT_EQ(out[size_t(6144 + i)], Value::MakeSingle(i == 2 ? 0.0f : 1.0f));
  }
  EXPECT_EQ(get[3], Value::MakeShort(10));
  EXPECT_EQ(get[4], Value::MakeShort(20));

  // Refusals: no curve 27, no grid data, an array shorter than the layout.
  const struct {
    Value array;
    int32_t n;
    bool grid;
    int16_t code;
  } refused[] = {
      {CurveLayout(), 27, false, -20}, {CurveLayout(), 0, false, -20},    {CurveLayout(), 1, true, -23},
      {CurveLayout(), 0, true, -21},   {CurveLayout(8191), 1, false, -4}, {Value::MakeLong(3), 1, false, -1},
  };
  // Both grid rows run without grid data, yet curve 0 answers -21 and curve 1 answers -23: a bad
  // curve number is reported ahead of the missing grid. An array one element short of 8,192 is
  // already refused with -4, and a value that is no array with -1.
  for (const auto& r : refused) {
    std::vector<Value> a{r.array, Value::MakeLong(r.n), Value::MakeBool(r.grid), Value{}, Value{}};
    EXPECT_EQ(Call("GetSPSData", a).result, Value::MakeShort(r.code)) << r.n << " " << r.grid;
  }
  std::vector<Value> shortPut{CurveLayout(100), Value::MakeLong(1), Value::MakeBool(false)};
  EXPECT_EQ(Call("PutSPSData", shortPut).result, Value::MakeShort(-4));
}

// A curve a script puts into a page after its curves were written differs from the file: the page
// holds unsaved curves again, so Exit and the switches that empty them ask first.
TEST_F(SweepDataMembers, ACurveAScriptPutsMakesThePagesCurvesUnsaved)
{
  auto ec = std::make_unique<SpectroscopyPage>();
  ec->data_channels = 4;
  g_spectroscopyPages[kEcSlot] = ec.get();
  struct Case {
    const char* member;
    SpectroscopyPage* target;
  } const cases[] = {{"PutSPSData", page.get()}, {"PutECData", ec.get()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    Value in = CurveLayout();
    // Only the valid words are filled in. The other three blocks keep default Values, and the
    // curve is still accepted with its four points.
    for (int i = 0; i < 4; ++i) in.array[size_t(6144 + i)] = Value::MakeLong(1);
    // The put goes to curve 2, which is buffers[1]. Both flags start as saved, so the unsaved
    // state found afterwards can only come from the put.
    c.target->dataSaved[0] = c.target->dataSaved[1] = 1;  // as a save or a load leaves them
    std::vector<Value> put{in, Value::MakeLong(2)};
    if (c.target == page.get()) put.push_back(Value::MakeBool(false));  // a curve of the page, not of the grid
    ASSERT_EQ(Call(c.member, put).result, Value::MakeShort(4));
    EXPECT_TRUE(HoldsUnsavedCurves(*c.target));
  }
  // The slot has to be emptied while the page still exists, because ec is destroyed at the end of
  // this test and the table would keep a dangling pointer.
  g_spectroscopyPages[kEcSlot] = nullptr;
}

// Runs the same round trip on the electrochemistry page, with three points in the last buffer. The
// image position comes from imageCoordinates here, not from bufferInfo as on the
// point-spectroscopy page, but is also counted from 0 inside and from 1 for the script: 4 and 11
// are reported as 5 and 12.
TEST_F(SweepDataMembers, ElectrochemistryCurvesGoInAndComeBackWithTheirImagePosition)
{
  std::vector<Value> none{CurveLayout(), Value::MakeLong(1), Value{}, Value{}};
  EXPECT_EQ(Call("GetECData", none).result, Value::MakeShort(-20)) << "no electrochemistry page";
  auto ec = std::make_unique<SpectroscopyPage>();
  ec->data_channels = 3;
  g_spectroscopyPages[kEcSlot] = ec.get();
  Value in = CurveLayout();
  for (int i = 0; i < 3; ++i) {
    in.array[size_t(i)] = Value::MakeDouble(0.25 * i);
    in.array[size_t(2048 + i)] = Value::MakeLong(7 * i);
    in.array[size_t(4096 + i)] = Value::MakeDouble(-2.7);  // truncated toward 0: -2
    in.array[size_t(6144 + i)] = Value::MakeDouble(1.2);   // 1
  }
  std::vector<Value> put{in, Value::MakeLong(26)};  // buffer Z
  EXPECT_EQ(Call("PutECData", put).result, Value::MakeShort(3));
  ec->imageCoordinates[25][0][0] = 4;
  ec->imageCoordinates[25][0][1] = 11;
  std::vector<Value> get{CurveLayout(), Value::MakeLong(26), Value{}, Value{}};
  EXPECT_EQ(Call("GetECData", get).result, Value::MakeShort(3));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(get[0].array[size_t(i)], Value::MakeSingle(0.25f * float(i))) << i;
    EXPECT_EQ(get[0].array[size_t(2048 + i)], Value::MakeSingle(7.0f * float(i))) << i;
    EXPECT_EQ(get[0].array[size_t(4096 + i)], Value::MakeSingle(-2.0f)) << i;
    EXPECT_EQ(get[0].array[size_t(6144 + i)], Value::MakeSingle(1.0f)) << i;
  }
  EXPECT_EQ(get[2], Value::MakeShort(5));
  EXPECT_EQ(get[3], Value::MakeShort(12));
  // Point 1 was sent with x = 0.25, so a put that reached the wrong page would show here as
  // something other than 0.
  EXPECT_EQ(page->buffers[25].points[1].x, 0.0f) << "the point-spectroscopy page is untouched";

  const struct {
    const char* member;
    Value array;
    int32_t n;
    int16_t code;
  } refused[] = {
      {"GetECData", CurveLayout(), 27, -20},
      {"PutECData", CurveLayout(), 0, -20},
      {"GetECData", Value::MakeLong(1), 1, -1},
      {"PutECData", CurveLayout(8191), 1, -4},
  };
  for (const auto& r : refused) {
    std::vector<Value> a{r.array, Value::MakeLong(r.n), Value{}, Value{}};
    // PutECData takes the array and the curve number; the two trailing places for the image
    // position belong to GetECData.
    if (std::string(r.member) == "PutECData") a.resize(2);
    EXPECT_EQ(Call(r.member, a).result, Value::MakeShort(r.code)) << r.member << " " << r.n;
  }
  g_spectroscopyPages[kEcSlot] = nullptr;
}

// Covers three groups of members on one page: the number of points per sweep, the cursors, and the
// spectroscopy mode allowed by the data source.
TEST_F(SweepDataMembers, PointsPerSweepCursorsAndGridModes)
{
  // 15 is raised to 20, the odd 301 goes up to 302, and 5000 is cut to 2048, the block length of
  // the curve layout. The rows depend on their order: 2000 is taken without changing
  // user_channels, which still holds the 302 of the row before.
  for (const auto& [given, points, custom] :
       {std::tuple{15, 20, 20}, std::tuple{301, 302, 302}, std::tuple{2000, 2000, 302}, std::tuple{5000, 2048, 2048}}) {
    Put("SPSchannels", Value::MakeShort(int16_t(given)));
    EXPECT_EQ(page->data_channels, points) << given;
    EXPECT_EQ(page->user_channels, custom) << given;
  }

  // Scripts count cursors from 1. Cursor 1 stands on point 5 and reads its x and y, 2 and 3.
  // Cursor 2 is at -1, not placed, and answers -2, while 3 is no cursor at all and answers -1.
  page->cursors[0] = 5;
  page->cursors[1] = -1;
  page->buffers[0].points[5] = {2.0f, 3.0f, 0.0f, 0, {}, 1};
  std::vector<Value> info{Value::MakeShort(1), Value{}, Value{}};
  EXPECT_EQ(Call("SPSCursorInfo", info).result, Value::MakeShort(0));
  EXPECT_EQ(info[1], Value::MakeSingle(2.0f));
  EXPECT_EQ(info[2], Value::MakeSingle(3.0f));
  for (const auto& [cursor, code] : {std::pair{3, -1}, std::pair{2, -2}}) {
    std::vector<Value> c{Value::MakeShort(int16_t(cursor))};
    EXPECT_EQ(Call("SPSCursorIndex", c).result, Value::MakeShort(int16_t(code))) << cursor;
  }
  // The cursor keeps its place, but the point under it no longer holds a measurement, which has a
  // code of its own, -3.
  page->buffers[0].points[5].valid = 0;
  std::vector<Value> one{Value::MakeShort(1)};
  EXPECT_EQ(Call("SPSCursorIndex", one).result, Value::MakeShort(-3));

  CurrentRecord().source_mode = 1;  // topography
  std::vector<Value> eight{Value::MakeShort(8)};
  EXPECT_EQ(Call("SetupSPS", eight).result, Value::MakeShort(-3));
  std::vector<Value> none;
  EXPECT_EQ(Call("QuerySPSmode", none).result, Value::MakeShort(-1));
  // With this data source the refusal changes from -3 to -2, so it now concerns the requested mode
  // and not the source. QuerySPSmode gives an answer again too, a character code carried in a
  // Short.
  CurrentRecord().source_mode = 24;
  std::vector<Value> seven{Value::MakeShort(7)};
  EXPECT_EQ(Call("SetupSPS", seven).result, Value::MakeShort(-2));
  std::vector<Value> flex{Value::MakeShort('E')};
  EXPECT_EQ(Call("SetupSPS", flex).result, Value::MakeShort(-2));  // only for data source 10
  EXPECT_EQ(Call("QuerySPSmode", none).result, Value::MakeShort('N'));
}

// bulkXYInfo numbers the grid point being measured from 1: the first while no curve has come in
// yet, the next one after each curve the reply pump stores. Without a regular grid it answers -1.
TEST_F(SweepDataMembers, GridProgressNumbersThePointBeingMeasuredFromOne)
{
  // An 8 x 8 grid with four records for each point, matching the page's four points per curve: 256
  // records.
  std::vector<SpectroscopyPoint> records(4 * 8 * 8);
  g_spsDataArray.points = records.data();
  g_spsDataArray.recordCount = int32_t(records.size());
  g_spsDataArray.placementMode = 11;
  g_spsDataArray.gridSize = 8;
  g_spsDataArray.storedCount = 0;  // the scan has just been prepared
  auto progress = [this] {
    std::vector<Value> xy(6);
    return Call("bulkXYInfo", xy).result;
  };
  EXPECT_EQ(progress(), Value::MakeShort(1));
  // The argument counts the records of one curve. Four more records move the answer on by one grid
  // point, from 1 to 2, and the next four to 3.
  NoteGridSpectrumStored(4);
  EXPECT_EQ(progress(), Value::MakeShort(2));
  NoteGridSpectrumStored(4);
  EXPECT_EQ(progress(), Value::MakeShort(3));

  const struct {
    bool array;
    int32_t kind, gridSize;
  } refused[] = {{false, 11, 8}, {true, 3, 8}, {true, 14, 8}, {true, 11, 0}};
  // Each row differs in one thing from the working setup of an array, kind 11 and size 8: no
  // array, kind 3, kind 14, or size 0.
  for (const auto& r : refused) {
    g_spsDataArray.points = r.array ? records.data() : nullptr;
    g_spsDataArray.placementMode = r.kind;
    g_spsDataArray.gridSize = r.gridSize;
    EXPECT_EQ(progress(), Value::MakeShort(-1)) << r.array << " " << r.kind << " " << r.gridSize;
  }
  // The global must not keep pointing into the local vector. SetUp resets just the pointer and the
  // placement mode, so the remaining fields have to be cleared here for later tests.
  g_spsDataArray.points = nullptr;
  g_spsDataArray.recordCount = 0;
  g_spsDataArray.placementMode = 0;
  g_spsDataArray.gridSize = 0;
  g_spsDataArray.storedCount = 0;
}

TEST_F(SweepDataMembers, SavingOverAnExistingFileAskedNoLeavesIt)
{
  auto ec = std::make_unique<SpectroscopyPage>();
  ec->data_channels = 4;
  g_spectroscopyPages[kEcSlot] = ec.get();
  QTemporaryDir folder;
  const std::string dir = folder.path().toStdString() + "/";
  for (const auto& [member, extension] : {std::pair{"SaveSPFile", ".ivs"}, std::pair{"SaveECFile", ".ech"}}) {
    boxes.Clear();
    QFile existing(QString::fromStdString(dir + "curve" + extension));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    boxes.QueueAnswer(kIdNo);
    // Any extension of up to three characters gives way to the page's own.
    std::vector<Value> path{Value::MakeString(QString::fromStdString(dir + "curve.txt"))};
    EXPECT_EQ(Call(member, path).result, Value::MakeShort(-1)) << member;
    ASSERT_EQ(boxes.Boxes().size(), 1u) << member;
    EXPECT_EQ(boxes.Boxes()[0].text, dir + "curve" + extension + " already exists! Overwrite ?");
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("old")) << member;
  }
  g_spectroscopyPages[kEcSlot] = nullptr;
}

namespace {

// The recorders' files written as a live page's recorder writes them, through the checked write,
// with bytes of their own.
class WritingRecorderFiles : public SpectroscopyServicesStandIn {
 public:
  int SaveRecorderData(int slot, const std::string& path) override
  {
    FileStream file;
    // Opening, writing and committing run in this order and stop at the first failure, so 0 is
    // returned only after the commit has succeeded. The text includes the slot and differs from
    // what the test puts into its files, which lets a replacement be recognised.
    return file.OpenChecked(path, false) && file.Write(FormatC("recording %d", slot)) && file.Commit() ? 0 : -1;
  }
};

}  // namespace

// The save members ask about the file they write and write that file: a name given in the case of
// a file there names it even where a file of the member's own spelling stands beside it; a name in
// another case reaches the file there. Yes replaces exactly the file asked about, No changes nothing.
TEST_F(SweepDataMembers, SaveMembersAskAboutAndWriteTheOneFileTheirNameReaches)
{
  auto ec = std::make_unique<SpectroscopyPage>();
  ec->data_channels = 4;
  g_spectroscopyPages[kEcSlot] = ec.get();
  // A file names its profile.
  std::snprintf(page->profileName, sizeof page->profileName, "STM IV");
  std::snprintf(ec->profileName, sizeof ec->profileName, "STM EC");
  WritingRecorderFiles recorders;
  RegisterSpectroscopyServices(&recorders);
  QTemporaryDir folder;
  const std::string dir = folder.path().toStdString() + "/";
  // Maps each file name in the folder to its contents, hidden files included, so that comparing
  // two snapshots reveals a changed file, an extra one or one that has gone.
  const auto snapshot = [&dir] {
    std::map<std::string, QByteArray> files;
    for (const QString& name : QDir(QString::fromStdString(dir)).entryList(QDir::Files | QDir::Hidden)) {
      QFile file(QString::fromStdString(dir) + name);
      if (file.open(QIODevice::ReadOnly)) files[name.toStdString()] = file.readAll();
    }
    return files;
  };
  // SW3.txt first becomes SW3.ivs, which exists and is taken although SW3.IVS is there as well.
  // sw3.txt becomes sw3.ivs, which does not exist, so the search ignoring case finds SW3.IVS. The
  // pairs differing only in case need a file system that keeps them as two files.
  const struct {
    const char* member;
    const char* given;
    std::vector<const char*> files;
    const char* written;
  } rows[] = {
      {"SaveSPFile", "SW3.IVS", {"SW3.IVS", "SW3.ivs"}, "SW3.IVS"},
      {"SaveSPFile", "SW3.txt", {"SW3.IVS", "SW3.ivs"}, "SW3.ivs"},
      {"SaveSPFile", "sw3.txt", {"SW3.IVS"}, "SW3.IVS"},
      {"SaveECFile", "SW3.ECH", {"SW3.ECH", "SW3.ech"}, "SW3.ECH"},
      {"SaveSPxtFile", "REC.XT1", {"REC.XT1", "REC.xt1"}, "REC.XT1"},
      {"SaveECxtFile", "rec.xts", {"REC.XTS"}, "REC.XTS"},
  };
  for (const auto& row : rows) {
    for (const int answer : {kIdNo, kIdYes}) {
      SCOPED_TRACE(std::string(row.member) + " " + row.given + (answer == kIdYes ? " Yes" : " No"));
      // Every answer starts from an empty folder, so a file replaced by an earlier Yes cannot
      // affect the next comparison.
      for (const QString& name : QDir(QString::fromStdString(dir)).entryList(QDir::Files | QDir::Hidden))
        ASSERT_TRUE(QFile::remove(QString::fromStdString(dir) + name));
      for (const char* name : row.files) {
        QFile file(QString::fromStdString(dir + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("kept ") + name);
      }
      const std::map<std::string, QByteArray> before = snapshot();
      boxes.Clear();
      boxes.QueueAnswer(answer);
      std::vector<Value> path{Value::MakeString(QString::fromStdString(dir + row.given))};

      const Value result = Call(row.member, path).result;

      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].text, dir + row.written + " already exists! Overwrite ?");
      // The expectation starts as the old contents, and a Yes exchanges the one entry asked about.
      // Equality then proves that the neighbour kept its bytes and no further file appeared. As
      // the new bytes are copied from the result, the check that they differ from the old ones has
      // to be made separately.
      std::map<std::string, QByteArray> expected = before;
      const std::map<std::string, QByteArray> after = snapshot();
      if (answer == kIdYes) {
        EXPECT_EQ(result, Value::MakeShort(0));
        ASSERT_EQ(after.count(row.written), 1u);
        EXPECT_NE(after.at(row.written), QByteArray("kept ") + row.written);
        expected[row.written] = after.at(row.written);
      } else {
        EXPECT_EQ(result, Value::MakeShort(-1));
      }
      EXPECT_EQ(after, expected);
    }
  }
  // The recorders are local to this test, so they are unregistered before they go out of scope.
  RegisterSpectroscopyServices(nullptr);
  g_spectroscopyPages[kEcSlot] = nullptr;
}

// A file loaded by a script goes into the current buffer only: a new sweep in another buffer stays
// unsaved, whether the file is the page's settings alone or holds a curve, so that it is still asked
// about before anything drops it.
TEST_F(SweepDataMembers, LoadingAFileIntoTheCurrentBufferLeavesAnotherBuffersNewSweepUnsaved)
{
  QTemporaryDir program;
  char savedProgramFolder[sizeof g_programFolder];
  // The program folder is a global that other tests also use; its bytes are kept here and copied
  // back at the end.
  std::memcpy(savedProgramFolder, g_programFolder, sizeof g_programFolder);
  std::snprintf(g_programFolder, sizeof g_programFolder, "%s/", qPrintable(program.path()));
  const std::string folder = program.path().toStdString() + "/";
  ASSERT_TRUE(QDir(program.path()).mkdir("Plots"));
  // A data file names its profile, here iv, so the profile is stored under Plots in the temporary
  // program folder before any data file is saved or loaded.
  ASSERT_EQ(SaveProfile(DefaultIvProfile(), folder + "Plots/iv.pro"), 0);
  std::snprintf(page->profileName, sizeof page->profileName, "iv");

  // The settings alone, and a curve taken with the scanner of the current image.
  auto other = std::make_unique<SpectroscopyPage>();
  std::snprintf(other->profileName, sizeof other->profileName, "iv");
  other->data_channels = 4;
  ASSERT_EQ(SaveDataFile(*other, folder + "settings.ivs", false, -1, false), 0);
  const BufferRecord& image = *g_bufferTable[g_currentBuffer];
  other->z_v_to_angs = image.calibration.values[kCalZSens];
  other->max_z_volt = image.calibration.values[kCalMaxZVolt];
  other->convers_coeff = image.calibration.values[kCalConversion];
  other->Parameter_11 = image.calibration.values[kCalScanPercent];
  other->Parameter_22 = image.calibration.values[kCalMaxBias];
  other->buffers[0].points[0] = {0.5f, 2.0f, 0.5f, 0, {}, 1};
  ASSERT_EQ(SaveDataFile(*other, folder + "curve.ivs", true, 0, false), 0);

  for (const char* file : {"settings.ivs", "curve.ivs"}) {
    SCOPED_TRACE(file);
    // Buffer B is current while the unsaved sweep lies in A, so a load that marked the whole page
    // as saved would be noticed.
    page->currentBuffer = 1;
    page->buffers[0].points[0] = {0.25f, 0.75f, 0.25f, 0, {}, 1};  // buffer A's new sweep
    page->dataSaved[0] = 0;
    ASSERT_TRUE(HoldsUnsavedCurves(*page));
    std::vector<Value> load{Value::MakeString(QString::fromStdString(folder + file))};

    EXPECT_EQ(Call("LoadSPfile", load).result, Value::MakeShort(0));

    EXPECT_FLOAT_EQ(page->buffers[0].points[0].y, 0.75f);
    EXPECT_TRUE(HoldsUnsavedCurves(*page)) << "buffer A's sweep is still unsaved";
  }
  // The curve was saved from buffer A of the other page. It arrives in B, so the current buffer
  // decides where it goes, not the buffer it came from.
  EXPECT_FLOAT_EQ(page->buffers[1].points[0].y, 2.0f) << "the curve went into the current buffer, B";
  std::memcpy(g_programFolder, savedProgramFolder, sizeof g_programFolder);
}

// Gives a path on a drive that leads nowhere, while the data and program folders are valid. Where
// a backslash is an ordinary character, the whole text could serve as a file name in the working
// folder, so that folder starts empty and has to be empty afterwards.
TEST_F(SweepDataMembers, PathsThatLeadNowhereAreRefusedAndNothingIsWritten)
{
  QTemporaryDir data, program, workingFolder;
  g_dataFolder.drive[0] = '\0';
  std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s/", qPrintable(data.path()));
  std::snprintf(g_programFolder, sizeof g_programFolder, "%s/", qPrintable(program.path()));
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(workingFolder.path()));
  for (const char* member : {"SaveSPFile", "LoadSPfile", "SaveSPxtFile", "LoadSPxtFile"}) {
    std::vector<Value> path{Value::MakeString("C:\\Nowhere\\curve.ivs")};
    EXPECT_EQ(Call(member, path).result, Value::MakeShort(-1)) << member;
    // A refused path also leaves nothing behind in the object's path buffer.
    EXPECT_EQ(object.pathBuffer, "") << member;
  }
  EXPECT_TRUE(QDir(workingFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  // The working folder is temporary and is removed at the end of the test, so the process has to
  // leave it first.
  QDir::setCurrent(before);
}

namespace {

// The recorders' files as the page viewers are asked for them.
class RecorderFiles : public SpectroscopyServicesStandIn {
 public:
  // Notes the call and reports success without touching a file, so the log shows which paths got
  // as far as the recorders.
  int SaveRecorderData(int slot, const std::string& path) override
  {
    asked.push_back(FormatC("save %d ", slot) + path);
    return 0;
  }
  int LoadRecorderData(int slot, const std::string& path) override
  {
    asked.push_back(FormatC("load %d ", slot) + path);
    return 0;
  }
  std::vector<std::string> asked;
};

}  // namespace

// Checks the limit from both sides, with 512 and 513 characters, first on real data files and then
// on recorder files, where the log of calls takes the place of a file.
TEST_F(SweepDataMembers, FilePathsOfUpTo512CharactersAreTakenAndLongerOnesRefused)
{
  QTemporaryDir folder;
  // Two long folders below the temporary one; the file name makes up the length.
  const std::string folders =
      folder.path().toStdString() + "/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folders)));
  auto pathOf = [&](size_t length, const char* extension) {
    // The file name fills what the folders and extension leave over. The folders add 403
    // characters to the temporary path; if that has 20, a length of 512 leaves 512 - 423 - 4 = 85.
    // The requested length must exceed folders and extension together, because the unsigned
    // subtraction would wrap.
    const size_t name = length - folders.size() - std::strlen(extension);
    return folders + std::string(name, 'c') + extension;
  };
  std::snprintf(page->profileName, sizeof page->profileName, "STM IV");  // a file names its profile
  const std::string longest = pathOf(512, ".ivs"), tooLong = pathOf(513, ".ivs");
  ASSERT_EQ(longest.size(), 512u);

  std::vector<Value> save{Value::MakeString(QString::fromStdString(tooLong))};
  EXPECT_EQ(Call("SaveSPFile", save).result, Value::MakeShort(-1));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(tooLong)));
  save = {Value::MakeString(QString::fromStdString(longest))};
  EXPECT_EQ(Call("SaveSPFile", save).result, Value::MakeShort(0));
  ASSERT_TRUE(QFile::exists(QString::fromStdString(longest)));

  // The same file under a name one character longer is there to be read, and is not.
  ASSERT_TRUE(QFile::copy(QString::fromStdString(longest), QString::fromStdString(tooLong)));
  // Since the file exists under this name, the -1 comes from the length and not from a missing
  // file.
  std::vector<Value> load{Value::MakeString(QString::fromStdString(tooLong))};
  EXPECT_EQ(Call("LoadSPfile", load).result, Value::MakeShort(-1));
  load = {Value::MakeString(QString::fromStdString(longest))};
  // Read, whatever the reader makes of it (-1 would be a file that cannot be opened).
  EXPECT_NE(Call("LoadSPfile", load).result, Value::MakeShort(-1));

  RecorderFiles recorders;
  RegisterSpectroscopyServices(&recorders);
  for (const char* member : {"SaveSPxtFile", "LoadSPxtFile"}) {
    // The path that is too long goes first. The log below holds one save and one load, both with
    // 512 characters, so the longer path was stopped before it reached the recorders.
    for (const std::string& path : {pathOf(513, ".xt1"), pathOf(512, ".xt1")}) {
      std::vector<Value> args{Value::MakeString(QString::fromStdString(path))};
      Call(member, args);
    }
  }
  RegisterSpectroscopyServices(nullptr);
  EXPECT_EQ(recorders.asked,
            (std::vector<std::string>{"save 0 " + pathOf(512, ".xt1"), "load 0 " + pathOf(512, ".xt1")}));
}
