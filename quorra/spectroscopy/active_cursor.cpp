/*
 * Sends the x value under a page's first cursor to the instrument, as the AC-mode frequency or as
 * output 1, and returns false when a check stops it first.
 */
#include "spectroscopy/active_cursor.h"

#include "control/ac_mode_controller.h"
#include "control/services.h"
#include "platform/window_registry.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/parameter_controls.h"
#include "spectroscopy/sweep_run.h"

namespace quorra {

bool ApplyActiveCursorValue(SpectroscopyPage& page)
{
  if (page.viewOnly || !page.active_cursor) return false;
  const int index = page.cursors[0];
  if (index < 0 || index >= PointsPerSweep(page)) return false;
  const float x = page.buffers[SelectedCurveBuffer(page)].points[index].x;
  if (IsAcFrequencySweep(page)) {
    // Without a registered AC-mode window or its controller nothing is applied; the frequency
    // never falls through to output 1.
    AcModeController* ac = RegisteredWindow(WindowId::AcMode) ? control().AcModeControl() : nullptr;
    if (!ac) return false;
    ac->SetProperty(kAcFrequency, static_cast<int32_t>(x));
    return true;
  }
  ApplyParameter(page, kParamOutput1, 0, 0, x, true);
  return true;
}

}  // namespace quorra
