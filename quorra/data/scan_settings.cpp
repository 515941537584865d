/*
 * Holds the program-wide storage for the scan settings and approach parameters.
 */
#include "data/scan_settings.h"

namespace quorra {

ScanSettings g_scanSettings;
ScanSettings g_modeSettings[3];
ScanSettings g_setupSettings;
ApproachParameters g_approachParameters[8] = {kDefaultApproachParameters};

}  // namespace quorra
