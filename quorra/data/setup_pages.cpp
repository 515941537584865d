/*
 * Holds the rules behind the setup pages, without their windows. A page passes a box number and
 * gets back the field it edits, the limits for a typed number or the text to show. The field
 * functions return pointers into the record and table the caller hands in, so edits stay in those
 * working copies. TryCalibrationOnController swaps such copies into the live data, runs a sender
 * such as SendOutputsTrial and puts the old values back. The other functions turn interface types,
 * file names and update results into what the pages need.
 */
#include "data/setup_pages.h"

#include <cmath>
#include <cstring>
#include <span>

#include "control/controller_base.h"
#include "control/scan_parameter_handoff.h"
#include "data/buffer_banks.h"
#include "data/scanner_listing.h"
#include "platform/cformat.h"
#include "platform/program_folder.h"
#include "spectroscopy/services.h"

namespace quorra {

namespace {

// The format is chosen from the unrounded magnitude, so 9.996 still takes the "ones" format and
// can print as 10.00. The sign plays no part in the choice but is printed. A small value such as
// 0.05 falls through to "%f" and shows as 0.050000.
std::string FormatByMagnitude(float value, const char* tens, const char* ones, const char* tenths)
{
  const float magnitude = std::fabs(value);
  if (magnitude >= 10.0f) return FormatC(tens, value);
  if (magnitude >= 1.0f) return FormatC(ones, value);
  if (magnitude >= 0.1f) return FormatC(tenths, value);
  if (value == 0.0f) return "0.0";
  return FormatC("%f", value);
}

}  // namespace

std::string FormatCalibrationValue(float value)
{
  return FormatByMagnitude(value, "%0.1f", "%0.2f", "%0.3f");
}

std::string FormatPaddedCalibrationValue(float value)
{
  return FormatByMagnitude(value, "%5.1f", "%5.2f", "%5.3f");
}

std::string FormatChannelValue(float value)
{
  return FormatC("%1.4f", value);
}

// A box number has meaning only together with its page: 106, 107, 108 and 114 appear here and also
// in kOutputRows, where they edit other values.
const CalibrationBox kScannerPageBoxes[17] = {
    {1383, kCalXSens0, 101},
    {1384, kCalXSens1, 104},
    {1385, kCalYSens0, 102},
    {1386, kCalYSens1, 105},
    {103, kCalZSens, -1},
    {111, kCalConversion, -1},
    {112, 21, -1},
    {106, kCalHysteresisX, -1},
    {107, kCalHysteresisY, -1},
    {108, 27, -1},
    {109, 28, -1},
    {114, 29, -1},
    {110, 30, -1},
    {115, 31, -1},
    {116, 32, -1},
    {118, 33, -1},
    {117, 34, -1},
};

std::string ProfileAccessCode()
{
  return GetProfileString(kProfileSection, "ProfileAccessCode", "k82qa").toStdString();
}

bool IsProfileAccessCode(const char* typed)
{
  // The box hands over at most 19 characters; the comparison is case-sensitive.
  char text[20] = {};
  // The copy limit and the zeroed array keep the text terminated; characters past the 19th take no
  // part in the comparison.
  std::strncpy(text, typed, sizeof text - 1);
  return ProfileAccessCode() == text;
}

void KeepZPercentConsistent(BufferRecord& record)
{
  float* values = record.calibration.values;
  // The mode is a whole number stored as a float, so exact comparison works. In mode 2 a
  // percentage of 73 stays 73, while 100 becomes 50; any other mode value leaves the percentage
  // alone.
  const float mode = values[19];
  if (mode == 0.0f)
    values[kCalScanPercent] = 100.0f;
  else if (mode == 1.0f)
    values[kCalScanPercent] = 50.0f;
  else if (mode == 2.0f && values[kCalScanPercent] == 100.0f)
    values[kCalScanPercent] = 50.0f;
}

// An index outside the list, such as -1 for no selection, also gives type 4.
int InterfaceFromComboIndex(int index)
{
  switch (index) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 2:
      return 3;
    default:
      return 4;
  }
}

// The inverse of InterfaceFromComboIndex for types 1 to 4. An unknown type such as 9 shows entry
// 3, which converts back to 4 and not to 9.
int ComboIndexFromInterface(int interfaceType)
{
  return interfaceType >= 1 && interfaceType <= 3 ? interfaceType - 1 : 3;
}

// Uses a local dialog object just for its listing, so the shared dialog keeps its extension and
// nothing is shown.
std::vector<std::string> ListControllerDefinitions()
{
  CScannerListDlg listing;
  listing.extension = "def";
  std::vector<std::string> names = listing.ListScannerFiles();
  // Each name matched "*.def" and so has at least four characters; the subtraction cannot wrap
  // around.
  for (std::string& name : names) name.resize(name.size() - 4);
  return names;
}

std::string UsbFirmwareCaption()
{
  // The number is printed in hexadecimal: 16904 appears as 4208.
  return FormatC("Update Link%x.bin", kUsbFirmwareNumber);
}
std::string UsbFirmwareFileName()
{
  return FormatC("LINK%x.bin", kUsbFirmwareNumber);
}

const char* UsbUpdateReport(int32_t result)
{
  switch (result) {
    case -10:
      return "Unable to update USB Controller: File not found";
    case -1:
      return "Unable to update USB Controller: timeout";
    case -3:
      return "Unable to update USB Controller: USB fault";
    default:
      break;
  }
  // Tested after the known codes, so other negative results still report a failure; zero and
  // positive results count as completed.
  if (result < 0) return "Unable to update USB Controller: unknown fault";
  return "Update completed.\nPlease quit Program.\nTurn controller off - then on.\nStart this Program.";
}

std::string DefaultDesktopName(int32_t dualScreens, int width, int height)
{
  // Two screens at 1920 by 1080 give "Defaults/default_dual1920x1080".
  return std::string("Defaults/") + (dualScreens ? "default_dual" : "default") + FormatC("%ix%i", width, height);
}

const ChannelRow kOutputRows[10] = {
    {"DAC 0 (SampleBias/FSP)", 128, 129, 114},
    {"DAC 1 (EC Vref)", 130, 131, -1},
    {"DAC 2 (X)", -1, -1, 106},
    {"DAC 3 (Y)", -1, -1, 107},
    {"DAC 4 (Z)", -1, -1, 108},
    {"DAC 5 (Approach)", -1, -1, 1505},
    {"DAC 6 (Force Setpoint)", 142, 143, -1},
    {"DAC 7 (Probe Bias)", 160, 161, -1},
    {"DAC 8 (Aux Out 1)", 162, 163, -1},
    {"DAC 9 (Aux Out 2)", 164, 165, -1},
};

// InputBoxField derives the auxiliary input's array index from the row position, so rows 5 to 12
// must keep this order.
const ChannelRow kInputRows[13] = {
    {"ADC 0 (Feedback)", 140, 141, -1},          {"ADC 1, Channel 1 (Vec)", 136, 137, -1},
    {"ADC 1, Channel 2 (Iec)", 134, 135, -1},    {"ADC 1, Channel 3 (Fric)", 132, 133, -1},
    {"ADC 1, Channel 4 (BNC)", 138, 139, -1},    {"ADC 2, Chan 1 (Aux In 3)", 148, 149, -1},
    {"ADC 2, Chan 2 (Aux In 4)", 146, 147, -1},  {"ADC 2, Chan 3 (Aux In 5)", 144, 145, -1},
    {"ADC 2, Chan 4 (Aux In 6)", 150, 151, -1},  {"ADC 3, Chan 1 (Aux In 7)", 156, 157, -1},
    {"ADC 3, Chan 2 (Aux In 8)", 154, 155, -1},  {"ADC 3, Chan 3 (Aux In 9)", 152, 153, -1},
    {"ADC 3, Chan 4 (Aux In 10)", 158, 159, -1},
};

// Returns the field's address, so one lookup serves both showing and storing. The pointer lasts
// only as long as the record or table passed in.
float* OutputBoxField(int box, BufferRecord& record, IoCalibrationTable& io)
{
  float* p = record.calibration.values;
  switch (box) {
    case 128:
      return &p[16];
    case 129:
      return &p[17];
    case 114:
      return &p[kCalMaxBias];
    case 130:
      return &io.refDacOffset;
    case 131:
      return &io.refDacGain;
    case 106:
      return &p[kCalMaxXVolt];
    case 107:
      return &p[kCalMaxYVolt];
    case 108:
      return &p[kCalMaxZVolt];
    case 1505:
      return &io.ApprDevMaxV;
    case 142:
      return &io.auxDacOffset[0];
    case 143:
      return &io.auxDacGain[0];
    case 160:
      return &io.auxDacOffset[1];
    case 161:
      return &io.auxDacGain[1];
    case 162:
      return &io.auxDacOffset[2];
    case 163:
      return &io.auxDacGain[2];
    case 164:
      return &io.auxDacOffset[3];
    case 165:
      return &io.auxDacGain[3];
    default:
      return nullptr;
  }
}

float* InputBoxField(int box, IoCalibrationTable& io)
{
  switch (box) {
    case 140:
      return &io.servoAdcOffset;
    case 141:
      return &io.servoAdcGain;
    case 136:
      return &io.adc1Offset;
    case 137:
      return &io.adc1Gain;
    case 134:
      return &io.adc2Offset;
    case 135:
      return &io.adc2Gain;
    case 132:
      return &io.adc3Offset;
    case 133:
      return &io.adc3Gain;
    case 138:
      return &io.adc4Offset;
    case 139:
      return &io.adc4Gain;
    default:
      break;
  }
  // Aux inputs 3..10 in the order of their rows.
  for (int row = 5; row < 13; ++row) {
    // Box 146 is the offset box of row 6, so it leads to auxInOffset[1].
    const int input = row - 5;
    if (box == kInputRows[row].offsetBox) return &io.auxInOffset[input];
    if (box == kInputRows[row].gainBox) return &io.auxInGain[input];
  }
  return nullptr;
}

// An empty result means that no limits apply, not that the index is invalid; the hysteresis values
// end up there.
std::optional<ValueLimits> CalibrationValueLimits(int index)
{
  switch (index) {
    case kCalXSens0:
    case kCalYSens0:
    case kCalZSens:
      return ValueLimits{0.01f, 100000.0f};
    case kCalXSens1:
    case kCalYSens1:
      return ValueLimits{-100.0f, 100.0f};
    case kCalConversion:
      return ValueLimits{0.001f, 100000.0f};
    case 21:
      return ValueLimits{0.01f, 100.0f};  // servo gain multiplier
    case 27:                              // CalFactor_C1 to CalFactor_G2
    case 28:
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
      return ValueLimits{-100000.0f, 100000.0f};
    default:
      return std::nullopt;
  }
}

std::optional<ValueLimits> ChannelBoxLimits(int box)
{
  using Rows = std::span<const ChannelRow>;
  // The box numbers of the two tables do not overlap, so one search serves both pages: box 143 is
  // found as a gain and gets 0.1 to 10. Pass real box numbers only, since -1 marks a missing box
  // in the rows.
  for (const Rows rows : {Rows(kOutputRows), Rows(kInputRows)}) {
    for (const ChannelRow& row : rows) {
      if (box == row.offsetBox) return ValueLimits{-10.0f, 10.0f};
      if (box == row.gainBox) return ValueLimits{0.1f, 10.0f};
      if (box == row.rangeBox) return ValueLimits{0.0f, 1000.0f};
    }
  }
  return std::nullopt;
}

std::string FormatOutputBox(int box, float value)
{
  switch (box) {
    case 114:
    case 106:
    case 107:
    case 108:
      return FormatPaddedCalibrationValue(value);
    case 1505:
      return FormatC("%0.2f", value);
    default:
      return FormatChannelValue(value);
  }
}

// The old values return as soon as send does, so send must have finished reading the live data by
// then. Record 0 must exist, as its table entry is used without a test.
void TryCalibrationOnController(const BufferRecord& setupRecord, const IoCalibrationTable& setupIo,
                                const std::function<void()>& send)
{
  BufferRecord& live = *g_bufferTable[0];
  const BufferRecord keptRecord = live;
  const IoCalibrationTable keptTable = g_ioCalibration;
  // The working record's sample block and line count are those record 0 had when the sheet
  // opened; the live record keeps its own block, and lines that arrive meanwhile stay counted.
  live = setupRecord;
  live.samples = keptRecord.samples;
  live.samples_handle = keptRecord.samples_handle;
  StoreValidCount(live, LoadValidCount(keptRecord));
  g_ioCalibration = setupIo;
  if (send) send();
  // Read before the restore, which brings the old count back. With 40 lines at the start and 3
  // arriving during send, the restore sets 40 and the next step stores 43.
  const int32_t arrived = LoadValidCount(live);
  live = keptRecord;
  StoreValidCount(live, arrived);
  g_ioCalibration = keptTable;
}

// Takes no values of its own and works from the live state, so run it as the send step of
// TryCalibrationOnController to try edited values. g_controller must already be set.
void SendOutputsTrial()
{
  g_controller->SendBufferParameters(g_currentBuffer);
  spectroscopy().ApplyOutputChannel3();
  SendBufferBias(g_currentBuffer);
}

void SendInputsTrial()
{
  g_controller->SendBufferParameters(g_currentBuffer);
}

}  // namespace quorra
