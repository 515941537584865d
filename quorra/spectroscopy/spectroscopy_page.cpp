/*
 * Gives the shared page and tip-position tables their storage, both starting out empty.
 */
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

SpectroscopyPage* g_spectroscopyPages[kSpectroscopySlots] = {};
// Spelled out for each letter because an omitted entry would become {0, 0}, a position rather than
// empty.
StoredPoint g_storedPoints[26] = {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0},
                                  {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0},
                                  {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}};

}  // namespace quorra
