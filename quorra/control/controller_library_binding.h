#pragma once
// The controller library bound at run time: the module handle and its 28 exports taken by name
// in export order. Each call-through checks its entry, so an export that was not found is never
// called; and every call holds one gate, so the user-interface thread's commands and the worker
// thread's process_io never run inside the library at the same time. Every command sent and every
// reply taken wakes the acquisition worker from its pause.
#include <mutex>
#include <string>

#include "tarvix.h"

namespace quorra {

class ControllerLibraryBinding {
 public:
  static constexpr int kExportCount = 28;
  static constexpr const char* kLibraryFileName = "libtarvix.so";
  static const char* const kExportNames[kExportCount];

  ControllerLibraryBinding() = default;
  ~ControllerLibraryBinding() { Unload(); }
  ControllerLibraryBinding(const ControllerLibraryBinding&) = delete;
  ControllerLibraryBinding& operator=(const ControllerLibraryBinding&) = delete;

  // Loads the library from `path` (beside the executable first when empty) and takes the
  // exports; every failure shows "Error running GetProcAddress %d" and binding goes on.
  void Load(const std::string& path = {});
  void Unload();
  bool IsLoaded() const { return m_module != nullptr; }
  bool HasEntry(int index) const { return m_entries[index] != nullptr; }

  // The call-throughs; with an empty entry they do nothing and give the neutral result
  // (status -3 "nothing open", no reply).
  int32_t LibraryVersion();
  int32_t Open(TController kind);
  int32_t Close();
  int32_t SetFirmwarePath(char* folder);
  void SetConnectProgress(TConnectProgress callbacks);
  void acq_def_bool_single_par(int32_t id, int32_t value);
  int32_t acq_def_single_par_float(char letter, float value);
  void acq_def_single_par_int(char letter, int32_t value);
  int32_t acq_def_scan(TScanCommand command, float x, float y);
  void acq_def_new_scan_area(float a, float b, float c, float d);
  void acq_def_iw(TApproachDefinition definition);
  void acq_send_parameter(TBufferParamsDefinition definition);
  void acq_calibrate(int32_t channel, float offset, float gain);
  void acq_def_test(char mode);
  void acq_def_ds_list(TDSListDefinition list);
  void center_z(int32_t a, int32_t b);
  void define_spectr_scan(TFastPlotDefinition definition);
  void define_slow_spectroscopy_scan(TSlowPlotDefinition definition);
  int32_t acq_set_dac(char output, float value);
  void acq_def_tippositions(TPoint* points);
  int32_t def_pulse(TPulseTipDefinition definition);
  void acq_relay(int32_t state);
  int32_t acq_arrange_buffers(int32_t pixels);
  void acq_position_tip(int32_t x, int32_t y, int32_t mode);
  void acq_disable_data();
  void acq_enable_data();
  void acq_send_DSP_command(const char* text);
  // Null when the export is missing.
  TControllerResponse* process_io();

  // Tests replace single entries with functions of their own (a scripted process_io, recorders).
  void SetEntry(int index, void* function) { m_entries[index] = function; }
  void* EntryAt(int index) const { return m_entries[index]; }

 private:
  template <typename Fn>
  Fn Entry(int index) const
  {
    return reinterpret_cast<Fn>(m_entries[index]);
  }

  void* m_module = nullptr;
  void* m_entries[kExportCount] = {};
  std::mutex m_callGate;
};

// Export positions, in export order.
enum ExportIndex : int {
  kLibraryVersion,
  kOpen,
  kClose,
  kSetFirmwarePath,
  kSetConnectProgress,
  kAcqDefBoolSinglePar,
  kAcqDefSingleParFloat,
  kAcqDefSingleParInt,
  kAcqDefScan,
  kAcqDefNewScanArea,
  kAcqDefIw,
  kAcqSendParameter,
  kAcqCalibrate,
  kAcqDefTest,
  kAcqDefDsList,
  kCenterZ,
  kDefineSpectrScan,
  kDefineSlowSpectroscopyScan,
  kAcqSetDac,
  kAcqDefTippositions,
  kDefPulse,
  kAcqRelay,
  kAcqArrangeBuffers,
  kAcqPositionTip,
  kAcqDisableData,
  kAcqEnableData,
  kAcqSendDspCommand,
  kProcessIo,
};

// The folder of the running executable, with a trailing '/'; empty when unknown.
std::string ExecutableFolder();

}  // namespace quorra
