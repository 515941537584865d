// The display of the current buffer as scripts set it: redraws, the display window, automatic
// contrast and the rendering mode.
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "display/rendering.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "scripting/automation_object.h"

namespace quorra::automation {

namespace {

Value CallUpdateImageWindow(MemberCall&)
{
  RedrawBufferWindow(g_currentBuffer, 1, 1);
  RefreshSignalPages();
  display().RefreshBufferInfo();
  return {};
}

Value CallSetColorScale(MemberCall& c)
{
  // Both limits are stored just as the script passes them, neither put in order nor clamped.
  CurrentRecord().co_window_lo = c.Single(0);
  CurrentRecord().co_window_hi = c.Single(1);
  RedrawBufferWindow(g_currentBuffer, 0, 0);
  RefreshSignalPages();
  return Value::MakeBool(true);
}

Value CallDoGrayAdjust(MemberCall& c)
{
  const int n = c.Short(0);
  // Scripts count buffers from 1, so 1 means BufferAt(0). With g_bufferCount at 4, an argument of
  // 0, -1 or 5 falls back to the current buffer instead of failing.
  AutoAdjustDisplayWindow(n >= 1 && n <= g_bufferCount ? BufferAt(n - 1) : CurrentRecord());
  RefreshSignalPages();
  return Value::MakeShort(0);
}

Value GetGrayAdjustSensitivity(MemberCall&)
{
  return Value::MakeSingle(CurrentRecord().histogr_thresh);
}
void PutGrayAdjustSensitivity(MemberCall& c)
{
  // Only the field changes: unlike CallSetColorScale, no redraw follows.
  CurrentRecord().histogr_thresh = c.Single(0);
}

Value GetRendering(MemberCall&)
{
  return Value::MakeShort(int16_t(CurrentRecord().drawmode));
}
void PutRendering(MemberCall& c)
{
  // A negative mode is ignored without an error, and the previous one stays.
  if (c.Short(0) >= 0) CurrentRecord().drawmode = c.Short(0);
}

// Each row holds the dispatch id, getter, setter and call. Properties fill the middle two and
// methods the last.
constexpr MemberHandler kDisplayMembers[] = {
    {65, GetRendering, PutRendering, nullptr},      {70, GetGrayAdjustSensitivity, PutGrayAdjustSensitivity, nullptr},
    {119, nullptr, nullptr, CallUpdateImageWindow}, {135, nullptr, nullptr, CallSetColorScale},
    {137, nullptr, nullptr, CallDoGrayAdjust},
};

}  // namespace

std::span<const MemberHandler> DisplayMemberHandlers()
{
  return kDisplayMembers;
}

}  // namespace quorra::automation
