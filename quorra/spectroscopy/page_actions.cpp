#include "spectroscopy/page_actions.h"

#include <cstdio>

#include "spectroscopy/page_files.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

SpectroscopyPageActions* g_spectroscopyPageActions[2] = {nullptr, nullptr};

float ElectrochemistryPageScale() {
  const SpectroscopyPageActions* page = g_spectroscopyPageActions[1];
  return page ? page->Scale() : 0.0f;
}

int TransferSpectroscopyFiles(const char* path, int mode) {
  // Each page rewrites its own copy of the path.
  char copy[256];
  if (SpectroscopyPage* ec = g_spectroscopyPages[1]) {
    std::snprintf(copy, sizeof copy, "%s", path ? path : "");
    TransferPageFile(*ec, mode, copy, sizeof copy);
  }
  if (SpectroscopyPage* iv = g_spectroscopyPages[0]) {
    std::snprintf(copy, sizeof copy, "%s", path ? path : "");
    return TransferPageFile(*iv, mode, copy, sizeof copy);
  }
  return -1;
}

}  // namespace quorra
