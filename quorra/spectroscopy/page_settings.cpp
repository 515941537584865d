#include "spectroscopy/page_settings.h"

#include "spectroscopy/page_actions.h"

namespace quorra {

char g_modeProfileNames[2][3][kProfileNameSize] = {};

void UpdatePagesCalibration(bool withElectrochemistry)
{
    for (int slot = 0; slot < (withElectrochemistry ? 2 : 1); ++slot) {
        if (g_spectroscopyPageActions[slot])
            g_spectroscopyPageActions[slot]->UpdateCalibration();
    }
}

}  // namespace quorra
