/*
 * Saves and loads the controller definition as key lines in a ".def" file under Hardware. Loading
 * sorts each line by key into calibration record 0, the scan settings, the I/O calibration table
 * or the controller globals. After the end marker, record 0 is checked and its calibration copied
 * to the other buffers, and the spectroscopy pages are updated unless the program is view-only.
 * Saving gathers the same kinds of values from its arguments and the globals.
 */
#include "data/controller_definition.h"

#include <string>

#include "control/controller_base.h"
#include "data/buffer_banks.h"
#include "data/calibration_file.h"
#include "data/scan_settings.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/view_only_state.h"
#include "platform/cformat.h"
#include "spectroscopy/page_settings.h"

namespace quorra {

IoCalibrationTable g_ioCalibration = {};
IoCalibrationTable g_setupIoCalibration = {};
int32_t g_noController = 0;
int32_t g_acqVersionId = 0x4205;

namespace {

// The table's keys in writer order.
void WriteIoTable(SettingsText& text, const IoCalibrationTable& t)
{
  text.Float("Refdac_gain", t.refDacGain);
  text.Float("Refdac_offset", t.refDacOffset);
  // The auxiliary DAC arrays start at output 2, so index 0 is AuxDac2; the loop further down
  // writes outputs 3 to 5 at indices 1 to 3.
  text.Float("AuxDac2_gain", t.auxDacGain[0]);
  text.Float("AuxDac2_ofst", t.auxDacOffset[0]);
  text.Float("AuxADC1_ofst", t.adc1Offset);
  text.Float("AuxADC2_ofst", t.adc2Offset);
  text.Float("AuxADC3_ofst", t.adc3Offset);
  text.Float("AuxADC4_ofst", t.adc4Offset);
  text.Float("ServoADC_ofst", t.servoAdcOffset);
  text.Float("AuxADC1_gain", t.adc1Gain);
  text.Float("AuxADC2_gain", t.adc2Gain);
  text.Float("AuxADC3_gain", t.adc3Gain);
  text.Float("AuxADC4_gain", t.adc4Gain);
  text.Float("ServoADC_gain", t.servoAdcGain);
  for (int input = 3; input <= 10; ++input) {
    // Inputs 3 to 10 fill indices 0 to 7, so AuxIn3_ofst belongs to auxInOffset[0].
    text.Float(FormatC("AuxIn%i_ofst", input).c_str(), t.auxInOffset[input - 3]);
    text.Float(FormatC("AuxIn%i_gain", input).c_str(), t.auxInGain[input - 3]);
  }
  for (int dac = 3; dac <= 5; ++dac) {
    text.Float(FormatC("AuxDac%i_gain", dac).c_str(), t.auxDacGain[dac - 2]);
    text.Float(FormatC("AuxDac%i_ofst", dac).c_str(), t.auxDacOffset[dac - 2]);
  }
  text.Float("ApprDevMaxV", t.ApprDevMaxV);
}

// The table entry a key names, or nullptr.
float* IoTableEntry(IoCalibrationTable& t, const char* line)
{
  struct Named {
    const char* key;
    float* value;
  };
  const Named fixed[] = {
      {"Refdac_gain", &t.refDacGain},       {"Refdac_offset", &t.refDacOffset}, {"AuxADC1_ofst", &t.adc1Offset},
      {"AuxADC2_ofst", &t.adc2Offset},      {"AuxADC3_ofst", &t.adc3Offset},    {"AuxADC4_ofst", &t.adc4Offset},
      {"ServoADC_ofst", &t.servoAdcOffset}, {"AuxADC1_gain", &t.adc1Gain},      {"AuxADC2_gain", &t.adc2Gain},
      {"AuxADC3_gain", &t.adc3Gain},        {"AuxADC4_gain", &t.adc4Gain},      {"ServoADC_gain", &t.servoAdcGain},
      {"ApprDevMaxV", &t.ApprDevMaxV},
  };
  for (const Named& entry : fixed) {
    if (KeyIs(line, entry.key)) return entry.value;
  }
  for (int input = 3; input <= 10; ++input) {
    if (KeyIs(line, FormatC("AuxIn%i_ofst", input).c_str())) return &t.auxInOffset[input - 3];
    if (KeyIs(line, FormatC("AuxIn%i_gain", input).c_str())) return &t.auxInGain[input - 3];
  }
  for (int dac = 2; dac <= 5; ++dac) {
    if (KeyIs(line, FormatC("AuxDac%i_gain", dac).c_str())) return &t.auxDacGain[dac - 2];
    if (KeyIs(line, FormatC("AuxDac%i_ofst", dac).c_str())) return &t.auxDacOffset[dac - 2];
  }
  // No match is not an error: the loader goes on to test its remaining keys.
  return nullptr;
}

// A key paired with a pointer to a ScanSettings member, so the same list serves to write one
// settings object and to fill another.
struct BoolKey {
  const char* key;
  int32_t ScanSettings::*field;
};
constexpr BoolKey kDeviceKeys[] = {
    {"Enable_DCmotor", &ScanSettings::Enable_DCmotor}, {"Enable_Stmotor", &ScanSettings::Enable_Stmotor},
    {"Enable_Inchwrm", &ScanSettings::Enable_Inchwrm}, {"Enable_StickSl", &ScanSettings::Enable_StickSl},
    {"Enable_Custom", &ScanSettings::Enable_Custom},   {"Enable_3Step", &ScanSettings::Enable_3Step},
};

// Calibration elements of record 0 that the file carries and the reader takes back.
struct DefinitionCalibrationKey {
  const char* key;
  int element;
};
constexpr DefinitionCalibrationKey kDefinitionCalibrationKeys[] = {
    {"max_x_volt", 5},    {"max_y_volt", 6},    {"max_z_volt", 7},    {"Parameter_11", 11}, {"Parameter_16", 16},
    {"Parameter_17", 17}, {"Parameter_19", 19}, {"Parameter_22", 22}, {"Parameter_8", 8},   {"Parameter_12", 12},
};

}  // namespace

std::string DefinitionPath(const char* name)
{
  return ProgramFilePath("Hardware/", std::string(name) + ".def");
}

std::string DefinitionFileFor(const char* name)
{
  // The extension is stripped from a local copy because the caller's name is const.
  char cut[256];
  CopyField(cut, name);
  StripShortExtension(cut);
  return DefinitionPath(cut);
}

void InitIoCalibrationDefaults()
{
  IoCalibrationTable& t = g_ioCalibration;
  // Putting the whole table back to its defaults first means no earlier value survives; the gains
  // then become 1, which leaves a value unscaled.
  t = IoCalibrationTable{};
  t.refDacGain = t.adc1Gain = t.adc2Gain = t.adc3Gain = t.adc4Gain = t.servoAdcGain = 1.0f;
  for (float& gain : t.auxInGain) gain = 1.0f;
  for (float& gain : t.auxDacGain) gain = 1.0f;
  t.ApprDevMaxV = 210.0f;
}

int SaveControllerDefinition(const BufferRecord& record, const ScanSettings& settings, const char* name)
{
  const float* p = record.calibration.values;
  SettingsText text;
  text.Line("ZU RORA");
  text.Entry("software", "RA2002R 5.3");
  text.Entry("CntrlFileVers", "5.1");
  text.Entry("Manufacturer", "VX");
  text.Bool("No_controller", g_noController);
  text.Int("ControllerType", g_controllerModel);
  text.Int("HardInterface", g_interfaceType);
  // Written in hexadecimal without a prefix, so 0x4205 becomes "4205"; the loader must read it
  // with %x as well.
  text.Entry("AcqVersionId", FormatC("%x", static_cast<unsigned>(g_acqVersionId)));
  text.KeyAlone("Boot_script");
  text.Float("max_x_volt", p[5]);
  text.Float("max_y_volt", p[6]);
  text.Float("max_z_volt", p[7]);
  for (int element : {11, 16, 17, 18, 19, 22}) text.Float(FormatC("Parameter_%i", element).c_str(), p[element]);
  for (const BoolKey& entry : kDeviceKeys) text.Bool(entry.key, settings.*entry.field);
  WriteIoTable(text, g_ioCalibration);
  text.Bool("ACmode_enable", settings.ACmode_enable);
  text.Float("Parameter_8", p[8]);
  text.Float("Parameter_12", p[12]);
  text.KeyAlone("last_entry");
  if (!WriteSettingsFile(DefinitionPath(name), text)) return 1;
  // Only a successful write clears this bit; the other change flags are kept.
  g_settingsChanged &= ~kControllerChanged;
  return 0;
}

int LoadControllerDefinition(BufferRecord** table, ScanSettings& settings, char* name)
{
  // This edits the caller's buffer, so the name comes back without its extension.
  StripShortExtension(name);
  SettingsLineReader reader(DefinitionPath(name));
  if (!reader.IsOpen()) return 1;
  BufferRecord& record = *table[0];
  float* p = record.calibration.values;
  for (;;) {
    // Values go straight into their targets while reading. A file that ends early returns 2 with
    // the lines so far already in effect, but without the check and the copy to other buffers.
    if (!reader.Next()) return 2;
    const char* line = reader.Line();
    if (IsEndMarker(line)) break;
    if (line[0] == ';') continue;
    if (KeyIs(line, "AcqVersionId")) {
      unsigned value = 0;
      // Text that does not parse as hexadecimal leaves the previous id in place.
      if (ScanC(TextValue(line), "%x", &value) == 1) g_acqVersionId = static_cast<int32_t>(value);
      continue;
    }
    if (KeyIs(line, "HardInterface")) {
      g_interfaceType = IntValue(line);
      continue;
    }
    bool matched = false;
    for (const DefinitionCalibrationKey& entry : kDefinitionCalibrationKeys) {
      if (KeyIs(line, entry.key)) {
        FloatValueInto(line, p[entry.element]);
        // For STM a zero in element 22 is replaced by 10. The test uses the mode record 0 has now,
        // so the mode must be set before the load.
        if (entry.element == 22 && record.op_mode == 'S' && p[22] == 0.0f) p[22] = 10.0f;
        matched = true;
        break;
      }
    }
    if (matched) continue;
    for (const BoolKey& entry : kDeviceKeys) {
      if (KeyIs(line, entry.key)) {
        settings.*entry.field = BoolValue(line);
        matched = true;
        break;
      }
    }
    if (matched) continue;
    if (KeyIs(line, "ACmode_enable")) {
      settings.ACmode_enable = BoolValue(line);
    } else if (float* entry = IoTableEntry(g_ioCalibration, line)) {
      *entry = FloatValue(line);
    } else if (KeyIs(line, "No_controller")) {
      g_noController = BoolValue(line);
      // A file never clears an absence already recorded.
      if (g_controllerAbsent.load() == 0) g_controllerAbsent.store(g_noController);
    } else if (KeyIs(line, "ControllerType")) {
      g_controllerModel = IntValue(line);
    }
  }
  reader.Close();
  // The value read for "Parameter_19" never survives a load.
  p[19] = 0.0f;
  // The check comes before the copy so that a repair reaches the other buffers too. If max_x_volt
  // is 0 and the other values pass, element 5 becomes 210 here and then in each buffer.
  ValidateCalibrationValues(record);
  // Record 0 is the source, so the loop starts at 1. Calibration and range limits are copied; each
  // buffer keeps its own mode letters.
  for (int i = 1; i < MaxBuffers; ++i) CopyBufferCalibration(record, *table[i]);
  if (!g_viewOnly) UpdatePagesCalibration(false);
  return 0;
}

}  // namespace quorra
