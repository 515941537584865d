// The library-backed controller: what each forwarded operation sends, its gates, and Connect.
#include <functional>
#include <string>

#include "app/common_dialogs.h"
#include "app/progress_dlg.h"
#include "control/controller_library_binding.h"
#include "control/controller_records.h"
#include "control_fixture.h"
#include "data/microscope_file.h"
#include "data/settings_names.h"
#include "platform/dialog_service.h"

namespace quorra::testing {
namespace {

using Words = std::vector<uint32_t>;
// Gives the 32-bit word FakeLibrary::Word makes of an integer argument. With F for floats, one
// expected list can mix both kinds in the order they are sent.
uint32_t W(int32_t v)
{
  return FakeLibrary::Word(v);
}
uint32_t F(float v)
{
  return FakeLibrary::Word(v);
}

class LibControllerTest : public ControlTest {};

TEST_F(LibControllerTest, ForwardedOperationsSendTheirArguments)
{
  // The two overscan values differ so that swapped axes would show: the "scan with overscan" case
  // expects 2.5 before 1.5.
  g_scanSettings.OverscanXPrcnt = 2.5f;
  g_scanSettings.OverscanYPrcnt = 1.5f;
  // 120 characters is the longest command that still goes out; the case that appends one more
  // character expects no call at all.
  const std::string text120(120, 'a');
  // One row is a controller call and the exact library calls it must cause, in order. An empty
  // expected list means the operation must send nothing.
  struct Case {
    const char* what;
    std::function<void()> call;
    std::vector<LibraryCall> expected;
  };
  // The lambdas only capture the fixture here; they run later, one by one, in the loop. The
  // clamping row shows the limits: x of -5 becomes 0 and y of 900 becomes 255, while the third
  // argument, 7, passes through.
  const Case cases[] = {
      {"tip clamped into the buffer",
       [&] { controller.PositionTip(-5, 900, 7); },
       {{"acq_position_tip", {W(0), W(255), W(7)}}}},
      {"single scan always 0",
       [&] { controller.DefineBoolParameter(3, 1); },
       {{"acq_def_bool_single_par", {W(3), W(0)}}}},
      {"other ids unchanged",
       [&] { controller.DefineBoolParameter(5, 1); },
       {{"acq_def_bool_single_par", {W(5), W(1)}}}},
      {"line rate doubled",
       [&] { controller.DefineFloatParameter(0, 'n', 2.5f); },
       {{"acq_def_single_par_float", {W('n'), F(5.0f)}}}},
      {"servo range doubled",
       [&] { controller.DefineFloatParameter(1, 'f', 1.5f); },
       {{"acq_def_single_par_float", {W('f'), F(3.0f)}}}},
      {"other letters unchanged",
       [&] { controller.DefineFloatParameter(0, 'z', 1.25f); },
       {{"acq_def_single_par_float", {W('z'), F(1.25f)}}}},
      {"120-character command sent",
       [&] { controller.SendDSPCommand(text120.c_str()); },
       {{"acq_send_DSP_command:" + text120, {}}}},
      {"121-character command dropped", [&] { controller.SendDSPCommand((text120 + "b").c_str()); }, {}},
      {"scan area: second and third change places",
       [&] { controller.DefineNewScanArea(0, 1.0f, 2.0f, 3.0f, 4.0f); },
       {{"acq_def_new_scan_area", {F(1.0f), F(3.0f), F(2.0f), F(4.0f)}}}},
      {"scan with overscan", [&] { controller.DefineScan(2); }, {{"acq_def_scan", {W(2), F(2.5f), F(1.5f)}}}},
      {"centre Z low bytes",
       [&] { controller.CenterZ(0x10B, 0x207, 1, 2, 3, 4, 5); },
       {{"center_z", {W(0x0B), W(0x07)}}}},
      {"points per line", [&] { controller.ArrangeBuffers(); }, {{"acq_arrange_buffers", {W(256)}}}},
      {"relay", [&] { controller.SetRelay(-1); }, {{"acq_relay", {W(-1)}}}},
      {"test", [&] { controller.DefineTest(3); }, {{"acq_def_test", {W(3)}}}},
      {"set-point 0 sends zeros",
       [&] { controller.DefineSetpoint(0, 0.0f); },
       {{"acq_def_single_par_int", {W('l'), W(0)}}, {"acq_def_single_par_float", {W('s'), F(0.0f)}}}},
      {"Z pulse without dz", [&] { controller.ApplyZPulse(5.0f, 0.0f); }, {}},
      {"pulse of nothing", [&] { controller.ApplyPulse(3, 0.0f, 0.0f, 0.0f); }, {}},
      {"enable", [&] { controller.EnableData(); }, {{"acq_enable_data", {}}}},
      {"disable", [&] { controller.DisableData(); }, {{"acq_disable_data", {}}}},
      {"close", [&] { controller.Close(); }, {{"Close", {}}}},
  };
  // Only the call log is cleared between rows, not the fixture, so state changed by one row is
  // still there for the next. Keep this in mind when adding or reordering rows.
  for (const Case& k : cases) {
    FakeLibrary::calls.clear();
    k.call();
    // The size check must be fatal, because the loop below indexes the recorded calls up to the
    // expected count and would read past the end if fewer had arrived.
    ASSERT_EQ(FakeLibrary::calls.size(), k.expected.size()) << k.what;
    for (size_t i = 0; i < k.expected.size(); ++i) {
      EXPECT_EQ(FakeLibrary::calls[i].name, k.expected[i].name) << k.what;
      EXPECT_EQ(FakeLibrary::calls[i].words, k.expected[i].words) << k.what;
    }
  }
  // The table checks only what is sent; this checks the side effect, that starting a scan also
  // raises the global pending flag.
  controller.DefineScan(1);
  EXPECT_EQ(g_scanStartPending.load(), 1);
}

TEST_F(LibControllerTest, GatesStopTrafficSilently)
{
  struct Case {
    const char* what;
    std::function<void()> close;
    std::function<void()> call;
  };
  // Closes the gate of the buffer at index 0 only. The two "named buffer" rows close nothing: they
  // pass 5 and 7 as the buffer and expect silence from the state SetUp leaves, whereas buffers 0
  // and 1 do send in the forwarding test.
  auto disableCurrent = [] { g_bufferTable[0]->controller_enabled = 0; };
  // A view mode of 1 means offline; a successful Connect brings it back to 0.
  auto offline = [] { g_viewMode = 1; };
  const Case cases[] = {
      {"buffer gate: scan", disableCurrent, [&] { controller.DefineScan(1); }},
      {"buffer gate: data sources", disableCurrent, [&] { controller.DefineDataSources(); }},
      {"buffer gate: DAC", disableCurrent, [&] { controller.SetDac(0, 1.0f); }},
      {"buffer gate: Boolean parameter", disableCurrent, [&] { controller.DefineBoolParameter(5, 1); }},
      {"buffer gate: hold slow", disableCurrent, [&] { controller.DefineBoolParameter(10, 1); }},
      {"named buffer gate: parameters", [] {}, [&] { controller.SendBufferParameters(5); }},
      {"named buffer gate: float", [] {}, [&] { controller.DefineFloatParameter(7, 'z', 1.0f); }},
      {"online gate: relay", offline, [&] { controller.SetRelay(1); }},
      {"online gate: tip", offline, [&] { controller.PositionTip(1, 1, 0); }},
      {"online gate: enable", offline, [&] { controller.EnableData(); }},
      {"online gate: command", offline, [&] { controller.SendDSPCommand("x"); }},
  };
  for (const Case& k : cases) {
    // Runs the fixture's SetUp again to reopen whatever gate the previous row closed. Without it a
    // later row could pass because of an earlier gate instead of its own. No TearDown runs in
    // between, so SetUp has to bear being repeated.
    SetUp();
    k.close();
    k.call();
    EXPECT_TRUE(FakeLibrary::calls.empty()) << k.what;
  }
}

TEST_F(LibControllerTest, DacSignsFollowTheMicroscopeMode)
{
  struct Case {
    char mode, subMode;
    int32_t output;
    float sent;
  };
  // The value is 2 throughout, so only the sign varies. Output 3 is negated in mode 'A' unless the
  // sub-mode is 'M', output 8 is negated in 'A' but not in 'S', output 9 is negated in 'S', and
  // output 0 keeps its sign even in 'A'.
  const Case cases[] = {{'S', '0', 3, 2.0f}, {'A', '0', 3, -2.0f}, {'A', 'M', 3, 2.0f}, {'A', '0', 8, -2.0f},
                        {'S', '0', 8, 2.0f}, {'S', '0', 9, -2.0f}, {'A', '0', 0, 2.0f}};
  for (const Case& k : cases) {
    g_bufferTable[0]->op_mode = k.mode;
    g_bufferTable[0]->sub_mode = k.subMode;
    FakeLibrary::calls.clear();
    controller.SetDac(k.output, 2.0f);
    ASSERT_EQ(FakeLibrary::calls.size(), 1u);
    EXPECT_EQ(FakeLibrary::calls[0].words, (Words{W(k.output), F(k.sent)}))
        << k.mode << k.subMode << " output " << k.output;
  }
}

TEST_F(LibControllerTest, BiasGoesToTheDacOfItsTarget)
{
  // The mode is fixed because it affects DAC signs: in 'S', SetDac passes output 3 unchanged and
  // negates output 9.
  g_bufferTable[0]->op_mode = 'S';
  struct Case {
    bool option;
    int32_t appliedTo;
    Words dacs;  // output, value pairs
  };
  // A bias of 0.5 is scaled by 52428.7 before it is sent, giving about 26214.35.
  const float v = 0.5f * 52428.7f;
  // With the option off, only output 3 is written. With it on, both outputs are written, 3 first:
  // the target gets the bias and the other gets zero. That zero is spelled -0.0f because words are
  // compared as integers, and negative zero has a different bit pattern from 0.0f although the
  // floats compare equal.
  const Case cases[] = {
      {false, 1, {W(3), F(v)}}, {true, 1, {W(3), F(-0.0f), W(9), F(-v)}}, {true, 0, {W(3), F(-v), W(9), F(-0.0f)}}};
  for (const Case& k : cases) {
    g_corvan2Electronics = k.option ? 1 : 0;
    g_bufferTable[2]->BiasAppliedTo = k.appliedTo;
    FakeLibrary::calls.clear();
    controller.DefineFloatParameter(2, 't', 0.5f);
    // Joining the words of all calls into one list lets a single comparison check how many outputs
    // were written, in which order and with what values.
    Words sent;
    for (const auto& c : FakeLibrary::calls) sent.insert(sent.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(sent, k.dacs) << k.option << " " << k.appliedTo;
  }
  // The last two rows leave this global at 1, so it is put back for the tests that follow. The
  // loop uses only non-fatal checks, so a mismatch does not skip this line.
  g_corvan2Electronics = 0;
}

TEST_F(LibControllerTest, BufferParametersThenTwelveCalibrations)
{
  // These two values mark the ends of the calibration sequence: the offset of input 0 must turn up
  // in the first calibration and the gain of DAC 3 in the twelfth.
  g_ioCalibration.auxInOffset[0] = 0.25f;
  g_ioCalibration.auxDacGain[3] = 1.5f;
  g_deflectionGain = 4.3f;
  controller.SendBufferParameters(1);
  const auto names = FakeLibrary::Names();
  // One parameter block plus twelve calibrations makes 13. The check is fatal because the lines
  // below index up to 12.
  ASSERT_EQ(names.size(), 13u);
  EXPECT_EQ(names[0], "acq_send_parameter");
  EXPECT_EQ(FakeLibrary::calls[0].words.size(), 40u);
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(names[i], "acq_calibrate");
  EXPECT_EQ(AsInt(FakeLibrary::calls[1].words[0]), 16);
  // A calibration carries a channel number, an offset and a gain, in that order. Only the first
  // (16) and last (105) are checked word by word; those between are checked by name alone.
  EXPECT_EQ(FakeLibrary::calls[1].words, (Words{W(16), F(0.25f), F(1.0f)}));
  EXPECT_EQ(FakeLibrary::calls[12].words, (Words{W(105), F(0.0f), F(1.5f)}));
}

TEST_F(LibControllerTest, InitializeSetsTheFirmwareFolder)
{
  // The firmware path is this folder with "Firmware/" appended, so the folder has to end in a
  // slash and be set before Initialize runs.
  CopyText(g_programFolder, "/opt/quorra/");
  EXPECT_EQ(controller.Initialize(nullptr), 1);
  EXPECT_EQ(controller.approachScriptPending.load(), 1);
  EXPECT_EQ(FakeLibrary::Names(), std::vector<std::string>{"SetFirmwarePath:/opt/quorra/Firmware/"});
}

// The progress sink as the library drives it during Open.
TConnectProgress g_sink;
// Takes the place of the library entry that receives the progress callbacks and keeps them for
// OpenWithProgress. Connect therefore has to hand them over before it opens.
void StoreSink(TConnectProgress p)
{
  g_sink = p;
}
// Takes the place of the library's Open: it records the requested kind, drives the stored
// callbacks as a boot would, then returns whatever status the test has chosen.
int32_t OpenWithProgress(TController kind)
{
  FakeLibrary::openKinds.push_back(kind);
  g_sink.SetRange(0, 100);
  g_sink.SetPos(0);
  char text[] = "Booting";
  g_sink.SetText(text);
  g_sink.StepIt(4);
  return FakeLibrary::openStatus;
}

class ConnectTest : public ControlTest {
 protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    // Starting in view mode means that a 0 seen after Connect can only have been set by Connect.
    g_viewMode = 1;
    g_interfaceType = 4;
    g_controllerModel = 305;
    // These two entries belong together, since the second calls through the sink that the first
    // stores.
    controller.Binding().SetEntry(kSetConnectProgress, reinterpret_cast<void*>(&StoreSink));
    controller.Binding().SetEntry(kOpen, reinterpret_cast<void*>(&OpenWithProgress));
  }
  // Must stay declared before dialogScope, which takes a reference to it: members are built in
  // declaration order and destroyed in reverse.
  TestDialogService dialogs;
  ScopedDialogService dialogScope{dialogs};
};

TEST_F(ConnectTest, OpenStatusDecidesOnlineOrView)
{
  struct Case {
    int32_t status;
    const char* box;     // warning text, or null
    const char* dialog;  // message dialog text, or null
    int32_t result, viewMode, notReady;
  };
  // Only 0 and -6 end online, -6 with a warning. Statuses -3 and -4 use the message dialog and the
  // other failures the warning box. The not-ready mark is set for -2 to -5 only, and -13 shows the
  // text that carries the status number itself.
  const Case cases[] = {
      {0, nullptr, nullptr, 0, 0, 0},
      {-6, "Missing firmware file, continuing to run current firmware.", nullptr, 0, 0, 0},
      {-2, "Controller Type not supported, switching to VIEW mode.", nullptr, -1, 1, 1},
      {-3, nullptr, "Controller not found, switching to VIEW mode.", -1, 1, 1},
      {-4, nullptr, "Controller not found, switching to VIEW mode.", -1, 1, 1},
      {-5, "Timeout waiting for controller, switching to VIEW mode.", nullptr, -1, 1, 1},
      {-7, "Not enough memory to boot controller, switching to VIEW mode.", nullptr, -1, 1, 0},
      {-8, "USB firmware updated.\nPlease turn Controller off - then on.\nThen restart this Program.", nullptr, -1, 1,
       0},
      {-9, "Unable to open controller driver, switching to VIEW mode.", nullptr, -1, 1, 0},
      {-10, "Unable to boot controller, switching to VIEW mode.", nullptr, -1, 1, 0},
      {-13, "Encountered an error while connecting to controller -13, switching to VIEW mode.", nullptr, -1, 1, 0},
  };
  for (const Case& k : cases) {
    // Each row changes the mode, the not-ready mark and the recorded messages, so all are reset
    // here; otherwise a failed row would leave its marks on the next.
    g_viewMode = 1;
    g_acquisitionTimers.notReady = 0;
    boxes.Clear();
    dialogs.dialogs.clear();
    FakeLibrary::calls.clear();
    FakeLibrary::openKinds.clear();
    FakeLibrary::openStatus = k.status;
    EXPECT_EQ(controller.Connect(), k.result) << k.status;
    EXPECT_EQ(g_viewMode.load(), k.viewMode) << k.status;
    EXPECT_EQ(g_acquisitionTimers.notReady, k.notReady) << k.status;
    EXPECT_EQ(FakeLibrary::openKinds, std::vector<int32_t>{4});
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), k.box ? 1u : 0u) << k.status;
    if (k.box) {
      EXPECT_EQ(shown[0].text, k.box);
    }
    ASSERT_EQ(dialogs.dialogs.size(), k.dialog ? 1u : 0u) << k.status;
    if (k.dialog) {
      EXPECT_EQ(dialogs.dialogs[0].text, k.dialog);
    }
    // Data must be enabled as the very last library call, and only when the connection succeeded.
    const bool enabled = !FakeLibrary::calls.empty() && FakeLibrary::calls.back().name == "acq_enable_data";
    EXPECT_EQ(enabled, k.result == 0) << k.status;
    EXPECT_FALSE(g_progressDlg.IsVisible());
  }
}

TEST_F(ConnectTest, ProgressCallbacksDriveTheFirmwareDialog)
{
  controller.Connect();
  ASSERT_TRUE(g_progressDlg.IsCreated());
  // Range 0..100, position 0, then four steps of one hundredth of the bar each.
  EXPECT_GT(g_progressDlg.Step(), 0.0f);
  // The position can still be read after Connect because the window is hidden at the end, not
  // destroyed.
  EXPECT_FLOAT_EQ(g_progressDlg.Position(), 4 * g_progressDlg.Step());
  EXPECT_FALSE(g_progressDlg.IsVisible());
}

TEST_F(ConnectTest, NoProgressWindowMeansViewModeAndNothingOpened)
{
  quorra::ResetCommonDialogs();  // forget the progress window an earlier connection made
  dialogs.failProgressWindow = true;
  // Starts online, so the 1 expected below proves that Connect itself switched to view mode.
  g_viewMode = 0;
  EXPECT_EQ(controller.Connect(), -1);
  EXPECT_EQ(g_viewMode.load(), 1);
  EXPECT_FALSE(g_progressDlg.IsCreated());
  // The missing window has to stop Connect before it reaches Open, not after.
  EXPECT_TRUE(FakeLibrary::openKinds.empty());
}

TEST_F(ConnectTest, ControllerNotFoundIsQuietWhenOnlyViewing)
{
  // The same status, -3, brings up the "not found" dialog in the status table; here the failure is
  // reported by the return value alone.
  g_viewOnly = 1;
  FakeLibrary::openStatus = -3;
  EXPECT_EQ(controller.Connect(), -1);
  EXPECT_TRUE(dialogs.dialogs.empty());
}

TEST_F(ConnectTest, UnsupportedInterfaceMarksTheControllerAbsent)
{
  struct Case {
    int32_t interfaceType, model, kind;
  };
  // For interface 2 the model picks the kind, 300 giving 1 and 305 giving 2. Interfaces 3 and 4
  // give kinds 3 and 4 here with a model of 0.
  const Case supported[] = {{2, 300, 1}, {2, 305, 2}, {3, 0, 3}, {4, 0, 4}};
  // The supported pairs must run first: once the controller has been marked absent, Connect opens
  // nothing more.
  for (const Case& k : supported) {
    FakeLibrary::openKinds.clear();
    g_interfaceType = k.interfaceType;
    g_controllerModel = k.model;
    controller.Connect();
    EXPECT_EQ(FakeLibrary::openKinds, std::vector<int32_t>{k.kind});
  }
  g_interfaceType = 2;
  g_controllerModel = 200;
  // Cleared once for both Connect calls that follow, so the emptiness check at the end covers the
  // unsupported attempt as well as the later one.
  FakeLibrary::openKinds.clear();
  boxes.Clear();
  g_viewMode = 0;
  EXPECT_EQ(controller.Connect(), -1);
  EXPECT_EQ(g_viewMode.load(), 1);
  EXPECT_EQ(g_controllerAbsent.load(), 1);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Controller Type not supported, switching to VIEW mode.");
  // Absent from now on: a later Connect opens nothing and stays in VIEW mode.
  g_interfaceType = 4;
  EXPECT_EQ(controller.Connect(), -1);
  EXPECT_TRUE(FakeLibrary::openKinds.empty());
  EXPECT_EQ(g_viewMode.load(), 1);
}

TEST(ControllerLibraryBindingTest, MissingLibraryShowsOneMessagePerEntryAndCallsNothing)
{
  TestMessageService boxes;
  ScopedMessageService scope(boxes);
  ControllerLibraryBinding binding;
  binding.Load("/nonexistent/libtarvix.so");
  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 29u);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix; the rest of each message is left open.
  for (const auto& box : shown) EXPECT_EQ(box.text.rfind("Error running GetProcAddress ", 0), 0u);
  EXPECT_EQ(binding.process_io(), nullptr);
  // With no library behind it, Open returns a fixed "not open" status instead of calling through
  // an empty entry.
  EXPECT_EQ(binding.Open(4), ceNotOpen);
  binding.acq_enable_data();  // an empty entry is never called
}

TEST(ControllerLibraryBindingTest, TheBuiltLibraryBindsAllExports)
{
  TestMessageService boxes;
  ScopedMessageService scope(boxes);
  ControllerLibraryBinding binding;
  binding.Load();
  // Fatal, since the entry checks mean nothing without a loaded library. On failure it prints the
  // executable's folder to help find out why.
  ASSERT_TRUE(binding.IsLoaded()) << ExecutableFolder();
  for (int i = 0; i < ControllerLibraryBinding::kExportCount; ++i)
    EXPECT_TRUE(binding.HasEntry(i)) << ControllerLibraryBinding::kExportNames[i];
  EXPECT_TRUE(boxes.Boxes().empty());
  // Compares the version reported at run time with the constant this test was compiled against, so
  // a library and header that are out of step are noticed.
  EXPECT_EQ(binding.LibraryVersion(), TARVIX_LIBRARY_VERSION);
}

}  // namespace
}  // namespace quorra::testing
