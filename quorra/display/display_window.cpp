#include "display/display_window.h"

#include <algorithm>
#include <cmath>

#include "data/buffer_record.h"
#include "data/deferred_action.h"
#include "display/services.h"

namespace quorra {

namespace {

// The redraw waits for the timer's second tick, so that a slider drag costs one redraw.
void PostWindowRedraw()
{
  PostDeferredAction(2, 8);
}

double Centre(const BufferRecord& r)
{
  return (static_cast<double>(r.co_window_lo) + r.co_window_hi) / 2.0;
}

// Stores the window of `width` about centre c, cut at the display range. The window's ends are
// floats: about a large centre the nearest ones may lie closer than the least width, so they are
// moved apart, one float step at a time, until the window the buffer keeps is that wide.
void StoreWindow(BufferRecord& r, double c, double width, double least)
{
  const float lo = r.z_full_min, hi = r.z_full_max;
  r.co_window_hi = static_cast<float>(std::min(c + width / 2.0, static_cast<double>(hi)));
  r.co_window_lo = static_cast<float>(std::max(c - width / 2.0, static_cast<double>(lo)));
  for (bool upper = true; static_cast<double>(r.co_window_hi) - r.co_window_lo < least; upper = !upper) {
    const bool up = r.co_window_hi < hi;
    const bool down = r.co_window_lo > lo;
    if (!up && !down) break;  // a display range narrower than the least width
    if (up && (upper || !down))
      r.co_window_hi = std::nextafter(r.co_window_hi, hi);
    else
      r.co_window_lo = std::nextafter(r.co_window_lo, lo);
  }
}

}  // namespace

WidthScale DisplayWidthScale(const BufferRecord& r)
{
  const double range = std::fabs(static_cast<double>(r.z_full_max) - r.z_full_min);
  WidthScale s;
  s.ceiling = range <= 10.0 ? 1 : static_cast<int>(std::ceil(std::log10(range)));
  s.floor = range * 1e-5 <= 0.0001 ? -4 : static_cast<int>(std::floor(std::log10(range * 1e-5)));
  s.minWidth = std::pow(10.0, s.floor);
  return s;
}

int32_t WidthSliderPosition(const BufferRecord& r, double width)
{
  const WidthScale s = DisplayWidthScale(r);
  if (width <= 0.0) return 0;
  const double p = (std::log10(width) - s.floor) * 1000.0 / (s.ceiling - s.floor);
  return static_cast<int32_t>(std::clamp(p, -1.0e6, 1.0e6));
}

double WidthAtSliderPosition(const BufferRecord& r, int32_t position)
{
  const WidthScale s = DisplayWidthScale(r);
  return std::pow(10.0, s.floor + position * static_cast<double>(s.ceiling - s.floor) / 1000.0);
}

int32_t RangeScrollPosition(const BufferRecord& r, double value)
{
  const double span = static_cast<double>(r.z_full_max) - r.z_full_min;
  // An empty display range has no positions; the thumb stays at the start.
  if (!(span > 0.0)) return 0;
  return static_cast<int32_t>(std::clamp((value - r.z_full_min) * 1000.0 / span, -1.0e6, 1.0e6));
}

// The Color Editor shows the display window's width on its graph: redrawn when it is open.
static void RedrawColorEditorIfShown()
{
  if (display().IsColorEditorVisible()) display().RedrawColorEditor();
}

WidthLimit SetZRange(BufferRecord& r, double width)
{
  WidthLimit limit = WidthLimit::None;
  const double least = DisplayWidthScale(r).minWidth;
  if (width < least) {
    width = least;
    limit = WidthLimit::Least;
  }
  const double c = Centre(r);
  const double lo = r.z_full_min, hi = r.z_full_max;
  if (c + width / 2.0 > hi || c - width / 2.0 < lo) limit = WidthLimit::Range;
  StoreWindow(r, c, width, least);
  PostWindowRedraw();
  RedrawColorEditorIfShown();
  return limit;
}

bool SetHighLimit(BufferRecord& r, double value)
{
  value = std::min(value, static_cast<double>(r.z_full_max));
  if (!(value > r.co_window_lo + 0.005)) return false;
  r.co_window_hi = static_cast<float>(value);
  PostWindowRedraw();
  return true;
}

bool SetLowLimit(BufferRecord& r, double value)
{
  value = std::max(value, static_cast<double>(r.z_full_min));
  if (!(value < r.co_window_hi)) return false;
  r.co_window_lo = static_cast<float>(value);
  PostWindowRedraw();
  return true;
}

WidthLimit SetContrast(BufferRecord& r, double width)
{
  WidthLimit limit = WidthLimit::None;
  const double lo = r.z_full_min, hi = r.z_full_max;
  const double c = Centre(r);
  if (c + width / 2.0 > hi) {
    width = 2.0 * (hi - c);
    limit = WidthLimit::Range;
  }
  if (c - width / 2.0 < lo) {
    width = 2.0 * (c - lo);
    limit = WidthLimit::Range;
  }
  const double least = DisplayWidthScale(r).minWidth;
  if (width < least) {
    width = least;
    limit = WidthLimit::Least;
  }
  if (width > hi - lo) {
    width = hi - lo;
    limit = WidthLimit::Range;
  }
  StoreWindow(r, c, width, least);
  PostWindowRedraw();
  RedrawColorEditorIfShown();
  return limit;
}

void SetBrightness(BufferRecord& r, double centre)
{
  const double lo = r.z_full_min, hi = r.z_full_max;
  const double width = static_cast<double>(r.co_window_hi) - r.co_window_lo;
  centre = std::min(centre, hi - width / 2.0);
  if (centre - width / 2.0 < lo) centre = lo + width / 2.0;
  const double shift = centre - Centre(r);
  r.co_window_lo = static_cast<float>(r.co_window_lo + shift);
  r.co_window_hi = static_cast<float>(r.co_window_hi + shift);
  PostWindowRedraw();
}

}  // namespace quorra
