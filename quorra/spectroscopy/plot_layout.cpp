/*
 * Works out the geometry of a page's plots as plain numbers, without drawing anything.
 * ChannelRanges maps a channel to its range fields; the Y overflow test, the pan bar and panning
 * reach the ranges through it or its by-value twin, and writing through its references changes the
 * page itself. CurvePixels turns the shown half of a buffer into a pixel table where
 * kPixelNotDrawn marks a gap, the same mark that empties the page's plotPixels cache.
 * PanBarPosition and PanPlotWindow are inverse mappings, over the recording's samples or the
 * allowed output range.
 */
#include "spectroscopy/plot_layout.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_refresh.h"
#include "spectroscopy/xt_recorder.h"

namespace quorra {

void ArrangePlotAreas(int layout, int top, int bottom, PlotSpan (&spans)[3])
{
  // Cleared first because the branches below fill just the areas their layout shows; the others
  // must not keep a span from an earlier layout.
  for (PlotSpan& span : spans) span = {};
  if (layout == 2) {
    // Channel 0 gets the lowest area, ending at bottom + 2 as in the one-plot case. With top 0 and
    // bottom 304, h is 150: channel 1 spans 0 to 150 and channel 0 spans 156 to 306. An odd height
    // ends one pixel higher because the division truncates.
    const int h = (bottom - top - 4) / 2;
    spans[1] = {top, top + h};
    spans[0] = {top + h + 6, top + 2 * h + 6};
  } else if (layout == 3) {
    const int h = (bottom - top - 10) / 3;
    spans[2] = {top, top + h};
    spans[1] = {top + h + 6, top + 2 * h + 6};
    spans[0] = {top + 2 * h + 12, top + 3 * h + 12};
  } else {
    spans[0] = {top, bottom + 2};
  }
}

int PlotLayout(const SpectroscopyPage& page)
{
  if (page.split_plot_id >= 3) return 3;
  return page.split_plot_id >= 1 ? 2 : 0;
}

PlotRanges ChannelRanges(SpectroscopyPage& page, int channel)
{
  switch (channel) {
    case 1:
      return {page.aux_displ_lo, page.aux_displ_hi, page.aux_input_lo, page.aux_input_hi};
    case 2:
      return {page.ch3_displ_lo, page.ch3_displ_hi, page.ch3_input_lo, page.ch3_input_hi};
    // Channel 0 and any number outside 0 to 2 land here, so a bad channel reads or writes the
    // first channel's ranges.
    default:
      return {page.out_dspl_low, page.out_dspl_high, page.input_low, page.input_high};
  }
}

PlotRangeValues ChannelRangeValues(const SpectroscopyPage& page, int channel)
{
  // Only read through the references.
  const PlotRanges r = ChannelRanges(const_cast<SpectroscopyPage&>(page), channel);
  return {r.xLow, r.xHigh, r.yLow, r.yHigh};
}

bool IsLogAxis(const SpectroscopyPage& page, int channel)
{
  if (channel < 0 || channel > 2 || !page.ylogaxis[channel]) return false;
  if (channel == 1 && page.aux_input_id == 99) return false;
  return page.profile.options[11] != 0 || (page.displayMode[channel] == 2 && page.displaySubMode[channel] == 7);
}

bool CurveLeavesYRange(const SpectroscopyPage& page, int channel)
{
  if (channel < 0 || channel > 2 || IsLogAxis(page, channel)) return false;
  // Buffers lie in blocks of kSpectroscopyLetters per channel: letter 1 of channel 2 is entry 1 +
  // 2 * kSpectroscopyLetters.
  const int buffer = std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1) + channel * kSpectroscopyLetters;
  const PlotRangeValues r = ChannelRangeValues(page, channel);
  // A range may be stored high to low, so both axes are ordered before comparing; otherwise an
  // inverted axis would contain no point.
  const float xLow = std::min(r.xLow, r.xHigh), xHigh = std::max(r.xLow, r.xHigh);
  const float yLow = std::min(r.yLow, r.yHigh), yHigh = std::max(r.yLow, r.yHigh);
  const SpectroscopyPoint* points = page.buffers[buffer].points + (page.shownHalf ? kMaxSweepPoints : 0);
  for (int i = 0; i < kMaxSweepPoints; ++i) {
    const SpectroscopyPoint& p = points[i];
    if (p.valid && p.x >= xLow && p.x <= xHigh && (p.y < yLow || p.y > yHigh)) return true;
  }
  return false;
}

void CurvePixels(const SpectroscopyPage& page, int buffer, const PlotRect& rect, float xSpan, float ySpan, float xMin,
                 float yMin, bool logAxis, uint16_t (&pixels)[kSpectroscopyBufferPoints])
{
  std::fill(std::begin(pixels), std::end(pixels), kPixelNotDrawn);
  if (buffer < 0 || buffer >= kSpectroscopyBuffers || xSpan == 0 || ySpan == 0) return;
  const SpectroscopyPoint* points = page.buffers[buffer].points + (page.shownHalf ? kMaxSweepPoints : 0);
  const int width = rect.right - rect.left + 1;
  const int height = rect.bottom - rect.top + 1;
  // Every point of the half: a buffer keeps the points of a longer sweep after the count was
  // lowered, and its curve is shown whole.
  for (int i = 0; i < kMaxSweepPoints; ++i) {
    const SpectroscopyPoint& p = points[i];
    if (!p.valid) continue;
    // With left 0, right 100, xMin 0 and xSpan 10, x = 5 gives floor(5 * 100 / 10) + 1 = 51. A
    // point exactly at xMin gives 1 and is dropped by the strict test below.
    const double x = std::floor((double(p.x) - xMin) * (width - 1) / xSpan) + rect.left + 1;
    if (!(x > rect.left + 1 && x < rect.right - 1)) continue;  // also a NaN
    // On a log axis a value of zero or less is placed where y = 1 would be, since log10(1) is 0.
    const double v = logAxis ? (p.y > 0 ? std::log10(double(p.y)) : 0.0) : double(p.y);
    double y = rect.bottom - std::floor((v - yMin) * height / ySpan);
    // Must come before the clamp, which lets a NaN through; converting that to uint16_t is
    // undefined. The skipped point keeps kPixelNotDrawn in both of its entries.
    if (std::isnan(y)) continue;
    y = std::clamp(y, double(rect.top + 1), double(rect.bottom - 1));
    pixels[i] = uint16_t(x);
    pixels[kMaxSweepPoints + i] = uint16_t(y);
  }
}

void ResetPlotCache(SpectroscopyPage& page)
{
  for (auto& table : page.plotPixels) std::fill(std::begin(table), std::end(table), kPixelNotDrawn);
}

bool OverlayPresent(const SpectroscopyPage& page)
{
  const int current = std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1);
  for (int b = 0; b < kSpectroscopyLetters; ++b)
    if (b != current && page.overlayFlags[b]) return true;
  return false;
}

int PanBarPosition(const SpectroscopyPage& page, const XtRecorder* recorder)
{
  if (RecorderPlotSelected(page)) {
    if (!recorder || recorder->sampleCount <= 0) return 0;
    return int(std::clamp(1000.0 * recorder->firstShown / recorder->sampleCount, 0.0, 1000.0));
  }
  const float lo = page.outputRangeLow, hi = page.outputRangeHigh;
  // Avoids dividing by zero when the allowed range is empty.
  if (hi == lo) return 0;
  const PlotRangeValues r = ChannelRangeValues(page, std::clamp(page.selectedPlot, 0, 2));
  const double centre = 0.5 * (double(r.xLow) + r.xHigh);
  // With an allowed range of -2 to 2 and a window of 0 to 1, the centre 0.5 gives 1000 * 2.5 / 4 =
  // 625. The fraction is cut off, so panning back to the reported position can shift the window
  // slightly.
  return int(std::clamp(1000.0 * (centre - lo) / (double(hi) - lo), 0.0, 1000.0));
}

void PanPlotWindow(SpectroscopyPage& page, int position, XtRecorder* recorder)
{
  position = std::clamp(position, 0, 1000);
  if (RecorderPlotSelected(page)) {
    // The recording's window moves over the samples recorded; the channels' x ranges are not
    // what this plot shows.
    if (recorder && recorder->sampleCount > 0)
      recorder->firstShown = float(position) * float(recorder->sampleCount) / 1000.0f;
    return;
  }
  const float lo = page.outputRangeLow, hi = page.outputRangeHigh;
  const int selected = std::clamp(page.selectedPlot, 0, 2);
  const PlotRangeValues r = ChannelRangeValues(page, selected);
  // Keeps its sign, so an inverted window stays inverted after the move.
  const float half = 0.5f * (r.xHigh - r.xLow);
  // Just the centre is held within the allowed range: at position 0 it sits on lo and half of the
  // window lies beyond it.
  const float centre = lo + position * (hi - lo) / 1000.0f;
  for (int channel = 0; channel < 3; ++channel) {
    if (channel != selected && !page.AdjXAllPlots) continue;
    PlotRanges target = ChannelRanges(page, channel);
    // With AdjXAllPlots the other channels take the selected plot's width as well as its centre.
    target.xLow = centre - half;
    target.xHigh = centre + half;
  }
}

uint32_t PlotIndexColor(int index)
{
  static constexpr uint32_t kFixed[13] = {0x000000, 0xFFFFC8, 0x682020, 0x50C8FF, 0x686868, 0x969696, 0x303030,
                                          0xE6E6E6, 0x00FFFF, 0xFF0000, 0x0000FF, 0x00C800, 0xFFFFFF};
  // The table starts at index 243, so 252 reads entry 9, 0xFF0000, which is blue because red is in
  // the low byte.
  return index >= 243 && index <= 255 ? kFixed[index - 243] : 0x606060;
}

uint32_t DefaultOverlayColor(int letter)
{
  struct Rgb {
    uint8_t r, g, b;
  };
  static constexpr Rgb kFirst[14] = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0}, {0, 0, 255},    {255, 100, 100},
                                     {0, 190, 190}, {200, 200, 0}, {200, 0, 0}, {0, 200, 0},    {0, 0, 200},
                                     {100, 0, 0},   {0, 100, 0},   {0, 0, 100}, {100, 100, 100}};
  // Keeps the table index valid and the grey formula within a byte: letter 25 gives 140 + 110 =
  // 250.
  letter = std::clamp(letter, 0, 25);
  // O to Z are grey levels from 140 in steps of 10.
  const Rgb c = letter < 14 ? kFirst[letter]
                            : Rgb{uint8_t(140 + 10 * (letter - 14)), uint8_t(140 + 10 * (letter - 14)),
                                  uint8_t(140 + 10 * (letter - 14))};
  return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16;
}

void RestoreDefaultOverlayColors(SpectroscopyPage& page)
{
  for (int b = 0; b < kSpectroscopyLetters; ++b) page.overlayColors[b] = static_cast<int32_t>(DefaultOverlayColor(b));
}

}  // namespace quorra
