/*
 * Works on the live pages from outside their windows: slots 0 and 1 of g_spectroscopyPages are
 * looked up afresh on each call, page data are changed directly, and spectroscopy() is asked to
 * redo scale factors and redraw. Since a slot may be empty, its pointer is checked before use.
 */
#include "spectroscopy/page_actions.h"

#include <cstdio>

#include "spectroscopy/page_files.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

float ElectrochemistryPageScale()
{
  const SpectroscopyPage* page = g_spectroscopyPages[1];
  return page ? page->scaleFactors[kFirstInputControl] : 0.0f;
}

void UpdatePagesScaleFactors()
{
  for (int slot = 0; slot < 2; ++slot) {
    if (!g_spectroscopyPages[slot]) continue;
    spectroscopy().UpdateScaleFactors(slot);
    spectroscopy().RefreshPage(slot);
  }
}

void SetPagePointsPerSweep(int32_t points)
{
  SpectroscopyPage* page = g_spectroscopyPages[0];
  if (!page) return;
  page->data_channels = points;
  // A fixed count leaves user_channels alone, so the last custom count survives: 400 changes
  // data_channels only, 512 changes both.
  if (!(points == 200 || points == 400 || points == 1000 || points == 2000)) page->user_channels = points;
  spectroscopy().RefreshPage(0);
}

void ScalePageTipPositions(double ratio)
{
  SpectroscopyPage* page = g_spectroscopyPages[0];
  if (!page) return;
  for (int b = 0; b < kSpectroscopyLetters; ++b) {
    SpectroscopyBufferInfo& info = page->bufferInfo[b];
    if (info.acq_tip_pos_x == -1) continue;
    // The cast truncates toward zero: 101 at a ratio of 0.5 becomes 50, so repeated scaling can
    // add up the loss.
    info.acq_tip_pos_x = static_cast<int16_t>(info.acq_tip_pos_x * ratio);
    info.acq_tip_pos_y = static_cast<int16_t>(info.acq_tip_pos_y * ratio);
  }
}

int TransferSpectroscopyFiles(const char* path, int mode)
{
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
