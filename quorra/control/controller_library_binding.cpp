/*
 * Opens the controller library with dlopen, resolves its exports into a table of untyped pointers
 * and forwards calls through that table. Load comes first; until then, and after Unload, the
 * entries are null unless SetEntry filled them, and a forwarder with a null entry returns early.
 * Otherwise it casts the entry to the type declared in the library's header and calls it with
 * m_callGate held. Forwarders that send a command hold the gate through CommandCall, which then
 * wakes the acquisition worker; the version and setup calls take a plain lock, and process_io
 * decides from the reply.
 */
#include "control/controller_library_binding.h"

#include <cerrno>
#include <climits>
#include <dlfcn.h>
#include <unistd.h>

#include "control/acquisition_thread.h"
#include "platform/cformat.h"
#include "platform/message_service.h"

namespace quorra {

// Position is the contract: Load stores the address of name i in m_entries[i], and the
// call-throughs fetch it by literal number, so acq_def_scan, ninth in this list, is Entry(8).
// Moving or inserting a name means changing those numbers and ExportIndex with it.
const char* const ControllerLibraryBinding::kExportNames[kExportCount] = {"LibraryVersion",
                                                                          "Open",
                                                                          "Close",
                                                                          "SetFirmwarePath",
                                                                          "SetConnectProgress",
                                                                          "acq_def_bool_single_par",
                                                                          "acq_def_single_par_float",
                                                                          "acq_def_single_par_int",
                                                                          "acq_def_scan",
                                                                          "acq_def_new_scan_area",
                                                                          "acq_def_iw",
                                                                          "acq_send_parameter",
                                                                          "acq_calibrate",
                                                                          "acq_def_test",
                                                                          "acq_def_ds_list",
                                                                          "center_z",
                                                                          "define_spectr_scan",
                                                                          "define_slow_spectroscopy_scan",
                                                                          "acq_set_dac",
                                                                          "acq_def_tippositions",
                                                                          "def_pulse",
                                                                          "acq_relay",
                                                                          "acq_arrange_buffers",
                                                                          "acq_position_tip",
                                                                          "acq_disable_data",
                                                                          "acq_enable_data",
                                                                          "acq_send_DSP_command",
                                                                          "process_io"};

namespace {

// The binding's own box: no caption, OK, no owner, as the loader has always shown it.
void ShowBindingError(int error)
{
  MessageBoxRequest request;
  request.text = FormatC("Error running GetProcAddress %d", error);
  request.buttons = BoxButtons::Ok;
  request.topmost = false;
  CurrentMessageService().Show(request);
}

// Holds the call gate for a command; once the command has gone out the acquisition worker is
// woken, since the controller may answer at once.
class CommandCall {
 public:
  explicit CommandCall(std::mutex& gate) : lock_(gate) {}
  // The body runs before lock_ is destroyed, so the worker is notified with the gate still held.
  // NoteControllerTraffic must therefore not call back into the binding: std::mutex is not
  // recursive.
  ~CommandCall() { NoteControllerTraffic(); }
  CommandCall(const CommandCall&) = delete;
  CommandCall& operator=(const CommandCall&) = delete;

 private:
  std::lock_guard<std::mutex> lock_;
};

}  // namespace

// Cuts the link target after its last slash and keeps the slash, so a file name can be appended
// directly: "/opt/app/bin/prog" gives "/opt/app/bin/".
std::string ExecutableFolder()
{
  char path[PATH_MAX];
  // readlink writes no terminating zero, so the string below is built from the returned length;
  // zero or an error gives an empty folder.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string folder(path, static_cast<size_t>(n));
  const size_t slash = folder.rfind('/');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

// Starts from an empty table, so a second Load replaces the first library and also drops entries
// placed by SetEntry. Neither this nor Unload takes the gate, so no other thread may be inside a
// call-through meanwhile.
void ControllerLibraryBinding::Load(const std::string& path)
{
  Unload();
  // Beside the executable first (program and library are built into one folder), then the
  // loader's own search path.
  if (path.empty()) {
    // With an unknown folder this is the bare file name, and dlopen then uses its search path at
    // once.
    const std::string beside = ExecutableFolder() + kLibraryFileName;
    // RTLD_NOW resolves the library's own symbols here, so an unresolved function fails the load
    // instead of a later call. RTLD_LOCAL keeps names as general as Open and Close out of the
    // global symbol scope.
    m_module = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module) m_module = dlopen(kLibraryFileName, RTLD_NOW | RTLD_LOCAL);
  } else {
    m_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  // dlopen reports through dlerror and need not set errno, so ENOENT stands in when errno is zero.
  if (!m_module) ShowBindingError(errno ? errno : ENOENT);
  for (int i = 0; i < kExportCount; ++i) {
    m_entries[i] = m_module ? dlsym(m_module, kExportNames[i]) : nullptr;
    // Each missing entry is reported and left null, which disables just that call. When the
    // library itself did not open, the loop still runs and reports EBADF for all 28 names, so Show
    // is called 29 times in total.
    if (!m_entries[i]) ShowBindingError(m_module ? ENOENT : EBADF);
  }
}

void ControllerLibraryBinding::Unload()
{
  // The entries point into the library's code, so they are cleared before dlclose can unmap it. A
  // repeated Unload finds a null handle and does nothing more, which lets the destructor call it
  // unconditionally.
  for (void*& entry : m_entries) entry = nullptr;
  if (m_module) dlclose(m_module);
  m_module = nullptr;
}

int32_t ControllerLibraryBinding::LibraryVersion()
{
  // decltype only takes the type of the declared function, so the program needs no link-time
  // reference to the library; the address comes from the table alone. This pattern repeats in
  // every call-through below.
  auto fn = Entry<decltype(&::LibraryVersion)>(0);
  if (!fn) return ceNotOpen;
  // A plain lock, not CommandCall: asking for the version does not wake the worker.
  std::lock_guard<std::mutex> lock(m_callGate);
  return fn();
}

int32_t ControllerLibraryBinding::Open(TController kind)
{
  auto fn = Entry<decltype(&::Open)>(1);
  if (!fn) return ceNotOpen;
  CommandCall call(m_callGate);
  // The result is taken before call is destroyed, so the wake follows the library's return and
  // precedes the release of the gate.
  return fn(kind);
}

// Unload does not call this export. A caller that wants the controller closed must do so first,
// since afterwards the entry is empty and the answer is ceNotOpen.
int32_t ControllerLibraryBinding::Close()
{
  auto fn = Entry<decltype(&::Close)>(2);
  if (!fn) return ceNotOpen;
  CommandCall call(m_callGate);
  return fn();
}

int32_t ControllerLibraryBinding::SetFirmwarePath(char* folder)
{
  auto fn = Entry<decltype(&::SetFirmwarePath)>(3);
  if (!fn) return ceNotOpen;
  std::lock_guard<std::mutex> lock(m_callGate);
  return fn(folder);
}

void ControllerLibraryBinding::SetConnectProgress(TConnectProgress callbacks)
{
  auto fn = Entry<decltype(&::SetConnectProgress)>(4);
  if (!fn) return;
  std::lock_guard<std::mutex> lock(m_callGate);
  fn(callbacks);
}

// With no return value, a missing export drops the command silently, as in the other void
// call-throughs; HasEntry tells the difference beforehand.
void ControllerLibraryBinding::acq_def_bool_single_par(int32_t id, int32_t value)
{
  auto fn = Entry<decltype(&::acq_def_bool_single_par)>(5);
  if (!fn) return;
  CommandCall call(m_callGate);
  fn(id, value);
}

int32_t ControllerLibraryBinding::acq_def_single_par_float(char letter, float value)
{
  auto fn = Entry<decltype(&::acq_def_single_par_float)>(6);
  if (!fn) return ceNotOpen;
  CommandCall call(m_callGate);
  return fn(letter, value);
}

void ControllerLibraryBinding::acq_def_single_par_int(char letter, int32_t value)
{
  auto fn = Entry<decltype(&::acq_def_single_par_int)>(7);
  if (!fn) return;
  CommandCall call(m_callGate);
  fn(letter, value);
}

int32_t ControllerLibraryBinding::acq_def_scan(TScanCommand command, float x, float y)
{
  auto fn = Entry<decltype(&::acq_def_scan)>(8);
  if (!fn) return ceNotOpen;
  CommandCall call(m_callGate);
  return fn(command, x, y);
}

void ControllerLibraryBinding::acq_def_new_scan_area(float a, float b, float c, float d)
{
  auto fn = Entry<decltype(&::acq_def_new_scan_area)>(9);
  if (!fn) return;
  CommandCall call(m_callGate);
  fn(a, b, c, d);
}

// The definition travels by value, as in the other calls taking a record, so the caller may reuse
// its own at once. The library must have been built with the same record layout.
void ControllerLibraryBinding::acq_def_iw(TApproachDefinition definition)
{
  auto fn = Entry<decltype(&::acq_def_iw)>(10);
  if (!fn) return;
  CommandCall call(m_callGate);
  fn(definition);
}

void ControllerLibraryBinding::acq_send_parameter(TBufferParamsDefinition definition)
{
  auto fn = Entry<decltype(&::acq_send_parameter)>(11);
  if (!fn) return;
  CommandCall call(m_callGate);
  fn(definition);
}

void ControllerLibraryBinding::acq_calibrate(int32_t channel, float offset, float gain)
{
  auto fn = Entry<decltype(&::acq_calibrate)>(12);
  if (!fn) return;
  CommandCall call(m_callGate);
  fn(channel, offset, gain);
}

void ControllerLibraryBinding::acq_def_test(char mode)
{
  auto fn = Entry<decltype(&::acq_def_test)>(13);
  if (!fn) return;
  CommandCall call(m_callGate);
  fn(mode);
}

void ControllerLibraryBinding::acq_def_ds_list(TDSListDefinition list)
{
  auto fn = Entry<decltype(&::acq_def_ds_list)>(14);
  if (!fn) return;
  CommandCall call(m_callGate);
  fn(list);
}

void ControllerLibraryBinding::center_z(int32_t a, int32_t b)
{
  auto fn = Entry<decltype(&::center_z)>(15);
  if (!fn) return;
  CommandCall call(m_callGate);
  fn(a, b);
}

void ControllerLibraryBinding::define_spectr_scan(TFastPlotDefinition definition)
{
  auto fn = Entry<decltype(&::define_spectr_scan)>(16);
  if (!fn) return;
  CommandCall call(m_callGate);
  fn(definition);
}

void ControllerLibraryBinding::define_slow_spectroscopy_scan(TSlowPlotDefinition definition)
{
  auto fn = Entry<decltype(&::define_slow_spectroscopy_scan)>(17);
  if (!fn) return;
  CommandCall call(m_callGate);
  fn(definition);
}

int32_t ControllerLibraryBinding::acq_set_dac(char output, float value)
{
  auto fn = Entry<decltype(&::acq_set_dac)>(18);
  if (!fn) return ceNotOpen;
  CommandCall call(m_callGate);
  return fn(output, value);
}

// The pointer goes on without a length or a null check, so the caller has to supply as many points
// as the library reads.
void ControllerLibraryBinding::acq_def_tippositions(TPoint* points)
{
  auto fn = Entry<decltype(&::acq_def_tippositions)>(19);
  if (!fn) return;
  CommandCall call(m_callGate);
  fn(points);
}

int32_t ControllerLibraryBinding::def_pulse(TPulseTipDefinition definition)
{
  auto fn = Entry<decltype(&::def_pulse)>(20);
  if (!fn) return ceNotOpen;
  CommandCall call(m_callGate);
  return fn(definition);
}

void ControllerLibraryBinding::acq_relay(int32_t state)
{
  auto fn = Entry<decltype(&::acq_relay)>(21);
  if (!fn) return;
  CommandCall call(m_callGate);
  fn(state);
}

int32_t ControllerLibraryBinding::acq_arrange_buffers(int32_t pixels)
{
  auto fn = Entry<decltype(&::acq_arrange_buffers)>(22);
  if (!fn) return ceNotOpen;
  CommandCall call(m_callGate);
  return fn(pixels);
}

void ControllerLibraryBinding::acq_position_tip(int32_t x, int32_t y, int32_t mode)
{
  auto fn = Entry<decltype(&::acq_position_tip)>(23);
  if (!fn) return;
  CommandCall call(m_callGate);
  fn(x, y, mode);
}

void ControllerLibraryBinding::acq_disable_data()
{
  auto fn = Entry<decltype(&::acq_disable_data)>(24);
  if (!fn) return;
  CommandCall call(m_callGate);
  fn();
}

void ControllerLibraryBinding::acq_enable_data()
{
  auto fn = Entry<decltype(&::acq_enable_data)>(25);
  if (!fn) return;
  CommandCall call(m_callGate);
  fn();
}

void ControllerLibraryBinding::acq_send_DSP_command(const char* text)
{
  auto fn = Entry<decltype(&::acq_send_DSP_command)>(26);
  if (!fn) return;
  CommandCall call(m_callGate);
  fn(text);
}

TControllerResponse* ControllerLibraryBinding::process_io()
{
  auto fn = Entry<decltype(&::process_io)>(27);
  if (!fn) return nullptr;
  // CommandCall would wake the worker after every poll, even one that found nothing, and its pause
  // would never last.
  std::lock_guard<std::mutex> lock(m_callGate);
  TControllerResponse* const reply = fn();
  // Replies come in runs (a command's answers, a scan's lines), so one taken brings back the worker's
  // fast pace. The meter reply is the exception: the controller sends it alone, ten times a second,
  // also while nothing else happens, and racing after each would wake the idle worker for nothing.
  if (reply && ((reply->type != rcNone && reply->type != rcMeter) || reply->status != 0)) NoteControllerTraffic();
  // The caller receives the library's own pointer, not a copy, and the gate is released on return,
  // so the reply is read outside it.
  return reply;
}
}  // namespace quorra
