// The microscope definition file, its older approach-set form and the approach-set moves.
#include <cstring>

#include <QObject>

#include "control/lib_controller.h"
#include "data/microscope_file.h"
#include "platform/window_registry.h"
#include "scripting/services.h"
#include "settings_test_support.h"

namespace quorra::test {
namespace {

class RecordingScriptEditor : public ScriptingServicesStandIn {
 public:
  int RunScript(const char* name, int debug) override
  {
    runs.push_back(std::string(name) + (debug ? " debug" : ""));
    return 1;
  }
  std::vector<std::string> runs;
};

// The pointer leads into the global table itself, so a write through it changes what the loader
// and the writer see. Callers keep row within 0 to 7.
float* Row(int row)
{
  return g_approachParameters[row].values;
}

class MicroscopeFileTest : public SettingsTest {
 protected:
  void TearDown() override
  {
    // An editor registered by a test is a local of the test body and is gone by now, so the
    // pointer must not stay registered.
    RegisterScriptingServices(nullptr);
    SettingsTest::TearDown();
  }

  // Rows whose elements all differ: row r, element e holds r x 100 + e + 0.5.
  void FillKnownRows()
  {
    // Row 4, element 9 starts as 409.5, so the 9.5 expected there after a save can only have come
    // from row 0.
    for (int r = 0; r < 8; ++r) {
      for (int e = 0; e < 20; ++e) Row(r)[e] = static_cast<float>(r * 100 + e) + 0.5f;
    }
    Row(0)[0] = 3.0f;  // the live device: three-stepper
    Row(0)[7] = 1.0f;  // microscope type 1
    Row(0)[5] = 12.0f;
    g_deflectionGain = 2.5f;
    CopyField(g_settingsFileNames.approachScript, "approach.vbs");
  }

  // Each line passed in must bring its own line end, because the end marker is appended directly
  // behind it.
  void PutMicroscope(const std::string& lines) { Put("Hardware/m.mic", "ZU RORA\r\n" + lines + "last_entry    \r\n"); }
};

TEST_F(MicroscopeFileTest, GoldenFileAndRoundTripOfTheStoredSets)
{
  FillKnownRows();
  // Two flags are set to show that the save clears the approach flag and leaves the other one
  // standing.
  g_settingsChanged = kApproachChanged | kCalibrationChanged;
  ASSERT_EQ(SaveMicroscopeFile(Buffer(0), "head"), 0);
  EXPECT_EQ(g_settingsChanged, kCalibrationChanged);
  ExpectGolden("Hardware/head.mic", "head.mic");
  // The live values of the device in use went into its row before writing.
  EXPECT_EQ(Row(4)[9], 9.5f);

  // The copy is made after the save, because the save itself changes the row of the live device.
  ApproachParameters written[8];
  std::memcpy(written, g_approachParameters, sizeof written);
  // No known value is -1, so an element that still holds it after the load was not written by the
  // load.
  for (int r = 1; r < 8; ++r) {
    for (int e = 0; e < 20; ++e) Row(r)[e] = -1.0f;
  }
  Row(0)[0] = 1.0f;
  ASSERT_EQ(LoadMicroscopeFile(g_bufferTable, "head"), 0);
  EXPECT_EQ(Row(0)[0], 3.0f);
  EXPECT_EQ(Row(0)[7], 1.0f);
  EXPECT_EQ(g_corvan2Electronics, 1);
  EXPECT_EQ(g_deflectionGain, 2.5f);
  // Device 2 gets element 3 back in row 3, while devices 6 and 3 keep -1 there.
  for (int device : {6, 3, 2}) {
    for (int e = 0; e < 20; ++e) {
      const bool restored = e == 0 || e == 2 || e == 3 || e == 10 || e == 11 || e == 16 || e == 19;
      // Element 3 is written for device 2 only.
      const bool written3 = e != 3 || device == 2;
      EXPECT_EQ(Row(device + 1)[e], restored && written3 ? written[device + 1].values[e] : -1.0f) << device << " " << e;
    }
  }
}

TEST_F(MicroscopeFileTest, ReaderRules)
{
  struct Case {
    const char* what;
    std::string lines;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"no type: type 0, first generation", "Deflect_gain  1.0\r\n",
       [] {
         EXPECT_EQ(Row(0)[7], 0.0f);
         EXPECT_EQ(g_corvan2Electronics, 0);
       }},
      {"an invalid tag keeps the previous one", "Appr_dev_tag  3\r\nAppr_dev_tag  9\r\nappr_par_2    77.0\r\n",
       [] { EXPECT_EQ(Row(4)[2], 77.0f); }},
      {"no valid tag stores nowhere", "Appr_dev_tag  9\r\nappr_par_2    77.0\r\n",
       [] {
         for (int r = 1; r < 8; ++r) EXPECT_NE(Row(r)[2], 77.0f);
       }},
      {"elements the preference file carries are not read", "Appr_dev_tag  6\r\nappr_par_8    77.0\r\n",
       [] { EXPECT_NE(Row(7)[8], 77.0f); }},
      {"devices other than 2, 3 and 6 ignored", "Appr_device   5\r\n", [] { EXPECT_EQ(Row(0)[0], 1.0f); }},
      {"ramp and script arguments", "z_ramp_ampl   33.0\r\nAppr_arg6     6.5\r\n",
       [this] {
         EXPECT_EQ(Buffer(12).calibration.values[13], 33.0f);
         // The key counts from 1 and the array from 0, so argument 6 lands at index 5.
         EXPECT_EQ(g_approachScriptArgs[5], 6.5f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InitBufferRecords();
    // Without this reset the 77.0 that one case stores in row 4 would fail the next case, which
    // expects it nowhere.
    for (ApproachParameters& row : g_approachParameters) row = kDefaultApproachParameters;
    PutMicroscope(c.lines);
    ASSERT_EQ(LoadMicroscopeFile(g_bufferTable, "m"), 0);
    c.check();
  }
  // A name without a file gives 1, and a file that ends without its last_entry line gives 2.
  EXPECT_EQ(LoadMicroscopeFile(g_bufferTable, "absent"), 1);
  Put("Hardware/cut.mic", "Micr_type     1\r\n");
  EXPECT_EQ(LoadMicroscopeFile(g_bufferTable, "cut"), 2);
}

TEST_F(MicroscopeFileTest, ScriptNamesGetTheirExtension)
{
  struct Case {
    const char* value;
    const char* name;
  };
  // Names ending in .vbs or .exe stay, and the others get .vbs added, even walk.js. "ab" covers a
  // name shorter than an extension.
  for (const Case& c : {Case{"walk", "walk.vbs"}, Case{"walk.js", "walk.js.vbs"}, Case{"walk.vbs", "walk.vbs"},
                        Case{"walk.exe", "walk.exe"}, Case{"ab", "ab.vbs"}}) {
    g_settingsFileNames.approachScript[0] = '\0';
    g_libController.approachScriptPending = 0;
    PutMicroscope(std::string("Appr_script   ") + c.value + "\r\n");
    ASSERT_EQ(LoadMicroscopeFile(g_bufferTable, "m"), 0);
    EXPECT_STREQ(g_settingsFileNames.approachScript, c.name);
    EXPECT_EQ(g_libController.approachScriptPending.load(), 1);
  }
  // A name that would reach outside "Scripts/" is not taken.
  g_settingsFileNames.approachScript[0] = '\0';
  PutMicroscope("Appr_script   ../../bin/rm\r\n");
  ASSERT_EQ(LoadMicroscopeFile(g_bufferTable, "m"), 0);
  EXPECT_STREQ(g_settingsFileNames.approachScript, "");
}

TEST_F(MicroscopeFileTest, StickSlipNeedsItsScript)
{
  RecordingScriptEditor editor;
  RegisterScriptingServices(&editor);
  // Device 4 (stick-slip) has no stored set in this file: it comes from the live set.
  Row(0)[0] = 4.0f;
  Row(0)[5] = 12.0f;
  PutMicroscope("Appr_script   walk.vbs\r\n");
  // No script editor window yet: the script cannot run and stays pending, without a warning.
  ASSERT_EQ(LoadMicroscopeFile(g_bufferTable, "m"), 0);
  EXPECT_TRUE(editor.runs.empty());
  EXPECT_EQ(g_libController.approachScriptPending.load(), 1);
  EXPECT_TRUE(BoxTexts().empty());

  QObject editorWindow;
  // The same file is loaded again, so the registered window alone makes the difference between
  // pending and run.
  RegisterWindow(WindowId::ScriptEditor, &editorWindow);
  ASSERT_EQ(LoadMicroscopeFile(g_bufferTable, "m"), 0);
  EXPECT_EQ(editor.runs, std::vector<std::string>{"walk.vbs"});
  EXPECT_EQ(g_libController.approachScriptPending.load(), 0);
  // The window is a local object, so its entry is removed before it goes out of scope.
  RegisterWindow(WindowId::ScriptEditor, nullptr);

  // With a stick-slip device and anything but 12 in element 5, the load warns and puts 12 back.
  Row(0)[5] = 4.0f;
  PutMicroscope("");
  ASSERT_EQ(LoadMicroscopeFile(g_bufferTable, "m"), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                            "Stickslip devices need SCRIPT for approach.\n Please Select appropriate Device file"});
  EXPECT_EQ(Row(0)[5], 12.0f);
}

TEST_F(MicroscopeFileTest, OlderApproachBlockIsTakenFromAHandMadeFixture)
{
  Put("Hardware/old.mic", ReadBytes(GoldenPath("old_approach.apr")));
  ASSERT_EQ(LoadMicroscopeFile(g_bufferTable, "old"), 0);
  // Elements 0, 2, 3, 4, 5, 9, 16 and 19 are taken; the other lines are consumed.
  EXPECT_EQ(Row(0)[2], 1002.0f);
  // The elements checked as taken hold 1000 plus their index, so a value stored one place off
  // would show.
  EXPECT_EQ(Row(0)[4], 1004.0f);
  EXPECT_EQ(Row(0)[9], 1009.0f);
  EXPECT_EQ(Row(0)[19], 1019.0f);
  EXPECT_EQ(Row(0)[1], kDefaultApproachParameters.values[1]);
  EXPECT_EQ(Row(0)[7], 1.0f);  // "Micr_type" after the block is read again
  EXPECT_EQ(g_deflectionGain, 3.25f);
}

TEST_F(MicroscopeFileTest, ApproachSetsMoveTheirThirteenElements)
{
  FillKnownRows();
  Row(0)[0] = 6.0f;
  for (int e = 0; e < 20; ++e) g_setupApproach.values[e] = 900.0f + e;
  // The live device is 6, so the set-up values go to row 7: element 13 becomes 913, while element
  // 12 stays 712.5.
  StoreApproachParameters();
  for (int e = 0; e < 20; ++e) {
    const bool moving = e == 2 || e == 3 || (e >= 8 && e <= 11) || e >= 13;
    EXPECT_EQ(Row(7)[e], moving ? 900.0f + e : 700.0f + e + 0.5f) << e;
  }
  // Row 7 goes back into the live row. Element 6 is cleared on the way, and element 12 keeps the
  // live 12.5.
  LoadApproachParameters();
  EXPECT_EQ(Row(0)[6], 0.0f);
  EXPECT_EQ(Row(0)[13], 913.0f);
  EXPECT_EQ(Row(0)[12], 12.5f);
  // Device 0 has no stored set to fetch, so element 6 is left alone this time.
  Row(0)[0] = 0.0f;
  Row(0)[6] = 5.0f;
  LoadApproachParameters();
  EXPECT_EQ(Row(0)[6], 5.0f);
}

}  // namespace
}  // namespace quorra::test
