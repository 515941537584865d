#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "data/calibration_file.h"
#include "data/data_folder.h"
#include "data/preference_file.h"
#include "data/raw_import.h"
#include "data/scan_settings.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "platform/file_dialog_service.h"
#include "platform/message_boxes.h"
#include "platform/message_service.h"
#include "scripting/script_paths.h"
#include "scripting_test_support.h"

using namespace quorra;
using namespace quorra::automation;

namespace {

class FileMembers : public test::AutomationBuffers {
 protected:
  void SetUp() override
  {
    AutomationBuffers::SetUp();
    QDir(data.path()).mkpath("Run3");
    QDir(program.path()).mkpath("Scripts");
    for (const char* name : {"Run3/Scan012.STP", "Run3/scan013.stp", "Run3/notes.txt", "Run3/z.STP.bak"})
      QFile(data.filePath(name)).open(QIODevice::WriteOnly);
    g_dataFolder.drive[0] = '\0';
    std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s/", qPrintable(data.path()));
    std::snprintf(g_programFolder, sizeof g_programFolder, "%s/", qPrintable(program.path()));
  }
  std::string Data(const char* tail) const { return (data.path() + "/" + tail).toStdString(); }
  // The default set's folder and the scanner files its banks name.
  void WriteDefaultSetFolders()
  {
    for (const char* sub : {"Hardware", "Preferences/default"}) QDir(program.path()).mkpath(sub);
    SetDefaultSettingsFileNames();
    BufferRecord scanner = BufferAt(0);
    const std::pair<char, const char*> scanners[] = {{'S', "default"}, {'A', "defaultAFM"}, {'A', "defaultACAFM"}};
    for (const auto& [mode, name] : scanners) {
      scanner.op_mode = mode;
      ASSERT_EQ(SaveCalibrationFile(scanner, g_scanSettings, name), 0) << name;
    }
  }

  QTemporaryDir data, program;
};

}  // namespace

TEST_F(FileMembers, WindowsPathsAreFoundBelowTheDataAndProgramFolders)
{
  const struct {
    std::string script;
    std::string expected;
  } cases[] = {
      {"C:\\Data\\run3\\SCAN012.stp", Data("Run3/Scan012.STP")},
      {"d:\\images\\RUN3\\", Data("Run3/")},
      {"C:\\Somewhere\\Run3\\new.stp", Data("Run3/new.stp")},  // a file to be written
      {"C:\\Program Files\\Tarvix\\scripts\\", (program.path() + "/Scripts/").toStdString()},
      {"C:\\nowhere\\new.stp", ""},
      // A new file straight in the data folder, named by the folder's own name.
      {"C:\\" + QFileInfo(data.path()).fileName().toUpper().toStdString() + "\\new.stp", Data("new.stp")},
      {"C:\\..\\..\\etc\\passwd", ""},
      {(data.path() + "/run3/scan013.STP").toStdString(), Data("Run3/scan013.stp")},
      {"relative/name.stp", "relative/name.stp"},
  };
  for (const auto& c : cases) EXPECT_EQ(TranslateScriptPath(c.script), c.expected) << c.script;
}

TEST_F(FileMembers, SearchesMatchExtensionsWithoutRegardToCase)
{
  std::vector<Value> args{Value::MakeString("C:\\Data\\Run3"), Value::MakeString("stp")};
  EXPECT_EQ(Call("FindFirstFile", args).result, Value::MakeString("Scan012"));
  std::vector<Value> none;
  EXPECT_EQ(Call("GetNextFile", none).result, Value::MakeString("scan013"));
  EXPECT_EQ(Call("GetNextFile", none).result, Value::MakeString(""));
  EXPECT_EQ(Call("GetNextFile", none).result, Value::MakeString(""));
  args = {Value::MakeString("C:\\Data\\Run3"), Value::MakeString("dat")};
  EXPECT_EQ(Call("FindFirstFile", args).result, Value::MakeString(""));
  EXPECT_EQ(Call("GetNextFile", none).result, Value::MakeString(""));
}

TEST_F(FileMembers, DataPathTakesTheFolderOfAPath)
{
  Put("DataPath", Value::MakeString("C:\\Data\\run3\\"));
  EXPECT_EQ(Get("DataPath").result, Value::MakeString(QString::fromStdString(Data("Run3/"))));
  Put("DataPath", Value::MakeString(QString::fromStdString(Data("Run3"))));  // no closing slash: the parent
  EXPECT_EQ(Get("DataPath").result, Value::MakeString(data.path() + "/"));
  Put("DataPath", Value::MakeString("Q:\\Unknown\\Place\\"));  // leads nowhere: unchanged
  EXPECT_EQ(Get("DataPath").result, Value::MakeString(data.path() + "/"));
}

TEST_F(FileMembers, FilenameComponentsSplitTheChosenFile)
{
  TestFileDialogService dialogs;
  InstallFileDialogService(&dialogs);
  const struct {
    std::string path;
    const char *folder, *name, *extension, *prefix;
    int number;
  } cases[] = {
      {"/d/Data/scan012.stp", "/d/Data", "scan012", "stp", "scan", 12},
      {"/d/Data/0042.STP", "/d/Data", "0042", "STP", "", 0},
      {"/d/Data/plain.stp", "/d/Data", "plain", "stp", "plain", 0},
  };
  for (const auto& c : cases) {
    dialogs.QueueAccept({c.path});
    std::vector<Value> args{Value::MakeString("Pick"), Value{}, Value{}, Value{}, Value{}, Value{}};
    EXPECT_EQ(Call("GetFilenameComponents", args).result, Value::MakeShort(0));
    EXPECT_EQ(args[1], Value::MakeString(c.folder)) << c.path;
    EXPECT_EQ(args[2], Value::MakeString(c.name)) << c.path;
    EXPECT_EQ(args[3], Value::MakeString(c.extension)) << c.path;
    EXPECT_EQ(args[4], Value::MakeString(c.prefix)) << c.path;
    EXPECT_EQ(args[5], Value::MakeLong(c.number)) << c.path;
  }
  ASSERT_FALSE(dialogs.requests.empty());
  EXPECT_EQ(dialogs.requests[0].filters[0].caption, "Data files(*.STP)");
  EXPECT_EQ(dialogs.requests[0].title, "Pick");

  // The folder browser: the chosen folder, or an empty text when cancelled.
  dialogs.QueueAccept({"/d/Data/Run 4"});
  std::vector<Value> title{Value::MakeString("")};
  EXPECT_EQ(Call("BrowseForFolder", title).result, Value::MakeString("/d/Data/Run 4"));
  EXPECT_EQ(dialogs.requests.back().title, "Folder for Scripting data");
  EXPECT_TRUE(dialogs.requests.back().folderOnly);
  EXPECT_EQ(Call("BrowseForFolder", title).result, Value::MakeString(""));
  InstallFileDialogService(nullptr);
}

TEST_F(FileMembers, RawFilesFillTheCurrentBufferInTheirSize)
{
  const struct {
    QByteArray bytes;
    int16_t skip;
    bool swap, text, sixteen, isSigned;
    uint16_t first, second, last;
  } cases[] = {
      // Little-endian words after a three-byte header.
      {QByteArray("HDR") + QByteArray::fromHex("3412 0100 0200 0300 0400 0500 0600 ffff"), 3, false, false, true, false,
       0x1234, 1, 0xFFFF},
      {QByteArray::fromHex("1234 0001 0002 0003 0004 0005 0006 ff7f"), 0, true, false, true, false, 0x1234, 1, 0xFF7F},
      // Two's complement becomes offset code: -1 is just below the middle, 0 the middle.
      {QByteArray::fromHex("ffff 0000 0100 0000 0000 0000 0000 0080"), 0, false, false, true, true, 0x7FFF, 0x8000,
       0x0000},
      {QByteArray::fromHex("00c8 0102 0304 05ff"), 0, false, false, false, false, 0, 200, 255},
      // Text: one value a line.
      {QByteArray("9\r\n8\r\n7\r\n6\r\n5\r\n4\r\n3\r\n65535\r\n"), 0, false, true, false, false, 9, 8, 65535},
  };
  for (const auto& c : cases) {
    const QString path = data.filePath("raw.bin");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();
    std::vector<Value> options{Value::MakeShort(4),        Value::MakeShort(2),     Value::MakeShort(c.skip),
                               Value::MakeBool(c.swap),    Value::MakeBool(c.text), Value::MakeBool(c.sixteen),
                               Value::MakeBool(c.isSigned)};
    EXPECT_EQ(Call("SetRawFileParameters", options).result, Value::MakeShort(0));
    std::vector<Value> name{Value::MakeString(path)};
    ASSERT_EQ(Call("LoadRawFile", name).result, Value::MakeShort(0)) << c.bytes.toHex().constData();
    const BufferRecord& r = CurrentRecord();
    EXPECT_EQ(r.samples_x, 4);
    EXPECT_EQ(r.samples_y, 2);
    EXPECT_EQ(LoadValidCount(r), 8);
    EXPECT_EQ(r.samples[0], c.first) << c.bytes.toHex().constData();
    EXPECT_EQ(r.samples[1], c.second) << c.bytes.toHex().constData();
    EXPECT_EQ(r.samples[7], c.last) << c.bytes.toHex().constData();
  }

  // A file too short for the size, or none at all: -1, nothing asked, and every buffer as it was
  // before, its size and an unsaved image in it, whether the options' size is the buffers' or not.
  QFile shortFile(data.filePath("short.bin"));
  ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
  shortFile.write(QByteArray(5, '\1'));
  shortFile.close();
  for (const int16_t size : {4, 64}) {
    for (const QString& path : {data.filePath("short.bin"), data.filePath("none.bin")}) {
      SCOPED_TRACE(::testing::Message() << "options " << size << " x " << (size == 4 ? 2 : 64) << ", "
                                        << path.toStdString());
      for (int b = 0; b < MaxBuffers; ++b) BufferAt(b).samples_x = BufferAt(b).samples_y = 64;
      ASSERT_EQ(ReconfigureBuffers(), 1);
      g_currentBuffer = 0;
      for (const int b : {0, 1}) {
        for (int s = 0; s < 64 * 64; ++s) BufferAt(b).samples[s] = static_cast<uint16_t>(s + b);
        StoreValidCount(BufferAt(b), 64 * 64);
        BufferAt(b).image_id_ole = 46372.25;  // scanned, never saved
      }
      std::vector<Value> options{Value::MakeShort(size), Value::MakeShort(size == 4 ? 2 : 64),
                                 Value::MakeShort(0),    Value::MakeBool(false),
                                 Value::MakeBool(false), Value::MakeBool(true),
                                 Value::MakeBool(false)};
      ASSERT_EQ(Call("SetRawFileParameters", options).result, Value::MakeShort(0));
      TestMessageService boxes;
      ScopedMessageService scopedBoxes(boxes);

      std::vector<Value> name{Value::MakeString(path)};
      EXPECT_EQ(Call("LoadRawFile", name).result, Value::MakeShort(-1));

      EXPECT_TRUE(boxes.Boxes().empty());
      for (const int b : {0, 1}) {
        EXPECT_EQ(BufferAt(b).samples_x, 64) << b;
        EXPECT_EQ(BufferAt(b).samples_y, 64) << b;
        EXPECT_EQ(LoadValidCount(BufferAt(b)), 64 * 64) << b;
        EXPECT_EQ(BufferAt(b).samples[64 * 64 - 1], 64 * 64 - 1 + b) << b;
        EXPECT_EQ(IsBufferUnsaved(b), 1) << b;
      }
    }
  }
}

TEST_F(FileMembers, EnvironmentIsReadAgainButTheRunningResolutionStays)
{
  WriteDefaultSetFolders();
  BufferAt(0).tip_bias = 0.5f;
  std::vector<Value> none;
  ASSERT_EQ(Call("UpdateEnvironment", none).result, Value::MakeBool(true));
  ASSERT_TRUE(QFile::exists(QString::fromStdString(PreferenceFilePath("default"))));

  Put("ScanResolution", Value::MakeLong(128));
  ASSERT_EQ(BufferAt(0).samples_x, 128);
  BufferAt(0).tip_bias = 1.5f;
  EXPECT_EQ(Call("LoadEnvironment", none).result, Value::MakeBool(true));
  EXPECT_FLOAT_EQ(BufferAt(0).tip_bias, 0.5f);  // the file's value
  for (int b : {0, 1, MaxBuffers - 1}) {
    EXPECT_EQ(BufferAt(b).samples_x, 128) << b;
    EXPECT_EQ(BufferAt(b).samples_y, 128) << b;
  }
  EXPECT_GE(AllocatedSampleCount(0), 128 * 128);

  QFile::remove(QString::fromStdString(PreferenceFilePath("default")));
  EXPECT_EQ(Call("LoadEnvironment", none).result, Value::MakeBool(false));
}

// A script's preference load would give a scanned image never saved the file's record: it asks
// first, Cancel leaves image and record as they were and the member returns false, OK loads the
// file and empties the image that no longer has its record.
TEST_F(FileMembers, EnvironmentLoadAsksBeforeReplacingAnUnsavedImagesRecord)
{
  WriteDefaultSetFolders();
  BufferAt(0).tip_bias = 0.5f;
  std::vector<Value> none;
  ASSERT_EQ(Call("UpdateEnvironment", none).result, Value::MakeBool(true));
  TestMessageService boxes;
  ScopedMessageService scopedBoxes(boxes);
  BufferAt(0).tip_bias = 0.8f;
  BufferAt(0).image_id_ole = 46372.25;
  StoreValidCount(BufferAt(0), 16);
  const std::string question = "Unsaved image data (image buffers) will be lost.\nLoad the Preference File anyway ?";

  boxes.QueueAnswer(kIdCancel);
  EXPECT_EQ(Call("LoadEnvironment", none).result, Value::MakeBool(false));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, question);
  EXPECT_FLOAT_EQ(BufferAt(0).tip_bias, 0.8f);
  EXPECT_EQ(LoadValidCount(BufferAt(0)), 16);

  boxes.QueueAnswer(kIdOk);
  EXPECT_EQ(Call("LoadEnvironment", none).result, Value::MakeBool(true));
  ASSERT_GE(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].text, question);
  EXPECT_FLOAT_EQ(BufferAt(0).tip_bias, 0.5f);
  EXPECT_EQ(LoadValidCount(BufferAt(0)), 0);
}

// The members that give the buffers another size or layout empty every live buffer: with an image
// scanned and never saved (or one a script changed, never scanned) in a buffer that is not the one
// they fill, they ask the one question first. Cancel leaves sizes, layout and image as they were and the member returns
// what it returns for a call that changed nothing (a property put or RemoveGroup returns nothing); OK goes ahead and
// the image is gone. RemoveGroup empties the buffers only for a series of images.
TEST_F(FileMembers, MembersThatResizeTheBuffersAskBeforeEmptyingAnUnsavedImage)
{
  const QString raw = data.filePath("raw.bin");
  {
    QFile file(raw);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromHex("0100 0200 0300 0400 0500 0600 0700 0800"));
  }
  struct Case {
    const char* member;
    std::vector<Value> args;  // none: the property put of 128
    Value cancelled, done;    // results; empty for the put
    int columns, rows;        // the size after OK
    bool series;              // the buffers hold a series of images (grouping mode 1)
    const char* action;       // named in the question
  };
  const char* resize = "Change the size of the image buffers";
  const Case cases[] = {
      {"ScanResolution", {}, Value(), Value(), 128, 128, false, resize},
      {"BufferArrayDimensions",
       {Value::MakeShort(100), Value::MakeShort(80)},
       Value::MakeShort(-3),
       Value::MakeShort(0),
       100,
       80,
       false,
       resize},
      {"LoadRawFile", {Value::MakeString(raw)}, Value::MakeShort(-1), Value::MakeShort(0), 4, 2, false, resize},
      {"RemoveGroup", {}, Value(), Value(), 64, 64, true, "Remove the group of the series"},
  };
  for (const Case& c : cases) {
    for (const bool scripted : {false, true})
      for (const int answer : {kIdCancel, kIdOk}) {
        SCOPED_TRACE(std::string(c.member) + (scripted ? ", scripted image" : ", scanned image") +
                     (answer == kIdOk ? ", OK" : ", Cancel"));
        for (int b = 0; b < MaxBuffers; ++b) BufferAt(b).samples_x = BufferAt(b).samples_y = 64;
        ASSERT_EQ(ReconfigureBuffers(), 1);
        std::vector<Value> options{Value::MakeShort(4),    Value::MakeShort(2),    Value::MakeShort(0),
                                   Value::MakeBool(false), Value::MakeBool(false), Value::MakeBool(true),
                                   Value::MakeBool(false)};
        ASSERT_EQ(Call("SetRawFileParameters", options).result, Value::MakeShort(0));
        g_scanSettings.buffer_mode = c.series ? 1 : 0;
        g_scanSettings.buffer_arg_1 = c.series ? 3 : 0;
        for (int b = 0; b < 4; ++b) BufferAt(b).Group_id = c.series ? 0 : b;
        BufferRecord& scanned = BufferAt(2);
        for (int s = 0; s < 64 * 64; ++s) scanned.samples[s] = static_cast<uint16_t>(s);
        StoreValidCount(scanned, 64 * 64);
        scanned.image_id_ole = scripted ? 0.0 : 46372.25;
        if (scripted) {
          NoteBuffersInFile(0, MaxBuffers - 1);  // what the buffers hold was saved
          // Buffer 3 times 1 into buffer 3: its own samples again, put there by a script.
          std::vector<Value> times1{Value::MakeLong(3),   Value::MakeLong(3), Value::MakeLong(3),
                                    Value::MakeSingle(1), Value::MakeLong(0), Value::MakeLong(3)};
          ASSERT_EQ(Call("ProcessDataBuffers", times1).result, Value::MakeLong(0));
        }
        TestMessageService boxes;
        ScopedMessageService scopedBoxes(boxes);
        boxes.QueueAnswer(answer);

        std::vector<Value> args = c.args;
        const bool put = std::string(c.member) == "ScanResolution";
        const Reply reply = put ? Put(c.member, Value::MakeLong(128)) : Call(c.member, args);

        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text,
                  std::string("Unsaved image data (image buffers) will be lost.\n") + c.action + " anyway ?");
        if (!args.empty()) {
          EXPECT_EQ(reply.result, answer == kIdOk ? c.done : c.cancelled);
        }
        if (answer == kIdCancel) {
          for (int b : {0, 2}) {
            EXPECT_EQ(BufferAt(b).samples_x, 64) << b;
            EXPECT_EQ(BufferAt(b).samples_y, 64) << b;
          }
          EXPECT_EQ(LoadValidCount(scanned), 64 * 64);
          EXPECT_EQ(scanned.samples[64 * 64 - 1], 64 * 64 - 1);
          EXPECT_EQ(g_scanSettings.buffer_mode, c.series ? 1 : 0);
          EXPECT_EQ(scanned.Group_id, c.series ? 0 : 2);
        } else {
          EXPECT_EQ(CurrentRecord().samples_x, c.columns);
          EXPECT_EQ(CurrentRecord().samples_y, c.rows);
          EXPECT_EQ(LoadValidCount(scanned), 0);
        }
      }
  }
  g_scanSettings.buffer_mode = 0;
  g_scanSettings.buffer_arg_1 = 0;
}

// LoadRawFile with the current buffer's size puts the file's image in the place of the current
// buffer's: an image scanned there and never saved is asked about first; Cancel keeps it and the
// member returns -1, OK reads the file. An unsaved image in another buffer stays and is not asked
// about.
TEST_F(FileMembers, LoadRawFileAsksBeforeReplacingAnUnsavedImageOfTheCurrentBuffer)
{
  const QString raw = data.filePath("same.bin");
  {
    QFile file(raw);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray words(8 * 8 * 2, '\0');
    for (int s = 0; s < 64; ++s) words[2 * s] = char(s + 100);  // 16-bit, least significant byte first
    file.write(words);
  }
  struct Case {
    int scannedBuffer;
    int answer;
    bool asked, replaced;
  };
  const Case cases[] = {
      {0, kIdCancel, true, false},
      {0, kIdOk, true, true},
      {2, kIdCancel, false, true},  // another buffer's image is not replaced
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "scanned buffer " << c.scannedBuffer << ", answer " << c.answer);
    for (int b = 0; b < MaxBuffers; ++b) BufferAt(b).samples_x = BufferAt(b).samples_y = 8;
    ASSERT_EQ(ReconfigureBuffers(), 1);
    for (int b = 0; b < MaxBuffers; ++b) StoreValidCount(BufferAt(b), 0);
    g_currentBuffer = 0;
    std::vector<Value> options{Value::MakeShort(8),    Value::MakeShort(8),    Value::MakeShort(0),
                               Value::MakeBool(false), Value::MakeBool(false), Value::MakeBool(true),
                               Value::MakeBool(false)};
    ASSERT_EQ(Call("SetRawFileParameters", options).result, Value::MakeShort(0));
    BufferRecord& scanned = BufferAt(c.scannedBuffer);
    for (int s = 0; s < 64; ++s) scanned.samples[s] = static_cast<uint16_t>(7000 + s);
    StoreValidCount(scanned, 64);
    scanned.image_id_ole = 46372.25;
    TestMessageService boxes;
    ScopedMessageService scopedBoxes(boxes);
    boxes.QueueAnswer(c.answer);

    std::vector<Value> args{Value::MakeString(raw)};
    const Reply reply = Call("LoadRawFile", args);

    if (c.asked) {
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].text,
                "Unsaved image data (image buffers) will be lost.\nReplace the image of the current buffer anyway ?");
    } else {
      EXPECT_TRUE(boxes.Boxes().empty());
    }
    EXPECT_EQ(reply.result, Value::MakeShort(c.replaced ? 0 : -1));
    EXPECT_EQ(BufferAt(0).samples[63], c.replaced ? 163 : 7063);
    EXPECT_EQ(LoadValidCount(BufferAt(0)), 64);
    // A file read into the buffer leaves nothing of it unsaved; a kept scanned image stays unsaved.
    EXPECT_EQ(IsBufferUnsaved(0), c.replaced ? 0 : 1);
    if (c.scannedBuffer != 0) {
      EXPECT_EQ(scanned.samples[63], 7063);
      EXPECT_EQ(LoadValidCount(scanned), 64);
    }
  }
}

// A calibration a script changed waits to be written at the end of the program; a script's
// preference load, which reads the scanner file again, writes it first. While the file cannot be
// written the question names it, and Cancel keeps the change with nothing read; with the file
// back, the change is written and is what the load reads.
TEST_F(FileMembers, EnvironmentLoadWritesAWaitingCalibrationChangeFirst)
{
  WriteDefaultSetFolders();
  BufferAt(0).op_mode = 'S';
  std::vector<Value> none;
  ASSERT_EQ(Call("UpdateEnvironment", none).result, Value::MakeBool(true));
  const QString stm = program.filePath("Hardware/default.stm");
  QFile file(stm);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray filed = file.readAll();
  file.close();
  const float changed = BufferAt(0).calibration.values[kCalConversion] * 2.0f + 1.0f;
  TestMessageService boxes;
  ScopedMessageService scopedBoxes(boxes);
  const auto texts = [&boxes] {
    std::vector<std::string> said;
    for (const MessageBoxRequest& box : boxes.Boxes()) said.push_back(box.text);
    return said;
  };
  g_settingsChanged = 0;
  Put("TipCalibration", Value::MakeSingle(changed));
  ASSERT_TRUE(g_settingsChanged & kCalibrationChanged);

  ASSERT_TRUE(QFile::remove(stm));
  ASSERT_TRUE(QDir().mkpath(stm));  // a folder where the file goes
  boxes.QueueAnswer(kIdOk);         // the failed write said
  boxes.QueueAnswer(kIdCancel);
  EXPECT_EQ(Call("LoadEnvironment", none).result, Value::MakeBool(false));
  EXPECT_EQ(texts(), (std::vector<std::string>{
                         "Unable to write " + stm.toStdString() + ": Is a directory",
                         "Unsaved scanner calibration changes (" + stm.toStdString() +
                             ") will be lost.\nLoad the Preference File anyway ?",
                     }));
  EXPECT_TRUE(g_settingsChanged & kCalibrationChanged);
  EXPECT_EQ(Get("TipCalibration").result, Value::MakeSingle(changed));

  ASSERT_TRUE(QDir(stm).removeRecursively());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(filed);
  file.close();
  boxes.Clear();
  EXPECT_EQ(Call("LoadEnvironment", none).result, Value::MakeBool(true));
  for (const std::string& text : texts()) EXPECT_EQ(text.find("default.stm"), std::string::npos) << text;
  EXPECT_FALSE(g_settingsChanged & kCalibrationChanged);
  EXPECT_EQ(Get("TipCalibration").result, Value::MakeSingle(changed));
  g_settingsChanged = 0;
}
