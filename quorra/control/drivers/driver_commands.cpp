// The command set as the in-program FireWire and USB drivers send it: one block of 32-bit words
// per command. Arguments and record fields go out as they stand: these drivers make none of the
// sign changes by microscope mode or bias side that the library-backed controller applies.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "control/controller_records.h"
#include "control/controller_state.h"
#include "control/drivers/in_program_drivers.h"
#include "control/lib_controller.h"
#include "control/line_trip.h"
#include "control/services.h"
#include "control/setpoint_conversion.h"
#include "data/buffer_banks.h"
#include "data/scan_settings.h"
#include "data/settings_names.h"
#include "spectroscopy/spectroscopy_sweep_definition.h"

namespace quorra {

namespace {

// Copies the bit pattern instead of converting the number: 1.0f goes out as 0x3F800000, not as 1.
uint32_t Bits(float v)
{
  uint32_t w;
  std::memcpy(&w, &v, 4);
  return w;
}

uint32_t Int(int32_t v)
{
  return static_cast<uint32_t>(v);
}
uint32_t Trunc(float v)
{
  // The fraction is cut toward zero, so 2.9 gives 2 and -2.9 gives -2. Infinity and NaN become 0,
  // because converting them to an integer is undefined.
  return Int(std::isfinite(v) ? static_cast<int32_t>(v) : 0);
}

const BufferRecord& Current()
{
  return *g_bufferTable[g_currentBuffer];
}
float ZSensitivity()
{
  return Current().calibration.values[kCalZSens];
}

}  // namespace

void InProgramDriver::ResetCommonState()
{
  dspDataNew = dspDataLength = dspDataOverrun = dspDataKind = 0;
  approachWave = 0;
  approachScriptPending = 1;
}

// Tries the exact name first, then a name that differs only in letter case, so FLASH.BIN finds
// flash.bin on a case-sensitive file system. When nothing matches, the exact path comes back and
// the caller's open fails under the name it asked for.
std::string InProgramDriver::ProgramFile(const char* subFolder, const char* name)
{
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(g_programFolder) / subFolder;
  const fs::path exact = folder / name;
  std::error_code ec;
  if (fs::exists(exact, ec) || !*name) return exact.string();
  // With the error code, a folder that cannot be opened gives an empty loop instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string candidate = entry.path().filename().string();
    // The lengths are compared first because std::equal is given no end for the second text and
    // would read past a shorter one.
    if (candidate.size() == std::strlen(name) &&
        std::equal(candidate.begin(), candidate.end(), name,
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      return entry.path().string();
  }
  return exact.string();
}

WordStreamDriver::WordStreamDriver(DriverClock& clock, bool usb, int32_t ringSize)
    : InProgramDriver(clock), usb(usb), ring(static_cast<size_t>(ringSize), 0u)
{}

// One slot always stays empty, so that equal indices mean an empty ring and never a full one. With
// 16 slots, read at 3 and write at 10, 3 - 10 + 16 - 1 = 8 words are free while 7 wait.
int32_t WordStreamDriver::RingFree() const
{
  const int32_t size = static_cast<int32_t>(ring.size());
  return ringRead > ringWrite ? ringRead - ringWrite - 1 : ringRead - ringWrite + size - 1;
}

// The size is added once the write index has wrapped behind the read index: with 16 slots, read at
// 10 and write at 3, 9 words wait.
int32_t WordStreamDriver::RingWaiting() const
{
  const int32_t size = static_cast<int32_t>(ring.size());
  return ringWrite >= ringRead ? ringWrite - ringRead : ringWrite - ringRead + size;
}

// Does not check that so many words wait; ahead must be below RingWaiting, or an old word comes
// back.
uint32_t WordStreamDriver::RingPeek(int32_t ahead) const
{
  return ring[static_cast<size_t>((ringRead + ahead) % static_cast<int32_t>(ring.size()))];
}

// Needs a waiting word: on an empty ring the read index would step past the write index and the
// ring would then count as full.
uint32_t WordStreamDriver::RingTake()
{
  const uint32_t w = ring[static_cast<size_t>(ringRead)];
  ringRead = (ringRead + 1) % static_cast<int32_t>(ring.size());
  return w;
}

void WordStreamDriver::RingAppend(uint32_t word)
{
  if (RingFree() <= 0) return;  // a full ring keeps what it has
  ring[static_cast<size_t>(ringWrite)] = word;
  ringWrite = (ringWrite + 1) % static_cast<int32_t>(ring.size());
}

int32_t WordStreamDriver::Send(std::initializer_list<uint32_t> words)
{
  return SendBlock(words.begin(), static_cast<int32_t>(words.size()));
}

void WordStreamDriver::SendInitCommand()
{
  Send({32, 0});
}

void WordStreamDriver::SendDSPCommand(const char* text)
{
  if (!OnlineGateOpen() || !text) return;
  // With its terminator the text takes 1 to 121 bytes; the block carries 120 of them, so a text
  // of 120 characters goes without its terminator.
  const size_t length = std::strlen(text) + 1;
  if (length > 121) return;
  // The block is 32 words whatever the length of the text: the code, the byte count and 30 words
  // of text, zero-filled at the end.
  std::vector<uint32_t> words(32, 0u);
  words[0] = 160;
  words[1] = 120;
  uint8_t bytes[120] = {};
  std::memcpy(bytes, text, std::min<size_t>(length, sizeof bytes));
  // Four characters go into each word, the first in the lowest byte, whatever the host's byte
  // order: "ABCD" becomes 0x44434241.
  for (int i = 0; i < 30; ++i)
    words[2 + i] = static_cast<uint32_t>(bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 |
                                         static_cast<uint32_t>(bytes[4 * i + 3]) << 24);
  Send(words);
}

void WordStreamDriver::PositionTip(int32_t x, int32_t y, int32_t mode)
{
  if (!OnlineGateOpen()) return;
  const BufferRecord& b = Current();
  // The inner max keeps the upper bound at 0 for a buffer without samples, as std::clamp needs low
  // <= high. With 256 samples, 300 becomes 255.
  x = std::clamp(x, 0, std::max(0, b.samples_x - 1));
  y = std::clamp(y, 0, std::max(0, b.samples_y - 1));
  Send({33, Int(mode), Int(x), Int(y)});
}

void WordStreamDriver::ArrangeBuffers()
{
  if (!OnlineGateOpen()) return;
  Send({50, Int(g_scanSettings.uniform_groups), Int(Current().samples_x), Int(g_bufferTable[1]->samples_x)});
}

void WordStreamDriver::SetRelay(int32_t state)
{
  if (!OnlineGateOpen()) return;
  Send({35, Int(state)});
}

// Sends the set-point in two forms: the converter count as an integer under 'l', then the
// logarithm as a float under 's'.
void WordStreamDriver::DefineSetpoint(int32_t buffer, float setpoint)
{
  // FireWire sends the set-point whatever the buffer's controller-enabled byte says.
  if (usb && !BufferGateOpen(buffer)) return;
  if (buffer < 0 || buffer >= kBufferRecordCount) return;
  int32_t count = 0;
  float logarithm = 0.0f;
  // A set-point of 0 skips the conversion, and both forms stay 0.
  if (setpoint != 0.0f) ConvertSetpointToDac(*g_bufferTable[buffer], count, logarithm, setpoint);
  Send({17, 'l', Int(count)});
  DefineFloatParameter(buffer, 's', logarithm);
}

void WordStreamDriver::DefineTipPositions()
{
  if (!BufferGateOpen(g_currentBuffer)) return;
  const TipPositionList list = BuildTipPositions();
  std::vector<uint32_t> words = {29, 26};
  words.insert(words.end(), list.words.begin(), list.words.end());
  Send(words);
}

void WordStreamDriver::SetDac(int32_t channel, float value)
{
  if (!BufferGateOpen(g_currentBuffer)) return;
  Send({24, Int(channel), Bits(value)});
}

void WordStreamDriver::DefineDataSources()
{
  if (!BufferGateOpen(g_currentBuffer)) return;
  DataSourceListRecord r = BuildDataSourceList();
  // A 9 is turned back only where the buffer itself holds 24, so a buffer whose mode really is 9
  // keeps it.
  if (!usb) {
    // FireWire sends the group's modes as they stand (no folding of 24 into 9).
    for (int i = 0; i < 30; ++i)
      if (r.Int(i) == 9 && g_bufferTable[i]->source_mode == 24) r.SetInt(i, 24);
  }
  // The 120 words go as four blocks of 30 under codes 38 to 41; block 2, for example, is code 40
  // with words 60 to 89.
  for (int block = 0; block < 4; ++block) {
    std::vector<uint32_t> words = {static_cast<uint32_t>(38 + block)};
    words.insert(words.end(), r.words.begin() + 30 * block, r.words.begin() + 30 * (block + 1));
    Send(words);
  }
}

void WordStreamDriver::DefineTest(int32_t test)
{
  if (usb && !OnlineGateOpen()) return;
  Send({21, Int(test)});
}

// Sends three blocks: calibration values 0 to 29 under code 43, values 30 to 35 under 44, and then
// modes, tilts and settings under 45. The third block takes its tilts and its last 12 words from
// the record built for the library, so a change of that record's layout changes this block too.
void WordStreamDriver::SendBufferParameters(int32_t buffer)
{
  if (!BufferGateOpen(buffer)) return;
  BufferRecord& b = *g_bufferTable[buffer];
  const BufferRecord& r0 = *g_bufferTable[0];
  std::vector<uint32_t> first = {43};
  for (int i = 0; i < 30; ++i) first.push_back(Bits(b.calibration.values[i]));
  Send(first);
  std::vector<uint32_t> second = {44};
  for (int i = 30; i < 36; ++i) second.push_back(Bits(b.calibration.values[i]));
  Send(second);

  const BufferParamsRecord lib = BuildBufferParameters(buffer, CurrentControllerSettingsInputs());
  // The letter comes from buffer 0, not from the buffer being sent. FireWire sends 'S', 'M' for
  // mode 'A' with sub-mode 'M', and 'A' for the rest; USB sends buffer 0's letter as it stands.
  int32_t mode = 'A';
  if (r0.op_mode == 'S')
    mode = 'S';
  else if (r0.op_mode == 'A' && r0.sub_mode == 'M')
    mode = 'M';
  // The mode is a letter.
  // NOLINTNEXTLINE(bugprone-signed-char-misuse)
  if (usb) mode = r0.op_mode;
  float stop = g_scanSettings.pzd_stop_na;
  // In STM mode the stop goes out as a magnitude, so -2.5 is sent as 2.5. FireWire also writes it
  // back, and later readers of the setting see the positive value; USB leaves the setting alone.
  if (g_stmMode == 1 && stop < 0.0f) {
    stop = -stop;
    if (!usb) g_scanSettings.pzd_stop_na = stop;
  }
  float tiltX = lib.Float(23), tiltY = lib.Float(24);
  if (usb) {
    // USB takes the tilts scaled by the calibration: with a calibration value of 10, k is about
    // 0.00019 and a tilt of 1000 goes out as about 0.19.
    const float k = b.calibration.values[kCalMaxZVolt] * 20.0f / 1048576.0f;
    tiltX *= k;
    tiltY *= k;
  }
  // The receiver can tell these words only by their position, so the constant zeros must stay to
  // hold their places.
  std::vector<uint32_t> third = {45,
                                 Int(mode),
                                 Int(buffer),
                                 Bits(stop),
                                 Int(g_scanSettings.auto_optimize ? g_scanSettings.auto_optimize_period : 0),
                                 Int(b.op_mode == 'S' ? b.stm_log_on : 0),
                                 0,
                                 Int(g_stmMode),
                                 Bits(tiltX),
                                 Bits(tiltY),
                                 0,
                                 Bits(b.low_Ve_range == 1 ? 1.0f : 0.0625f),
                                 Int(g_scanSettings.sl_turnaround),
                                 Int(g_scanSettings.Smooth_bias_ad),
                                 Int(g_scopeTraceSelector),
                                 Int(g_scanSettings.scope_hrz_div)};
  // Copied as raw words, because converting them would change the bits of the record's floats.
  for (int i = 28; i < 40; ++i) third.push_back(lib.words[static_cast<size_t>(i)]);
  Send(third);
}

// Sends the wave tables, where the approach uses them, ahead of command 18, so that they have gone
// out before the command that needs them.
void WordStreamDriver::DefineApproach(int32_t direction, int32_t command)
{
  if (!BufferGateOpen(g_currentBuffer)) return;
  const float* p = g_approachParameters[0].values;
  const int32_t flags = static_cast<int32_t>(p[5]);
  const bool waveCommand = command == '1' || command == '2' || command == 'u' || command == 'd';
  // Both bits of 0xC must be set: flags of 12 or 13 pass, 4 or 8 alone do not.
  if (static_cast<int32_t>(p[0]) == 4 && (flags & 0xC) == 0xC && waveCommand) {
    int table = 0;
    // A nonzero direction picks table 2 for '1' and table 3 for the other three commands.
    // Direction 0 picks table 0 for '1' and 'u', table 1 for '2' and 'd'.
    if (direction != 0)
      table = command == '1' ? 2 : 3;
    else
      table = (command == '1' || command == 'u') ? 0 : 1;
    // Each block carries the code, its chunk number, its entry count and up to 26 entries: 60
    // entries go as 26, 26 and 8. A count of 0 sends nothing.
    auto sendTable = [this](uint32_t code, const uint32_t* entries, int32_t count) {
      for (int32_t chunk = 0; chunk * 26 < count; ++chunk) {
        const int32_t n = std::min<int32_t>(26, count - chunk * 26);
        std::vector<uint32_t> words = {code, Int(chunk), Int(n)};
        words.insert(words.end(), entries + chunk * 26, entries + chunk * 26 + n);
        Send(words);
      }
    };
    // Keeps the copy inside the table, and makes a negative length send nothing.
    const int32_t valid = std::clamp(approachWave, 0, kWaveEntries);
    sendTable(30, approachWaveTable[table], valid);
    if (usb && control().IsSecondApproachWaveOn()) sendTable(36, approachWaveTable[4], valid);
  }
  std::vector<uint32_t> words = {18, 16};
  for (int i = 0; i < 16; ++i) {
    float v = p[i];
    // Only parameter 1, and only when parameter 0 is 3, is scaled and limited: 2.0 becomes 818.8,
    // while 6.0 would be 2456.4 and is held at 2047.
    if (i == 1 && static_cast<int32_t>(p[0]) == 3) v = std::clamp(v * 409.4f, -2047.0f, 2047.0f);
    words.push_back(Bits(v));
  }
  words.push_back(Int(direction));
  words.push_back(Int(command));
  Send(words);
}

void WordStreamDriver::DefineNewScanArea(int32_t buffer, float a, float b, float c, float d)
{
  if (!BufferGateOpen(buffer)) return;
  // The two middle arguments change places: 1, 2, 3, 4 goes out as 1, 3, 2, 4.
  Send({31, Bits(a), Bits(c), Bits(b), Bits(d)});
}

void WordStreamDriver::DefineScan(int32_t command)
{
  if (!BufferGateOpen(g_currentBuffer)) return;
  // Set before the send, so the flag already stands when the pump handles a reply to this command.
  if (command == 1 || command == 2) g_scanStartPending = 1;
  // The scan's x and y scale are its overscan percentages, as the library's scan command takes them.
  Send({16, Int(command), Int(Current().source_mode), 0, Int(g_pointCounts.averaging), Int(g_pointCounts.smoothing),
        Bits(g_scanSettings.OverscanXPrcnt), Bits(g_scanSettings.OverscanYPrcnt), 0, 0});
}

void WordStreamDriver::DefineBoolParameter(int32_t id, int32_t value)
{
  if (!BufferGateOpen(g_currentBuffer)) return;
  // USB sends 0 for id 3 whatever value is passed; FireWire sends the value itself.
  Send({20, Int(id), Int(usb && id == 3 ? 0 : value)});
}

void WordStreamDriver::DefineFloatParameter(int32_t buffer, int32_t letter, float value)
{
  if (!BufferGateOpen(buffer)) return;
  // These two letters go out doubled, 1.5 as 3.0, so callers pass the undoubled value.
  if (letter == 'f' || letter == 'n') value *= 2.0f;
  Send({17, Int(letter), Bits(value)});
}

void WordStreamDriver::EnableData()
{
  Send({27, 0});
}
void WordStreamDriver::DisableData()
{
  Send({34, 0});
}

namespace {
// The sweep record's leading fields as the word-form sweep commands carry them.
void AppendSweepHead(std::vector<uint32_t>& w, const SpectroscopySweepDefinition& d)
{
  // Adds 16 words in fixed order: seven bytes widened to a word each, four floats cut to integers,
  // start and end as float bits, and three closing integers. Both sweep commands share them, so a
  // change here moves the words that follow in each.
  for (uint8_t byte : {d.command, d.inputChannel, d.outputChannel, d.reverse, d.secondChannel, d.zMode, d.thirdChannel})
    w.push_back(byte);
  for (float v : {d.buffer, d.averagingMode, d.averages, d.points}) w.push_back(Trunc(v));
  w.push_back(Bits(d.start));
  w.push_back(Bits(d.end));
  w.push_back(Trunc(d.timePerPoint));
  w.push_back(Trunc(d.repeat));
  w.push_back(Int(d.averagingWord));
}
}  // namespace

void WordStreamDriver::DefineSlowSpectroscopy(const SpectroscopySweepDefinition* d)
{
  if (!BufferGateOpen(g_currentBuffer) || !d) return;
  // Done before the block is built, with the mode of buffer 0 rather than of the current buffer.
  control().PrepareSlowSweep(d->command, g_bufferTable[0]->op_mode == 'S');
  std::vector<uint32_t> w = {25};
  AppendSweepHead(w, *d);
  Send(w);
}

void WordStreamDriver::DefineSpectroscopy(const SpectroscopySweepDefinition* d)
{
  if (!BufferGateOpen(g_currentBuffer) || !d) return;
  std::vector<uint32_t> w = {23};
  AppendSweepHead(w, *d);
  w.push_back(Bits(d->dz));
  w.push_back(d->feedback);
  w.push_back(Bits(d->limit));
  w.push_back(Int(d->pre_sweep_dly));
  // USB adds the field before the last two (dz) once more, as the 22nd word.
  if (usb) w.push_back(Bits(d->dz));
  Send(w);
}

void WordStreamDriver::CenterZ(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t)
{
  if (!BufferGateOpen(g_currentBuffer)) return;
  // The first three are cut to a byte, so -1 goes out as 255; the next three keep all 32 bits.
  Send({48, Int(a & 0xFF), Int(b & 0xFF), Int(c & 0xFF), Int(d), Int(e), Int(f)});
}

void WordStreamDriver::SendWordFormPulse(float amplitude, float duration, float dz, int32_t ampFlag, int32_t dzFlag)
{
  const float sensitivity = ZSensitivity();
  // A sensitivity of 0 gives level 0 instead of infinity or NaN. With dz 10 and sensitivity 5 the
  // level is 2.
  const float level = sensitivity != 0.0f ? dz / sensitivity : 0.0f;
  Send({26, 1, Bits(amplitude), Trunc(duration), Bits(level), 1, 0, Int(ampFlag), 0, Int(dzFlag)});
}

void WordStreamDriver::ApplyZPulse(float duration, float dz)
{
  // A zero step sends nothing, whereas ApplyTipPulse sends its block even for amplitude 0.
  if (!BufferGateOpen(g_currentBuffer) || dz == 0.0f) return;
  SendWordFormPulse(0.0f, duration, dz, 0, 1);
}

void WordStreamDriver::ApplyTipPulse(float duration, float amplitude)
{
  if (!BufferGateOpen(g_currentBuffer)) return;
  SendWordFormPulse(amplitude, duration, 0.0f, 1, 0);
}

}  // namespace quorra
