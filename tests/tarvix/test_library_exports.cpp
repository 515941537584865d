// A caller's view of the library: it knows only the public header, loads libtarvix.so at run time
// and takes the 28 exports by name.
#include <dlfcn.h>
#include <string>

#include <gtest/gtest.h>

#include "tarvix.h"

namespace {

const char* const kExports[28] = {
    "LibraryVersion",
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
    "process_io",
};

template <typename F>
F Export(void* library, const char* name)
{
  return reinterpret_cast<F>(dlsym(library, name));
}

TEST(LibraryExports, LoadedAtRunTimeWithAll28ExportsAndTheirFirstResults)
{
  void* library = dlopen(TARVIX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const char* name : kExports) EXPECT_NE(dlsym(library, name), nullptr) << name;

  const auto libraryVersion = Export<decltype(&LibraryVersion)>(library, "LibraryVersion");
  const auto open = Export<decltype(&Open)>(library, "Open");
  const auto close = Export<decltype(&Close)>(library, "Close");
  const auto setFirmwarePath = Export<decltype(&SetFirmwarePath)>(library, "SetFirmwarePath");
  const auto processIo = Export<decltype(&process_io)>(library, "process_io");
  const auto setDac = Export<decltype(&acq_set_dac)>(library, "acq_set_dac");
  ASSERT_TRUE(libraryVersion && open && close && setFirmwarePath && processIo && setDac);

  EXPECT_EQ(libraryVersion(), 328461);

  // Before any Open: status -3, nothing decoded, nothing to close.
  TControllerResponse* response = processIo();
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->status, -3);
  EXPECT_EQ(response->type, 0);
  EXPECT_EQ(close(), -3);
  EXPECT_EQ(setDac(8, 0.0f), 0);  // dropped silently, the range check passed

  std::string folder(253, 'f');
  folder += '/';
  EXPECT_EQ(setFirmwarePath(folder.data()), 0);
  std::string tooLong(255, 'g');
  EXPECT_EQ(setFirmwarePath(tooLong.data()), -7);

  EXPECT_EQ(open(0), -2);
  EXPECT_EQ(open(5), -2);
  response = processIo();
  EXPECT_EQ(response->status, -2);
  EXPECT_EQ(response->type, 0);
  // The record is the library's own static storage, the same at every call.
  EXPECT_EQ(processIo(), response);
  EXPECT_EQ(close(), -3);
  dlclose(library);
}

TEST(LibraryExports, TextCommandAnswerArrivesAsReply160OfProcessIo)
{
  void* library = dlopen(TARVIX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto send = Export<decltype(&acq_send_DSP_command)>(library, "acq_send_DSP_command");
  const auto processIo = Export<decltype(&process_io)>(library, "process_io");
  ASSERT_TRUE(send && processIo);
  // Even without a controller the answer is queued and comes first, with status 0.
  send("Module\t4\r\nVersion\t0.31\r\n");
  TControllerResponse* response = processIo();
  EXPECT_EQ(response->status, 0);
  EXPECT_EQ(response->type, 160);
  EXPECT_EQ(response->customLength, 16);
  EXPECT_EQ(std::string(response->customText), "Wrong version");
  EXPECT_NE(processIo()->type, 160);
  dlclose(library);
}

}  // namespace
