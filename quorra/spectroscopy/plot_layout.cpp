#include "spectroscopy/plot_layout.h"

#include <algorithm>

namespace quorra {

void ArrangePlotAreas(int layout, int top, int bottom, PlotSpan (&spans)[3]) {
  for (PlotSpan& span : spans) span = {};
  if (layout == 2) {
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

int PlotLayout(const SpectroscopyPage& page) {
  if (page.split_plot_id >= 3) return 3;
  return page.split_plot_id >= 1 ? 2 : 0;
}

PlotRanges ChannelRanges(SpectroscopyPage& page, int channel) {
  switch (channel) {
    case 1: return {page.aux_displ_lo, page.aux_displ_hi, page.aux_input_lo, page.aux_input_hi};
    case 2: return {page.ch3_displ_lo, page.ch3_displ_hi, page.ch3_input_lo, page.ch3_input_hi};
    default: return {page.out_dspl_low, page.out_dspl_high, page.input_low, page.input_high};
  }
}

PlotRangeValues ChannelRangeValues(const SpectroscopyPage& page, int channel) {
  // Only read through the references.
  const PlotRanges r = ChannelRanges(const_cast<SpectroscopyPage&>(page), channel);
  return {r.xLow, r.xHigh, r.yLow, r.yHigh};
}

bool IsLogAxis(const SpectroscopyPage& page, int channel) {
  if (channel < 0 || channel > 2 || !page.ylogaxis[channel]) return false;
  if (channel == 1 && page.aux_input_id == 99) return false;
  return page.profile.options[11] != 0 || (page.displayMode[channel] == 2 && page.displaySubMode[channel] == 7);
}

uint32_t DefaultOverlayColor(int letter) {
  struct Rgb {
    uint8_t r, g, b;
  };
  static constexpr Rgb kFirst[14] = {{0, 0, 0},       {255, 0, 0},   {0, 255, 0},   {0, 0, 255},     {255, 100, 100},
                                     {0, 190, 190},   {200, 200, 0}, {200, 0, 0},   {0, 200, 0},     {0, 0, 200},
                                     {100, 0, 0},     {0, 100, 0},   {0, 0, 100},   {100, 100, 100}};
  letter = std::clamp(letter, 0, 25);
  // O to Z are grey levels from 140 in steps of 10.
  const Rgb c = letter < 14 ? kFirst[letter]
                            : Rgb{uint8_t(140 + 10 * (letter - 14)), uint8_t(140 + 10 * (letter - 14)),
                                  uint8_t(140 + 10 * (letter - 14))};
  return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16;
}

}  // namespace quorra
