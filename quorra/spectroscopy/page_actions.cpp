#include "spectroscopy/page_actions.h"

#include <string>

namespace quorra {

SpectroscopyPageActions* g_spectroscopyPageActions[2] = {nullptr, nullptr};

float ElectrochemistryPageScale() {
  const SpectroscopyPageActions* page = g_spectroscopyPageActions[1];
  return page ? page->Scale() : 0.0f;
}

int TransferSpectroscopyFiles(const char* path, int mode) {
  std::string copy(path ? path : "");
  if (copy.size() > 255) copy.resize(255);
  if (SpectroscopyPageActions* ec = g_spectroscopyPageActions[1]) ec->TransferFile(copy.c_str(), mode);
  if (SpectroscopyPageActions* iv = g_spectroscopyPageActions[0]) return iv->TransferFile(copy.c_str(), mode);
  return -1;
}

}  // namespace quorra
