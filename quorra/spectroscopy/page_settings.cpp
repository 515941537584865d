/*
 * Zero-filled storage for the profile names, and a calibration hand-over that passes over a slot
 * whose page pointer is null.
 */
#include "spectroscopy/page_settings.h"

#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

char g_modeProfileNames[2][3][kProfileNameSize] = {};

void UpdatePagesCalibration(bool withElectrochemistry)
{
  for (int slot = 0; slot < (withElectrochemistry ? 2 : 1); ++slot) {
    if (g_spectroscopyPages[slot]) spectroscopy().UpdateCalibration(slot);
  }
}

}  // namespace quorra
