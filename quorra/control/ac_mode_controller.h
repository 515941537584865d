#pragma once
// The AC-mode controller (drive oscillator and lock-in) as the program drives it: typed properties
// and methods addressed by number, and numbered events delivered to one sink. A property or method
// the device rejects raises AcModeControlError; callers guard every call. Without a device the
// simulated controller answers with the resonance of a damped oscillator.
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <variant>
#include <vector>

namespace quorra {

using AcModeValue = std::variant<int16_t, int32_t, float, bool>;

class AcModeControlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Property numbers.
enum AcModeProperty : int {
  kAcFrequency = 1,
  kAcDrive = 2,
  kAcPhaseGain = 3,
  kAcPhaseOffset = 4,
  kAcFrequencyIncrement = 5,
  kAcDriveIncrement = 6,
  kAcThreshold60 = 7,  // 7 .. 14
  kAcPort = 15,
  kAcSweepStart = 17,
  kAcSweepEnd = 18,
  kAcSweepIntervals = 19,
  kAcLowestFrequency = 21,
  kAcHighestFrequency = 22,
  kAcBusy = 23,
  kAcDriveOn = 32,
  kAcMacMode = 33,
  kAcMode = 34,
};
// Method numbers.
enum AcModeMethod : int {
  kAcStartSweep = 25,
  kAcSweepStepInput1 = 26,
  kAcSweepStepOther = 27,
  kAcOpen = 28,
  kAcPrepareOpen = 29,
  kAcOwnConnect = 30,
  kAcAbortSweep = 31,
};
// Event numbers.
enum AcModeEvent : int {
  kAcEventShowPlot = 1,
  kAcEventPoint = 3,
  kAcEventPoint2 = 4,
  kAcEventReady = 5,
  kAcEventLost = 6,
  kAcEventConnected = 7,
  kAcEventRequest = 8,
};

class AcModeEventSink {
 public:
  virtual ~AcModeEventSink() = default;
  // Event 1, 5, 6, 7: no argument; 3 and 4: value; 8: id and value.
  virtual bool OnAcModeEvent(int event, float value, int32_t id, int32_t word) = 0;
};

class AcModeController {
 public:
  virtual ~AcModeController() = default;
  virtual void SetProperty(int id, AcModeValue value) = 0;
  virtual AcModeValue GetProperty(int id) = 0;
  // Method 25 takes the sweep kind and answers whether the sweep started; the others answer true.
  virtual bool Invoke(int method, int16_t argument = 0) = 0;
  // Delivers the events that became due since the last call (the UI thread calls it often).
  virtual void Poll() = 0;
  void SetSink(AcModeEventSink* sink) { m_sink = sink; }

 protected:
  bool Raise(int event, float value = 0, int32_t id = 0, int32_t word = 0)
  {
    return m_sink && m_sink->OnAcModeEvent(event, value, id, word);
  }

 private:
  AcModeEventSink* m_sink = nullptr;
};

// A property's value as a number, whatever its type.
double AcModeNumber(const AcModeValue& value);

// The controller without a device: an oscillator of resonance frequency f0 and quality factor q
// whose amplitude the sweep reports. Each Poll advances it by one step: one sweep point, or the
// answer to a connect. Properties keep the type they were first given; another type is refused.
class SimulatedAcModeController : public AcModeController {
 public:
  explicit SimulatedAcModeController(double resonanceHz = 150000.0, double quality = 40.0);

  void SetProperty(int id, AcModeValue value) override;
  AcModeValue GetProperty(int id) override;
  bool Invoke(int method, int16_t argument) override;
  void Poll() override;

  // The amplitude (V) the lock-in reads at frequency f with the current drive.
  double Amplitude(double frequencyHz) const;
  bool Connected() const { return m_connected; }
  // Drops the link as an unplugged device would: event 6 follows at the next Poll.
  void Disconnect();
  // The plot button of the controller's own panel: event 1 follows at the next Poll.
  void RequestPlot();
  // True while a Poll has something to deliver: a pending answer or event, or a running sweep.
  bool HasDueEvents() const;
  // Called after every change of a property, a method, a disconnect or a plot request, so that
  // the host polls only while something is due and shows the new state, rather than on a fixed beat.
  void SetOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }
  // The points of the last sweep, frequency (Hz) and amplitude, as the panel draws them.
  struct SweepPoint {
    double frequency, amplitude;
  };
  const std::vector<SweepPoint>& LastSweep() const { return m_lastSweep; }

 private:
  std::map<int, AcModeValue> m_properties;
  double m_f0, m_q;
  bool m_plotPending = false;
  std::vector<SweepPoint> m_lastSweep;
  bool m_connected = false, m_connectPending = false, m_lostPending = false, m_readyPending = false;
  int32_t m_sweepIndex = -1;  // the next point of the running sweep, -1 when none runs
  std::function<void()> m_onChange;
  bool Run(int method, int16_t argument);
  void Changed()
  {
    if (m_onChange) m_onChange();
  }
};

}  // namespace quorra
