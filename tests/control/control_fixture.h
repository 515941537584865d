/*
 * Lets controller code run without hardware: ControlTest resets the global state and binds the
 * static functions of FakeLibrary to its controller, so that library calls end up as entries in
 * one list. Data flows back the other way through a queue of replies that ProcessIo hands out one
 * per call. Replies are built by the helper functions below, and recorded words are read back with
 * AsInt and AsFloat. The list, the queue and the open status are static, thus shared by all tests
 * in the process, and Install empties them before a test begins. A test therefore fills its script
 * after SetUp.
 */
#pragma once
// A clean program state for the instrument-control tests and a controller library of our own:
// every export records its call (records as their words), and process_io answers from a script.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../program_state.h"
#include "app/services.h"
#include "control/acquisition_timers.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/lib_controller.h"
#include "control/sps_grid_data.h"
#include "data/buffer_banks.h"
#include "data/controller_definition.h"
#include "data/deferred_action.h"
#include "data/microscope_file.h"
#include "data/view_only_state.h"
#include "data/window_layout.h"
#include "platform/message_boxes.h"
#include "platform/message_service.h"
#include "platform/ui_calls.h"
#include "spectroscopy/spectroscopy_page.h"
#include "tarvix.h"

namespace quorra::testing {

// The main window's status line, written into a test's log as `prefix` + text, and its other
// steps of the heartbeat ("status bar", "enable tool", "print"), so that their places among the
// controller's operations or the heartbeat's steps show.
class StatusLineLog : public ShellServicesStandIn {
 public:
  // The log is held by reference and must outlive this object; the prefix is an own copy.
  StatusLineLog(std::vector<std::string>& log, std::string prefix) : log_(log), prefix_(std::move(prefix)) {}
  void SetStatusText(const char* text) override { log_.push_back(prefix_ + text); }
  void UpdateStatusBar() override { log_.push_back("status bar"); }
  void UpdateEnableTool() override { log_.push_back("enable tool"); }
  bool PrintPendingWindow() override
  {
    // The step is logged and false is returned every time, so the caller never hears of a printed
    // window.
    log_.push_back("print");
    return false;
  }

 private:
  std::vector<std::string>& log_;
  std::string prefix_;
};

struct LibraryCall {
  std::string name;
  // An int32_t of -1 is kept as 0xFFFFFFFF and a float of 1.0 as 0x3F800000, so a comparison is
  // exact to the bit; the reader must know which words were floats.
  std::vector<uint32_t> words;  // arguments, each as its 32-bit pattern; records word by word
};

struct FakeLibrary {
  static inline std::vector<LibraryCall> calls;
  static inline std::deque<TControllerResponse> replies;
  // Storage behind the pointer ProcessIo returns. Install does not reset it.
  static inline TControllerResponse current;
  static inline int32_t openStatus = 0;
  static inline std::vector<int32_t> openKinds;

  static uint32_t Word(int32_t v) { return static_cast<uint32_t>(v); }
  static uint32_t Word(float v)
  {
    // Copies the bits rather than converting the value: 1.0f becomes 0x3F800000, not 1. AsFloat is
    // the inverse.
    uint32_t w;
    std::memcpy(&w, &v, 4);
    return w;
  }
  template <typename R>
  static std::vector<uint32_t> Words(const R& record)
  {
    // The vector holds sizeof(R) / 4 words while the copy takes sizeof(R) bytes, so a record's
    // size must be a multiple of 4. Padding bytes, if a record has them, are recorded too and need
    // not be the same from call to call.
    std::vector<uint32_t> w(sizeof(R) / 4);
    std::memcpy(w.data(), &record, sizeof(R));
    return w;
  }
  // The name is copied into the entry, which is why callers may pass the c_str() of a temporary
  // string.
  static void Record(const char* name, std::vector<uint32_t> words = {}) { calls.push_back({name, std::move(words)}); }

  static int32_t Open(TController kind)
  {
    openKinds.push_back(kind);
    Record("Open", {Word(kind)});
    // A test chooses the result through openStatus, and must do so after Install, which puts it
    // back to 0.
    return openStatus;
  }
  static int32_t Close()
  {
    Record("Close");
    return 0;
  }
  static int32_t SetFirmwarePath(char* folder)
  {
    // The text becomes part of the name and the words stay empty, so a test looks for the whole
    // string, such as "SetFirmwarePath:" followed by the folder. The folder must not be null.
    Record(std::string("SetFirmwarePath:").append(folder).c_str());
    return 0;
  }
  // The callback is dropped and never called; only the fact that one was set is recorded.
  static void SetConnectProgress(TConnectProgress) { Record("SetConnectProgress"); }
  static void BoolPar(int32_t id, int32_t v) { Record("acq_def_bool_single_par", {Word(id), Word(v)}); }
  static int32_t FloatPar(char letter, float v)
  {
    Record("acq_def_single_par_float", {Word(int32_t(letter)), Word(v)});
    return 0;
  }
  static void IntPar(char letter, int32_t v) { Record("acq_def_single_par_int", {Word(int32_t(letter)), Word(v)}); }
  static int32_t Scan(TScanCommand c, float x, float y)
  {
    Record("acq_def_scan", {Word(c), Word(x), Word(y)});
    return 0;
  }
  static void Area(float a, float b, float c, float d)
  {
    Record("acq_def_new_scan_area", {Word(a), Word(b), Word(c), Word(d)});
  }
  static void Iw(TApproachDefinition d) { Record("acq_def_iw", Words(d)); }
  static void Parameter(TBufferParamsDefinition d) { Record("acq_send_parameter", Words(d)); }
  static void Calibrate(int32_t ch, float o, float g) { Record("acq_calibrate", {Word(ch), Word(o), Word(g)}); }
  static void Test(char mode) { Record("acq_def_test", {Word(int32_t(mode))}); }
  static void DsList(TDSListDefinition d) { Record("acq_def_ds_list", Words(d)); }
  static void CenterZ(int32_t a, int32_t b) { Record("center_z", {Word(a), Word(b)}); }
  // The recorded name is the string given here, not the name of the C++ function: a call to Fast
  // is found under "define_spectr_scan".
  static void Fast(TFastPlotDefinition d) { Record("define_spectr_scan", Words(d)); }
  static void Slow(TSlowPlotDefinition d) { Record("define_slow_spectroscopy_scan", Words(d)); }
  static int32_t Dac(char output, float v)
  {
    Record("acq_set_dac", {Word(int32_t(output)), Word(v)});
    return 0;
  }
  static void Tips(TPoint* p)
  {
    // Reads 104 bytes from p whatever the caller has filled in, so the array passed must be at
    // least that long.
    std::vector<uint32_t> w(26);
    std::memcpy(w.data(), p, 26 * 4);
    Record("acq_def_tippositions", std::move(w));
  }
  static int32_t Pulse(TPulseTipDefinition d)
  {
    Record("def_pulse", Words(d));
    return 0;
  }
  static void Relay(int32_t s) { Record("acq_relay", {Word(s)}); }
  static int32_t Arrange(int32_t p)
  {
    Record("acq_arrange_buffers", {Word(p)});
    return 0;
  }
  static void Position(int32_t x, int32_t y, int32_t m) { Record("acq_position_tip", {Word(x), Word(y), Word(m)}); }
  static void Disable() { Record("acq_disable_data"); }
  static void Enable() { Record("acq_enable_data"); }
  static void Dsp(const char* text) { Record(std::string("acq_send_DSP_command:").append(text).c_str()); }
  static TControllerResponse* ProcessIo()
  {
    // With the script used up, only status and type are cleared; the other fields keep what the
    // last reply held. With two replies queued, the third call returns type 0 but still carries
    // the second reply's data.
    if (replies.empty()) {
      current.status = 0;
      current.type = 0;
    } else {
      current = replies.front();
      replies.pop_front();
    }
    // The next call overwrites this record, so a caller that needs a reply for longer has to copy
    // it.
    return &current;
  }

  static void Install(ControllerLibraryBinding& b)
  {
    // Clearing comes first so that nothing recorded or queued by an earlier test remains.
    calls.clear();
    replies.clear();
    openKinds.clear();
    openStatus = 0;
    // The cast to void* drops the signature, so the compiler cannot notice when a function's
    // parameters no longer match the entry it is stored under. A function added above is reached
    // only once it has its own line here.
    b.SetEntry(kOpen, reinterpret_cast<void*>(&Open));
    b.SetEntry(kClose, reinterpret_cast<void*>(&Close));
    b.SetEntry(kSetFirmwarePath, reinterpret_cast<void*>(&SetFirmwarePath));
    b.SetEntry(kSetConnectProgress, reinterpret_cast<void*>(&SetConnectProgress));
    b.SetEntry(kAcqDefBoolSinglePar, reinterpret_cast<void*>(&BoolPar));
    b.SetEntry(kAcqDefSingleParFloat, reinterpret_cast<void*>(&FloatPar));
    b.SetEntry(kAcqDefSingleParInt, reinterpret_cast<void*>(&IntPar));
    b.SetEntry(kAcqDefScan, reinterpret_cast<void*>(&Scan));
    b.SetEntry(kAcqDefNewScanArea, reinterpret_cast<void*>(&Area));
    b.SetEntry(kAcqDefIw, reinterpret_cast<void*>(&Iw));
    b.SetEntry(kAcqSendParameter, reinterpret_cast<void*>(&Parameter));
    b.SetEntry(kAcqCalibrate, reinterpret_cast<void*>(&Calibrate));
    b.SetEntry(kAcqDefTest, reinterpret_cast<void*>(&Test));
    b.SetEntry(kAcqDefDsList, reinterpret_cast<void*>(&DsList));
    b.SetEntry(kCenterZ, reinterpret_cast<void*>(&CenterZ));
    b.SetEntry(kDefineSpectrScan, reinterpret_cast<void*>(&Fast));
    b.SetEntry(kDefineSlowSpectroscopyScan, reinterpret_cast<void*>(&Slow));
    b.SetEntry(kAcqSetDac, reinterpret_cast<void*>(&Dac));
    b.SetEntry(kAcqDefTippositions, reinterpret_cast<void*>(&Tips));
    b.SetEntry(kDefPulse, reinterpret_cast<void*>(&Pulse));
    b.SetEntry(kAcqRelay, reinterpret_cast<void*>(&Relay));
    b.SetEntry(kAcqArrangeBuffers, reinterpret_cast<void*>(&Arrange));
    b.SetEntry(kAcqPositionTip, reinterpret_cast<void*>(&Position));
    b.SetEntry(kAcqDisableData, reinterpret_cast<void*>(&Disable));
    b.SetEntry(kAcqEnableData, reinterpret_cast<void*>(&Enable));
    b.SetEntry(kAcqSendDspCommand, reinterpret_cast<void*>(&Dsp));
    b.SetEntry(kProcessIo, reinterpret_cast<void*>(&ProcessIo));
  }

  // Gives the order of calls without their arguments, for tests that check the sequence alone.
  static std::vector<std::string> Names()
  {
    std::vector<std::string> n;
    for (const auto& c : calls) n.push_back(c.name);
    return n;
  }
};

inline float AsFloat(uint32_t w)
{
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}
inline int32_t AsInt(uint32_t w)
{
  return static_cast<int32_t>(w);
}

// Replies of each kind, as the library decodes them.
inline TControllerResponse Reply(int32_t type)
{
  // Value initialisation zeroes the fields, so a test sets only those its reply needs.
  TControllerResponse r{};
  r.type = type;
  return r;
}
inline TControllerResponse ScanLineReply(int32_t buffer, int32_t line, std::vector<uint16_t> samples)
{
  TControllerResponse r = Reply(rcScanLine);
  r.lineBuffer = buffer;
  r.lineIndex = line;
  r.lineCount = static_cast<int32_t>(samples.size());
  // There is no bound check: the samples must fit in lineData. Three samples give a lineCount of 3
  // and leave the rest of the array zero.
  std::copy(samples.begin(), samples.end(), r.lineData);
  return r;
}
inline TControllerResponse ValueReply(int32_t type, int32_t value)
{
  TControllerResponse r = Reply(type);
  // The value goes into the one field that belongs to the type; with another type it is ignored
  // and the reply carries the type alone.
  if (type == rcScanInProgress) r.scanInProgress = value;
  if (type == rcScanPrepared) r.scanPrepared = value;
  if (type == rcEndOfScan) r.endOfScan = value;
  return r;
}
inline void SetMeterWord(TControllerResponse& r, int word, int32_t v)
{
  // The index counts 32-bit words from the start of the meter record, so word 3 is written at byte
  // 12. It must lie inside the record.
  std::memcpy(reinterpret_cast<char*>(&r.meter) + 4 * word, &v, 4);
}
inline void SetMeterFloat(TControllerResponse& r, int word, float v)
{
  std::memcpy(reinterpret_cast<char*>(&r.meter) + 4 * word, &v, 4);
}

// Buffers 0..3 form the current group (256 x 256, enabled on the controller), 16 in use.
class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    InitBufferRecords();
    AllocateBufferMemory();
    for (int b = 0; b < 4; ++b) {
      g_bufferTable[b]->Group_id = 0;
      g_bufferTable[b]->controller_enabled = 1;
    }
    g_currentBuffer = 0;
    InitIoCalibrationDefaults();
    g_deflectionGain = 4.3f;
    g_corvan2Electronics = 0;
    ResetControllerFlags();
    g_highVoltageOn = 0;
    ResetControllerState();
    g_viewMode = 0;
    g_viewOnly = 0;
    g_deferredAction = DeferredAction{};
    g_acquisitionTimers = AcquisitionTimers{};
    // The Data Buffers window shows no tile, from the first buffer on.
    programState.Set(g_windowCompositions, WindowComposition{});
    programState.Set(g_firstShownBuffer, 0);
    g_spectroscopyPages[0] = g_spectroscopyPages[1] = nullptr;
    // The pointer and the counts are emptied together, so no count claims points behind a null
    // pointer.
    g_spsDataArray.points = nullptr;
    g_spsDataArray.recordCount = 0;
    g_spsDataArray.placementMode = 0;
    g_spsDataArray.gridSize = 0;
    g_spsDataArray.storedCount = 0;
    DiscardUiCalls();
    // Comes last, so library calls recorded during the setup above would not show in a test's
    // list. The fake is bound to this fixture's controller; a test that works through g_controller
    // has to point it there itself.
    FakeLibrary::Install(controller.Binding());
  }
  void TearDown() override
  {
    // The fixture's controller is destroyed after TearDown, so the global pointer must not be left
    // on it.
    g_controller = &g_nullController;  // a test may have made its own controller current
    ResetAllServices();                // a test's fake services go with it
    DiscardUiCalls();
    FreeBufferMemory();
    programState.Restore();
  }

  quorra_test::ProgramState programState;
  CLibController controller{CLibController::Unbound{}};
  TestMessageService boxes;
  // Declared after boxes because it refers to it; members are destroyed in reverse order, so the
  // scope ends while the service still exists.
  ScopedMessageService boxScope{boxes};
};

}  // namespace quorra::testing
