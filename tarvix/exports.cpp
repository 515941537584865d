// The 28 exports: each hands its arguments to gTarvix, or to the reply decoder.
#include "TarvixCmd.h"
#include "acquisition.h"
#include "tarvix.h"

extern "C" {

// Answers from a compile-time constant, so it needs neither gTarvix nor an open connection.
int32_t LibraryVersion(void)
{
  return TARVIX_LIBRARY_VERSION;
}

// The gTarvix. prefix matters: a bare Open(kind) would name this export again and recurse without
// end. The same holds for the other exports that share their member's name.
int32_t Open(TController kind)
{
  return gTarvix.Open(kind);
}

int32_t Close(void)
{
  return gTarvix.Close();
}

int32_t SetFirmwarePath(char* folder)
{
  return gTarvix.SetFirmwarePath(folder);
}

// The structure is passed by value, so its size and layout belong to the binary interface;
// changing it means rebuilding the hosts as well.
void SetConnectProgress(TConnectProgress callbacks)
{
  gTarvix.SetConnectProgress(callbacks);
}

void acq_def_bool_single_par(int32_t id, int32_t value)
{
  gTarvix.acq_def_bool_single_par(id, value);
}

// Passes the member's result on to the host; the integer variant below has none to give.
int32_t acq_def_single_par_float(char letter, float value)
{
  return gTarvix.acq_def_single_par_float(letter, value);
}

void acq_def_single_par_int(char letter, int32_t value)
{
  gTarvix.acq_def_single_par_int(letter, value);
}

int32_t acq_def_scan(TScanCommand command, float xRunIn, float yRunIn)
{
  return gTarvix.acq_def_scan(command, xRunIn, yRunIn);
}

void acq_def_new_scan_area(float a, float b, float c, float d)
{
  gTarvix.acq_def_new_scan_area(a, b, c, d);
}

void acq_def_iw(TApproachDefinition definition)
{
  gTarvix.acq_def_iw(definition);
}

void acq_send_parameter(TBufferParamsDefinition definition)
{
  gTarvix.acq_send_parameter(definition);
}

void acq_calibrate(int32_t channel, float offsetVolts, float gain)
{
  gTarvix.acq_calibrate(channel, offsetVolts, gain);
}

void acq_def_test(char mode)
{
  gTarvix.acq_def_test(mode);
}

void acq_def_ds_list(TDSListDefinition list)
{
  gTarvix.acq_def_ds_list(list);
}

void center_z(int32_t a, int32_t b)
{
  gTarvix.center_z(a, b);
}

void define_spectr_scan(TFastPlotDefinition definition)
{
  gTarvix.define_spectr_scan(definition);
}

void define_slow_spectroscopy_scan(TSlowPlotDefinition definition)
{
  gTarvix.define_slow_spectroscopy_scan(definition);
}

int32_t acq_set_dac(char output, float value)
{
  return gTarvix.acq_set_dac(output, value);
}

// The pointer goes through as it came, without a count, so the caller and the member must agree on
// the number of points.
void acq_def_tippositions(TPoint* points)
{
  gTarvix.acq_def_tippositions(points);
}

int32_t def_pulse(TPulseTipDefinition definition)
{
  return gTarvix.def_pulse(definition);
}

void acq_relay(int32_t state)
{
  gTarvix.acq_relay(state);
}

int32_t acq_arrange_buffers(int32_t pixels)
{
  return gTarvix.acq_arrange_buffers(pixels);
}

void acq_position_tip(int32_t x, int32_t y, int32_t mode)
{
  gTarvix.acq_position_tip(x, y, mode);
}

void acq_disable_data(void)
{
  gTarvix.acq_disable_data();
}

void acq_enable_data(void)
{
  gTarvix.acq_enable_data();
}

void acq_send_DSP_command(const char* text)
{
  gTarvix.acq_send_DSP_command(text);
}

// Goes to the decoder instead of gTarvix. The receive ring is read by one thread only, so the host
// must not call this from two threads at once.
TControllerResponse* process_io(void)
{
  return ProcessIo();
}

}  // extern "C"
