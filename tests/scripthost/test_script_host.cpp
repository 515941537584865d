// The script host's ".vbs" and ".js" engines run against the program's automation endpoint, served
// on this test's event loop while the script runs beside it, as the host process would.
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include "../file_write_failure.h"
#include "../scripting/scripting_test_support.h"
#include "commands/acquired_data_saving.h"
#include "control/ac_mode_controller.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/data_folder.h"
#include "data/scan_settings.h"
#include "host_session.h"
#include "platform/file_dialog_service.h"
#include "platform/message_service.h"
#include "scripting/script_ticker.h"
#include "spectroscopy/spectroscopy_page.h"

using namespace quorra;
using namespace quorra::automation;

namespace {

class RecordingConsole : public scripthost::HostConsole {
 public:
  void Echo(const QString& line) override { lines << line; }
  void ShowError(const QString& text) override { errors << text; }
  QStringList lines, errors;
};

class ScriptHostTest : public test::AutomationBuffers {
 protected:
  void SetUp() override
  {
    AutomationBuffers::SetUp();
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    settings.endpoint = AutomationEndpointPath("script-host");
    ASSERT_TRUE(server.Listen(settings.endpoint));
  }
  void TearDown() override
  {
    server.Close();
    qunsetenv("XDG_RUNTIME_DIR");
    AutomationBuffers::TearDown();
  }

  // Buffer 0 holds a 64 x 64 image that "Save Data" writes now as one binary file.
  void ImageToSaveAsOneBinaryFile()
  {
    g_scanSettings.Combine_files = 1;
    g_scanSettings.SaveAsASCII = 0;
    g_scanSettings.save_split_once = 0;
    g_scanSettings.file_auto_nbr = 0;
    g_autoSave = {};
    for (int i = 0; i < 64 * 64; ++i) BufferAt(0).samples[i] = uint16_t(i);
    StoreValidCount(BufferAt(0), 64 * 64);
  }

  // Runs a script of the given kind; its exit code.
  int Run(const char* kind, const char* source)
  {
    int code = -1;
    quorra_test::RunBesideEventLoop([&] {
      if (QByteArray(kind) == "vbs")
        code = scripthost::RunVbsSource(source, "t.vbs", settings, console);
      else
        code = scripthost::RunJsSource(QString::fromUtf8(source), "t.js", settings, console);
    });
    return code;
  }

  QTemporaryDir runtime;
  AutomationServer server;
  scripthost::HostSettings settings;
  RecordingConsole console;
};

TEST_F(ScriptHostTest, BothEnginesSetAndReadPropertiesOfTheProgram)
{
  const struct {
    const char* kind;
    const char* source;
    const char* echoed;
  } cases[] = {
      {"js",
       "var t = new ActiveXObject(\"Tarvix\"); t.BufferName = \"x\";\n"
       "WScript.Echo(t.BufferName + \" \" + t.CurrentBuffer)",
       "x 1"},
      {"vbs",
       "Set t = CreateObject(\"Tarvix\")\nt.BufferName = \"y\"\nFor i = 1 To 3\n s = s & i\nNext\n"
       "WScript.Echo t.BufferName & \" \" & t.CurrentBuffer & \" \" & s",
       "y 1 123"},
      // The common ways a script reaches the running program.
      {"js",
       "var t = WScript.CreateObject(\"Tarvix\"); t.BufferName = \"z\";\n"
       "WScript.Echo(t.BufferName, GetObject(\"\", \"Tarvix\").CurrentBuffer)",
       "z 1"},
      {"vbs",
       "Set t = WScript.CreateObject(\"Tarvix\")\nt.BufferName = \"w\"\n"
       "WScript.Echo t.BufferName, GetObject(, \"Tarvix\").CurrentBuffer",
       "w 1"},
      // A text for a number reads as the script language reads one: with a currency sign, grouped
      // digits or in hexadecimal (4000 is no buffer: the current one stays).
      {"vbs",
       "Set t = CreateObject(\"Tarvix\")\nt.CurrentBuffer = \"$2\"\nx = t.CurrentBuffer\nt.CurrentBuffer = \"&H3\"\n"
       "y = t.CurrentBuffer\nt.CurrentBuffer = FormatNumber(4000)\nWScript.Echo x, y, t.CurrentBuffer",
       "2 3 3"},
      {"js",
       "var t = new ActiveXObject(\"Tarvix\"); t.CurrentBuffer = \" 4 \"; var x = t.CurrentBuffer;\n"
       "t.CurrentBuffer = \"1,000\"; WScript.Echo(x, t.CurrentBuffer);",
       "4 4"},
  };
  for (const auto& c : cases) {
    console.lines.clear();
    EXPECT_EQ(Run(c.kind, c.source), 0) << c.source << console.errors.join("\n").toStdString();
    EXPECT_EQ(console.lines, QStringList{c.echoed}) << c.source;
  }
}

TEST_F(ScriptHostTest, ArraysPassedByReferenceComeBackIntoTheScript)
{
  BufferAt(0).samples[0] = 40000;
  BufferAt(0).samples[1] = 5;
  StoreValidCount(BufferAt(0), 64 * 64);
  EXPECT_EQ(Run("vbs",
                "Dim d(4095)\nSet t = CreateObject(\"Tarvix\")\nr = t.GetBufferData(d)\n"
                "WScript.Echo r & \" \" & d(0) & \" \" & d(1)"),
            0);
  EXPECT_EQ(Run("js",
                "var d = []; for (var i = 0; i < 4096; ++i) d.push(0);\n"
                "var t = new ActiveXObject(\"Tarvix\"); var r = t.GetBufferData(d);\n"
                "WScript.Echo(r, d.length, d[0], d[1])"),
            0);
  EXPECT_EQ(console.lines, (QStringList{"4096 -25536 5", "4096 4096 -25536 5"}))
      << console.errors.join("\n").toStdString();
}

// A member's out-arguments reach the script's variables whether the script declared them or, without
// Option Explicit, only names them in the call.
TEST_F(ScriptHostTest, OutArgumentsReachDeclaredAndUndeclaredVariables)
{
  BufferRecord& r = BufferAt(0);
  for (int32_t i = 0; i < 64 * 64; ++i) r.samples[i] = 1000;
  r.samples[5] = 7;
  r.samples[9] = 40000;
  StoreValidCount(r, 64 * 64);
  const char* scripts[] = {
      "Dim lo, hi\nSet t = CreateObject(\"Tarvix\")\nr = t.GetMinMax(1, lo, hi)\nWScript.Echo r, lo, hi",
      "Set t = CreateObject(\"Tarvix\")\nr = t.GetMinMax(1, lo, hi)\nWScript.Echo r, lo, hi",
      "Set t = CreateObject(\"Tarvix\")\nt.GetMinMax 1, lo, hi\nWScript.Echo lo, hi",
      "Sub Read(t)\n t.GetMinMax 1, lo, hi\n WScript.Echo lo, hi\nEnd Sub\nRead CreateObject(\"Tarvix\")",
  };
  const QStringList echoed[] = {{"0 7 40000"}, {"0 7 40000"}, {"7 40000"}, {"7 40000"}};
  for (size_t i = 0; i < std::size(scripts); ++i) {
    console.lines.clear();
    EXPECT_EQ(Run("vbs", scripts[i]), 0) << scripts[i] << console.errors.join("\n").toStdString();
    EXPECT_EQ(console.lines, echoed[i]) << scripts[i];
  }
}

TEST_F(ScriptHostTest, RefusedCallsEndTheScriptWithTheirLine)
{
  const struct {
    const char* kind;
    const char* source;
    const char* error;
  } cases[] = {
      {"vbs", "Set t = CreateObject(\"Tarvix\")\nt.NoSuchMember = 1", "t.vbs(2) error 438: "},
      {"vbs", "Set t = CreateObject(\"Tarvix\")\nt.SelectBuffer 1, 2", "t.vbs(2) error 450: "},
      {"vbs", "Set t = CreateObject(\"Other.Thing\")", "t.vbs(1) error 429: "},
      {"js", "var t = new ActiveXObject(\"Tarvix\");\nvar x = t.NoSuchMember;", "t.js(2) error 438: "},
      // Numbers that the argument's type cannot hold.
      {"vbs", "Set t = CreateObject(\"Tarvix\")\nt.CurrentBuffer = 40000", "t.vbs(2) error 6: Overflow"},
      {"vbs", "Set t = CreateObject(\"Tarvix\")\nt.ScanRotation = 1E39", "t.vbs(2) error 6: Overflow"},
      {"js", "var t = new ActiveXObject(\"Tarvix\");\nt.ScanRotation = 0/0;", "t.js(2) error 6: Overflow"},
      {"js", "var t = new ActiveXObject(\"Tarvix\");\nt.RampTipBiasSPS(0, 1, 1/0);", "t.js(2) error 6: Overflow"},
  };
  for (const auto& c : cases) {
    console.errors.clear();
    EXPECT_EQ(Run(c.kind, c.source), 1) << c.source;
    ASSERT_EQ(console.errors.size(), 1) << c.source;
    EXPECT_TRUE(console.errors[0].startsWith(c.error)) << console.errors[0].toStdString();
  }
}

// The AC Mode Controls window, as the members reach it: its controller.
class AcModeWindowStandIn : public ControlServicesStandIn {
 public:
  AcModeWindowStandIn() { RegisterControlServices(this); }
  ~AcModeWindowStandIn() override { RegisterControlServices(nullptr); }
  AcModeController* AcModeControl() override { return &controller; }
  SimulatedAcModeController controller;
};

// The controller holds the AC-mode frequency in a 32-bit integer and the gain in a 16-bit one. A
// script's number beyond either end of it is refused with Overflow (6) and the controller keeps its
// value; the ends themselves are taken. The number is judged as the script wrote it, not after a
// Single has rounded -2147483649 to -2147483648: both ends alike, in either language.
TEST_F(ScriptHostTest, AcModeWholeNumbersAreRefusedBeyondEitherEndAsTheScriptWroteThem)
{
  AcModeWindowStandIn window;
  const struct {
    const char* member;
    const char* given;
    std::optional<AcModeValue> taken;  // nothing: Overflow
  } cases[] = {
      {"ACmodeFrequency", "-2147483649", std::nullopt},
      {"ACmodeFrequency", "-2147483648", AcModeValue(std::numeric_limits<int32_t>::min())},
      {"ACmodeFrequency", "2147483647", AcModeValue(std::numeric_limits<int32_t>::max())},
      {"ACmodeFrequency", "2147483648", std::nullopt},
      {"ACmodeGain", "-32769", std::nullopt},
      {"ACmodeGain", "-32768", AcModeValue(int16_t{-32768})},
      {"ACmodeGain", "32767", AcModeValue(int16_t{32767})},
      {"ACmodeGain", "32768", std::nullopt},
  };
  for (const char* kind : {"vbs", "js"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind) + " " + c.member + " = " + c.given);
      const bool frequency = std::string(c.member) == "ACmodeFrequency";
      const int property = frequency ? kAcFrequency : kAcPhaseGain;
      const AcModeValue before = frequency ? AcModeValue(int32_t{151234}) : AcModeValue(int16_t{12});
      window.controller.SetProperty(property, before);
      const std::string source =
          std::string(kind) == "vbs"
              ? std::string("Set t = CreateObject(\"Tarvix\")\nt.") + c.member + " = " + c.given
              : std::string("var t = new ActiveXObject(\"Tarvix\");\nt.") + c.member + " = " + c.given + ";";
      console.errors.clear();
      const int code = Run(kind, source.c_str());
      if (c.taken) {
        EXPECT_EQ(code, 0) << console.errors.join("\n").toStdString();
        EXPECT_EQ(window.controller.GetProperty(property), *c.taken);
      } else {
        EXPECT_EQ(code, 1);
        EXPECT_EQ(console.errors.size(), 1);
        EXPECT_TRUE(console.errors.value(0).startsWith(QString("t.%1(2) error 6: Overflow").arg(kind)))
            << console.errors.join("\n").toStdString();
        EXPECT_EQ(window.controller.GetProperty(property), before);
      }
    }
  }
}

TEST_F(ScriptHostTest, NoProgramMeansNoObject)
{
  settings.endpoint = runtime.filePath("nobody.automation");
  EXPECT_EQ(Run("vbs", "Set t = CreateObject(\"Tarvix\")"), 1);
  ASSERT_EQ(console.errors.size(), 1);
  EXPECT_TRUE(console.errors[0].startsWith("t.vbs(1) error 429: ")) << console.errors[0].toStdString();
}

TEST_F(ScriptHostTest, MessageBoxesOfAVbsScriptAreShownByTheProgram)
{
  TestMessageService boxes;
  ScopedMessageService useBoxes(boxes);
  boxes.QueueAnswer(kIdYes);
  EXPECT_EQ(Run("vbs", "r = MsgBox(\"go?\", 4)\nWScript.Echo r"), 0);
  boxes.QueueAnswer(kIdYes);
  EXPECT_EQ(Run("vbs", "If MsgBox(\"Go on?\", vbYesNo) = vbYes Then WScript.Echo \"yes\""), 0);
  EXPECT_EQ(console.lines, (QStringList{"6", "yes"}));
  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].caption, "VBScript: Tarvix");
  EXPECT_EQ(shown[0].text, "go?");
  EXPECT_EQ(shown[0].buttons, BoxButtons::YesNo);
  EXPECT_EQ(shown[1].text, "Go on?");
  EXPECT_EQ(shown[1].buttons, BoxButtons::YesNo);
}

// A script's save of a page's curves into a file that cannot be written gets -1, and the failure
// is said to the operator with the file and the system's reason, as the program says every failed
// write; the curves stay unsaved.
TEST_F(ScriptHostTest, ACurveFileThatCannotBeWrittenIsSaidAndItsCurvesStayUnsaved)
{
  TestMessageService boxes;
  ScopedMessageService useBoxes(boxes);
  auto sps = std::make_unique<SpectroscopyPage>();
  auto ec = std::make_unique<SpectroscopyPage>();
  ec->pageKind = 1;
  ec->viewerSlot = 1;
  for (SpectroscopyPage* page : {sps.get(), ec.get()}) {
    page->data_channels = 4;
    std::snprintf(page->profileName, sizeof page->profileName, "iv");
    page->buffers[0].points[0] = {0.5f, 1.25f, 0.5f, 0, {}, 1};
    page->dataSaved[0] = 0;
  }
  g_spectroscopyPages[kSpsSlot] = sps.get();
  g_spectroscopyPages[kEcSlot] = ec.get();
  QTemporaryDir folder;
  const std::string dir = folder.path().toStdString();
  const std::string script = "Set t = CreateObject(\"Tarvix\")\nWScript.Echo t.SaveSPFile(\"" + dir +
                             "/no folder/curve.txt\")\nWScript.Echo t.SaveECFile(\"" + dir + "/full\")";
  {
    const test::FileSizeLimit fullDisk(256);
    EXPECT_EQ(Run("vbs", script.c_str()), 0) << console.errors.join("\n").toStdString();
  }
  EXPECT_EQ(console.lines, (QStringList{"-1", "-1"}));
  std::vector<std::string> said;
  for (const MessageBoxRequest& box : boxes.Boxes()) said.push_back(box.text);
  EXPECT_EQ(said, (std::vector<std::string>{
                      "Unable to write " + dir + "/no folder/curve.ivs: No such file or directory",
                      "Unable to write " + dir + "/full.ech: File too large",
                  }));
  EXPECT_EQ(sps->dataSaved[0], 0);
  EXPECT_EQ(ec->dataSaved[0], 0);
  EXPECT_FALSE(QFileInfo::exists(folder.filePath("full.ech")));
  g_spectroscopyPages[kSpsSlot] = nullptr;
  g_spectroscopyPages[kEcSlot] = nullptr;
}

// A script's SaveData answers as the save went: 0 when the current group's file was written, -1
// when it could not be (the program has said so), never 0 for a file that is not there.
TEST_F(ScriptHostTest, SaveDataAnswersWhetherTheFileWasWritten)
{
  TestMessageService boxes;
  ScopedMessageService useBoxes(boxes);
  ImageToSaveAsOneBinaryFile();
  CopyText(BufferAt(0).buffername, "walk5");
  QTemporaryDir data;
  const struct {
    std::string folder;  // the data folder's directory part
    const char* echoed;
    size_t boxes;
  } cases[] = {
      {"/proc/", "-1", 1},  // no file can be made there, not even by root
      {(data.path() + "/").toStdString(), "0", 0},
  };
  for (const auto& c : cases) {
    boxes.Clear();
    console.lines.clear();
    g_dataFolder.drive[0] = '\0';
    CopyText(g_dataFolder.directory, c.folder.c_str());
    EXPECT_EQ(Run("vbs", "Set t = CreateObject(\"Tarvix\")\nWScript.Echo t.SaveData()"), 0)
        << console.errors.join("\n").toStdString();
    EXPECT_EQ(console.lines, QStringList{c.echoed}) << c.folder;
    ASSERT_EQ(boxes.Boxes().size(), c.boxes) << c.folder;
    if (c.boxes) {
      EXPECT_EQ(boxes.Boxes()[0].text.rfind("error writing  /proc/ walk5", 0), 0u) << boxes.Boxes()[0].text;
    }
  }
  EXPECT_EQ(QDir(data.path()).entryList(QDir::Files), QStringList{"walk5.STP"});
}

// SaveData of a buffer without a name asks for one with "Save As" and saves under it; when the
// dialog is cancelled nothing is written and the script is told -1. No file without a name (".STP")
// is made.
TEST_F(ScriptHostTest, SaveDataOfABufferWithoutANameAsksForOne)
{
  TestMessageService boxes;
  ScopedMessageService useBoxes(boxes);
  TestFileDialogService dialogs;
  ScopedFileDialogService useDialogs(dialogs);
  ImageToSaveAsOneBinaryFile();
  QTemporaryDir data;
  const std::string folder = (data.path() + "/").toStdString();
  const struct {
    bool accepted;
    const char* echoed;
    QStringList files;
  } cases[] = {{false, "-1", {}}, {true, "0", {"named.STP"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accepted);
    console.lines.clear();
    dialogs.requests.clear();
    BufferAt(0).buffername[0] = '\0';
    g_dataFolder.drive[0] = '\0';
    CopyText(g_dataFolder.directory, folder.c_str());
    FileDialogResult result;
    result.accepted = c.accepted;
    if (c.accepted) result.paths = {folder + "named.STP"};
    result.filterIndex = 1;
    dialogs.QueueResult(result);
    EXPECT_EQ(Run("vbs", "Set t = CreateObject(\"Tarvix\")\nWScript.Echo t.SaveData()"), 0)
        << console.errors.join("\n").toStdString();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Save As");
    EXPECT_EQ(console.lines, QStringList{c.echoed});
    EXPECT_EQ(QDir(data.path()).entryList(QDir::Files | QDir::Hidden), c.files);
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
