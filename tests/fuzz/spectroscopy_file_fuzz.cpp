// Feeds arbitrary bytes to the spectroscopy readers: the first byte chooses a profile or a data
// file, and for a data file the page kind, view-only state and target buffer. A data file names
// the profile "iv", which lies in the program folder. Any crash, hang or leak is a fault.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "data/settings_names.h"
#include "fuzz_support.h"
#include "platform/message_service.h"
#include "spectroscopy/spectroscopy_data_file.h"
#include "spectroscopy/spectroscopy_profile.h"

namespace {

using quorra_fuzz::WriteFile;

std::string Folder()
{
  static const std::string folder = quorra_fuzz::ProgramFolderWithProfile(
      "quorra_sps_fuzz", "SPECTROSCOPY PROFILE 5.1\n-\nLA  1 Bias\nCD  1 S1\nCD  3 I1\nOF 0 0\nEND 0 0\n",
      {"iv.pro", "iv.pec"});
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  quorra_fuzz::QuietenMessages();
  using namespace quorra;
  static auto page = std::make_unique<SpectroscopyPage>();
  const std::string folder = Folder();

  const uint8_t form = quorra_fuzz::TakeFormByte(data, size);
  // Renewed in place: the page is far too large for a temporary on the stack.
  page->~SpectroscopyPage();
  new (page.get()) SpectroscopyPage();
  if (form & 1) {
    WriteFile(folder + "Plots/case.pro", data, size);
    LoadProfile(*page, "case");
    return 0;
  }
  page->pageKind = (form & 2) ? 1 : 0;
  page->viewOnly = (form & 4) ? 0 : 1;
  std::strcpy(page->profileName, "iv");
  WriteFile(folder + "case.ivs", data, size);
  int other = 0;
  int select = 0;
  const int target = (form & 8) ? (form >> 4) * 5 : -1;
  LoadDataFile(*page, folder + "case.ivs", target, &other, &select);
  return 0;
}
