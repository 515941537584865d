/*
 * Simulates the controller without hardware: a table of typed properties, a resonance curve and a
 * few pending flags. Invoke and Disconnect only record what is due; a later Poll turns it into
 * events for the sink, so an answer does not arrive from inside the request. A sweep keeps its
 * state in the properties too: the start sets the busy property, each Poll computes one point, and
 * the last point, or the Poll after an abort, clears it.
 */
#include "control/ac_mode_controller.h"

#include <cmath>

namespace quorra {

double AcModeNumber(const AcModeValue& value)
{
  return std::visit([](auto v) { return static_cast<double>(v); }, value);
}

SimulatedAcModeController::SimulatedAcModeController(double resonanceHz, double quality)
    : m_f0(resonanceHz), m_q(quality)
{
  m_properties = {
      {kAcFrequency, int32_t{25}},
      {kAcDrive, 10.0f},
      {kAcPhaseGain, int16_t{1}},
      {kAcPhaseOffset, 0.0f},
      {kAcFrequencyIncrement, int32_t{1}},
      {kAcDriveIncrement, 0.01f},
      {kAcPort, int16_t{1}},
      {kAcSweepStart, int32_t{0}},
      {kAcSweepEnd, int32_t{0}},
      {kAcSweepIntervals, int32_t{0}},
      {kAcLowestFrequency, int32_t{1000}},
      {kAcHighestFrequency, int32_t{500000}},
      {kAcBusy, false},
      {kAcDriveOn, false},
      {kAcMacMode, false},
      {kAcMode, false},
  };
  for (int t = 0; t < 8; ++t) m_properties[kAcThreshold60 + t] = int32_t{0};
}

void SimulatedAcModeController::SetProperty(int id, AcModeValue value)
{
  auto it = m_properties.find(id);
  if (it == m_properties.end()) throw AcModeControlError("unknown property");
  if (id == kAcBusy || id == kAcLowestFrequency || id == kAcHighestFrequency)
    throw AcModeControlError("read-only property");
  // The variant index must equal that of the value set in the constructor, so an int32_t sent to
  // the int16_t phase gain is refused and not converted.
  if (it->second.index() != value.index()) throw AcModeControlError("type mismatch");
  it->second = value;
  Changed();
}

AcModeValue SimulatedAcModeController::GetProperty(int id)
{
  auto it = m_properties.find(id);
  if (it == m_properties.end()) throw AcModeControlError("unknown property");
  return it->second;
}

double SimulatedAcModeController::Amplitude(double f) const
{
  const double drive = AcModeNumber(m_properties.at(kAcDrive));
  const double r = f / m_f0;
  // At f = f0 the root is 1 / q, so a drive of 10 reads 1 V; far below the resonance it nears 1,
  // and with q = 40 the reading falls to 0.025 V.
  const double denominator = std::sqrt((1 - r * r) * (1 - r * r) + (r / m_q) * (r / m_q));
  // Normalised so that the peak reads drive / 10 V at the resonance.
  return drive * 0.1 / (m_q * denominator);
}

bool SimulatedAcModeController::Invoke(int method, int16_t argument)
{
  const bool answer = Run(method, argument);
  Changed();
  return answer;
}

bool SimulatedAcModeController::Run(int method, int16_t /*argument*/)
{
  switch (method) {
    case kAcStartSweep: {
      if (!m_connected || std::get<bool>(m_properties[kAcBusy])) return false;
      // Poll divides by the interval count, so a start with 0 intervals is refused here.
      if (std::get<int32_t>(m_properties[kAcSweepIntervals]) < 1) return false;
      m_properties[kAcBusy] = true;
      m_sweepIndex = 0;
      m_lastSweep.clear();
      return true;
    }
    case kAcOpen:
    case kAcOwnConnect:
      m_connectPending = true;
      return true;
    case kAcAbortSweep:
      // Busy stays set until the next Poll delivers the ready event. An abort with no sweep
      // running answers true but brings no event.
      if (m_sweepIndex >= 0) {
        m_sweepIndex = -1;
        m_readyPending = true;
      }
      return true;
    case kAcSweepStepInput1:
    case kAcSweepStepOther:
    case kAcPrepareOpen:
      return true;
    default:
      throw AcModeControlError("unknown method");
  }
}

void SimulatedAcModeController::Disconnect()
{
  if (m_connected) m_lostPending = true;
  m_connected = false;
  m_sweepIndex = -1;
  m_properties[kAcBusy] = false;
  Changed();
}

void SimulatedAcModeController::RequestPlot()
{
  m_plotPending = true;
  Changed();
}

bool SimulatedAcModeController::HasDueEvents() const
{
  return m_lostPending || m_connectPending || m_readyPending || m_plotPending || m_sweepIndex >= 0;
}

void SimulatedAcModeController::Poll()
{
  // Each flag is cleared before its event is raised, so a handler that polls again does not get
  // the same event twice. A loss goes out before a connect, so after a drop and a reconnect the
  // sink hears of the connect last.
  if (m_lostPending) {
    m_lostPending = false;
    Raise(kAcEventLost);
  }
  if (m_connectPending) {
    m_connectPending = false;
    m_connected = true;
    Raise(kAcEventConnected);
  }
  if (m_readyPending) {
    m_readyPending = false;
    m_properties[kAcBusy] = false;
    Raise(kAcEventReady);
  }
  if (m_plotPending) {
    m_plotPending = false;
    Raise(kAcEventShowPlot);
  }
  if (m_sweepIndex < 0) return;
  const double start = std::get<int32_t>(m_properties[kAcSweepStart]);
  const double end = std::get<int32_t>(m_properties[kAcSweepEnd]);
  const int32_t intervals = std::get<int32_t>(m_properties[kAcSweepIntervals]);
  // From 100000 to 200000 in 4 intervals, the indices 0 to 4 give 100000, 125000, 150000, 175000
  // and 200000: one point more than there are intervals.
  const double f = start + (end - start) * m_sweepIndex / intervals;
  m_properties[kAcFrequency] = static_cast<int32_t>(f);
  const double amplitude = Amplitude(f);
  m_lastSweep.push_back({f, amplitude});
  if (++m_sweepIndex > intervals) {
    // The last point: the controller is free again before it reports it.
    m_sweepIndex = -1;
    m_properties[kAcBusy] = false;
  }
  Raise(kAcEventPoint, static_cast<float>(amplitude));
}

}  // namespace quorra
