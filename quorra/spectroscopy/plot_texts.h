#pragma once
// The texts around a page's plots, decided without widgets: the names of what the plots show (the
// first channel's quantity, the swept quantity, the second and third channel's inputs) and the
// units beside the two cursor read-outs, each with the colour it is drawn in.
#include <cstdint>
#include <string>

#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

struct PlotText {
  std::string text;
  uint32_t color = 0;  // 0x00BBGGRR
};

struct PlotTexts {
  PlotText yName;    // the first channel's quantity
  PlotText xName;    // the swept quantity; empty for a time sweep
  PlotText second;   // "2nd: " and the second channel's input, " " while it is off
  PlotText third;    // "3rd: " and the third channel's input, " " while it is off
  PlotText cursorX;  // unit of the cursors' x read-outs
  PlotText cursorY;  // unit of the cursors' y read-outs
};

// Where the current image buffer's bias is applied (2 tip, 1 probe, other sample; 0 without one):
// the live names of the swept quantity follow it.
int LiveBiasTarget();

// The name the swept quantity goes by on the page: on Corvan2 electronics a bias sweep (output 1's
// digit '1', not a frequency axis, not swept by the "M" control) names the side the bias is applied
// to, 1 the probe, else the sample; otherwise control 4's label.
std::string GetXDisplayName(const SpectroscopyPage& page, int liveBiasTarget, bool corvan2);

// The axis label of a channel's curve: its name and unit as the first channel's display mode
// derives them ("dI/dBias [nA/ V]"), with `xName` for the swept quantity.
std::string GetYAxisLabel(const SpectroscopyPage& page, int channel, const std::string& xName);

// What the page says above its plots, empty when all is plain: why a view-only page has no START
// and where sweeps are made instead (`programViewOnly`: the program itself is view-only), and that
// a shown curve runs beyond its plot's y range, with the button that brings it into view.
std::string PageNoticeText(const SpectroscopyPage& page, bool programViewOnly);

// The title above the plots: the first channel's quantity against the swept one and, unless the
// sweep runs over time, the sweep range; "Plot: no data" while the current buffer is empty. False
// while the page suppresses its title, which then keeps what it shows.
bool PlotTitle(const SpectroscopyPage& page, int liveBiasTarget, bool corvan2, std::string& title);

// `recorder`: the signal-versus-time recorder that the second plot shows while it has no input
// (null: none); its slot's name and colour stand for that channel.
PlotTexts ComputePlotTexts(const SpectroscopyPage& page, int liveBiasTarget, bool corvan2,
                           const RecorderDisplayRange* recorder);

}  // namespace quorra
