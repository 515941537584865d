// The controller definition file.
#include <cstring>

#include "data/calibration_file.h"
#include "data/controller_definition.h"
#include "settings_test_support.h"

namespace quorra::test {
namespace {

// Exercises saving and loading of controller definition files against global state. Known values
// are saved and compared with a golden file, then cleared and loaded back; small hand-written
// definitions probe single reader rules. The results land in globals, the scan settings and the
// buffer calibration records, which outlive a load, so a test has to set up what it later
// compares.
class ControllerDefinitionTest : public SettingsTest {
 protected:
  // Known values: the simulated controller, distinct calibration values and I/O table entries.
  void FillKnownDefinition()
  {
    g_noController = 0;
    g_controllerModel = 305;
    g_interfaceType = 4;
    g_acqVersionId = 0x4205;
    float* p = Buffer(0).calibration.values;
    for (int n = 0; n < 36; ++n) p[n] = static_cast<float>(n) + 0.5f;
    p[8] = 0.5f;
    p[12] = 0.75f;
    // Fills the I/O table as a flat run of 49 floats, so it relies on the struct starting with
    // that many floats and no gaps. Multiples of 0.125 are exact in binary.
    auto* table = reinterpret_cast<float*>(&g_ioCalibration);
    for (int i = 0; i < 49; ++i) table[i] = static_cast<float>(i) * 0.125f;
    g_scanSettings.Enable_DCmotor = 1;
    g_scanSettings.Enable_Stmotor = 0;
    g_scanSettings.Enable_Inchwrm = 1;
    g_scanSettings.Enable_StickSl = 2;  // written "FALSE"
    g_scanSettings.Enable_Custom = 0;
    g_scanSettings.Enable_3Step = 1;
    g_scanSettings.ACmode_enable = 1;
  }

  // Copies the name into a writable array because the loader edits it in place: "d.def" comes back
  // as "d". The tests below see 0 for success, 1 for a missing file and 2 for one without its end
  // marker.
  int Load(const char* name)
  {
    char buffer[256];
    CopyField(buffer, name);
    return LoadControllerDefinition(g_bufferTable, g_scanSettings, buffer);
  }

  // A small definition with the given lines between the signature and the end marker.
  void PutDefinition(const std::string& lines) { Put("Hardware/d.def", "ZU RORA\r\n" + lines + "last_entry    \r\n"); }
};

TEST_F(ControllerDefinitionTest, GoldenFileAndRoundTripFromClearedState)
{
  FillKnownDefinition();
  ASSERT_EQ(SaveControllerDefinition(Buffer(0), g_scanSettings, "sim"), 0);
  ExpectGolden("Hardware/sim.def", "sim.def");
  const std::string first = Get("Hardware/sim.def");

  // Everything the file should restore is wiped first, so a matching value below can only come
  // from the load.
  InitBufferRecords();
  g_scanSettings = ScanSettings{};
  std::memset(&g_ioCalibration, 0, sizeof g_ioCalibration);
  g_noController = 1;
  g_controllerModel = 0;
  g_interfaceType = 0;
  g_acqVersionId = 0;
  ASSERT_EQ(Load("sim"), 0);
  EXPECT_EQ(g_interfaceType, 4);
  EXPECT_EQ(g_controllerModel, 305);
  EXPECT_EQ(g_acqVersionId, 0x4205);
  // The fixture stored 2, which was written as FALSE, so it returns as 0 and not as 2.
  EXPECT_EQ(g_scanSettings.Enable_StickSl, 0);
  EXPECT_EQ(g_scanSettings.ACmode_enable, 1);
  // The save took buffer 0's calibration; the load hands it to other buffers too, here number 17.
  EXPECT_EQ(Buffer(17).calibration.values[22], 22.5f);
  // Element 18 is not taken back and 19 never survives a load; copy them for the second write.
  EXPECT_EQ(Buffer(0).calibration.values[19], 0.0f);
  Buffer(0).calibration.values[18] = 18.5f;
  Buffer(0).calibration.values[19] = 19.5f;
  ASSERT_EQ(SaveControllerDefinition(Buffer(0), g_scanSettings, "sim"), 0);
  // Enable_StickSl was 2 at the first save and is 0 now, yet the bytes agree because both are
  // written as FALSE.
  EXPECT_EQ(Get("Hardware/sim.def"), first);
}

TEST_F(ControllerDefinitionTest, ReaderRules)
{
  struct Case {
    const char* what;
    std::string lines;
    char mode;
    int absentBefore;
    std::function<void()> check;
  };
  // Keys fill 14 columns and the value follows at once, so "Parameter_22" needs two spaces of
  // padding while "Enable_DCmotor" needs none.
  const std::vector<Case> cases = {
      {"absence already recorded stays", "No_controller FALSE\r\n", 'S', 1,
       [] { EXPECT_EQ(g_controllerAbsent.load(), 1); }},
      {"absence taken when none recorded", "No_controller TRUE\r\n", 'S', 0,
       [] { EXPECT_EQ(g_controllerAbsent.load(), 1); }},
      {"maximum bias 0 in STM", "Parameter_22  0.0\r\n", 'S', 0,
       [this] { EXPECT_EQ(Buffer(0).calibration.values[22], 10.0f); }},
      {"maximum bias 0 in AFM", "Parameter_22  0.0\r\n", 'A', 0,
       [this] { EXPECT_EQ(Buffer(0).calibration.values[22], 0.0f); }},
      {"Parameter_18 ignored", "Parameter_18  5.0\r\n", 'S', 0,
       [this] { EXPECT_EQ(Buffer(0).calibration.values[18], 0.0f); }},
      {"Parameter_19 dropped", "Parameter_19  5.0\r\n", 'S', 0,
       [this] { EXPECT_EQ(Buffer(29).calibration.values[19], 0.0f); }},
      {"comment lines skipped", "Enable_DCmotorTRUE\r\n;Enable_StmotorTRUE\r\nEnable_StmotorFALSE\r\n", 'S', 0,
       [] {
         EXPECT_EQ(g_scanSettings.Enable_DCmotor, 1);
         EXPECT_EQ(g_scanSettings.Enable_Stmotor, 0);
       }},
      {"type directly after a 14-character key", "ControllerType300\r\n", 'S', 0,
       [] { EXPECT_EQ(g_controllerModel, 300); }},
      {"an unknown interface is kept as read", "HardInterface 7\r\n", 'S', 0, [] { EXPECT_EQ(g_interfaceType, 7); }},
      {"interface 0 is kept as read", "HardInterface 0\r\n", 'S', 0, [] { EXPECT_EQ(g_interfaceType, 0); }},
      {"a PC-link interface stays", "HardInterface 2\r\n", 'S', 0, [] { EXPECT_EQ(g_interfaceType, 2); }},
      {"I/O table entries", "AuxIn10_gain  3.5\r\nAuxDac5_ofst  -1.5\r\nApprDevMaxV   150.0\r\n", 'S', 0,
       [] {
         // The number in a key is not the array index: AuxIn10 goes to element 7 and AuxDac5 to
         // element 3.
         EXPECT_EQ(g_ioCalibration.auxInGain[7], 3.5f);
         EXPECT_EQ(g_ioCalibration.auxDacOffset[3], -1.5f);
         EXPECT_EQ(g_ioCalibration.ApprDevMaxV, 150.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The records are reset before the mode and element 18 are set, or the reset could undo them.
    InitBufferRecords();
    Buffer(0).op_mode = c.mode;
    // Starts at 0 so that a Parameter_18 line of 5.0, if it were taken, would show.
    Buffer(0).calibration.values[18] = 0.0f;
    g_controllerAbsent = c.absentBefore;
    PutDefinition(c.lines);
    ASSERT_EQ(Load("d"), 0);
    c.check();
  }
}

TEST_F(ControllerDefinitionTest, NameExtensionAndFailures)
{
  PutDefinition("ControllerType300\r\n");
  char name[256] = "d.def";
  EXPECT_EQ(LoadControllerDefinition(g_bufferTable, g_scanSettings, name), 0);
  EXPECT_STREQ(name, "d");
  EXPECT_EQ(Load("missing"), 1);
  Put("Hardware/cut.def", "ZU RORA\r\nControllerType305\r\n");
  EXPECT_EQ(Load("cut"), 2);
  // Neither the missing nor the cut-off definition puts up a message box; the caller learns of it
  // from the result alone.
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ControllerDefinitionTest, AnInterfaceNumberThisBuildDoesNotKnowIsWrittenBackUnchanged)
{
  // The connection reports an interface it has no transport for; the file must keep the value
  // the operator's definition holds, not one the reader made up.
  PutDefinition("HardInterface 5\r\n");
  ASSERT_EQ(Load("d"), 0);
  ASSERT_EQ(SaveControllerDefinition(Buffer(0), g_scanSettings, "d"), 0);
  EXPECT_NE(Get("Hardware/d.def").find("HardInterface 5\r\n"), std::string::npos) << Get("Hardware/d.def");
}

TEST_F(ControllerDefinitionTest, IoDefaults)
{
  // The checked defaults are neutral, gain 1 and offset 0, while ApprDevMaxV starts at 210.
  InitIoCalibrationDefaults();
  EXPECT_EQ(g_ioCalibration.refDacGain, 1.0f);
  EXPECT_EQ(g_ioCalibration.servoAdcOffset, 0.0f);
  EXPECT_EQ(g_ioCalibration.auxInGain[7], 1.0f);
  EXPECT_EQ(g_ioCalibration.auxDacGain[3], 1.0f);
  EXPECT_EQ(g_ioCalibration.ApprDevMaxV, 210.0f);
}

}  // namespace
}  // namespace quorra::test
