#pragma once
// What the calibration, controller-definition, outputs and inputs pages of the setup sheet do,
// apart from their windows: value formats, the box-to-field tables, the Z-drive consistency rule,
// the access code, the interface choice, the controller-definition listing, the USB update
// report and the trial of calibration values on the controller.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/buffer_record.h"
#include "data/controller_definition.h"

namespace quorra {

struct ScanSettings;

// The sheet's working copies a page edits and the change flags it raises. The sheet fills it
// when it builds its pages; the pages never touch the live records through it.
struct SetupPageState {
  BufferRecord* record = nullptr;    // the working buffer record
  ScanSettings* settings = nullptr;  // the working scan settings
  IoCalibrationTable* io = nullptr;  // the working channel calibration
  char* scannerName = nullptr;       // working scanner calibration name (256 characters)
  int32_t* changedScanner = nullptr;
  int32_t* changedController = nullptr;
  int32_t* changedMisc = nullptr;
  int32_t* profileModificationMode = nullptr;
};

// Raises a change flag of the sheet; a page built without the flag raises nothing.
inline void RaiseFlag(int32_t* flag)
{
  if (flag) *flag = 1;
}

// Calibration values by magnitude: "%0.1f" from 10, "%0.2f" from 1, "%0.3f" from 0.1, "0.0" for
// exactly 0, else "%f". The padded variant uses "%5.1f", "%5.2f" and "%5.3f".
std::string FormatCalibrationValue(float value);
std::string FormatPaddedCalibrationValue(float value);
// Offsets and gains ("%1.4f").
std::string FormatChannelValue(float value);

// Value boxes of the scanner page and the calibration value each edits; the first four also
// rewrite a read-only twin. Boxes 108 to 117 (values 27 to 34) stay hidden.
struct CalibrationBox {
  int box;
  int index;
  int twin;  // -1 for none
};
extern const CalibrationBox kScannerPageBoxes[17];
inline constexpr int kHysteresisXBox = 106;
inline constexpr int kHysteresisYBox = 107;

// What a number typed into a calibration box may be, by the value's meaning: the box brings a
// typed number within these limits, stores it and shows what it stored. The hysteresis keeps its
// own rule (a value above 10 % is not stored).
struct ValueLimits {
  float low;
  float high;
  // `value` brought within the limits; `limited` tells whether that changed it.
  float Limit(float value, bool& limited) const
  {
    const float result = std::clamp(value, low, high);
    limited = result != value;
    return result;
  }
};
// Scanner calibration by index: the first-order X and Y and the Z sensitivities 0.01 to 100,000
// A/V (a scanner needs some, none moves 10 um per volt), the second orders -100 to 100 A/V^2, the
// pre-amplifier's conversion coefficient 0.001 to 100,000, the servo gain multiplier 0.01 to
// 100 (both divide) and the eight tabulated factors CalFactor_C1 to CalFactor_G2 -100,000 to
// 100,000 (0 when none is tabulated, of either sign, none beyond a sensitivity); no limits for the
// other values.
std::optional<ValueLimits> CalibrationValueLimits(int index);
// Boxes of the outputs and inputs pages: offsets -10 to 10 V and gains 0.1 to 10 (converters of
// +-10 V, gains that correct them), output ranges 0 to 1000 V.
std::optional<ValueLimits> ChannelBoxLimits(int box);

// Servo sense as the radio buttons store it.
inline constexpr float kServoForward = -1.0f;
inline constexpr float kServoReverse = 1.0f;

// Controller definition page.
inline constexpr int kAccessCodeLength = 5;
// The service code that unlocks the locked options: the profile value "ProfileAccessCode" of the
// "quorra2002" section, "k82qa" when it is missing.
std::string ProfileAccessCode();
bool IsProfileAccessCode(const char* typed);
// Mode 0 sets the percentage of Z added (value 11) to 100, mode 1 to 50, mode 2 a percentage of
// exactly 100 to 50.
void KeepZPercentConsistent(BufferRecord& record);
// Interface combo entry (0..3) and interface type (1..4); other types show the last entry.
int InterfaceFromComboIndex(int index);
int ComboIndexFromInterface(int interfaceType);
// Names of "Hardware/*.def" without their last four characters, in name order.
std::vector<std::string> ListControllerDefinitions();
// The USB controller firmware number, its button caption ("Update Link4208.bin") and file name.
inline constexpr int kUsbFirmwareNumber = 16904;
std::string UsbFirmwareCaption();
std::string UsbFirmwareFileName();
// The report of a USB firmware update result.
const char* UsbUpdateReport(int32_t result);
// "Defaults/default" or "Defaults/default_dual" followed by "<width>x<height>".
std::string DefaultDesktopName(int32_t dualScreens, int width, int height);

// Outputs and inputs pages: one row per analogue channel with its boxes (-1 for none).
struct ChannelRow {
  const char* caption;
  int offsetBox;
  int gainBox;
  int rangeBox;  // -1 when the range is the fixed text "10.0"
};
extern const ChannelRow kOutputRows[10];
extern const ChannelRow kInputRows[13];
// The field a value box of the outputs or inputs page edits; nullptr for an unknown box.
float* OutputBoxField(int box, BufferRecord& record, IoCalibrationTable& io);
float* InputBoxField(int box, IoCalibrationTable& io);
// The text a box shows: ranges by magnitude (approach maximum "%0.2f"), the rest "%1.4f".
std::string FormatOutputBox(int box, float value);

// Test patterns of the outputs page (CControllerBase::DefineTest codes).
inline constexpr int32_t kTestOff = 0;
inline constexpr int32_t kTestTriangularRamp = 3;
inline constexpr int32_t kTestXyzZero = 4;
inline constexpr int32_t kTestXyPlusMax = 5;
inline constexpr int32_t kTestXyMinusMax = 6;
// Models below this have no test outputs.
inline constexpr int32_t kFirstModelWithTests = 200;

// Puts the working record and table into buffer record 0 and the live table, runs `send` and
// restores both, so the controller gets the trial values while the records keep the old ones.
void TryCalibrationOnController(const BufferRecord& setupRecord, const IoCalibrationTable& setupIo,
                                const std::function<void()>& send);
// What the outputs page's Apply sends: the current buffer's parameters, the electrochemistry
// page's output channel 3 and the current buffer's bias; the inputs page sends the parameters only.
void SendOutputsTrial();
void SendInputsTrial();

}  // namespace quorra
