// The word-stream reply loop of the in-program FireWire and USB drivers. A reply is taken only
// when all the words it announces wait in the ring; every count is checked against what the
// program's buffers hold before a word is stored.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "control/acquisition_pump.h"
#include "control/controller_state.h"
#include "control/drivers/in_program_drivers.h"
#include "control/line_trip.h"
#include "control/private_message.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/scan_settings.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "platform/ui_calls.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/sweep_run.h"

namespace quorra {

namespace {

constexpr int32_t kMaxLineWords = 512;  // 1,024 samples, two to a word
constexpr int32_t kMaxCurveSamples = 2048;

int32_t LivePagePoints()
{
  const SpectroscopyPage* page = g_spectroscopyPages[0];
  return page ? std::clamp(page->data_channels, 0, kMaxCurveSamples) : 0;
}

// UI thread: the point-spectroscopy page's slow point with atom tracking on: words 4 and 5, a tip
// position, become pixel coordinates of the current buffer; the column goes into word 3, the row
// into meter value 4, and a row that had to be limited to the buffer sends the point with wParam 99.
void TrackedTipToPixels(PrivateMessage& m)
{
  int32_t* w = m.slowPoint;
  if (!g_scanSettings.atomtrack_on) {
    w[4] = w[5] = 0;
    return;
  }
  const BufferRecord& b = *g_bufferTable[g_currentBuffer];
  const double k = b.calibration.values[19] == 0.0f ? 1048575.0 : 524287.5;
  // Each axis reports its own limiting, so the row's flag never carries the column's.
  auto pixel = [&](int32_t word, float start, float length, int32_t samples, float range, bool& limited) {
    limited = false;
    if (range == 0.0f || length == 0.0f) return 0;
    const double origin = std::trunc(k * start / range);
    const double scale = k * length * 10.0 / range;
    const double v = std::trunc((word - origin) * samples / scale);
    const double clamped = std::clamp(v, 0.0, static_cast<double>(samples));
    limited = clamped != v;
    return static_cast<int32_t>(clamped);
  };
  bool columnLimited = false, limited = false;
  const int32_t x = pixel(w[4], b.start_x, b.length_x, b.samples_x, b.range_x, columnLimited);
  const int32_t y =
      pixel(w[5], b.start_y, b.length_y, b.samples_y, b.range_y, limited);  // only the row's limit is told
  MeterState meter = ReadMeterState();
  meter.values[4] = static_cast<float>(y);
  PublishMeterState(meter);
  w[3] = x;
  w[2] = w[4] = w[5] = 0;
  if (limited) m.wParam = 99;
}

}  // namespace

void WordStreamDriver::HandleRingReplies(bool lineEndsPass, bool firewire)
{
  auto response = std::make_unique<TControllerResponse>();
  // What a reply makes the program send goes out on this driver's own link.
  DriverReplyRules linkRules;
  linkRules.driver = this;
  // The refresh after a scan-state, scan-prepared or end-of-scan reply leaves out the caption and
  // the cross-section window.
  linkRules.fullRefresh = false;
  int32_t lastFastSource = 0;  // the electrochemistry page's record for a slow point
  for (;;) {
    if (RingWaiting() == 0) return;
    const uint32_t code = RingPeek();
    TControllerResponse& r = *response;
    std::memset(&r, 0, sizeof r);
    switch (code) {
      case 24: {
        if (RingWaiting() < 7) return;
        RingTake();
        PrivateMessage message;
        message.wParam = 1;
        for (int32_t& v : message.slowPoint) v = static_cast<int32_t>(RingTake());
        if (firewire) {
          // Stored in the sweeping page at once, with no message.
          PostToUi([message] {
            const int32_t(&words)[6] = message.slowPoint;
            SpectroscopyPage* sps = g_spectroscopyPages[0];
            SpectroscopyPage* ec = g_spectroscopyPages[1];
            if (sps && sps->sweepRunning)
              HandlePointMessage(*sps, words);
            else if (ec && ec->sweepRunning)
              HandlePointMessage(*ec, words);
          });
          continue;
        }
        PostToUi([message, lastFastSource] { DeliverSlowPoint(message, lastFastSource, TrackedTipToPixels); });
        continue;
      }
      case 26: {
        // [26, source, count, tip x, tip y, samples two to a word, the first in the low half]
        const int32_t needed = LivePagePoints() / 2 + 4;
        if (RingWaiting() <= needed) return;
        const int32_t count = static_cast<int32_t>(RingPeek(2));
        const int32_t words = (std::clamp(count, 0, kMaxCurveSamples) + 1) / 2;
        if (RingWaiting() < 5 + words) return;
        RingTake();
        r.type = rcFastPlot;
        r.fastPlotSource = lastFastSource = static_cast<int32_t>(RingTake());
        RingTake();
        r.fastPlotTipX = static_cast<int32_t>(RingTake());
        r.fastPlotTipY = static_cast<int32_t>(RingTake());
        // A curve keeps at most the live page's points per sweep.
        r.fastPlotCount = std::min(std::clamp(count, 0, kMaxCurveSamples), LivePagePoints());
        for (int32_t i = 0; i < words; ++i) {
          const uint32_t w = RingTake();
          const int32_t first = static_cast<int16_t>(w & 0xFFFFu), second = static_cast<int16_t>(w >> 16);
          if (2 * i < r.fastPlotCount) r.fastPlotData[2 * i] = first;
          if (2 * i + 1 < r.fastPlotCount) r.fastPlotData[2 * i + 1] = second;
        }
        DriverReplyRules rules = linkRules;
        rules.completeCurveAtOnce = firewire;
        ApplyDriverReply(r, rules);
        continue;
      }
      case 35:
        if (RingWaiting() < 2) return;
        RingTake();
        r.type = rcScanInProgress;
        r.scanInProgress = static_cast<int32_t>(RingTake());
        ApplyDriverReply(r, linkRules);
        continue;
      case 38: {
        const BufferRecord& cur = *g_bufferTable[g_currentBuffer];
        const int32_t needed = cur.samples_x / 2 + 4;
        if (firewire) {
          for (int i = 0; i < 10 && RingWaiting() <= needed; ++i)
            if (!RefillOnce()) break;
          if (RingWaiting() <= needed) return;
        } else if (RingWaiting() < needed) {
          return;
        }
        RingTake();
        r.type = rcScanLine;
        r.lineBuffer = static_cast<int32_t>(RingTake());
        r.lineIndex = static_cast<int32_t>(RingTake());
        const int32_t announced = static_cast<int32_t>(RingTake());
        // The words taken are those the test above waited for; a line keeps at most the
        // buffer's points per line.
        const int32_t words = std::min(needed - 4, kMaxLineWords);
        r.lineCount = std::clamp(announced, 0, std::min(cur.samples_x, 2 * words));
        for (int32_t i = 0; i < words; ++i) {
          const uint32_t w = RingTake();
          if (2 * i < r.lineCount) r.lineData[2 * i] = static_cast<uint16_t>(w >> 16);
          if (2 * i + 1 < r.lineCount) r.lineData[2 * i + 1] = static_cast<uint16_t>(w & 0xFFFFu);
        }
        ApplyDriverReply(r, linkRules);
        if (lineEndsPass) return;
        continue;
      }
      case 39: {
        if (RingWaiting() < 54) return;
        RingTake();
        uint32_t meter[27];
        for (uint32_t& w : meter) w = RingTake();
        std::memcpy(&r.meter, meter, sizeof meter);
        for (int i = 0; i < 25; ++i) {
          const uint32_t w = RingTake();
          r.scope[2 * i] = static_cast<int16_t>(w & 0xFFFFu);
          r.scope[2 * i + 1] = static_cast<int16_t>(w >> 16);
        }
        const int32_t c = static_cast<int32_t>(RingTake());
        r.type = rcMeter;
        // The AC amplitude word carries the ESD voltage here: it is kept and marked changed, but
        // it is no force set-point.
        DriverReplyRules rules = linkRules;
        rules.forceSetpointStep = false;
        // The FireWire loop shows a changed approach state itself instead of telling the window.
        rules.postApproachEvent = !firewire;
        const DriverReplyOutcome outcome = ApplyDriverReply(r, rules);
        if (firewire && outcome.approachEvent)
          PostToUi([state = outcome.approachState] { HandleDriverApproachEvent(state, kFireWireApproachTexts); });
        if (c > 0) {
          if (LoadScanning() == 0) {
            g_timeConstant = static_cast<float>(c) * 0.07272f;
          } else {
            MeterState meterState = ReadMeterState();
            meterState.scanProgress = 15625.0f / static_cast<float>(c);
            PublishMeterState(meterState);
          }
        }
        continue;
      }
      case 47: {
        const int32_t words = firewire ? 2 : 3;
        if (RingWaiting() < words) return;
        RingTake();
        const uint32_t frequency = RingTake();
        float mhz;
        std::memcpy(&mhz, &frequency, 4);
        if (firewire) {
          // Only the clock: the board flags and the Aux IO tool stay as they are.
          PostToUi([mhz] {
            g_hardwareInfo.frequency = mhz;
            UpdatePointCounts();
            UpdateScanControlWindow();
          });
          continue;
        }
        r.type = rcHardwareInfo;
        r.hardwareFrequency = mhz;
        r.hardwareFlags = static_cast<int32_t>(RingTake());
        ApplyDriverReply(r, linkRules);
        continue;
      }
      case 64:
      case 65:
        if (RingWaiting() < 2) return;
        RingTake();
        r.type = code == 64 ? rcScanPrepared : rcEndOfScan;
        (code == 64 ? r.scanPrepared : r.endOfScan) = static_cast<int32_t>(RingTake());
        ApplyDriverReply(r, linkRules);
        continue;
      case 66: {
        RingTake();
        r.type = rcFrameCompleted;
        DriverReplyRules rules = linkRules;
        rules.frameCompleteFlag = !firewire;  // the FireWire loop leaves g_frameComplete alone
        ApplyDriverReply(r, rules);
        continue;
      }
      case 160: {
        if (RingWaiting() < 3) return;
        RingTake();
        dspDataKind = static_cast<int32_t>(RingTake());
        dspDataLength = static_cast<int32_t>(RingTake());
        continue;
      }
      case 161: {
        const int32_t factor = dspDataKind == 2 ? 2 : (dspDataKind == 3 || dspDataKind == 4) ? 4 : 1;
        const int64_t bytes = static_cast<int64_t>(std::max(dspDataLength, 0)) * factor;
        const int32_t words = static_cast<int32_t>(std::min<int64_t>(bytes / 4, 1 << 20));
        if (RingWaiting() <= words) return;
        RingTake();
        const bool store = !dspDataNew && !dspDataOverrun;
        for (int32_t i = 0; i < words; ++i) {
          const uint32_t w = RingTake();
          for (int k = 0; k < 4; ++k) {
            const int32_t at = 4 * i + k;
            if (store && at < static_cast<int32_t>(sizeof dspData)) dspData[at] = static_cast<uint8_t>(w >> (8 * k));
          }
        }
        dspDataOverrun = dspDataNew ? 1 : 0;
        dspDataNew = 1;
        continue;
      }
      default: {
        g_viewMode = 1;
        const std::string text = FormatC("Unknown command received from controller %x.\nAborting Acquisition!", code);
        PostToUi([text] { ShowWarning(nullptr, text.c_str()); });
        return;
      }
    }
  }
}

void WordStreamDriver::ReportLinkFault(const char* operation, uint32_t systemError, uint32_t command,
                                       int32_t returnValue)
{
  g_viewMode = 1;
  ShowWarning(nullptr, FormatC("Firewire error Ex: %s\nerror:%x, command:%x, retval:%x, retry= %i", operation,
                               systemError, command, static_cast<uint32_t>(returnValue), retry)
                           .c_str());
}

}  // namespace quorra
