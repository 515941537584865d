/*
 * Works out the printed spectroscopy page as plain data: rectangles for the plots and positioned
 * strings for the texts, without drawing anything. PrintedTextLines builds on PrintedPlots, so the
 * label lines and whatever stands below the last plot follow the same stacked geometry, while the
 * three header lines sit at fixed heights. A running y carries the text downwards, so changing a
 * plot height or gap moves what comes after it. The x axis name and the heading are made by
 * separate functions and handed in as strings. The page is only read.
 */
#include "spectroscopy/print_layout.h"

#include <algorithm>
#include <cstring>

#include "platform/cformat.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_cursors.h"
#include "spectroscopy/page_tools.h"
#include "spectroscopy/plot_texts.h"
#include "spectroscopy/sweep_run.h"

namespace quorra {

namespace {

constexpr int kPrintLeft = 300;
constexpr int kLineStep = 12;

// The label line above a printed plot: the channel's axis label, as the plot's heading has it.
std::string PrintedChannelLabel(const SpectroscopyPage& page, int channel, const std::string& xName)
{
  // Input 99 in the second channel is the recorder's signal over time, so it gets a fixed text in
  // place of an axis label. The channel must be 0 to 2, as it indexes the three formats unchecked.
  if (channel == 1 && page.aux_input_id == 99) return "Signal versus Time";
  static const char* const kFormats[3] = {"1st channel: %s", "2nd channel: %s", "3rd channel: %s"};
  return FormatC(kFormats[channel], GetYAxisLabel(page, channel, xName).c_str());
}

// The unit of the values a channel's curves hold.
std::string ChannelUnit(const SpectroscopyPage& page, int channel)
{
  if (channel == 0) return GetUnitText(page, kFirstInputControl);
  // An input number outside the table gives an empty unit, so the value is printed bare.
  const int input = channel == 1 ? page.aux_input_id : page.ch3_input_id;
  return input >= 0 && input < kInputChannels ? page.inputChannels[input].unit : "";
}

// Splits at line ends; empty pieces are left out.
std::vector<std::string> TextLines(const std::string& text, const char* ends)
{
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find_first_of(ends, start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // With "\r\n" as the ends, "a\r\nb" gives "a", an empty piece between the two characters, and
    // "b"; dropping the empty piece keeps one break from printing as two. Blank lines in the text
    // disappear the same way.
    if (!line.empty()) lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

// One y runs down the page: 20 units for a label line, then the plot, then a gap of 10. Layout 0
// gives one plot from 69 to 469. Layout 1 gives the second channel from 69 to 239, a label at 249
// and the first channel from 269 to 439. The first channel is always added last, so the result is
// never empty and its last plot is the lowest one, which PrintedTextLines relies on.
std::vector<PrintedPlot> PrintedPlots(int splitPlotId)
{
  std::vector<int> channels;
  if (splitPlotId == 3) channels.push_back(2);
  if (splitPlotId > 0) channels.push_back(1);
  channels.push_back(0);
  const int height = splitPlotId == 0 ? 400 : splitPlotId == 2 ? 260 : 170;
  std::vector<PrintedPlot> plots;
  // Layouts 2 and 3 label their first plot too; the others start with the plot.
  const bool firstLabelled = splitPlotId == 3 || splitPlotId == 2;
  int y = 69;
  for (size_t i = 0; i < channels.size(); ++i) {
    PrintedPlot plot{channels[i], -1, 0, 0};
    if (i > 0 || firstLabelled) {
      plot.labelY = y;
      y += 20;
    }
    plot.top = y;
    plot.bottom = y + height;
    plots.push_back(plot);
    y = plot.bottom + 10;
  }
  return plots;
}

int CursorReadIndex(int index, int firstChannel, int n)
{
  if (n <= 0) return 0;
  // The remainder keeps the sign of the sum, so a negative one needs n added: index -3 with
  // firstChannel 0 and n 10 gives -3, then 7. Index 8 with firstChannel 5 gives 13 % 10 = 3.
  const int at = (index + firstChannel) % n;
  return at < 0 ? at + n : at;
}

std::string GetCurveXName(const SpectroscopyPage& page, int liveBiasTarget, bool corvan2)
{
  const SpectroscopyProfile& profile = page.profile;
  const char* output1 = profile.codes[1];
  // Any one of these conditions settles on control 4's label before a bias side is considered.
  if (output1[0] == 'T' || output1[1] != '1' || profile.codes[4][1] == '7' || IsAcFrequencySweep(page))
    return profile.labels[4];
  const int b = std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1);
  // The target stored with the curves wins over the live one, so their name stays right after the
  // bias has been switched to the other side.
  if (HasData(page, b)) {
    const int target = page.bufferTags[b].biasTarget;
    return target == 2 ? profile.labels[4] : target == 1 ? "Probe Bias" : "Sample Bias";
  }
  if (liveBiasTarget == 2 || !corvan2) return profile.labels[4];
  return liveBiasTarget == 1 ? "Probe Bias" : "Sample Bias";
}

std::string FormatPrintHeading(const SpectroscopyPage& page, const std::string& xName)
{
  const int channel = std::clamp(page.selectedPlot, 0, 2);
  // Only the first character of each symbol enters the heading.
  const char y = page.profile.ySymbol[0], x = page.profile.xSymbol[0];
  const char* name = xName.c_str();
  switch (page.displayMode[channel]) {
    case 0:
      return FormatC("%s vs %s", page.profile.labels[3], name);
    case 1:
      return FormatC("d%c/d%c vs %s", y, x, name);
    case 3:
      return FormatC("dln%c/dln%c vs %s", y, x, name);
    case 2:
      switch (page.displaySubMode[channel]) {
        case 0:
          return FormatC("d%c/d%c over %c/%c vs %s", y, x, y, x, name);
        case 1:
          return FormatC("d%c/d%c over %c vs %s", y, x, y, name);
        case 2:
          return FormatC("d%c/d%c over %c vs %s", y, x, x, name);
        case 3:
          // \xB2 is the superscript two in Latin-1 and Windows-1252, a single byte. A hex escape
          // runs on through any hex digits behind it, so the next character must not be one; here
          // it is a percent sign and a blank.
          return FormatC("d\xB2%c/d%c\xB2 vs %s", y, x, name);
        case 4:
          return FormatC("%c/%c vs %s", y, x, name);
        case 6:
          return FormatC("dln%c/d%c vs %s", y, x, name);
        case 7:
          return FormatC("(dln%c/d%c)\xB2 vs %s", y, x, name);
        default:
          return {};
      }
    default:
      return {};
  }
}

std::vector<PrintedLine> PrintedTextLines(const SpectroscopyPage& page, const std::string& heading,
                                          const std::string& xName, const std::string& date, const std::string& time)
{
  std::vector<PrintedLine> lines;
  const int b = std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1);
  lines.push_back({kPrintLeft, 20, FormatC("File: %s", page.fileNames[b])});
  lines.push_back({kPrintLeft, 32, FormatC("Plot: %s", heading.c_str())});
  lines.push_back({kPrintLeft, 44, FormatC("Date: %s %s", date.c_str(), time.c_str())});
  const std::vector<PrintedPlot> plots = PrintedPlots(page.split_plot_id);
  for (const PrintedPlot& plot : plots)
    if (plot.labelY >= 0) lines.push_back({kPrintLeft, plot.labelY, PrintedChannelLabel(page, plot.channel, xName)});

  // The cursor lines of the first channel, then of the second unless it shows the recorder, then
  // of the third when three plots are shown.
  std::vector<int> channels{0};
  if (plots.size() >= 2 && page.aux_input_id != 99) channels.push_back(1);
  if (plots.size() == 3) channels.push_back(2);
  int y = plots.back().bottom + kLineStep;
  const std::string xUnit = GetUnitText(page, 1);
  // A cursor outside the sweep repeats the values printed last.
  PageCursorReadout last{"0.000", "0.000", {}};
  for (int channel : channels) {
    for (int which = 0; which < 2; ++which) {
      // Each further channel keeps its curves kSpectroscopyLetters buffers higher, so the same two
      // cursor positions are read on every channel listed.
      const PageCursorReadout r = MakeCursorReadout(page, b + kSpectroscopyLetters * channel, page.cursors[which]);
      if (!r.x.empty()) last = r;
      // The number follows the channel, not the count of lines: with three plots and the recorder
      // in the second channel, the lines are cursors 1, 2, 5 and 6.
      lines.push_back({kPrintLeft, y,
                       FormatC("Cursor %i:     %s%s,  %s%s", 2 * channel + which + 1, last.x.c_str(), xUnit.c_str(),
                               last.y.c_str(), ChannelUnit(page, channel).c_str())});
      y += kLineStep;
    }
  }
  const int informationX = plots.size() > 1 ? 600 : kPrintLeft;
  for (const std::string& line : TextLines(SweepInformation(page), "\n")) {
    lines.push_back({informationX, y, line});
    y += kLineStep;
  }
  lines.push_back({kPrintLeft, y, "Comments:"});
  // strnlen stops at the end of the array, so a comment that fills it without a terminating null
  // is still read within bounds.
  const std::string comments(page.comments, strnlen(page.comments, sizeof page.comments));
  // y was not advanced after "Comments:", so the first comment line stands on the same row, 70
  // units to the right.
  for (const std::string& line : TextLines(comments, "\r\n")) {
    lines.push_back({370, y, line});
    y += kLineStep;
  }
  return lines;
}

}  // namespace quorra
