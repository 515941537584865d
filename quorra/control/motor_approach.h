#pragma once
// The rules of the motor approach page (stepper motor, DC motor with timed travel, three stepper
// motors): approach, withdraw, the small manual moves, stop, the high-voltage relay, the motor
// speeds in percent, the travel and stop-at values and which movement button is framed. The page
// keeps its controls and the timer of a timed DC-motor move; everything else happens here.
#include <cstdint>
#include <optional>
#include <string>

namespace quorra {

// The movement the page commanded last: closing/approaching, opening/withdrawing or none.
inline constexpr uint16_t kMotorMoveNone = 0;
inline constexpr uint16_t kMotorMoveClose = 1;
inline constexpr uint16_t kMotorMoveOpen = 0xFFFF;

// The live approach device (approach parameter 0) is the DC motor, whose travel is timed.
bool IsDcMotorDevice();

// While a scan runs asks "This will stop your scan. Do you want to continue?": No gives 2; Yes
// stops the scan and gives 1. Without a scan 1.
int ConfirmStopScan();

// The relay is switched on only where the command really reaches a controller (online, a
// controller present); only then the high voltage counts as on and the current group is enabled
// on the controller. True when it was switched on now.
bool TurnHighVoltageOn();
// Relay off (0, then -1) when the high voltage is on; true when it was switched off now.
bool TurnHighVoltageOff();

class MotorApproach {
 public:
  uint16_t movement = kMotorMoveNone;

  // Automatic approach and withdrawal; false when the operator kept the running scan.
  bool Approach();
  bool Withdraw();
  // Close (true) or Open: the milliseconds of the DC motor's timed move the page must time (0 for a
  // travel below a millisecond: the move still has to end), none for the other devices.
  std::optional<int> ManualMove(bool close);
  // The timed DC-motor move is over.
  void MoveTimeElapsed();
  void Stop();

  // Percent p (limited to 0 .. 100) sets the approach (withdraw) speed; while the motor moves that
  // way, the controller gets it at once. Gives the limited percent.
  float SetApproachSpeedPercent(float percent);
  float SetWithdrawSpeedPercent(float percent);
  // The stored speeds in percent for the display; nothing, silently, for a zero divisor. Each call
  // is a display and so also passes the current speed on (DefineApproach(direction, 0)).
  static std::optional<float> ApproachSpeedPercent();
  static std::optional<float> WithdrawSpeedPercent();

  // The button of the movement under way (1043 Close, 187 Approach, 1044 Open, 188 Withdraw), 0 none.
  int FramedButton() const;

 private:
  float SetSpeedPercent(float percent, int parameter, uint16_t kind, int state);
};

// Travel (parameter 8 manual, 9 automatic) typed in µm, steps or seconds by the device: what is
// stored, and the text the field shows afterwards (empty: leave the typed text). While the
// stepper's µm per step (parameter 2) is not above 0 the typed value is stored as it is.
// The longest travel: the controller counts steps in 32 bits (the largest float that fits), the
// DC motor's move is timed in whole milliseconds of a 32-bit count.
constexpr float kMostTravelSteps = 2147483520.0f;
constexpr float kLongestTravelSeconds = 2147483.0f;
struct TravelShown {
  float stored = 0;
  bool showBack = false;
  float shown = 0;
  // Why a typed value beyond the least or the longest travel was limited, in the field's unit
  // (empty when it was not).
  std::string limited;
  const char* unit = "";  // the field's unit after the number: " \xB5m", " s" or " steps"
};
TravelShown SetTravel(int parameter, float value);
// A travel as its field shows it: "%0.1f", or where that takes more than 14 characters (a step of
// some 500 µm and more times the most steps) the shortest text that gives the same single-precision
// number back when it is read again (ReadableNumberText).
std::string TravelText(float shown);
// The longest travel a field can show with the device and step size set now.
float LongestShownTravel();
// What a travel field shows of the stored value: µm for the steppers, as stored otherwise.
float ShownTravel(int parameter);
// The unit of what a travel field shows, after the number: " \xB5m", " s" or " steps".
const char* TravelUnit();

// The stop-at value limited to the current buffer's range: setpoint range in STM, the maximum bias
// in AFM, 0 .. 0.999 in AC-AFM. Stored; sent at once while the motor approaches.
struct StopAtResult {
  float value = 0;
  bool limited = false;
  float low = 0;  // the range the value was held within
  float high = 0;
};
StopAtResult SetStopAt(float value);

// Motor selection of the stepper device: motor 0, 1, 2, or 3 for all three; sent at once.
void SelectMotor(int motor);
// The "0" button: the coarse Z position starts again from 0.
void ResetCoarsePosition();

}  // namespace quorra
