#pragma once
// The live controller: forwards the instrument operations to the controller library, each behind
// its gate (the controller-enabled byte of the current or named buffer, or online mode), and runs
// the reply pump that turns the library's replies into program state.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "control/controller_base.h"
#include "control/controller_library_binding.h"

namespace quorra {

// A text or data answer of the controller as the scripting interface reads it.
struct DspAnswer {
  int32_t isNew = 0;
  int32_t length = 0;  // element count the controller reported
  int32_t stored = 0;  // elements of it held in data: fewer when the reply or the store cut it
  int32_t kind = 0;    // 2 16-bit elements, 3 and 4 32-bit, 8 text, other bytes
  int32_t overrun = 0;
  uint8_t data[2048] = {};
};

class CLibController : public CControllerBase {
 public:
  // Binds the library found beside the executable (the static instance does this at start).
  CLibController();
  // Binds nothing; tests load a library or install entries themselves.
  struct Unbound {};
  explicit CLibController(Unbound) {}
  ~CLibController() override = default;

  int32_t Initialize(WindowHandle mainWindow) override;
  void SendInitCommand() override {}
  void SendDSPCommand(const char* text) override;
  void ProcessReplies() override;
  void ResetLink(uint8_t) override {}
  void PositionTip(int32_t x, int32_t y, int32_t mode) override;
  void ArrangeBuffers() override;
  void SetRelay(int32_t state) override;
  void DefineSetpoint(int32_t buffer, float setpoint) override;
  void DefineTipPositions() override;
  void SetDac(int32_t output, float value) override;
  void DefineDataSources() override;
  void DefineTest(int32_t test) override;
  void SendBufferParameters(int32_t buffer) override;
  void DefineApproach(int32_t direction, int32_t command) override;
  void DefineNewScanArea(int32_t buffer, float a, float b, float c, float d) override;
  void DefineScan(int32_t command) override;
  void DefineBoolParameter(int32_t id, int32_t value) override;
  void DefineFloatParameter(int32_t buffer, int32_t letter, float value) override;
  void EnableData() override;
  void DisableData() override;
  void DefineSlowSpectroscopy(const SpectroscopySweepDefinition* definition) override;
  void DefineSpectroscopy(const SpectroscopySweepDefinition* definition) override;
  void CenterZ(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g) override;
  void ApplyPulse(int32_t output, float duration, float amplitude, float dz) override;
  void ApplyZPulse(float duration, float dz) override;
  void ApplyTipPulse(float duration, float amplitude) override;
  void Close() override;
  int32_t Connect() override;

  ControllerLibraryBinding& Binding() { return binding; }
  // A STOP while no scan runs: a kept series restart (below) must not go out after it.
  void CancelRefusedScanStart();

  // The answer store, shared between the pump (writer) and the scripting interface.
  DspAnswer ReadDspAnswer() const;
  void ClearDspAnswer();  // the scripting interface has read the answer

  std::atomic<int32_t> approachScriptPending{0};
  // The approach waveforms a script defines: five tables of 104 entries (amplitude in DAC codes,
  // full scale 2047, in the high half, duration in the low half) and the valid entries of each.
  static constexpr int kApproachWaveTables = 5;
  static constexpr int kApproachWaveEntries = 104;
  uint32_t approachWaveTable[kApproachWaveTables][kApproachWaveEntries] = {};
  int32_t approachWave = 0;
  int32_t reserved[2] = {0, 0};
  WindowHandle mainWindow = nullptr;

 private:
  friend class AcquisitionPump;
  void StoreDspAnswer(int32_t kind, int32_t count, const char* bytes, int32_t available);
  // A scan start the library refused as busy, with the overscan of the last scan command.
  struct KeptScanStart {
    int32_t command = 0;  // 1 or 2; 0 when none waits
    float overscanX = 0.0f;
    float overscanY = 0.0f;
  };
  // Sends a kept start, if any, when the current buffer's gate is open: by the pump once it has
  // taken an end-of-scan reply, or by DefineScan when that reply came during its refused call.
  void SendKeptScanStart(bool gateOpen);

  mutable std::mutex m_dspMutex;
  DspAnswer m_dsp;
  ControllerLibraryBinding binding;
  std::atomic_flag m_pumping = ATOMIC_FLAG_INIT;
  std::mutex m_keptMutex;
  KeptScanStart m_kept;
  // End-of-scan replies the pump has taken, counted as it takes them.
  std::atomic<uint32_t> m_endOfScanReplies{0};
};

extern CLibController g_libController;

// The two gates of the forwarded operations.
bool BufferGateOpen(int buffer);
bool OnlineGateOpen();

}  // namespace quorra
