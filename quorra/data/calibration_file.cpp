/*
 * Writes scanner calibration values to text files and reads them back into one shared block,
 * g_calibrationFileBlock. A load fills the block key by key, then applies it to the live buffers
 * and, unless the program is view-only, updates the spectroscopy pages. A save first copies the
 * record's scanner elements into the block. The mode loader picks a file name and uses the common
 * load; the remaining helpers copy, check and scale the calibration of single records.
 */
#include "data/calibration_file.h"

#include <cstring>
#include <string>

#include "data/buffer_banks.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/view_only_state.h"
#include "platform/message_boxes.h"
#include "spectroscopy/page_settings.h"

namespace quorra {

CalibrationParameters g_calibrationFileBlock = {};

namespace {

// The keys of the file in writer order with the element each carries.
struct CalibrationKeyEntry {
  const char* key;
  int element;
};
// Saving and loading both walk this table, so one new entry covers both. The order matters only to
// the writer.
constexpr CalibrationKeyEntry kFileKeys[] = {
    {"x_v_to_angs_0", 0}, {"x_v_to_angs_1", 1}, {"y_v_to_angs_0", 2}, {"y_v_to_angs_1", 3}, {"z_v_to_angs", 4},
    {"servo_sense", 10},  {"hysteresis_x", 25}, {"hysteresis_y", 26}, {"CalFactor_C1", 27}, {"CalFactor_C2", 28},
    {"CalFactor_D1", 29}, {"CalFactor_D2", 30}, {"CalFactor_E1", 31}, {"CalFactor_E2", 32}, {"CalFactor_G1", 33},
    {"CalFactor_G2", 34}, {"convers_coeff", 9}, {"Parameter_21", 21},
};

constexpr char kMicroUnit[] = "\xB5m";
constexpr char kAngstromUnit[] = " \xC5";

}  // namespace

const char* ModeText(char mode)
{
  return mode == 'S' ? "STM" : mode == 'A' ? "AFM" : "UNKNOWN";
}

void CopyCalibrationToFileBlock(const BufferRecord& record)
{
  for (int element : kScannerCalibrationIndices)
    g_calibrationFileBlock.values[element] = record.calibration.values[element];
}

std::string CalibrationFilePath(char mode, const char* name)
{
  return ProgramFilePath("Hardware/", std::string(name) + (mode == 'S' ? ".stm" : ".afm"));
}

int SaveCalibrationFile(const BufferRecord& record, const ScanSettings&, const char* name)
{
  CopyCalibrationToFileBlock(record);
  SettingsText text;
  text.Line("ZU RORA");
  text.Entry("software", "RA2002R 5.3");
  text.Entry("op_mode", ModeText(record.op_mode));
  // The file carries the record's own values, element 27 included, though the block applies
  // only the seventeen scanner elements.
  for (const CalibrationKeyEntry& entry : kFileKeys) text.Float(entry.key, record.calibration.values[entry.element]);
  text.KeyAlone("last_entry");
  if (!WriteSettingsFile(CalibrationFilePath(record.op_mode, name), text)) return 1;
  // Reached only after a successful write, so a failed save leaves the calibration marked as
  // changed.
  g_settingsChanged &= ~kCalibrationChanged;
  return 0;
}

int LoadCalibrationFile(BufferRecord**, const char* name, const char* extension)
{
  SettingsLineReader reader(ProgramFilePath("Hardware/", std::string(name) + "." + extension));
  if (!reader.IsOpen()) return 1;
  for (;;) {
    if (!reader.Next()) {
      reader.Close();
      ShowWarning(nullptr, "Calibration file read error:\nRead past end of file or incorrect line format");
      return 1;
    }
    const char* line = reader.Line();
    if (IsEndMarker(line)) break;
    for (const CalibrationKeyEntry& entry : kFileKeys) {
      if (KeyIs(line, entry.key)) {
        // A key that appears twice keeps its last value; a line matching no entry, such as
        // op_mode, is passed over.
        g_calibrationFileBlock.values[entry.element] = FloatValue(line);
        break;
      }
    }
  }
  reader.Close();
  // Runs only after the end marker was seen: a file that breaks off alters the block but no
  // buffer.
  for (int i = 0; i < MaxBuffers; ++i) ApplyCalibrationToBuffer(i, g_calibrationFileBlock);
  if (!g_viewOnly) UpdatePagesCalibration(true);
  return 0;
}

int LoadScannerCalibrationForMode(char mode, char subMode, BufferRecord** table)
{
  const char* name;
  const char* message;
  char newSub = '0';
  if (mode == 'S') {
    name = g_settingsFileNames.stmCalibration;
    message = "STM Scanner Calibration File not Found";
  } else if (mode == 'A' && subMode != 'M') {
    name = g_settingsFileNames.afmCalibration;
    message = "AFM Scanner Calibration File not Found";
  } else if (mode == 'A') {
    name = g_settingsFileNames.acAfmCalibration;
    message = "ACAFM Scanner Calibration File not Found";
    newSub = 'M';
  } else {
    return 0;
  }
  int result = LoadCalibrationFile(table, name, mode == 'S' ? "STM" : "AFM");
  if (result != 0) ShowError(nullptr, message);
  // The letters are set whatever the load returned; sub-mode becomes 'M' for AC-AFM and '0' for
  // the other two cases.
  for (int i = 0; i < MaxBuffers; ++i) {
    g_bufferTable[i]->op_mode = mode;
    g_bufferTable[i]->sub_mode = newSub;
  }
  return result;
}

void CopyBufferCalibration(const BufferRecord& source, BufferRecord& destination)
{
  destination.calibration = source.calibration;
  destination.range_z = source.range_z;
  destination.range_x = source.range_x;
  destination.range_y = source.range_y;
}

int ValidateCalibrationValues(BufferRecord& record)
{
  float* p = record.calibration.values;
  // Clamping these two to 0.0004 to 1 does not show in the return value.
  for (int element : {8, 12}) {
    if (p[element] > 1.0f)
      p[element] = 1.0f;
    else if (p[element] < 0.0004f)
      p[element] = 0.0004f;
  }
  float vx = 2.0f * p[5];
  float vy = 2.0f * p[6];
  // The quadratic must not turn negative at twice element 5. With 50, -0.2 and 210, vx is 420 and
  // 21000 - 35280 is below zero, so -1 is returned without a repair.
  if (p[0] * vx + p[1] * vx * vx < 0.0f) return -1;
  if (p[2] * vy + p[3] * vy * vy < 0.0f) return -1;
  // The limit lies just under 0.01, so a value repaired to 0.01f passes the next check.
  if (p[9] < 0.009999f) {
    p[9] = 0.01f;
    return -2;
  }
  // The first zero found is replaced and ends the call, so two zeros take two calls.
  for (int element : {0, 2, 4}) {
    if (p[element] == 0.0f) {
      p[element] = 50.0f;
      return -3;
    }
  }
  for (int element : {5, 6, 7}) {
    if (p[element] == 0.0f) {
      p[element] = 210.0f;
      return -3;
    }
  }
  return 0;
}

void ChooseLengthUnit(float range, float& factor, char* unit)
{
  if (range <= 200000.0f) {
    std::strcpy(unit, "nm");
    factor = 1.0f;
  } else {
    std::strcpy(unit, kMicroUnit);
    factor = 1000.0f;
  }
}

void ChooseBufferUnits(BufferRecord& record)
{
  ChooseLengthUnit(record.range_x, record.x_unit_factor, record.x_unit);
  ChooseLengthUnit(record.range_y, record.y_unit_factor, record.y_unit);
  // Range times element 4 is in Angstrom: 210 * 50 = 10500 selects nm with factor 10. Exactly 1000
  // still shows Angstrom, and exactly 100000 still nm.
  float r = record.range_z * record.calibration.values[4];
  if (r > 100000.0f) {
    CopyText(record.z_unit, kMicroUnit);
    record.z_unit_factor = 10000.0f;
  } else if (r <= 1000.0f) {
    CopyText(record.z_unit, kAngstromUnit);
    record.z_unit_factor = 1.0f;
  } else {
    CopyText(record.z_unit, "nm");
    record.z_unit_factor = 10.0f;
  }
}

}  // namespace quorra
