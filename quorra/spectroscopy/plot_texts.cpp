/*
 * Composes the names, units, notices and title shown around the plots from the page's profile,
 * display modes and channel inputs. Callers pass in the live bias target and the electronics type,
 * which decide how a swept bias is named. ChannelNameAndUnit supplies the raw name and unit of a
 * channel, and DerivedUnitText adapts that unit to the channel's display mode for the cursor
 * read-outs and axis labels. When the recorder plot is selected, its name and seconds replace the
 * channel's cursor units.
 */
#include "spectroscopy/plot_texts.h"

#include <algorithm>
#include <cstring>

#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "platform/cformat.h"
#include "spectroscopy/derived_curves.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_refresh.h"
#include "spectroscopy/page_tools.h"
#include "spectroscopy/plot_layout.h"
#include "spectroscopy/print_layout.h"

namespace quorra {
namespace {

std::string ProfileText(const char* field, size_t size)
{
  // The length is bounded by the field size because a label that fills its field may have no
  // terminating zero.
  return std::string(field, strnlen(field, size));
}

// The unit of the curve a channel shows in its own display mode; its name goes to `name`.
std::string DerivedUnitText(const SpectroscopyPage& page, int channel, std::string& name)
{
  std::string unit;
  ChannelNameAndUnit(page, channel, name, unit);
  std::string derived = unit;
  FormatDerivedUnit(derived, page.displayMode[channel], page.displaySubMode[channel], unit, GetUnitText(page, 4));
  return derived;
}

}  // namespace

int LiveBiasTarget()
{
  // The index is checked before the table is read, and an empty table entry counts as no image,
  // giving 0.
  const BufferRecord* image =
      g_currentBuffer >= 0 && g_currentBuffer < kBufferRecordCount ? g_bufferTable[g_currentBuffer] : nullptr;
  return image ? image->BiasAppliedTo : 0;
}

std::string GetXDisplayName(const SpectroscopyPage& page, int liveBiasTarget, bool corvan2)
{
  const SpectroscopyProfile& profile = page.profile;
  // The sweep index is clamped so that a bad value cannot read outside the profile's codes.
  const char swept = profile.codes[std::clamp(page.sweep_index, 0, kProfileControls - 1)][0];
  if (corvan2 && profile.codes[1][1] == '1' && profile.codes[4][1] != '7' && swept != 'M')
    return liveBiasTarget == 1 ? "Probe Bias" : "Sample Bias";
  return ProfileText(profile.labels[4], sizeof profile.labels[4]);
}

PlotTexts ComputePlotTexts(const SpectroscopyPage& page, int liveBiasTarget, bool corvan2,
                           const RecorderDisplayRange* recorder)
{
  const uint32_t blue = PlotIndexColor(252), green = PlotIndexColor(254), black = PlotIndexColor(243);
  PlotTexts texts;
  // Scratch strings that each ChannelNameAndUnit call overwrites; a name has to be copied into
  // texts before the next call.
  std::string name, unit;
  ChannelNameAndUnit(page, 0, name, unit);
  texts.yName = {name, blue};
  // For a time sweep xName keeps its default, an empty text.
  if (page.profile.codes[1][0] != 'T') texts.xName = {GetXDisplayName(page, liveBiasTarget, corvan2), green};
  const PlotText recorderName = recorder ? PlotText{recorder->name, recorder->color} : PlotText{"", black};
  texts.second = {" ", blue};
  if (page.store_aux) {
    ChannelNameAndUnit(page, 1, name, unit);
    // Input 99 means the second channel has no input, so the recorder's name and colour stand in.
    // Without a recorder the text is just "2nd: " in black.
    texts.second = page.aux_input_id == 99 ? PlotText{"2nd: " + recorderName.text, recorderName.color}
                                           : PlotText{"2nd: " + name, blue};
  }
  texts.third = {" ", blue};
  if (page.ch3_enabled) {
    ChannelNameAndUnit(page, 2, name, unit);
    texts.third = {"3rd: " + name, blue};
  }
  // Returns early because this plot runs over time: the swept quantity's unit and the channel's
  // derived unit do not apply to its cursors.
  if (RecorderPlotSelected(page)) {
    texts.cursorX = {"sec", black};
    texts.cursorY = recorderName;
    return texts;
  }
  const int channel = std::clamp(page.selectedPlot, 0, 2);
  texts.cursorX = {GetUnitText(page, 4), green};
  texts.cursorY = {DerivedUnitText(page, channel, name), blue};
  return texts;
}

std::string GetYAxisLabel(const SpectroscopyPage& page, int channel, const std::string& xName)
{
  channel = std::clamp(channel, 0, 2);
  std::string name;
  const std::string unit = DerivedUnitText(page, channel, name);
  // Has to follow DerivedUnitText, which fills in name as a side effect.
  std::string label = name;
  FormatDerivedLabel(label, page.displayMode[0], page.displaySubMode[0], name, xName, unit);
  return label;
}

std::string PageNoticeText(const SpectroscopyPage& page, bool programViewOnly)
{
  std::string notice;
  if (page.viewOnly) {
    if (page.viewerSlot <= 1)
      notice = "View only: File > Live to sweep";
    else if (programViewOnly)
      notice = "View only: this window shows a file; to sweep, File > Live, then View > Spectroscopy";
    else
      notice = "View only: this window shows a file; sweeps are made in View > Spectroscopy";
  }
  // The plots that are shown: the second one only with an input (else the recorder is there).
  const int layout = PlotLayout(page);
  // Channel 0 is shown in every layout. A curve in a hidden plot must not raise the notice, since
  // the user could not see what it refers to.
  const bool shown[3] = {true, layout >= 2 && page.aux_input_id != 99, layout == 3};
  for (int channel = 0; channel < 3; ++channel) {
    if (!shown[channel] || !CurveLeavesYRange(page, channel)) continue;
    if (!notice.empty()) notice += "\n";
    notice += "The curve runs beyond the plot's Y range: Y Scale fits the range to it";
    // One line is enough however many plots overflow.
    break;
  }
  return notice;
}

bool PlotTitle(const SpectroscopyPage& page, int liveBiasTarget, bool corvan2, std::string& title)
{
  // Leaves title untouched, so the caller can keep the text it already shows.
  if (page.titleSuppressed) return false;
  if (!HasData(page, std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1))) {
    title = "Plot: no data";
    return true;
  }
  const std::string xName = GetCurveXName(page, liveBiasTarget, corvan2);
  if (page.profile.codes[1][0] == 'T') {
    title = FormatC("%s vs %s plot.", page.profile.labels[3], xName.c_str());
  } else {
    // The strings behind the c_str() pointers are temporaries that live until this full expression
    // ends, long enough for FormatC. A sweep from -1 to 1 reads "-1.00 to 1.00" followed by the
    // swept control's unit.
    title = FormatC("%s vs %s plot. %s: %0.2f to %0.2f %s", page.profile.labels[3], xName.c_str(),
                    GetCurveSweepName(page).c_str(), double(page.output_low), double(page.output_high),
                    GetUnitText(page, page.sweep_index).c_str());
  }
  return true;
}

}  // namespace quorra
