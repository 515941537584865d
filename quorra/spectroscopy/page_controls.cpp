/*
 * Applies the buttons and typed values of a spectroscopy page to the SpectroscopyPage passed in,
 * which holds the state these functions share. Typed values are bounded and stored, and the result
 * is handed back for the edit to show; where DefineSweep follows, it has to come after the store.
 * The range buttons first find the selected plot, its curve and cursor 1, then rewrite that plot's
 * ranges, and other plots' x ranges when AdjXAllPlots is set. The integral read-out uses the same
 * cursors and shown half. Loading an associated image also writes to the current record of the
 * global buffer table.
 */
#include "spectroscopy/page_controls.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QDir>

#include "commands/open_commands.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/data_folder.h"
#include "platform/cformat.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"
#include "platform/number_text.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_cursors.h"
#include "spectroscopy/page_refresh.h"
#include "spectroscopy/parameter_controls.h"
#include "spectroscopy/plot_layout.h"
#include "spectroscopy/sweep_definition.h"
#include "spectroscopy/sweep_run.h"
#include "spectroscopy/xt_recorder.h"

namespace quorra {
namespace {

constexpr const char* kEvenPointsOnly = "Only Even Numbers Allowed";

// The selected plot's curve in the shown half, the point of cursor 1 when it is valid, and that
// point's x whether valid or not (the x zoom centres on it).
struct PlotContext {
  int plot;
  int buffer;
  const SpectroscopyPoint* cursorPoint;
  const SpectroscopyPoint* cursorPlace;
};

// Buffers lie in blocks of one alphabet per plot, so letter 2 on plot 1 is buffer 26 + 2 = 28.
// Clamping plot and letter keeps that index inside the page's buffers. A cursor outside the sweep
// leaves both pointers null; one on an invalid point leaves only cursorPoint null.
PlotContext SelectedRangePlot(const SpectroscopyPage& page)
{
  const int s = std::clamp(page.selectedPlot, 0, 2);
  const int b = std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1) + kSpectroscopyLetters * s;
  const int c = page.cursors[0];
  const SpectroscopyPoint* p = ShownPoints(page, b);
  const bool inCurve = c >= 0 && c < PointsPerSweep(page);
  return {s, b, inCurve && p[c].valid ? &p[c] : nullptr, inCurve ? &p[c] : nullptr};
}

void SetXRange(SpectroscopyPage& page, int plot, float low, float high)
{
  for (int k = 0; k < 3; ++k) {
    if (k != plot && !page.AdjXAllPlots) continue;
    // Nothing is stored back after these assignments, so they count on the members of PlotRanges
    // referring to the page's own ranges.
    PlotRanges r = ChannelRanges(page, k);
    r.xLow = low;
    r.xHigh = high;
  }
}

// Halves the y span. Around a valid cursor at y = 3 the range 0..8 has w = 2 and becomes 1..5;
// without one it shrinks about its middle to 2..6. If the halved span would fall below the
// minimum, the range stays as it was.
void ZoomInY(SpectroscopyPage& page, const PlotContext& s, PlotRanges& r)
{
  const float minimum = GetMinimumYSpan(page, s.plot);
  if (s.cursorPoint) {
    const float w = (r.yHigh - r.yLow) / 4;
    const float low = s.cursorPoint->y - w, high = s.cursorPoint->y + w;
    if (high - low < minimum) return;
    r.yLow = std::max(low, page.yLimitLow[s.plot]);
    r.yHigh = std::min(high, page.yLimitHigh[s.plot]);
    return;
  }
  const float q = (r.yHigh - r.yLow) / 4;
  if ((r.yHigh - q) - (r.yLow + q) < minimum) return;
  r.yLow += q;
  r.yHigh -= q;
}

// Without a cursor point the span doubles about the range's middle: 2..6 becomes 0..8. An end past
// its limit shifts the range rather than cutting it, so with limits of 1..10 the same zoom gives
// 1..9.
void ZoomOutY(SpectroscopyPage& page, const PlotContext& s, PlotRanges& r)
{
  const float w = r.yHigh - r.yLow;
  const float limitLow = page.yLimitLow[s.plot], limitHigh = page.yLimitHigh[s.plot];
  float low = s.cursorPoint ? s.cursorPoint->y - w : r.yLow - w / 2;
  float high = s.cursorPoint ? s.cursorPoint->y + w : r.yHigh + w / 2;
  const float span = s.cursorPoint ? 4 * w : 2 * w;
  if (low < limitLow) {
    low = limitLow;
    high = limitLow + span;
  } else if (high > limitHigh) {
    high = limitHigh;
    low = limitHigh - span;
  }
  // A reversed range has a negative w, which puts low above high here; swapping restores the order
  // before the limits are applied.
  if (low > high) std::swap(low, high);
  r.yLow = std::max(low, limitLow);
  r.yHigh = std::min(high, limitHigh);
}

std::string LimitFieldText(float value)
{
  char text[kNumberTextSize];
  FormatValueText(&value, text);
  return text;
}

}  // namespace

// Ten volts give 32767. With a conversion of 2, a limit of 5 in another unit gives 16383.5 / 2 =
// 8191.75. The first letter of the unit alone decides which way is taken.
float InputLimitRaw(const SpectroscopyPage& page, float value)
{
  float raw = value * 3276.7f;
  if (GetUnitText(page, kFirstInputControl)[0] != 'V') raw /= CurrentImageConversion();
  return raw;
}

// Limits of -10..10 give 20 * 0.0001 = 0.002; a limit span of 2 would give 0.0002 and is raised to
// 0.001. The absolute value lets reversed limits give the same result.
float GetMinimumYSpan(const SpectroscopyPage& page, int plot)
{
  const int s = std::clamp(plot, 0, 2);
  return std::clamp(std::fabs(page.yLimitHigh[s] - page.yLimitLow[s]) * 0.0001f, 0.001f, 1.0f);
}

void ApplyPlotRangeButton(SpectroscopyPage& page, PlotRangeButton button)
{
  const PlotContext s = SelectedRangePlot(page);
  PlotRanges r = ChannelRanges(page, s.plot);
  const float xCentre = s.cursorPlace ? s.cursorPlace->x : 0.5f * (r.xLow + r.xHigh);
  const float xSpan = r.xHigh - r.xLow;
  switch (button) {
    case PlotRangeButton::kZoomInY:
      ZoomInY(page, s, r);
      break;
    case PlotRangeButton::kZoomOutY:
      ZoomOutY(page, s, r);
      break;
    case PlotRangeButton::kResetY:
      r.yLow = page.yLimitLow[s.plot];
      r.yHigh = page.yLimitHigh[s.plot];
      break;
    case PlotRangeButton::kScaleY:
      FindYRange(page, s.buffer, r.yLow, r.yHigh, page.shownHalf, page.yLimitLow[s.plot], page.yLimitHigh[s.plot]);
      break;
    case PlotRangeButton::kZoomInX:
      if (xSpan / 2 >= 0.005f) SetXRange(page, s.plot, xCentre - xSpan / 4, xCentre + xSpan / 4);
      break;
    case PlotRangeButton::kZoomOutX:
      // Centre plus and minus the whole span doubles it: 2..4 about 3 becomes 1..5. Each end is
      // clipped on its own, so near the edge of the output range the span grows by less.
      SetXRange(page, s.plot, std::max(xCentre - xSpan, page.outputRangeLow),
                std::min(xCentre + xSpan, page.outputRangeHigh));
      break;
    case PlotRangeButton::kResetX:
      if (page.pageKind == 1) {
        PlotRanges first = ChannelRanges(page, 0);
        first.xLow = GetControlMin(page, 4);
        first.xHigh = GetControlMax(page, 4);
      } else {
        SetXRange(page, s.plot, page.outputRangeLow, page.outputRangeHigh);
      }
      break;
    case PlotRangeButton::kScaleX: {
      float low = r.xLow, high = r.xHigh;
      FindXRange(page, s.buffer, low, high, page.shownHalf);
      SetXRange(page, s.plot, low, high);
      break;
    }
  }
}

void ApplyRecorderRangeButton(XtRecorder& recorder, PlotRangeButton button)
{
  switch (button) {
    case PlotRangeButton::kZoomInY:
      ZoomValueIn(recorder);
      break;
    case PlotRangeButton::kZoomOutY:
      ZoomValueOut(recorder);
      break;
    case PlotRangeButton::kResetY:
      ResetValueAxis(recorder);
      break;
    case PlotRangeButton::kScaleY:
      ScaleValueAxis(recorder);
      break;
    case PlotRangeButton::kZoomInX:
      ZoomTimeIn(recorder);
      break;
    case PlotRangeButton::kZoomOutX:
      ZoomTimeOut(recorder);
      break;
    case PlotRangeButton::kResetX:
      ResetTimeAxis(recorder);
      break;
    case PlotRangeButton::kScaleX:
      ScaleTimeAxis(recorder);
      break;
  }
}

// The loop index k counts from first_channel, while ShiftedIndex finds the stored point. With 200
// points and first_channel 50, a peak stored at 10 is met at k = 160, and 160 is what the cursor
// receives. Among equal extremes the first one met wins.
bool MoveCursorToExtreme(SpectroscopyPage& page, bool maximum)
{
  const PlotContext s = SelectedRangePlot(page);
  const int n = PointsPerSweep(page);
  const SpectroscopyPoint* p = ShownPoints(page, s.buffer);
  int best = -1;
  float bestY = 0;
  for (int k = 0; k < n; ++k) {
    const SpectroscopyPoint& point = p[ShiftedIndex(page, k)];
    if (!point.valid) continue;
    if (best < 0 || (maximum ? point.y > bestY : point.y < bestY)) {
      best = k;
      bestY = point.y;
    }
  }
  if (best < 0) return false;
  page.cursors[std::clamp(page.placingCursor, 0, 1)] = best;
  return true;
}

// Odd counts go up: 21 becomes 22, and 2047 becomes 2048, which still fits because the upper bound
// is itself even.
int TakePointsPerSweep(SpectroscopyPage& page, int typed)
{
  int n = std::clamp(typed, 20, kMaxSweepPoints);
  if (n % 2) {
    ++n;
    ShowWarning(nullptr, kEvenPointsOnly);
  }
  // Kept apart from data_channels so that the combo's user item can bring this count back after a
  // fixed one was chosen.
  page.user_channels = n;
  ApplyPointsPerSweep(page, n);
  return n;
}

void ApplyPointsPerSweep(SpectroscopyPage& page, int points)
{
  // The count has to be in place before the time axis is worked out from it, and DefineSweep comes
  // last so that it runs with both up to date.
  page.data_channels = points;
  UpdateTimeAxis(page);  // a time sweep lasts its points times the time per point
  DefineSweep(page, kSweepUpdate);
}

int TakeSmoothFactor(SpectroscopyPage& page, int typed)
{
  // 1 is exempt from the even rule; 0 becomes 1, 3 becomes 4 and 99 becomes 100.
  int f = std::clamp(typed, 1, 100);
  if (f != 1 && f % 2) {
    ++f;
    ShowWarning(nullptr, kEvenPointsOnly);
  }
  page.smooth_fctr = f;
  return f;
}

int TakePreSweepDelay(SpectroscopyPage& page, float typed)
{
  page.sweep.pre_sweep_dly = static_cast<int32_t>(std::clamp(typed, 0.0f, 1000.0f));
  return page.sweep.pre_sweep_dly;
}

int TakeCyclePreset(SpectroscopyPage& page, float typed)
{
  // The fraction is dropped before the lower bound applies, so 2.7 gives 2, while 0.4 gives 0 and
  // then 1.
  page.cycle_preset = std::max(1, static_cast<int>(typed));
  DefineSweep(page, kSweepUpdate);
  return page.cycle_preset;
}

int TakeDzSteps(SpectroscopyPage& page, int typed)
{
  const int steps = std::clamp(typed, 1, 25);
  page.sweep_arg_2 = static_cast<float>(steps);
  DefineSweep(page, kSweepUpdate);
  return steps;
}

int TakeOverlayCount(SpectroscopyPage& page, int typed)
{
  page.nr_overlay_buf = std::clamp(typed, 0, kSpectroscopyLetters);
  MarkOverlayBuffers(page);
  return page.nr_overlay_buf;
}

// A limit beyond the converter is replaced by its end: 12 V gives 39320.4, so 10 is stored, while
// 10 V gives 32767 and stays as typed. In another unit the end is 10 times the image conversion,
// which InputLimitRaw divides out again.
std::string TakeInputLimit(SpectroscopyPage& page, float typed)
{
  const float raw = InputLimitRaw(page, typed);
  const bool volts = GetUnitText(page, kFirstInputControl)[0] == 'V';
  const float end = volts ? 10.0f : 10.0f * CurrentImageConversion();
  if (raw <= -32768)
    page.input_limit = -end;
  else if (raw < 32768)
    page.input_limit = typed;
  else
    page.input_limit = end;
  return InputLimitText(page);
}

std::string InputLimitText(const SpectroscopyPage& page)
{
  const float raw = InputLimitRaw(page, page.input_limit);
  // The limit is off at the converter end the input's max output points to.
  const float offset = page.profile.maxOutput[kFirstInputControl];
  if ((offset > 0 && raw >= 32767) || (offset < 0 && raw <= -32767)) return "OFF";
  return LimitFieldText(page.input_limit);
}

// With an output range of -10..10 and a sweep of 2..5 the width is 3. A typed end may lie in
// -7..10, so 12 becomes 10 and the start follows to 7; a typed start may lie in -10..7. A downward
// sweep has a negative width, and the same bounds hold for it.
bool TakeLinkedSweepEnd(SpectroscopyPage& page, bool end, float value)
{
  const float width = page.output_high - page.output_low;
  const float lo = page.outputRangeLow, hi = page.outputRangeHigh;
  // The typed end and the end it drags along (value - width or value + width) both within lo .. hi.
  const float shift = end ? width : -width;
  const float low = std::max(lo, lo + shift), high = std::min(hi, hi + shift);
  if (low > high) return false;  // a width wider than the range cannot move
  value = std::clamp(value, low, high);
  if (page.pageKind == 1)
    page.sweepDone = 1;
  else if (page.slowSweep && page.sweepRunning)
    StopSweep(page);
  // The other end goes the way a typed end goes: bounded, sent to the controller, and on the
  // plots' axes only while "Scale" ties them to the sweep.
  if (end) {
    page.output_high = value;
    return ApplyParameter(page, kParamSweepStart, 0, 0, value - width, true);
  }
  page.output_low = value;
  return ApplyParameter(page, kParamSweepEnd, 0, 0, value + width, true);
}

std::vector<int> PointsPerSweepChoices(int controllerModel)
{
  if (controllerModel >= 200) return {200, 400, 1000, 2000, 0};
  return {200, 400, 0};
}

// An index outside the list changes nothing. Fixed counts leave user_channels alone, so the user's
// own count survives until the user item is chosen again.
bool SelectPointsPerSweep(SpectroscopyPage& page, int item, int controllerModel)
{
  const std::vector<int> choices = PointsPerSweepChoices(controllerModel);
  if (item < 0 || item >= static_cast<int>(choices.size())) return false;
  const bool user = choices[item] == 0;
  ApplyPointsPerSweep(page, user ? std::clamp(page.user_channels, 20, kMaxSweepPoints) : choices[item]);
  return user;
}

void SetAveraging(SpectroscopyPage& page, bool on)
{
  page.averaging_mode = on ? 2 : 0;
  DefineSweep(page, kSweepUpdate);
}

bool ToggleDirectionFlip(SpectroscopyPage& page)
{
  if (!page.profile.options[4]) return false;
  page.toggle_sweep = page.toggle_sweep ? 0 : 1;
  return true;
}

// sweep_arg_0 is a float used as a switch: exactly 1 means on, and any other value counts as off.
// Switching off does not bring back the repeats, increments and flips that switching on cleared.
bool ToggleSweepAtZ(SpectroscopyPage& page)
{
  const bool on = page.sweep_arg_0 != 1.0f;
  page.sweep_arg_0 = on ? 1.0f : 0.0f;
  if (on) {
    page.mult_sweep = 0;
    page.buffer_incr = 0;
    page.toggle_sweep = 0;
    ShowWarning(nullptr, "First data set(with no Z change)\nstored into buffer A.\ndz data sets into B,C ...");
  }
  DefineSweep(page, kSweepUpdate);
  return on;
}

// Both checks come before the store, so unknown text or a loop the profile does not offer leaves
// direction and repeats untouched.
bool TakeDirectionText(SpectroscopyPage& page, const std::string& text)
{
  int direction = 0;
  if (!DirectionOfText(text, direction)) return false;
  if (direction == kSweepLoop && !page.profile.options[5]) return false;
  page.sweep_dir = direction;
  if (page.pageKind == 1 && (direction == kSweepUp || direction == kSweepDown)) page.mult_sweep = 0;
  return true;
}

bool ClearAllCurves(SpectroscopyPage& page)
{
  if (AskYesNo(nullptr, "All data in all Spectr. buffers will be lost.\nDo you want to continue?") != kIdYes)
    return false;
  ClearAllBuffers(page);
  // The size is taken from the array entry because name is only a pointer, and its own size would
  // not be that of the entry.
  for (char* name : page.fileNames) std::memset(name, 0, sizeof page.fileNames[0]);
  return true;
}

std::string FindAssociatedImage(const std::string& folder, double imageId)
{
  const QDir dir(QString::fromLocal8Bit(folder.c_str()));
  for (const QString& name : dir.entryList({"*.STP"}, QDir::Files, QDir::Name)) {
    FileStream file(dir.filePath(name).toLocal8Bit().toStdString(), "rt");
    if (!file.IsOpen()) continue;
    char text[512];
    bool atEnd = false;
    for (int line = 0; line < 5 && !atEnd; ++line) {
      const size_t n = file.GetLine(text, sizeof text - 1, atEnd);
      text[n] = '\0';
      double value = 0;
      // The tag is 14 characters long, so in a line that starts with it the number begins at
      // offset 14, and n > 14 means there is something to read there. The identifier must equal
      // imageId exactly, without tolerance.
      if (n > 14 && std::strstr(text, "image_id_ole  ") && ScanC(text + 14, "%lf", &value) == 1 && value == imageId)
        return name.toLocal8Bit().toStdString();
    }
  }
  return {};
}

std::string CursorTimeText(const SpectroscopyPage& page)
{
  const int n = PointsPerSweep(page);
  const int a = page.cursors[0], b = page.cursors[1];
  if (a < 0 || b < 0 || a >= n || b >= n) return {};
  // timePerPoint is in microseconds: cursors at 10 and 60 with 2000 per point give 100000, shown
  // as 0.10[s] or 100.00[ms]. The order of the cursors does not matter.
  const double delta = std::abs(b - a) * double(page.timePerPoint);
  return page.pageKind == 1 ? FormatC("%0.2f[s]", delta * 1e-6) : FormatC("%0.2f[ms]", delta * 0.001);
}

bool CursorIntegral(const SpectroscopyPage& page, int first, int second, double& result)
{
  result = 0;
  const int n = PointsPerSweep(page);
  if (first < 0 || second < 0 || first >= n || second >= n) return false;
  // Equal indexes must leave here, before the division by high - low below.
  if (first == second) return true;
  const int low = std::min(first, second), high = std::max(first, second);
  const SpectroscopyPoint* p = ShownPoints(page, SelectedCurveBuffer(page));
  double sum = 0;
  if (page.pageKind == 1) {
    // Between the curve and the stored baseline, over the time the points took.
    for (int i = low; i <= high; ++i)
      sum += std::fabs(double(p[i].y) - (double(page.baselineA) * p[i].x + page.baselineB));
    result = sum * double(page.timePerPoint) * 1e-6;
  } else {
    // Both end points count in the sum, while the step is the mean over high - low intervals: y of
    // 1, 2, 3 over x of 0, 0.5, 1 gives 6 * 1 / 2 = 3.
    for (int i = low; i <= high; ++i) sum += std::fabs(double(p[i].y));
    result = sum * std::fabs(double(p[high].x) - double(p[low].x)) / double(high - low);
  }
  return true;
}

IntegralReadout MakeIntegralReadout(const SpectroscopyPage& page)
{
  IntegralReadout r;
  double integral = 0;
  if (!CursorIntegral(page, page.cursors[0], page.cursors[1], integral)) return r;
  const char ySymbol = page.profile.ySymbol[0] ? page.profile.ySymbol[0] : 'y';
  const char xSymbol = page.profile.xSymbol[0] ? page.profile.xSymbol[0] : 'x';
  r.sumLabel = "\xE5time ";
  r.integralLabel = FormatC("\xF2%cd%c ", ySymbol, xSymbol);
  r.time = CursorTimeText(page);
  const int channel = std::clamp(page.selectedPlot, 0, 2);
  std::string yUnit = GetUnitText(page, kFirstInputControl);
  if (channel != 0) {
    // An input id outside the table keeps the unit of the first input taken above.
    const int input = channel == 1 ? page.aux_input_id : page.ch3_input_id;
    if (input >= 0 && input < kInputChannels) yUnit = page.inputChannels[input].unit;
  }
  if (page.pageKind == 1) {
    r.integral = FormatC("%0.3f[%s*%s]", integral, yUnit.c_str(), "s");
    // A cycle crosses each x twice: the area between the other crossings goes beside it.
    double partner = 0;
    if ((page.sweep_dir == kSweepCycleUp || page.sweep_dir == kSweepCycleDown) &&
        CursorIntegral(page, page.cursorOthers[0], page.cursorOthers[1], partner))
      r.partner = FormatC("%0.3f[%s*%s]", partner, yUnit.c_str(), "s");
  } else {
    const std::string xUnit = page.profile.codes[1][0] == 'T' ? std::string("ms") : GetUnitText(page, 4);
    r.integral = FormatC("%0.3f[%s*%s]", integral, yUnit.c_str(), xUnit.c_str());
  }
  return r;
}

bool LoadAssociatedImage(SpectroscopyPage& page)
{
  if (!page.viewOnly || g_currentBuffer < 0 || g_currentBuffer >= kBufferRecordCount || !g_bufferTable[g_currentBuffer])
    return false;
  const SpectroscopyBufferInfo& info = page.bufferInfo[std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1)];
  BufferRecord& image = *g_bufferTable[g_currentBuffer];
  char oldName[sizeof image.buffername];
  std::memcpy(oldName, image.buffername, sizeof oldName);
  std::memset(image.buffername, 0, sizeof image.buffername);
  // Copying one byte less than the zeroed field leaves a terminator even for a name that fills it.
  // The name goes in before the load, which works on the current image buffer.
  std::strncpy(image.buffername, info.assoc_image_n, sizeof image.buffername - 1);
  std::string folder = page.imageSearchFolder;
  if (folder.empty()) folder = std::string(g_dataFolder.drive) + g_dataFolder.directory;
  if (LoadCurrentBufferFile(nullptr, nullptr, "", folder.c_str())) return true;
  // The buffer still holds its old image: under the other file's name a later save would write
  // that image over the file.
  std::memcpy(image.buffername, oldName, sizeof oldName);
  return false;
}

}  // namespace quorra
