// The command layer: encoders of every host command with their range checks, and the decoder that
// turns the controller's reply words into TControllerResponse records.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "controller.h"

// One segment of a custom spectroscopy sweep (6 words).
struct TCustomPlotSegment {
  int32_t kind;
  float level;
  float duration;
  int32_t word3;
  int32_t word4;
  int32_t word5;
};
static_assert(sizeof(TCustomPlotSegment) == 6 * 4);

// The 19-word fast-plot command, built from a TFastPlotDefinition.
using TFastPlotCmd = std::array<int32_t, 19>;

class CTarvixCmd : public CController {
 public:
  static constexpr int32_t kMaxDacId = 10;
  static constexpr int32_t kMaxDigitalId = 5;
  static constexpr int32_t kMaxInputId = 19;
  static constexpr int32_t kLineSamples = 1024;
  static constexpr int32_t kFastPlotSamples = 2048;

  void Activate();
  void Suspend();
  int32_t ScanResolution(int32_t x, int32_t y);
  int32_t Scan(TScanCommand command);
  int32_t ScanParameter(int32_t id, float value);
  int32_t ScanParameter(int32_t id, int32_t value);
  int32_t ScanAngle(float degrees);
  int32_t ServoParameter(int32_t id, float value);
  int32_t ServoParameter(int32_t id, int32_t value);
  int32_t ChangeDAC(int32_t dac, float value);
  int32_t Pulse(int32_t dac, float amplitude, int32_t duration, float level);
  int32_t ChangeDigital(int32_t line, int32_t value);
  int32_t CalibrateDAC(int32_t dac, float offset, float gain);
  int32_t CalibrateADC(int32_t input, float offset, float gain);
  int32_t FastPlot(TFastPlotCmd command);
  int32_t SetCustomPlotParameter(int32_t id, double value);
  int32_t SetCustomPlotParameter(int32_t id, bool value);
  int32_t SetCustomPlotSegment(const TCustomPlotSegment& segment, int32_t index);
  int32_t SetCustomScanParameter(int32_t id, double value);
  int32_t SetCustomScanParameter(int32_t id, int32_t value);
  int32_t SetCustomScanParameter(int32_t id, bool value);
  int32_t SetCustomScanBuffer(int32_t slot, bool pass);

  // Sends a command whose words are complete (the commands the acquisition mapping builds).
  template <size_t N>
  void SendCommand(const std::array<int32_t, N>& words)
  {
    static_assert(N >= 1 && N <= 32, "a host command is 1 to 32 words");
    SendBuffer(words.data(), static_cast<int32_t>(N * 4));
  }

  // Decodes at most one reply from the receive ring.
  TControllerResponse* ProcessData();

  int32_t ScanLinePixels() const { return scanLinePixels.load(); }
  int32_t FastPlotPoints() const { return fastPlotPoints.load(); }
  // A scan counts as busy only on the connection that started it: a new Open starts the controller
  // afresh, so a scan left running when the last connection closed must not refuse the next start.
  bool ScanBusy() const { return scanBusyOn.load() == ConnectionSerial() + 1; }

 private:
  // Decoding of the replies whose body has arrived; each returns false while words are missing.
  bool DecodeFastPlot(int32_t held);
  bool DecodeScanLine(int32_t held);
  void DecodeMeter();
  void DecodeDebugText(int32_t held);
  void ResetDecoder();
  // A three-word command [code, id, value]; a double value is sent as a float and must be finite.
  int32_t SendIdValue(int32_t code, int32_t id, double value);
  int32_t SendIdValue(int32_t code, int32_t id, int32_t value);

  std::atomic<int32_t> scanLinePixels{0};
  std::atomic<int32_t> fastPlotPoints{0};
  void SetScanBusy(bool busy) { scanBusyOn.store(busy ? ConnectionSerial() + 1 : 0); }

  // The connection serial + 1 of the connection whose scan is busy; 0 when none is.
  std::atomic<uint32_t> scanBusyOn{0};

  // Decoder state: touched only by the thread that calls ProcessData.
  TControllerResponse response{};
  int32_t command = 0;
  bool readingCommand = false;
  bool readingDebugReply = false;
  int32_t debugReplyStop = 0;
  int32_t debugReplyLength = 0;
  int32_t debugReplyLongs = 0;
  int32_t debugWordsTaken = 0;
  int32_t debugTextLength = 0;
  char debugText[256] = {};
  // Words of an over-long reply still to be discarded after its stored part was decoded.
  int64_t skipWords = 0;
  uint32_t decoderSerial = 0;
};

// Queues a text answer for the next process_io call; the text is copied and padded with zeros.
void QueueCustomString(const char* text);
// process_io: a queued text answer first, else at most one reply decoded by gTarvixCmd.
TControllerResponse* ProcessIo();

extern CTarvixCmd gTarvixCmd;
