// The command set in the PC-link driver's link form (typed items written byte by byte) and its
// reply loop, which reads each reply item by item.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "app/services.h"
#include "control/acquisition_pump.h"
#include "control/controller_records.h"
#include "control/controller_state.h"
#include "control/drivers/in_program_drivers.h"
#include "control/group_enable.h"
#include "control/lib_controller.h"
#include "control/line_trip.h"
#include "control/pump_snapshot.h"
#include "control/services.h"
#include "control/setpoint_conversion.h"
#include "control/sps_grid_data.h"
#include "data/buffer_banks.h"
#include "data/scan_settings.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "platform/ui_calls.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/spectroscopy_sweep_definition.h"
#include "spectroscopy/sweep_run.h"

namespace quorra {

namespace {

// Turns driver calls into link commands, a code byte followed by typed items in a fixed order, and
// turns the controller's reply items back into shared state. The receiver gets no item tags, so
// both directions depend on sending or reading the exact number and width of items, which differ
// between older and newer controller models. ProcessReplies takes a code byte and hands it to
// HandleReply, which reads the rest and passes meter replies on to LinkMeter. Work on pages,
// drawings and sample buffers is posted to the UI thread with copied values. A nonzero View flag
// marks a dead link and stops further traffic.
bool LinkGate(int buffer)
{
  return buffer >= 0 && buffer < kBufferRecordCount && g_bufferTable[buffer]->controller_enabled == 1;
}
// Truncates toward zero, so 2.9 gives 2 and -2.9 gives -2. Infinity and NaN give 0 because casting
// them to an integer is undefined; a finite value has to fit in 32 bits for the same reason.
int32_t LinkTrunc(float v)
{
  return std::isfinite(v) ? static_cast<int32_t>(v) : 0;
}
// The link items of a sweep carry the same 32-bit values as the word form's words: an integer
// field goes as its integer, a float field as its bits, whatever the item's letter.
int32_t FloatBits(float v)
{
  int32_t bits;
  // Copying the bytes keeps the pattern intact without breaking the aliasing rules: 1.0f comes out
  // as 0x3F800000, not as 1.
  std::memcpy(&bits, &v, 4);
  return bits;
}

}  // namespace

void CPCLinkDriver::SendDSPCommand(const char* text)
{
  if (!LinkOnline() || !text) return;
  const size_t length = std::strlen(text);
  WriteByte(160);
  // The count includes the terminating zero, which the loop sends too: "AB" goes as 160, the word
  // 3, then 'A', 'B', 0. As the count is 16 bits wide, the text must stay shorter than 65535
  // characters for count and bytes to agree.
  WriteWord(static_cast<uint16_t>(length + 1));
  for (size_t i = 0; i <= length; ++i) WriteByte(static_cast<uint8_t>(text[i]));
}

void CPCLinkDriver::PositionTip(int32_t x, int32_t y, int32_t mode)
{
  if (!LinkOnline()) return;
  const BufferRecord& b = *g_bufferTable[g_currentBuffer];
  // Keeps the position on a sample of the current buffer: with 512 samples the range is 0 to 511.
  // The inner max holds the upper bound at 0 for an empty buffer, since std::clamp needs a lower
  // bound no greater than the upper one.
  x = std::clamp(x, 0, std::max(0, b.samples_x - 1));
  y = std::clamp(y, 0, std::max(0, b.samples_y - 1));
  WriteByte(33);
  WriteByte(static_cast<uint8_t>(mode));
  WriteLong(x);
  WriteLong(y);
}

void CPCLinkDriver::ArrangeBuffers()
{
  if (!LinkOnline()) return;
  WriteByte(50);
  WriteByte(static_cast<uint8_t>(g_scanSettings.uniform_groups));
  // Two widths go out, that of the current buffer and that of buffer 1, whichever buffer is
  // current.
  WriteLong(g_bufferTable[g_currentBuffer]->samples_x);
  WriteLong(g_bufferTable[1]->samples_x);
}

void CPCLinkDriver::SetRelay(int32_t state)
{
  if (!LinkOnline()) return;
  WriteByte(35);
  WriteByte(static_cast<uint8_t>(state));
}

void CPCLinkDriver::DefineSetpoint(int32_t buffer, float setpoint)
{
  if (!LinkGate(buffer)) return;
  int32_t count = 0;
  float logarithm = 0.0f;
  // A zero setpoint skips the conversion, so both items go out as 0. Otherwise
  // ConvertSetpointToDac fills the two results through its reference arguments.
  if (setpoint != 0.0f) ConvertSetpointToDac(*g_bufferTable[buffer], count, logarithm, setpoint);
  WriteByte(17);
  WriteByte('l');
  WriteLong(count);
  // The logarithm is a second, complete parameter command with its own code byte, because code 17
  // carries one letter and one value. The letter settles the item's type here: 'l' is followed by
  // a long, 's' by a float.
  WriteByte(17);
  WriteByte('s');
  WriteFloat(logarithm);
}

void CPCLinkDriver::DefineTipPositions()
{
  if (!LinkGate(g_currentBuffer)) return;
  WriteByte(29);
  // The announced 26 stands for 26 pairs, or 52 longs. The grid form below fills the same space
  // with 4 values and 48 zeros; the other form matches the count when g_storedPoints holds 26
  // entries. Changing either branch without the other shifts the closing zero.
  WriteLong(26);
  if (g_spsDataArray.points && g_spsDataArray.placementMode == 11 && g_spsDataArray.gridSize > 0) {
    WriteLong(9999);
    WriteLong(0);
    WriteLong(g_spsDataArray.gridSize);
    WriteLong(0);
    for (int i = 0; i < 48; ++i) WriteLong(0);
  } else {
    for (const StoredPoint& p : g_storedPoints) {
      WriteLong(p.x);
      WriteLong(p.y);
    }
  }
  WriteLong(0);
}

void CPCLinkDriver::SetDac(int32_t channel, float value)
{
  if (!LinkGate(g_currentBuffer)) return;
  WriteByte(24);
  WriteByte(static_cast<uint8_t>(channel));
  WriteFloat(value);
}

void CPCLinkDriver::DefineDataSources()
{
  if (!LinkGate(g_currentBuffer)) return;
  const DataSourceListRecord r = BuildDataSourceList();
  // Starts at 0 so that the range is still defined if the lookup leaves it untouched. The group is
  // the half-open range from first up to last: first 4 with size 2 covers buffers 4 and 5.
  int first = 0;
  FindGroupFirstBuffer(g_currentBuffer, first);
  const int last = first + GetGroupSize(g_currentBuffer);
  WriteByte(22);
  WriteLong(30);
  // Modes as they stand; line directions only for the current group's buffers.
  for (int i = 0; i < 30; ++i) {
    const bool member = i >= first && i < last;
    // The mode is masked by group membership as well: a buffer outside the group goes as -1, while
    // its direction in the next loop goes as 0.
    WriteLong(member ? g_bufferTable[i]->source_mode : -1);
  }
  for (int i = 0; i < 30; ++i) {
    const bool member = i >= first && i < last;
    WriteLong(member ? r.Int(30 + i) : 0);
  }
  // Slots 60 to 119 of the record are read as floats, whereas the directions above come from
  // integer slots 30 to 59. The accessor has to match the slot's kind or the bits are misread.
  for (int i = 60; i < 120; ++i) WriteFloat(r.Float(static_cast<size_t>(i)));
}

void CPCLinkDriver::DefineTest(int32_t test)
{
  // There is no gate here, so the command also goes out for a disabled buffer. A View flag that is
  // already set still holds the bytes back inside WriteBytes.
  WriteByte(21);
  WriteByte(static_cast<uint8_t>(test));
}

void CPCLinkDriver::SendBufferParameters(int32_t buffer)
{
  // Both conditions count: the buffer must be enabled and the link online. The values then come
  // from three places, the buffer itself, the global scan settings and the record built by
  // BuildBufferParameters.
  if (!LinkGate(buffer) || !LinkOnline()) return;
  BufferRecord& b = *g_bufferTable[buffer];
  const BufferParamsRecord lib = BuildBufferParameters(buffer, CurrentControllerSettingsInputs());
  // The sign is turned in the shared settings, not in a local copy, so later readers also see the
  // positive value.
  if (g_stmMode == 1 && g_scanSettings.pzd_stop_na < 0.0f) g_scanSettings.pzd_stop_na = -g_scanSettings.pzd_stop_na;
  WriteByte(19);
  WriteByte(static_cast<uint8_t>(b.op_mode));
  WriteLong(buffer);
  WriteFloat(g_scanSettings.pzd_stop_na);
  // The older model takes a shorter calibration block. A wrong count would make the receiver read
  // the following bytes as calibration floats.
  const int count = Newer() ? 36 : 23;
  for (int i = 0; i < count; ++i) WriteFloat(b.calibration.values[i]);
  // One byte has two meanings: the newer model gets the period, with 0 for switched off, and the
  // older one gets the bare on/off flag.
  if (Newer())
    WriteByte(static_cast<uint8_t>(g_scanSettings.auto_optimize ? g_scanSettings.auto_optimize_period : 0));
  else
    WriteByte(static_cast<uint8_t>(g_scanSettings.auto_optimize));
  // The logarithm flag counts in mode 'S' alone; a flag left set in a buffer of another mode goes
  // out as 0.
  WriteByte(b.op_mode == 'S' ? b.stm_log_on : 0);
  WriteByte(0);
  WriteByte(static_cast<uint8_t>(g_stmMode));
  WriteFloat(lib.Float(23));
  WriteFloat(lib.Float(24));
  WriteLong(0);
  // The low range sends a factor of 1, the other range one sixteenth (0.0625).
  WriteFloat(b.low_Ve_range == 1 ? 1.0f : 0.0625f);
  // The older command ends before this block. The newer one continues with three bytes, a long and
  // the twelve floats in record slots 28 to 39.
  if (Newer()) {
    WriteByte(static_cast<uint8_t>(g_scanSettings.sl_turnaround));
    WriteByte(static_cast<uint8_t>(g_scanSettings.Smooth_bias_ad));
    WriteByte(static_cast<uint8_t>(g_scopeTraceSelector));
    WriteLong(g_scanSettings.scope_hrz_div);
    for (int i = 28; i < 40; ++i) WriteFloat(lib.Float(static_cast<size_t>(i)));
  }
}

void CPCLinkDriver::DefineApproach(int32_t direction, int32_t command)
{
  if (!LinkGate(g_currentBuffer) || !LinkOnline()) return;
  // This points into the shared approach parameters, so a write through p outlasts the call.
  float* p = g_approachParameters[0].values;
  const bool waveCommand = command == '1' || command == '2' || command == 'u' || command == 'd';
  // The wave table goes out when parameter 0 is 4 and bits 2 and 3 of parameter 5 are both set: 12
  // and 13 pass the mask, 4 and 8 do not. It precedes the approach command, so the table is there
  // before the motion is asked for.
  if (static_cast<int32_t>(p[0]) == 4 && (LinkTrunc(p[5]) & 0xC) == 0xC && waveCommand) {
    // The table is chosen from the command as passed in, ahead of the change from letters to
    // digits below. With direction 0, '1' and 'u' take table 0, '2' and 'd' take table 1.
    int table = 0;
    if (direction != 0)
      table = command == '1' ? 2 : 3;
    else
      table = (command == '1' || command == 'u') ? 0 : 1;
    WriteByte(30);
    WriteLong(approachWave);
    for (uint32_t entry : approachWaveTable[table]) WriteLong(static_cast<int32_t>(entry));
  }
  if (!Newer() && (command == 'u' || command == 'd')) {
    // The command is a letter or digit.
    // NOLINTNEXTLINE(bugprone-signed-char-misuse)
    command = command == 'u' ? '1' : '2';
    // Clears the second parameter in the shared record, not just in what is sent, so a later
    // approach starts from 0 there too.
    p[1] = 0.0f;
  }
  WriteByte(18);
  // Announces the sixteen floats that follow; the direction and command bytes come after them.
  WriteLong(16);
  for (int i = 0; i < 16; ++i) WriteFloat(p[i]);
  WriteByte(static_cast<uint8_t>(direction));
  WriteByte(static_cast<uint8_t>(command));
}

void CPCLinkDriver::DefineNewScanArea(int32_t buffer, float a, float b, float c, float d)
{
  if (!LinkGate(buffer)) return;
  WriteByte(31);
  WriteFloat(a);
  // The link order differs from the argument order: arguments 10, 20, 30, 40 go out as 10, 30, 20,
  // 40.
  WriteFloat(c);
  WriteFloat(b);
  WriteFloat(d);
}

void CPCLinkDriver::DefineScan(int32_t command)
{
  if (!LinkGate(g_currentBuffer)) return;
  // Commands 1 and 2 raise the pending mark before the first byte leaves, so it already stands
  // when the controller can react. Other commands leave the mark as it was.
  if (command == 1 || command == 2) g_scanStartPending = 1;
  WriteByte(16);
  WriteByte(static_cast<uint8_t>(command));
  WriteByte(static_cast<uint8_t>(g_bufferTable[g_currentBuffer]->source_mode));
  WriteByte(0);
  WriteLong(g_pointCounts.averaging);
  WriteLong(g_pointCounts.smoothing);
  // The scan's x and y scale are its overscan percentages, as the library's scan command takes them.
  WriteFloat(g_scanSettings.OverscanXPrcnt);
  WriteFloat(g_scanSettings.OverscanYPrcnt);
  WriteLong(0);
  WriteLong(0);
}

void CPCLinkDriver::DefineBoolParameter(int32_t id, int32_t value)
{
  if (!LinkGate(g_currentBuffer)) return;
  WriteByte(20);
  WriteByte(static_cast<uint8_t>(id));
  WriteByte(static_cast<uint8_t>(value));
}

void CPCLinkDriver::DefineFloatParameter(int32_t buffer, int32_t letter, float value)
{
  if (!LinkGate(buffer)) return;
  // Letters 'f' and 'n' go out doubled, so 1.5 is sent as 3.0; callers pass the undoubled value.
  // Other letters go unchanged.
  if (letter == 'f' || letter == 'n') value *= 2.0f;
  WriteByte(17);
  WriteByte(static_cast<uint8_t>(letter));
  WriteFloat(value);
}

void CPCLinkDriver::EnableData()
{
  // Uses the slow wait, which gives up after about two seconds of sleeping instead of the thirty
  // of a normal write. No gate stands in front, so this also goes out for a disabled buffer.
  WriteByteSlow(27);
}
void CPCLinkDriver::DisableData()
{
  WriteByte(34);
}

void CPCLinkDriver::DefineSlowSpectroscopy(const SpectroscopySweepDefinition* d)
{
  // A null definition or an older model ends here without a byte sent, as this command exists in
  // the newer form alone.
  if (!LinkGate(g_currentBuffer) || !d || !Newer()) return;
  // The sweep is prepared before its command goes out. The mode test looks at buffer 0, while the
  // gate above looked at the current buffer.
  control().PrepareSlowSweep(d->command, g_bufferTable[0]->op_mode == 'S');
  WriteByte(25);
  for (uint8_t v :
       {d->command, d->inputChannel, d->outputChannel, d->reverse, d->secondChannel, d->zMode, d->thirdChannel})
    WriteByte(v);
  // These counts are kept as floats in the definition but travel as longs, so 128.0 goes as the
  // integer 128. Start and end below stay floats on the link.
  for (float v : {d->buffer, d->averagingMode, d->averages, d->points}) WriteLong(LinkTrunc(v));
  WriteFloat(d->start);
  WriteFloat(d->end);
  WriteLong(LinkTrunc(d->timePerPoint));
  WriteLong(LinkTrunc(d->repeat));
  WriteLong(d->averagingWord);
}

void CPCLinkDriver::DefineSpectroscopy(const SpectroscopySweepDefinition* d)
{
  if (!LinkGate(g_currentBuffer) || !d) return;
  if (Newer()) {
    WriteByte(23);
    for (uint8_t v :
         {d->command, d->inputChannel, d->outputChannel, d->reverse, d->secondChannel, d->zMode, d->thirdChannel})
      WriteByte(v);
  } else {
    // The older form has no channel bytes and expresses the second channel through the code
    // itself: 1 gives 24, 3 gives 42, and other values give 23.
    WriteByte(d->secondChannel == 1 ? 24 : d->secondChannel == 3 ? 42 : 23);
    WriteByte(d->command);
    WriteByte(d->reverse);
  }
  for (float v : {d->buffer, d->averagingMode, d->averages, d->points}) WriteLong(LinkTrunc(v));
  WriteFloat(d->start);
  WriteFloat(d->end);
  WriteLong(LinkTrunc(d->timePerPoint));
  WriteLong(LinkTrunc(d->repeat));
  WriteLong(d->averagingWord);
  // The older command is complete at this point. More bytes would be taken for the start of the
  // next command.
  if (!Newer()) return;
  WriteFloat(d->dz);
  WriteByte(d->feedback);
  // The limit goes as the float's bit pattern, so 0.5 puts 0x3F000000 on the link, the same four
  // bytes WriteFloat would send.
  WriteLong(FloatBits(d->limit));
  WriteLong(d->pre_sweep_dly);
}

void CPCLinkDriver::CenterZ(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t)
{
  if (!LinkGate(g_currentBuffer)) return;
  WriteByte(48);
  WriteByte(static_cast<uint8_t>(a));
  // The older form ends after its single byte; b to f are dropped for it, and the unnamed last
  // argument is unused for both models.
  if (!Newer()) return;
  WriteByte(static_cast<uint8_t>(b));
  WriteByte(static_cast<uint8_t>(c));
  WriteLong(d);
  WriteLong(e);
  WriteLong(f);
}

void CPCLinkDriver::SendLinkPulse(float amplitude, float duration, float level, uint8_t ampFlag, uint8_t dzFlag)
{
  // The common frame of the three pulse commands. It does no gating itself, so its callers check
  // the buffer first. The duration loses its fraction: 2.7 goes as 2.
  WriteByte(26);
  WriteByte(1);
  WriteFloat(amplitude);
  WriteLong(LinkTrunc(duration));
  WriteFloat(level);
  WriteLong(1);
  WriteLong(0);
  WriteByte(ampFlag);
  WriteByte(0);
  WriteByte(dzFlag);
}

namespace {
float LinkPulseLevel(float dz)
{
  const float s = g_bufferTable[g_currentBuffer]->calibration.values[kCalZSens];
  // Divides the distance by the current buffer's sensitivity, so 10 at a sensitivity of 5 gives 2.
  // An uncalibrated sensitivity of 0 gives level 0 rather than an infinity on the link.
  return s != 0.0f ? dz / s : 0.0f;
}
}  // namespace

void CPCLinkDriver::ApplyPulse(int32_t, float duration, float amplitude, float dz)
{
  if (!LinkGate(g_currentBuffer)) return;
  // The last flag needs both a nonzero dz and a model of 200 or above. On a lower model the level
  // is still sent, with its flag at 0. The unnamed first argument is not used.
  SendLinkPulse(amplitude, duration, LinkPulseLevel(dz), 1, dz != 0.0f && g_controllerModel >= 200 ? 1 : 0);
}

void CPCLinkDriver::ApplyZPulse(float duration, float dz)
{
  // Without a distance there is nothing to pulse, so no command goes out. Otherwise the amplitude
  // and its flag are 0 and the dz flag is set whatever the model, unlike in ApplyPulse.
  if (!LinkGate(g_currentBuffer) || dz == 0.0f) return;
  SendLinkPulse(0.0f, duration, LinkPulseLevel(dz), 0, 1);
}

void CPCLinkDriver::ApplyTipPulse(float duration, float amplitude)
{
  if (!LinkGate(g_currentBuffer)) return;
  SendLinkPulse(amplitude, duration, 0.0f, 1, 0);
}

// ---- Replies -------------------------------------------------------------------------------------

void CPCLinkDriver::ProcessReplies()
{
  // Bit 0 says a byte is waiting. Returning here keeps an idle pass short, since ReadByte would
  // otherwise wait for input until its time limit and then mark the link dead.
  if (!(ReadLinkInputStatus() & 1)) return;
  // Ten replies at most are handled per call, so a steady stream cannot hold the caller here; the
  // remainder waits for the next call.
  for (int i = 0; i < 10; ++i) {
    const uint8_t code = ReadByte();
    bool endPass = false;
    HandleReply(code, endPass);
    if (endPass || View().load() != 0) return;
    if (!(ReadLinkInputStatus() & 1)) return;
  }
}

namespace {

// The rules of this driver's loop: the refresh after a changed scan or servo state goes without
// the deferred caption redraw and the cross-section redraw; what a reply sends goes on the link.
DriverReplyRules LinkRules(CPCLinkDriver& driver)
{
  DriverReplyRules rules;
  rules.fullRefresh = false;
  rules.driver = &driver;
  return rules;
}

// UI thread: a curve of the older form into the point-spectroscopy page: counts of the current
// input scaled by the current buffer's conversion and input stage, the points' x left as they are,
// then the page's sweep-complete handling at once.
void StoreOlderCurve(int32_t b, const std::vector<int32_t>& values)
{
  SpectroscopyPage* page = g_spectroscopyPages[0];
  // The source number comes straight from the link, so it is checked before it indexes the page's
  // buffers.
  if (!page || b < 0 || b >= kSpectroscopyBuffers) return;
  // With no sweep command on the page the curve is dropped: the command becomes 255 and the
  // pending mark is cleared.
  if (page->sweep.command == 0) {
    page->sweep.command = 255;
    page->sweep.curvePending[b] = 0;
    return;
  }
  const BufferRecord& cur = *g_bufferTable[g_currentBuffer];
  const float scale = cur.calibration.values[kCalConversion] * kCountToVolt / InputStageGain(cur.Prog_inp_gain);
  // Averaging starts once the sweep counter is above 1, so the first curve replaces the stored
  // points rather than being blended with old ones.
  const bool averaging = page->averaging_mode != 0 && page->sweep.sweepCounters[b] > 1;
  for (size_t i = 0; i < values.size(); ++i) {
    SpectroscopyPoint& p = page->buffers[b].points[i];
    float y = values[i] * scale;
    // A running average with nine tenths of the weight on the stored value: 2.0 stored and 3.0
    // arriving give 1.8 + 0.3 = 2.1.
    if (averaging) y = 0.9f * p.y + 0.1f * y;
    p.y = y;
    p.valid = 1;
  }
  page->sweep.curvePending[b] = 1;
  CompleteCurveAndSave(*page, b);
}

// UI thread: a scope trace of n points across the signal monitor's trace area, the previous one
// taken away first; both are drawn with n - 1 points.
void DrawLinkScopeTrace(const std::vector<int32_t>& values)
{
  ScopeArea area;
  const int n = static_cast<int>(values.size());
  // At least two points are needed because the step below divides by n - 1.
  if (n < 2 || !control().GetScopeArea(area)) return;
  const BufferRecord& cur = *g_bufferTable[g_currentBuffer];
  const ScopeScale scale{g_scopeTraceSelector,        g_scanSettings.scope_mult,
                         g_scanSettings.scope_offset, InputStageGain(cur.Prog_inp_gain),
                         cur.op_mode == 'A',          cur.calibration.values[kCalConversion]};
  if (g_scopeTrace.drawn) control().DrawScopeTrace(g_scopeTrace.points, n - 1, true);
  // The trace starts 2 to the right of the left edge, and its step is the area's width over the
  // gaps between points: left 0 and right 97 are 98 wide, so 50 points lie 2 apart.
  ComputeScopeTracePoints(area, values.data(), n, scale, area.left + 2.0f,
                          static_cast<float>(area.right - area.left + 1) / static_cast<float>(n - 1),
                          g_scopeTrace.points);
  control().DrawScopeTrace(g_scopeTrace.points, n - 1, false);
  g_scopeTrace.drawn = 1;
}

}  // namespace

// Each known code must use up its exact items, kept or not, because the next byte is taken for a
// new code. The response record is zeroed first, so fields a reply does not carry read as 0.
// Setting endPass makes ProcessReplies stop after this reply.
void CPCLinkDriver::HandleReply(uint8_t code, bool& endPass)
{
  auto response = std::make_unique<TControllerResponse>();
  TControllerResponse& r = *response;
  std::memset(&r, 0, sizeof r);
  const bool newer = Newer();
  const SpectroscopyPage* page = g_spectroscopyPages[0];
  // The page's point count is held within 0 to 2048 and bounds what the curve replies store.
  // Without a page it is 0, so curves are read off the link and nothing is kept.
  const int32_t pagePoints = page ? std::clamp(page->data_channels, 0, 2048) : 0;
  switch (code) {
    case 23: {
      const int32_t source = ReadLong();
      ReadLong();
      const int32_t count = ReadLong();
      // Every announced value is read off the link; a curve keeps at most the page's points.
      std::vector<int32_t> values;
      // A negative count reads nothing, and a link fault ends the loop at once instead of running
      // through the rest of a large count.
      for (int32_t i = 0; i < std::max(count, 0) && View().load() == 0; ++i) {
        const int32_t v = ReadLong();
        if (i < pagePoints) values.push_back(v);
      }
      PostToUi([source, values] { StoreOlderCurve(source, values); });
      return;
    }
    case 24: {
      if (!newer) return;
      ReadByte();
      int32_t w[6];
      for (int32_t& v : w) v = ReadLong();  // buffer, point index, four values
      // Stored in the sweeping page at once, with no message.
      PostToUi([w] {
        SpectroscopyPage* sps = g_spectroscopyPages[0];
        SpectroscopyPage* ec = g_spectroscopyPages[1];
        // The first page gets the point while it runs a slow sweep; failing that, the second page
        // gets it if its sweep is running. With neither, the point is dropped.
        if (sps && sps->sweepRunning && sps->slowSweep)
          HandlePointMessage(*sps, w);
        else if (ec && ec->sweepRunning)
          HandlePointMessage(*ec, w);
      });
      return;
    }
    case 25: {
      int32_t n = 0;
      std::vector<int32_t> values;
      if (newer) {
        ReadByte();
        ReadWord();
        ReadWord();
        n = ReadWord();
        // The newer form packs samples into 16 bits, so the cast restores the sign: 0xFFFF becomes
        // -1. The older form sends full longs and needs no cast.
        for (int32_t i = 0; i < n; ++i) values.push_back(static_cast<int16_t>(ReadWord()));
      } else {
        ReadLong();
        ReadLong();
        n = ReadLong();
        for (int32_t i = 0; i < std::max(n, 0) && View().load() == 0; ++i) values.push_back(ReadLong());
      }
      // The trace keeps at most 50 points.
      if (values.size() > 50) values.resize(50);
      PostToUi([values] { DrawLinkScopeTrace(values); });
      return;
    }
    case 26: {
      ReadByte();
      r.fastPlotSource = ReadWord();
      ReadWord();
      const int32_t count = ReadWord();
      r.fastPlotTipX = ReadWord();
      r.fastPlotTipY = ReadWord();
      for (int32_t i = 0; i < count; ++i) {
        const int32_t v = static_cast<int16_t>(ReadWord());
        // Values past the page's points are read but not stored, which keeps the index within the
        // 2048 cap; fastPlotCount is cut to the same limit below.
        if (i < pagePoints) r.fastPlotData[i] = v;
      }
      r.fastPlotCount = std::min(count, pagePoints);
      r.type = rcFastPlot;
      DriverReplyRules rules = LinkRules(*this);
      rules.completeCurveAtOnce = true;
      ApplyDriverReply(r, rules);
      return;
    }
    case 32:
    case 39:
      LinkMeter(code == 39);
      return;
    case 33: {
      const int32_t buffer = ReadLong(), line = ReadLong(), column = ReadLong(), value = ReadLong();
      PostToUi([buffer, line, column, value] {
        BufferRecord& cur = *g_bufferTable[g_currentBuffer];
        // A sample outside the current buffer is dropped.
        if (!cur.samples || line < 0 || line >= cur.samples_y || column < 0 || column >= cur.samples_x) return;
        cur.samples[static_cast<size_t>(line) * cur.samples_x + column] = static_cast<uint16_t>(value);
        if (buffer >= 0 && buffer < kBufferRecordCount)
          StoreValidCount(*g_bufferTable[buffer], LoadValidCount(*g_bufferTable[buffer]) + 1);
      });
      return;
    }
    case 34:
      if (newer) ReadByte();
      return;
    case 35:
      if (newer) {
        ReadByte();
        r.scanInProgress = ReadWord();
      } else {
        r.scanInProgress = ReadByte();
      }
      r.type = rcScanInProgress;
      ApplyDriverReply(r, LinkRules(*this));
      return;
    case 36: {
      const int32_t buffer = ReadLong();
      const int32_t line = ReadLong();
      const int32_t count = ReadLong();
      const BufferRecord* b = buffer >= 0 && buffer < kBufferRecordCount ? g_bufferTable[buffer] : nullptr;
      // A line is cut to the shortest of its own count, the buffer's width and 1024. An unknown
      // buffer keeps nothing, though its values are still read off.
      const int32_t keep = b ? std::min({std::max(count, 0), b->samples_x, 1024}) : 0;
      const int32_t mode = b ? b->source_mode : 0;
      // Lock-in data are scaled by the modulation's span, ahead of the real-time filters.
      const double span = b ? std::fabs(static_cast<double>(b->modulationHigh) - b->modulation) : 0.0;
      std::vector<int32_t> values;
      for (int32_t i = 0; i < std::max(count, 0) && View().load() == 0; ++i) {
        int32_t v = ReadLong();
        // Signed values of these modes are moved to the unsigned range by adding 32768, so -100
        // becomes 32668.
        if (mode == 2 || mode == 8) v += 0x8000;
        // Divides by the span and recentres at 32768: 100 with span 0.5 gives 200 + 32768 = 32968,
        // with span 2 it gives 32818. A span of 0 leaves the value as it came, which avoids the
        // division.
        if ((mode == 3 || mode == 4) && span != 0.0)
          v = static_cast<int32_t>(std::trunc((span < 1.0 ? v * (1.0 / span) : v / span) + 32768.0));
        if (i < keep) values.push_back(v);
      }
      DriverReplyRules rules = LinkRules(*this);
      // The scaling was done in the loop above; leaving the rule on would ask for it a second
      // time.
      rules.modulationScaling = false;
      ApplyDriverScanLine(buffer, line, std::move(values), rules);
      return;
    }
    case 38: {
      ReadByte();
      const int32_t buffer = ReadWord();
      const int32_t line = ReadWord();
      const int32_t count = ReadWord();
      // A 16-bit word cannot be negative here, so the upper bound is enough.
      const BufferRecord* b = buffer < kBufferRecordCount ? g_bufferTable[buffer] : nullptr;
      const int32_t keep = b ? std::min({count, b->samples_x, 1024}) : 0;
      const bool lockIn = b && (b->source_mode == 3 || b->source_mode == 4);
      std::vector<int32_t> values;
      for (int32_t i = 0; i < count; ++i) {
        const uint16_t v = ReadWord();
        // Lock-in samples are signed and the others unsigned: 0xFFFF is kept as -1 for the first
        // and as 65535 for the second.
        if (i < keep) values.push_back(lockIn ? static_cast<int16_t>(v) : v);
      }
      DriverReplyRules rules = LinkRules(*this);
      rules.setLiveLine = false;
      ApplyDriverScanLine(buffer, line, std::move(values), rules);
      // A line copied straight ends the pass.
      if (b && !lockIn && !b->rt_smooth && !b->rt_median) endPass = true;
      return;
    }
    case 47:
      ReadByte();
      return;
    case 64:
    // Both codes share one layout, the direction as a word after a skipped byte on newer models
    // and as a single byte on older ones. The code then picks the response type and the field that
    // takes it.
    case 65: {
      int32_t direction = 0;
      if (newer) {
        ReadByte();
        direction = ReadWord();
      } else {
        direction = ReadByte();
      }
      r.type = code == 64 ? rcScanPrepared : rcEndOfScan;
      (code == 64 ? r.scanPrepared : r.endOfScan) = direction;
      ApplyDriverReply(r, LinkRules(*this));
      return;
    }
    case 66: {
      if (newer) ReadByte();
      r.type = rcFrameCompleted;
      DriverReplyRules rules = LinkRules(*this);
      rules.frameCompleteFlag = false;
      ApplyDriverReply(r, rules);
      return;
    }
    default: {
      // An unknown code has an unknown length, so the stream cannot be followed further and the
      // link is marked dead. The message appears only if no fault was flagged before; a timeout
      // while reading the code lands here too and is not reported as a strange command.
      if (View().load() == 0) {
        const std::string text = FormatC("Spurious Command: %x", code);
        PostToUi([text] { ShowError(nullptr, text.c_str()); });
      }
      View() = 1;
      PostToUi([] {
        // The enabled flags are cleared on the UI thread, and only if the current buffer is still
        // enabled, so repeated failures do not redraw again.
        if (g_bufferTable[g_currentBuffer]->controller_enabled) {
          ClearControllerEnabledFlags();
          shell().UpdateEnableTool();
          control().DrawScanArea();
        }
      });
      return;
    }
  }
}

void CPCLinkDriver::LinkMeter(bool full)
{
  const bool newer = Newer();
  // 39 and the newer 32 carry their states as 16-bit words, the older 32 as bytes.
  const bool words = full || newer;
  // Reads one state in the width of this reply. The 16-bit form is sign-extended, so 0xFFFF is -1;
  // the byte form stays within 0 to 255.
  auto state = [&] { return words ? static_cast<int32_t>(static_cast<int16_t>(ReadWord())) : ReadByte(); };
  if (words) ReadByte();
  const int32_t s = ReadLong();
  const int32_t z = ReadLong();
  int32_t meter[4] = {}, ec[2] = {};
  if (full) {
    for (int32_t& v : meter) v = ReadLong();
    ec[0] = ReadLong();
    ec[1] = ReadLong();
  }
  const float readout = ReadFloat();
  const int32_t zFlag = state();
  // Read and discarded to keep the following items in step.
  state();
  const int32_t servo = state();
  const int32_t reported = state();
  const float esd = full ? ReadFloat() : 0.0f;
  const float zOffset = ReadFloat();
  const int32_t line = ReadLong();
  const int32_t tipX = ReadLong();
  const int32_t tipY = ReadLong();
  // This width follows the model alone and not the flag used for the states: an older model's
  // reply 39 has word states but a byte here.
  const int32_t second = newer ? ReadWord() : ReadByte();
  const int32_t count = ReadLong();

  const PumpSnapshot snapshot = ReadPumpSnapshot();
  // Link reading is finished by now. The meter state is taken as a copy, changed below and
  // published as a whole.
  MeterState m = ReadMeterState();
  if (full) {
    for (int i = 0; i < 4; ++i) m.values[i] = static_cast<float>(meter[i]);
    m.ecMonitor[0] = static_cast<float>(ec[0]);
    m.ecMonitor[1] = static_cast<float>(ec[1]);
    const float monitors[2] = {m.ecMonitor[0], m.ecMonitor[1]};
    PostToUi([monitors] { ShowElectrochemistryMonitors(monitors[0], monitors[1]); });
  }
  m.values[4] = static_cast<float>(s);
  m.readout = readout;
  // Only 39 maps the approach state; 32 keeps it as it comes.
  int32_t approach = reported;
  bool esdChanged = false;
  if (full) {
    approach = MapApproachState(reported);
    // Tested on the reported number, before mapping can change it.
    if (reported == 11 || reported == 12) g_approachDirection = 0;
    esdChanged = esd != m.acAmplitude;
    m.acAmplitude = esd;
  }
  m.controllerLine = line;
  // Outside a scan the meter sets the live line; during one it is left alone.
  if (LoadScanning() == 0) g_liveLine = line;
  m.tipX = tipX;
  m.tipY = tipY;
  m.secondState = second;
  if (zFlag == 1)
    PostToUi([zOffset] {
      for (int i = 0; i < MaxBuffers; ++i) g_bufferTable[i]->z_bias = zOffset;
      control().ShowControllerServoOffset();
    });
  // Both comparisons must come before the two assignments below, or a change would never be
  // noticed. In view-only mode a servo change is stored but causes no refresh.
  const bool approachEvent = g_approachState.load() != approach;
  const bool servoChanged = snapshot.viewOnly == 0 && m.servoState != servo;
  g_approachState = approach;
  m.servoState = servo;
  m.servoInputVoltage = s * kCountToVolt / InputStageGain(snapshot.inputGain);
  m.servoSignal = m.servoInputVoltage * snapshot.conversion;
  // The offset of 10 puts a count of 0 at -10 V.
  m.zVoltage = z * kCountToVolt - 10.0f;
  // A count of 0 or less leaves both figures unchanged and avoids a division by zero. Idle, 100
  // gives a time constant of 7.272; during a scan, 125 gives a progress figure of 15625 / 125 =
  // 125.
  if (count > 0) {
    if (LoadScanning() == 0)
      g_timeConstant = static_cast<float>(count) * 0.07272f;
    else
      m.scanProgress = 15625.0f / static_cast<float>(count);
  }
  // Published before the notices below, so that the monitor update and refresh find the new
  // values.
  PublishMeterState(m);
  if (esdChanged) g_acAmplitudeChanged.store(1);
  PostToUi([] { control().UpdateSignalMonitor(); });
  if (servoChanged) ApplyDriverStateRefresh(LinkRules(*this));
  if (approachEvent) PostToUi([approach] { HandleDriverApproachEvent(approach, kLinkApproachTexts); });
}

}  // namespace quorra
