#include "control/acquisition_pump.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "analysis/services.h"
#include "app/services.h"
#include "control/controller_base.h"
#include "control/controller_records.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/lib_controller.h"
#include "control/line_trip.h"
#include "control/private_message.h"
#include "control/pump_snapshot.h"
#include "control/services.h"
#include "control/servo_scale.h"
#include "control/sps_grid_data.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/deferred_action.h"
#include "data/header_values.h"
#include "data/servo_reading.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "platform/ui_calls.h"
#include "spectroscopy/page_actions.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/sweep_run.h"

namespace quorra {

namespace {

constexpr int kMaxLineSamples = 1024;
constexpr int kMaxCurvePoints = 2048;

struct PassFlags {
  bool received = false;
  bool scanPrepared = false;
  bool endScan = false;
  bool endOfScanReply = false;  // an end-of-scan reply was taken, whatever the scanning state
  bool scanStateChanged = false;
  bool refresh = false;
  bool approachEvent = false;
  int32_t direction = 0;
  int32_t approachState = 0;
  int lastFastSource = 0;
};

BufferRecord& Buf(int i)
{
  return *g_bufferTable[i];
}

int32_t Median3(int32_t a, int32_t b, int32_t c)
{
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// UI thread: every buffer of the current group among the live buffers in use.
template <typename Fn>
void ForEachGroupBuffer(Fn fn)
{
  int first = 0;
  FindGroupFirstBuffer(g_currentBuffer, first);
  const int last = std::min({first + GetGroupSize(g_currentBuffer), MaxBuffers, LoadBufferCount()});
  for (int i = first; i < last; ++i) fn(Buf(i));
}

void PostCursor(bool wait)
{
  PostToUi([wait] { shell().SetWaitCursor(wait); });
}

void PostCaptionRedraw()
{
  PostRedrawAction(5, 4);
}

}  // namespace

void FilterScanLine(const PumpLineOptions& b, int32_t* v, int n)
{
  if (b.sourceMode == 3 || b.sourceMode == 4) {
    const float factor = SafeDivide(1.0f, b.modulation);
    for (int i = 0; i < n; ++i) v[i] = static_cast<int32_t>(v[i] * factor + 32768.0f);
  }
  if (b.rtSmooth == 1 && n >= 3) {
    for (int i = 1; i <= n - 2; ++i) v[i] = (v[i - 1] + v[i] + v[i + 1]) / 3;
    v[0] = v[1];
    v[n - 1] = v[n - 2];
  }
  if (b.rtMedian == 1 && n >= 3) {
    for (int i = 1; i <= n - 2; ++i) v[i] = Median3(v[i - 1], v[i], v[i + 1]);
    v[0] = v[1];
    v[n - 1] = v[n - 2];
  }
}

void ComputeScopeTrace(const ScopeArea& a, const int16_t samples[50], const ScopeScale& s, int32_t points[50][2])
{
  int32_t wide[50];
  std::copy(samples, samples + 50, wide);
  ComputeScopeTracePoints(a, wide, 50, s, a.left + 1.0f, (a.right - a.left) * 0.02f, points);
}

void ComputeScopeTracePoints(const ScopeArea& a, const int32_t* samples, int n, const ScopeScale& s, float x,
                             float step, int32_t (*points)[2])
{
  const int32_t h = a.bottom - a.top;
  float k;
  if (s.selector == '2')
    k = SafeDivide((h - 1) * 3.0518e-05f, s.scopeMult);
  else if (s.afm)
    k = SafeDivide((h - 1) * 3.0518e-05f, s.scopeMult * s.gain);
  else
    k = SafeDivide(s.conversCoeff * (h - 1) * 3.0518e-05f, s.scopeMult * s.gain);
  // Half the height in whole pixels.
  // NOLINTNEXTLINE(bugprone-integer-division)
  const float zeroLine = s.scopeOffset * 0.2f * static_cast<float>(h / 2) + static_cast<float>(a.top + h / 2);
  // A huge vertical position puts the trace far beyond the area: it is held at the area's edge while
  // still a float, so that no point beyond what a pixel number holds is converted.
  const int32_t top = a.top + 2, bottom = std::max(a.top + 2, a.bottom - 2);
  const auto pixel = [top, bottom](float v) {
    if (!(v > static_cast<float>(top))) return top;  // a NaN too
    if (v >= static_cast<float>(bottom)) return bottom;
    return static_cast<int32_t>(v);
  };
  const float y0 = std::trunc(zeroLine);
  for (int i = 0; i < n; ++i, x += step) {
    points[i][0] = static_cast<int32_t>(x);
    points[i][1] = pixel(y0 - static_cast<float>(samples[i]) * k);
  }
}

AcquisitionStamp CurrentAcquisitionStamp()
{
  AcquisitionStamp stamp{};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  FormatCInto(stamp.time, sizeof stamp.time, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  FormatCInto(stamp.date, sizeof stamp.date, "%02d.%02d.%04d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
  // Days since 30 December 1899 in local time, the date numbers the files carry.
  const double localSeconds = static_cast<double>(now) + local.tm_gmtoff;
  stamp.oleDate = localSeconds / 86400.0 + 25569.0;
  return stamp;
}

void ShowElectrochemistryMonitors(float first, float second)
{
  if (SpectroscopyPage* ec = g_spectroscopyPages[1]) {
    ec->sweep.liveReadings[0] = first;
    ec->sweep.liveReadings[1] = second;
  }
}

int32_t MapApproachState(int32_t a)
{
  if (a == 3) return 0;
  if (a == 11 || a == 21 || a == 31) return 1;
  if (a == 12 || a == 22 || a == 32) return 2;
  if (a < 0) return -a;
  return a;
}

namespace {

// A fast-plot reply as the UI thread gets it.
struct FastCurve {
  int32_t source = 0;
  int32_t tipX = 0;
  int32_t tipY = 0;
  std::vector<int32_t> samples;
};

// UI thread: a fast curve into the live point-spectroscopy page, or into the grid array.
void StoreFastCurve(const FastCurve& c, bool completeAtOnce)
{
  SpectroscopyPage* page = g_spectroscopyPages[0];
  if (!page) return;
  const int32_t s = c.source;
  const int n = static_cast<int>(c.samples.size());
  const int32_t* data = c.samples.data();
  if (page->sweep.command == 0) {
    page->sweep.command = 255;
    if (s < kSpectroscopyBuffers) page->sweep.curvePending[s] = 0;
    return;
  }
  const BufferRecord& image = Buf(g_currentBuffer);
  const bool closedLoop = page->sweep.zMode == 5;
  auto firstChannelScale = [&] { return FirstChannelCountScale(*page, image); };

  const SpsGridData& grid = g_spsDataArray;
  if (s >= grid.sourceBase) {
    if (!grid.points) return;
    const float scale = firstChannelScale();
    const int64_t g = s - grid.sourceBase;
    const int64_t perSweep = std::clamp(page->data_channels, 0, kMaxCurvePoints);
    for (int i = 0; i < n && i < kMaxCurvePoints; ++i) {
      const int64_t index = perSweep * g + i;
      if (index >= grid.recordCount) break;
      const SpectroscopyPoint& planned = page->buffers[0].points[i];
      SpectroscopyPoint& p = grid.points[index];
      p.x = planned.commanded;
      p.commanded = planned.commanded;
      p.direction = planned.direction;
      const bool missing = closedLoop && data[i] == 32767;
      p.y = missing ? 0.0f : data[i] * scale;
      p.valid = missing ? 0 : 1;
    }
    NoteGridSpectrumStored(static_cast<int32_t>(perSweep));
    return;
  }

  int b;
  float scale;
  if (s < 26) {
    b = s;
    scale = firstChannelScale();
  } else if (s == 26 || s == 27) {
    const int channel = s - 25;  // 1 second, 2 third
    b = page->currentBuffer + 26 * channel;
    const int32_t kind = channel == 1 ? page->aux_input_id : page->ch3_input_id;
    if (kind == 4) {
      scale = CurrentInputCountScale(image, page->profile.units[channel == 1 ? 6 : 7][0]);
    } else if (kind == 1) {
      const float ecScale = ElectrochemistryPageScale();
      scale = ecScale != 0.0f ? SafeDivide(1.0f, ecScale) : kCountToVolt;
    } else {
      scale = kCountToVolt;
    }
  } else {
    return;  // no curve buffer for this source
  }
  if (b < 0 || b >= kSpectroscopyBuffers) return;
  SpectroscopyBuffer& curve = page->buffers[b];
  const bool averaging = page->averaging_mode != 0 && page->sweep.sweepCounters[b] > 1;
  for (int i = 0; i < n; ++i) {
    SpectroscopyPoint& p = curve.points[i];
    const bool missing = closedLoop && data[i] == 32767;
    float y = missing ? 0.0f : data[i] * scale;
    if (averaging) y = 0.9f * p.y + 0.1f * y;
    p.y = y;
    p.valid = missing ? 0 : 1;
    p.x = p.commanded;
  }
  page->sweep.curvePending[b] = 1;
  // Each curve letter has one information record, shared by its three channels.
  SpectroscopyBufferInfo& info = page->bufferInfo[b % 26];
  info.assoc_imid_ole = image.image_id_ole;
  CopyText(info.assoc_image_n, image.buffername);
  info.acq_tip_pos_x = static_cast<int16_t>(c.tipX);
  info.acq_tip_pos_y = static_cast<int16_t>(c.tipY);
  MarkCurvesChanged(*page, b);
  if (completeAtOnce) {
    CompleteCurveAndSave(*page, b);
    return;
  }
  PrivateMessage message;
  message.wParam = 0;
  message.lParam = b;
  PostPrivateMessage(PrivateMessageTarget::PointSpectroscopyPage, message);
}

}  // namespace

void DeliverSlowPoint(PrivateMessage message, int32_t lastFastSource,
                      const std::function<void(PrivateMessage&)>& pointStep)
{
  SpectroscopyPage* sps = g_spectroscopyPages[0];
  SpectroscopyPage* ec = g_spectroscopyPages[1];
  if (sps && sps->sweepRunning && sps->slowSweep) {
    if (pointStep)
      pointStep(message);
    else
      message.slowPoint[4] = message.slowPoint[5] = 0;
    SendPrivateMessage(PrivateMessageTarget::PointSpectroscopyPage, message);
  } else if (ec && ec->sweepRunning) {
    SendPrivateMessage(PrivateMessageTarget::ElectrochemistryPage, message);
    const BufferRecord& image = Buf(g_currentBuffer);
    SpectroscopyBufferInfo& info = ec->bufferInfo[std::clamp(lastFastSource, 0, 25)];
    info.assoc_imid_ole = image.image_id_ole;
    CopyText(info.assoc_image_n, image.buffername);
  }
}

// The pump and its handlers are members of this helper so that they can reach the controller's
// answer store; all of it runs on the thread that pumps. Of the UI thread's state it reads only
// the snapshot taken at the start of the pass; what changes records, pages or windows is queued
// to the UI thread with the values it needs.
class AcquisitionPump {
 public:
  AcquisitionPump(CLibController& c, const PumpSnapshot& s, const DriverReplyRules& rules = {})
      : m_c(c), m_s(s), m_rules(rules)
  {}
  void RunPass();
  // What the pass does after a reply: take the next one, end with the end-of-pass work, or
  // stop at once.
  enum class Next { Continue, EndPass, Stop };
  Next Apply(const TControllerResponse& r, PassFlags& f);
  void EndOfPass(const PassFlags& f);
  // Filters a line of values as the buffer's options ask and stores it.
  void FilteredLine(int32_t buffer, int32_t line, int32_t* values, int n);

 private:
  void ScanLine(const TControllerResponse& r);
  // Where a line of n samples goes in the buffer's sample memory, or nullptr when it would land
  // outside; the caller raises the valid count once the samples are there.
  uint16_t* LinePlace(int32_t buffer, int32_t line, int32_t n);
  void FastPlot(const TControllerResponse& r, PassFlags& f);
  void SlowPoint(const TControllerResponse& r, const PassFlags& f);
  void HardwareInfo(const TControllerResponse& r);
  bool ScanInProgress(const TControllerResponse& r, PassFlags& f);
  void Meter(const TControllerResponse& r, PassFlags& f);
  void ScanPrepared(const TControllerResponse& r, PassFlags& f);
  void EndOfScan(const TControllerResponse& r, PassFlags& f);
  void FrameCompleted();

  CLibController& m_c;
  const PumpSnapshot& m_s;
  DriverReplyRules m_rules;
};

void CLibController::ProcessReplies()
{
  // One pass at a time: a second caller skips its turn rather than wait.
  if (m_pumping.test_and_set(std::memory_order_acquire)) return;
  {
    // Sample memory may be reallocated by the UI thread; then the pass is skipped and the
    // replies stay in the library for the next turn.
    std::unique_lock<std::mutex> gate(g_sampleMemoryGate, std::try_to_lock);
    if (gate.owns_lock()) {
      const PumpSnapshot snapshot = ReadPumpSnapshot();
      AcquisitionPump(*this, snapshot).RunPass();
    }
  }
  m_pumping.clear(std::memory_order_release);
}

void AcquisitionPump::RunPass()
{
  PassFlags f;
  for (;;) {
    const TControllerResponse* r = m_c.binding.process_io();
    if (!r) return;
    if (r->status != 0) {
      g_viewMode = 1;
      const std::string text = FormatC("Error communicating with controller: %d.\nAborting acquisition.", r->status);
      PostToUi([text] { ShowWarning(nullptr, text.c_str()); });
      return;
    }
    f.received = true;
    if (r->type == rcCustomAnswer) {
      m_c.StoreDspAnswer(r->customKind, r->customLength, r->customText, sizeof r->customText);
      continue;
    }
    switch (Apply(*r, f)) {
      case Next::Continue:
        continue;
      case Next::Stop:
        return;
      case Next::EndPass:
        break;
    }
    break;
  }
  EndOfPass(f);
}

AcquisitionPump::Next AcquisitionPump::Apply(const TControllerResponse& r, PassFlags& f)
{
  switch (r.type) {
    case rcSlowPlot:
      SlowPoint(r, f);
      return Next::Continue;
    case rcFastPlot:
      FastPlot(r, f);
      return Next::Continue;
    case rcScanLine:
      ScanLine(r);
      return Next::Continue;
    case rcHardwareInfo:
      HardwareInfo(r);
      return Next::Continue;
    case rcScanInProgress:
      ScanInProgress(r, f);
      return Next::EndPass;
    case rcMeter:
      Meter(r, f);
      return Next::EndPass;
    case rcScanPrepared:
      ScanPrepared(r, f);
      return Next::EndPass;
    case rcEndOfScan:
      EndOfScan(r, f);
      return Next::EndPass;
    case rcFrameCompleted:
      FrameCompleted();
      return Next::EndPass;
    default:
      return Next::Stop;  // nothing new, or a kind the program does not handle
  }
}

DriverReplyOutcome ApplyDriverReply(const TControllerResponse& r, const DriverReplyRules& rules)
{
  std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
  const PumpSnapshot snapshot = ReadPumpSnapshot();
  AcquisitionPump pump(g_libController, snapshot, rules);
  PassFlags f;
  f.received = true;
  if (pump.Apply(r, f) == AcquisitionPump::Next::EndPass) pump.EndOfPass(f);
  return {f.approachEvent, f.approachState};
}

uint16_t* AcquisitionPump::LinePlace(int32_t b, int32_t l, int32_t n)
{
  // A line that would land outside the buffer's sample memory is dropped. The block and the rows
  // and columns of a live record change only under the gate that this pass holds.
  if (b < 0 || b >= MaxBuffers) return nullptr;
  BufferRecord& buf = Buf(b);
  if (!buf.samples || n <= 0 || n > kMaxLineSamples || n > buf.samples_x) return nullptr;
  if (l < 0 || l >= buf.samples_y) return nullptr;
  const int64_t at = static_cast<int64_t>(l) * n;
  if (at + n > static_cast<int64_t>(buf.samples_x) * buf.samples_y) return nullptr;
  if (at + n > AllocatedSampleCount(b)) return nullptr;
  if (m_rules.setLiveLine) g_liveLine.store(l, std::memory_order_relaxed);
  return buf.samples + at;
}

void AcquisitionPump::ScanLine(const TControllerResponse& r)
{
  const int32_t b = r.lineBuffer, n = r.lineCount;
  const PumpLineOptions& o = b >= 0 && b < MaxBuffers ? m_s.buffers[b] : PumpLineOptions{};
  if (o.rtSmooth == 0 && o.rtMedian == 0 && o.sourceMode != 3 && o.sourceMode != 4) {
    if (uint16_t* out = LinePlace(b, r.lineIndex, n)) {
      std::memcpy(out, r.lineData, static_cast<size_t>(n) * sizeof(uint16_t));
      StoreValidCount(Buf(b), LoadValidCount(Buf(b)) + n);
    }
    return;
  }
  // On the stack: the worker thread allocates nothing per line.
  int32_t values[kMaxLineSamples];
  const int count = std::clamp(n, 0, kMaxLineSamples);
  std::copy(r.lineData, r.lineData + count, values);
  FilteredLine(b, r.lineIndex, values, count);
}

void AcquisitionPump::FilteredLine(int32_t b, int32_t l, int32_t* values, int n)
{
  uint16_t* out = LinePlace(b, l, n);
  if (!out) return;
  PumpLineOptions o = m_s.buffers[b];
  if (!m_rules.modulationScaling) o.sourceMode = 0;
  FilterScanLine(o, values, n);
  for (int i = 0; i < n; ++i) out[i] = static_cast<uint16_t>(values[i]);
  StoreValidCount(Buf(b), LoadValidCount(Buf(b)) + n);
}

void ApplyDriverScanLine(int32_t buffer, int32_t line, std::vector<int32_t> values, const DriverReplyRules& rules)
{
  std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
  const PumpSnapshot snapshot = ReadPumpSnapshot();
  AcquisitionPump(g_libController, snapshot, rules)
      .FilteredLine(buffer, line, values.data(), static_cast<int>(values.size()));
}

void ApplyDriverStateRefresh(const DriverReplyRules& rules)
{
  const PumpSnapshot snapshot = ReadPumpSnapshot();
  PassFlags f;
  f.received = f.refresh = f.scanStateChanged = true;
  AcquisitionPump(g_libController, snapshot, rules).EndOfPass(f);
}

void AcquisitionPump::FastPlot(const TControllerResponse& r, PassFlags& f)
{
  const int32_t s = r.fastPlotSource, n = r.fastPlotCount;
  if (s < 0 || n < 0 || n > kMaxCurvePoints) return;
  f.lastFastSource = s;
  // The page's curves, flags and records and the grid array are the UI thread's.
  FastCurve curve;
  curve.source = s;
  curve.tipX = r.fastPlotTipX;
  curve.tipY = r.fastPlotTipY;
  curve.samples.assign(r.fastPlotData, r.fastPlotData + n);
  PostToUi([curve = std::move(curve), atOnce = m_rules.completeCurveAtOnce] { StoreFastCurve(curve, atOnce); });
}

void AcquisitionPump::SlowPoint(const TControllerResponse& r, const PassFlags& f)
{
  PrivateMessage message;
  message.wParam = 1;
  std::memcpy(message.slowPoint, r.slowPlot, sizeof message.slowPoint);
  const int32_t lastFastSource = f.lastFastSource;
  PostToUi([message, lastFastSource] { DeliverSlowPoint(message, lastFastSource); });
}

void AcquisitionPump::HardwareInfo(const TControllerResponse& r)
{
  const float frequency = r.hardwareFrequency;
  const int32_t flags = r.hardwareFlags;
  PostToUi([frequency, flags] {
    g_hardwareInfo.received = 1;
    g_hardwareInfo.frequency = frequency;
    UpdatePointCounts();
    g_hardwareInfo.interfaceBoard = flags & 1;
    g_hardwareInfo.auxiliaryBoard = (flags >> 1) & 1;
    shell().SetAuxIoToolAvailable((flags & 3) != 0);
    shell().RefreshToolbars();
    control().FillDataSourceList();
    control().UpdateSetpointTips();
    UpdateScanControlWindow();
    PostDeferredAction(1, 13);
  });
}

bool AcquisitionPump::ScanInProgress(const TControllerResponse& r, PassFlags& f)
{
  const int32_t s = r.scanInProgress;
  if (s == LoadScanning()) return false;
  StoreScanning(s);
  f.scanStateChanged = f.refresh = true;
  PostCursor(s != 0);
  if (s != 0) {
    const uint32_t group = m_s.enabledGroup;
    PostToUi([group] { ForEachBufferOf(group, [](int b) { Buf(b).partial_data = 1; }); });
  }
  return true;
}

void AcquisitionPump::Meter(const TControllerResponse& r, PassFlags& f)
{
  int32_t w[27];
  float fw[27];
  static_assert(sizeof w == sizeof r.meter);
  std::memcpy(w, &r.meter, sizeof w);
  std::memcpy(fw, &r.meter, sizeof fw);
  MeterState m = ReadMeterState();

  for (int i = 0; i < 12; ++i) m.values[i] = static_cast<float>(w[2 + i]);
  m.ecMonitor[0] = static_cast<float>(w[14]);
  m.ecMonitor[1] = static_cast<float>(w[15]);
  m.readout = fw[16];

  const int32_t reported = w[20];
  const int32_t a = MapApproachState(reported);
  if (reported == 11 || reported == 12) g_approachDirection = 0;

  const float ac = fw[21];
  if (m_rules.forceSetpointStep && m_s.acAfm && ac >= 0.0f) {
    const int buffer = m_s.currentBuffer;
    PostToUi([buffer, ac] { control().StoreForceSetpoint(buffer, ac); });
  }
  const bool acChanged = ac != m.acAmplitude;
  m.acAmplitude = ac;

  m.controllerLine = w[23];
  if (LoadScanning() == 0) g_liveLine = w[23];
  m.tipX = w[24];
  m.tipY = w[25];
  m.secondState = w[18];

  if (w[17] == 1) {
    // Buffer records are the UI thread's: the new Z offset is handed over rather than written here.
    const float zOffset = fw[22];
    PostToUi([zOffset] {
      for (int i = 0; i < MaxBuffers; ++i) Buf(i).z_bias = zOffset;
      control().ShowControllerServoOffset();
    });
  }

  if (g_approachState.load() != a) f.approachEvent = f.refresh = true;
  if (m_s.viewOnly == 0 && m.servoState != w[19]) f.scanStateChanged = f.refresh = true;
  g_approachState = a;
  f.approachState = a;
  m.servoState = w[19];

  m.servoInputVoltage = w[0] * kCountToVolt / InputStageGain(m_s.inputGain);
  m.servoSignal = m.servoInputVoltage * m_s.conversion;
  m.zVoltage = w[1] * kCountToVolt - 10.0f;
  m.auxVolts = w[26] * (20.0f / 65536.0f) - 10.0f;

  if (LoadScanning() == 0)
    g_timeConstant = 227.25f;
  else
    m.scanProgress = 5.0f;
  PublishMeterState(m);
  if (acChanged) g_acAmplitudeChanged.store(1);

  struct Scope {
    int16_t samples[50];
  } scope;
  std::memcpy(scope.samples, r.scope, sizeof scope.samples);
  const float servoReading = fw[22];
  const float ecMonitor[2] = {m.ecMonitor[0], m.ecMonitor[1]};
  const float zReading = m.zVoltage;
  const bool servoActive = m.servoState != 0;
  PostToUi([scope, servoReading, ecMonitor, zReading, servoActive] {
    g_servoReading = servoReading;
    // The Z history follows the meter replies; painting the bar only shows it.
    FeedZHistory(Buf(g_currentBuffer), zReading, servoActive, g_highVoltageOn != 0);
    control().RedrawServoZBar();
    ShowElectrochemistryMonitors(ecMonitor[0], ecMonitor[1]);
    control().UpdateSignalMonitor();
    ScopeArea area;
    if (!control().GetScopeArea(area)) return;
    const BufferRecord& cur = Buf(g_currentBuffer);
    const ScopeScale scale{g_scopeTraceSelector,        g_scanSettings.scope_mult,
                           g_scanSettings.scope_offset, InputStageGain(cur.Prog_inp_gain),
                           cur.op_mode == 'A',          cur.calibration.values[kCalConversion]};
    if (g_scopeTrace.drawn) control().DrawScopeTrace(g_scopeTrace.points, 50, true);
    ComputeScopeTrace(area, scope.samples, scale, g_scopeTrace.points);
    g_scopeTrace.drawn = 1;
    control().DrawScopeTrace(g_scopeTrace.points, 50, false);
  });
}

void AcquisitionPump::ScanPrepared(const TControllerResponse& r, PassFlags& f)
{
  f.direction = r.scanPrepared;
  const uint32_t group = m_s.enabledGroup;
  ForEachBufferOf(group, [](int b) { StoreValidCount(Buf(b), 0); });
  // The drawn counts, the line accumulator and the grid count belong to the UI thread.
  PostToUi([group] {
    ForEachBufferOf(group, [](int b) { std::atomic_ref<int32_t>(Buf(b).drawn_count).store(0); });
    std::memset(g_lineAccumulator, 0, sizeof g_lineAccumulator);
    g_spsDataArray.storedCount = 0;
  });
  f.scanPrepared = f.scanStateChanged = f.refresh = true;
  StoreScanning(1);
  PostCursor(true);
  g_scanFilledFrame = 0;
}

void AcquisitionPump::EndOfScan(const TControllerResponse& r, PassFlags& f)
{
  f.direction = r.endOfScan;
  f.endOfScanReply = true;
  if (LoadScanning() == 0) {
    if (!m_rules.driver) m_c.m_endOfScanReplies.fetch_add(1);
    return;
  }
  StoreScanning(0);
  PostCursor(false);
  f.endScan = f.scanStateChanged = f.refresh = true;
  int32_t filled = 1;
  ForEachBufferOf(m_s.enabledGroup, [&](int b) {
    if (LoadValidCount(Buf(b)) != m_s.buffers[b].sampleCount) filled = 0;
  });
  g_scanFilledFrame = filled;
  // PositionTip(0, 0, 1): the origin needs no clamping to the current buffer's size, which is
  // the UI thread's to read.
  if (m_s.tilted && OnlineGateOpen()) {
    if (m_rules.driver)
      m_rules.driver->PositionTip(0, 0, 1);
    else
      m_c.binding.acq_position_tip(0, 0, 1);
  }
  // Counted once the tip is on its way home, so that a restart sent on the count follows it.
  if (!m_rules.driver) m_c.m_endOfScanReplies.fetch_add(1);
  // The lines still waiting, of whichever buffer of the group: the renderer knows which. A frame
  // stopped part-way leaves the lines of the frame before below its own on screen: each tile of the
  // group is then drawn anew from its buffer.
  const uint32_t group = m_s.enabledGroup;
  PostToUi([group, filled] {
    display().DrawAcquiredLines();
    if (!filled) ForEachBufferOf(group, [](int b) { RedrawBufferTile(b, 0); });
  });
}

void AcquisitionPump::FrameCompleted()
{
  const uint32_t group = m_s.enabledGroup;
  const int current = m_s.currentBuffer;
  const bool raiseFlag = m_rules.frameCompleteFlag;
  // The flags of the records are the UI thread's; the end-of-frame step sees the frame complete
  // only once they are set.
  PostToUi([group, current, raiseFlag] {
    ForEachBufferOf(group, [](int b) { Buf(b).partial_data = 0; });
    display().DrawAcquiredLines();
    Buf(current).frame_complete = 1;
    if (raiseFlag) g_frameComplete.store(1, std::memory_order_release);
  });
}

void AcquisitionPump::EndOfPass(const PassFlags& f)
{
  if (f.refresh && f.scanStateChanged) g_scanStartPending = 0;
  const bool scanning = LoadScanning() == 1;
  const AcquisitionStamp stamp = CurrentAcquisitionStamp();
  // The rest changes buffer records and windows, which belong to the UI thread.
  const bool fullRefresh = m_rules.fullRefresh;
  PostToUi([f, scanning, stamp, fullRefresh] {
    static int32_t lastStampedGroup = -1;
    BufferRecord& cur = Buf(g_currentBuffer);
    const bool groupEnabled = GroupIsControllerEnabled(g_currentBuffer);
    if (f.scanPrepared && groupEnabled && cur.scan_dir != f.direction) {
      ForEachGroupBuffer([&](BufferRecord& b) { b.scan_dir = f.direction; });
      PostCaptionRedraw();
      control().ShowScanDirection(g_currentBuffer);
    }
    if (f.endScan && groupEnabled) ForEachGroupBuffer([&](BufferRecord& b) { b.nextscan_dir = f.direction; });
    if (f.refresh && f.scanStateChanged) {
      if (scanning) {
        const int32_t group = cur.Group_id;
        ForEachGroupBuffer([&](BufferRecord& b) {
          CopyText(b.Date, stamp.date);
          CopyText(b.time, stamp.time);
          b.image_id_alt = group == lastStampedGroup ? b.image_id_ole : 0.0;
          b.image_id_ole = stamp.oleDate;
        });
        lastStampedGroup = group;
      }
      if (fullRefresh) PostCaptionRedraw();
      control().UpdateSignalMonitor();
      control().UpdateStartButtons(g_currentBuffer);
      control().ShowResolution(g_currentBuffer);
      display().UpdateToolStates();
      control().ShowDataSource();
      shell().RefreshToolbars();
      if (fullRefresh) analysis().RedrawCrossSection();
    }
  });
  if (f.approachEvent && m_rules.postApproachEvent) {
    PrivateMessage message;
    message.wParam = 0;
    message.lParam = 1;
    message.approachState = f.approachState;
    PostPrivateMessage(PrivateMessageTarget::BufferAssignWindow, message);
  }
  // Sent here, at once, so that the windows, refreshed after this pass, see the series going on:
  // the start buttons show STOP and a STOP stops it as it would any restart. The pass's end of scan
  // (the tip home of a tilted scan) has gone out before it.
  if (f.endOfScanReply && !m_rules.driver)
    m_c.SendKeptScanStart(m_s.currentBuffer >= 0 && m_s.currentBuffer < MaxBuffers &&
                          ((m_s.enabledGroup >> m_s.currentBuffer) & 1u) != 0);
}

}  // namespace quorra
