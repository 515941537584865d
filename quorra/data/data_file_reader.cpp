// Loading image data files: the keyword header of every program version, the samples of the
// one-file and split forms, resampling to the buffer size and the grid spectroscopy records.
// Every value of a file that sizes or indexes memory is checked before use: a damaged file must
// fail with a message, never write outside a buffer.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/sps_grid_data.h"
#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "data/buffer_window_utils.h"
#include "data/comments_text.h"
#include "data/data_file.h"
#include "data/deferred_action.h"
#include "data/filter_history.h"
#include "data/header_values.h"
#include "data/keyword_line.h"
#include "data/ole_date.h"
#include "data/view_only_state.h"
#include "platform/cformat.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"
#include "spectroscopy/page_actions.h"
#include "spectroscopy/services.h"

namespace quorra {

// Open options of the open dialog's panel; both are on when the program starts.
bool g_loadAllImages = true;
bool g_fitDiskData = true;

namespace {

thread_local LoadFailure t_failure = LoadFailure::NotFound;

// Ends a failing step with the reason; the value the step returns on failure.
template <typename T>
T Failed(LoadFailure failure, T result)
{
  t_failure = failure;
  return result;
}

constexpr const char* kReadError = "Parameterfile read error:\nRead past end of file or incorrect line format";
constexpr int64_t kScratchSamples = kSampleMemoryBudget / 2;  // the 4 MB scratch block
constexpr int kMaxGridPoints = 2048;

// The records a load fills: the live buffers, or another table (the file preview's), whose
// records each hold kForeignTableSamples samples. A load into another table leaves every live
// value alone: filter histories, grid spectroscopy and stored points.
BufferRecord** s_loadTable = nullptr;

BufferRecord** LoadTable()
{
  return s_loadTable ? s_loadTable : g_bufferTable;
}
bool LiveLoad()
{
  return LoadTable() == g_bufferTable;
}
int64_t RecordCapacity(const BufferRecord& r, int buffer)
{
  if (LiveLoad()) return AllocatedSampleCount(buffer);
  return r.samples ? kForeignTableSamples : 0;
}
int64_t LoadCapacity(int buffer)
{
  return RecordCapacity(*LoadTable()[buffer], buffer);
}

// Held while a load reads or writes live records whole: the pump writes into them under the
// same gate. Another table needs none.
std::unique_lock<std::mutex> LiveRecordsGate()
{
  std::unique_lock<std::mutex> gate(g_sampleMemoryGate, std::defer_lock);
  if (LiveLoad()) gate.lock();
  return gate;
}

// A header key of up to 16 characters packed into two words, zero-padded: matching a line's key
// against the hundred names of the header is then two integer comparisons per name instead of a
// string comparison.
struct HeaderKey {
  uint64_t low = 0, high = 0;
  bool operator==(const HeaderKey&) const = default;
};

constexpr HeaderKey PackKey(std::string_view text)
{
  HeaderKey key;
  for (size_t i = 0; i < text.size() && i < 16; ++i)
    (i < 8 ? key.low : key.high) |= uint64_t{static_cast<unsigned char>(text[i])} << (8 * (i % 8));
  return key;
}

// A name written in the reader, packed while compiling.
struct KeyName {
  HeaderKey key;
  template <size_t N>
  consteval KeyName(const char (&name)[N]) : key(PackKey(std::string_view(name, N - 1)))
  {
    static_assert(N - 1 <= kKeyLength, "a header key has at most 14 characters");
  }
};

// The key field of a line without its padding blanks; empty for a line shorter than a key, which
// never matches. Comparing it with an unpadded key is the same as comparing the padded 14
// characters, and far cheaper than building the padded key for every candidate.
HeaderKey KeyField(const char* line)
{
  if (strnlen(line, kKeyLength) < static_cast<size_t>(kKeyLength)) return {};
  std::string_view key(line, kKeyLength);
  while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
  return PackKey(key);
}

bool Is(HeaderKey key, KeyName name)
{
  return key == name.key;
}

// The calibration values' names packed once; a name that no line key can equal (none, or longer
// than a key) is left out.
struct CalibrationName {
  bool present = false;
  HeaderKey key;
};
const std::array<CalibrationName, 36>& CalibrationNames()
{
  static const std::array<CalibrationName, 36> names = [] {
    std::array<CalibrationName, 36> packed{};
    for (int n = 0; n < 36; ++n) {
      const char* name = CalibrationKey(n);
      if (name && *name && std::strlen(name) <= static_cast<size_t>(kKeyLength))
        packed[static_cast<size_t>(n)] = {true, PackKey(name)};
    }
    return packed;
  }();
  return names;
}

// The "%f" value at column 14 (0 when there is none). std::from_chars reads in no locale at all,
// and a header holds thousands of these, so it stands in for a scanf per line.
bool ParseFloat(const char* line, float& value)
{
  const char* p = std::strlen(line) > static_cast<size_t>(kKeyLength) ? line + kKeyLength : "";
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '+') ++p;
  const char* end = p + std::strlen(p);
  float v = 0.0f;
  const auto result = std::from_chars(p, end, v, std::chars_format::general);
  if (result.ec != std::errc()) return false;
  value = v;
  return true;
}
void FloatOrZero(const char* line, float& value)
{
  value = 0.0f;
  ParseFloat(line, value);
}

const char* ValueOf(const char* line)
{
  return std::strlen(line) > static_cast<size_t>(kKeyLength) ? line + kKeyLength : "";
}

// True when rows x columns samples of two bytes fit the sample budget.
bool FitsBudget(int64_t rows, int64_t columns)
{
  return rows >= 1 && columns >= 1 && rows * columns * 2 <= kSampleMemoryBudget;
}

void ReportDamaged(const char* what)
{
  const std::string text = FormatC("Data file damaged: %s out of range.\nFile load terminated.", what);
  ShowWarning(nullptr, text.c_str());
}

// Refuses an image size the buffers cannot take. An empty one is damage. A larger one than the
// scratch block holds fails as the scratch block would, with scratchFailure, the message of the
// form the samples come in; images read straight into their buffers, never through the scratch
// block (a series: nullptr), are out of range. The header never sizes an allocation.
bool RefuseImageSize(int64_t rows, int64_t columns, const char* what, const char* scratchFailure)
{
  if (FitsBudget(rows, columns)) return false;
  if (rows < 1 || columns < 1 || !scratchFailure)
    ReportDamaged(what);
  else
    ShowWarning(nullptr, scratchFailure);
  return true;
}

struct HeaderState {
  int current;
  int context;
  float startX = 0, startY = 0;
  bool haveStartX = false, haveStartY = false;
  bool haveRows = false, haveColumns = false;
  bool haveWindowLo[MaxBuffers] = {};
  bool haveWindowHi[MaxBuffers] = {};
  float windowLo[MaxBuffers] = {};
  float windowHi[MaxBuffers] = {};
  bool softwareSeen = false;
  bool historySeen[MaxBuffers] = {};
  // Buffers named by buffer_id lines: the undo form names its first buffer once more at the top
  // of the header, which starts no block of its own.
  bool targetSeen[MaxBuffers] = {};
};

bool SoftwareAccepted(const char* value, DataFileHeaderInfo& info)
{
  const char* const accepted[] = {"2000", "2001", "2002S", "2002"};
  bool ok = false;
  for (const char* a : accepted) {
    if (std::strstr(value, a)) {
      ok = true;
      break;
    }
  }
  if (!ok && std::strstr(value, "DI90VEVO")) {
    ok = true;
    info.oldestLayout = true;
  }
  return ok;
}

}  // namespace

int ReadDataFileHeader(const std::string& path, int first, int single, bool wantGrid, const ScanSettings& liveSettings,
                       DataFileHeader& header, DataFileHeaderInfo& info)
{
  info = DataFileHeaderInfo{};
  if (first < 0 || first >= MaxBuffers) return 1;
  BufferRecord* const rec = header.records;
  {
    const auto gate = LiveRecordsGate();
    for (int b = 0; b < MaxBuffers; ++b) rec[b] = *LoadTable()[b];
  }
  header.settings = liveSettings;
  header.grid = g_gridSpectroscopy;
  std::copy(std::begin(g_atomTrackHeader), std::end(g_atomTrackHeader), header.atomTrack);
  header.sweepPoints = 0;
  ScanSettings& settings = header.settings;
  // Every failure below but three is reported where it is found.
  t_failure = LoadFailure::Reported;
  FileStream f(path, "rb");
  if (!f.IsOpen()) return Failed(LoadFailure::NotFound, 1);

  char line[kLineBufferSize];
  int32_t count = 0;
  auto next = [&]() {
    const int ok = ReadLine(f, line, count);
    info.textLength += count;
    return ok;
  };
  if (!next() || !std::strstr(line, kFileSignature)) {
    ShowWarning(nullptr, "file is not a quorra file");
    return 1;
  }

  HeaderState st;
  st.current = st.context = first;
  const double loadMoment = LocalOleDate(std::time(nullptr));
  int approachLines = 0;
  int biasLine = 0;  // next series buffer whose bias follows on a continuation line
  for (;;) {
    if (!next()) {
      ShowWarning(nullptr, kReadError);
      return 1;
    }
    const bool continuation = line[0] == ' ';
    if (approachLines > 0 && continuation) {
      --approachLines;
      continue;
    }
    approachLines = 0;
    if (biasLine > 0 && continuation) {
      float bias = 0.0f;
      FloatOrZero(line, bias);
      rec[biasLine].tip_bias = bias;
      biasLine = biasLine < static_cast<int>(settings.buffer_arg_1) ? biasLine + 1 : 0;
      continue;
    }
    biasLine = 0;
    const HeaderKey key = KeyField(line);
    if (Is(key, "last_entry")) break;

    BufferRecord& cur = rec[st.current];
    BufferRecord& ctx = rec[st.context];
    const char* value = ValueOf(line);

    if (Is(key, "software")) {
      if (!SoftwareAccepted(value, info)) return Failed(LoadFailure::NotDataFile, 1);
      st.softwareSeen = true;
      // Every accepted software line carries its version ("RA2002R 5.3"), the program's own
      // files included; a line without a number counts as version 0.
      char name[64];
      char program[64];
      float version = 0.0f;
      if (ScanC(line, "%63s %63s %f", name, program, &version) == 3) info.version = version;
    } else if (Is(key, "buffer_id")) {
      // A single live load puts everything into its one target; another table (the preview's)
      // keeps each image's own values, so that every image of the file can be named.
      if (single != -1 && LiveLoad()) continue;
      int32_t id = 0;
      ReadIntValue(line, id);
      const int64_t target = static_cast<int64_t>(first) + id;
      if (target < 0 || target >= MaxBuffers) continue;
      st.current = static_cast<int>(target);
      if (info.lowestTarget < 0 || st.current < info.lowestTarget) info.lowestTarget = st.current;
      BufferRecord& t = rec[st.current];
      t.view3d_color_mode = 2;
      t.low_Ve_range = 0;
      t.DisplayTiltX = t.DisplayTiltY = 0.0f;
      t.driftcorrectX = t.driftcorrectY = 0.0f;
      t.driftcorrectO = 0;
      t.hist_equal = 0;
      ClearFilterHistory(t);
      t.image_id_ole = loadMoment;
      if (!st.targetSeen[st.current]) ++info.blocks;
      st.targetSeen[st.current] = true;
    } else if (Is(key, "Data_type")) {
      if (std::strstr(value, "attached")) info.attached = true;
    } else if (Is(key, "op_mode")) {
      cur.op_mode = std::strstr(value, "AFM") ? 'A' : 'S';
    } else if (Is(key, "sub_mode")) {
      cur.sub_mode = value[0];
    } else if (Is(key, "buffername")) {
      ReadTextValue(line, cur.buffername, sizeof cur.buffername);
    } else if (Is(key, "hysteresis_x")) {
      ParseFloat(line, cur.calibration.values[kCalHysteresisX]);
    } else if (Is(key, "hysteresis_y")) {
      ParseFloat(line, cur.calibration.values[kCalHysteresisY]);
    } else if (Is(key, "Parameter_18")) {
      ParseFloat(line, cur.calibration.values[18]);
    } else if (Is(key, "histogr_thresh")) {
      FloatOrZero(line, cur.histogr_thresh);
      if (cur.histogr_thresh <= 0.0f) cur.histogr_thresh = 5.0f;
    } else if (Is(key, "stm_log_on")) {
      ReadBoolByte(line, cur.stm_log_on);
    } else if (Is(key, "rt_smooth")) {
      ReadBoolByte(line, cur.rt_smooth);
    } else if (Is(key, "rt_median")) {
      ReadBoolByte(line, cur.rt_median);
    } else if (Is(key, "square_scan")) {
      ReadBoolByte(line, cur.square_scan);
    } else if (Is(key, "3D_birds_view")) {
      ReadBoolByte(line, cur.view3d_birds_view);
    } else if (Is(key, "3D_draw_ax")) {
      uint8_t v = 0;
      ReadByteValue(line, v);
      cur.view3d_draw_ax = static_cast<int8_t>(v);
    } else if (Is(key, "Approach_par")) {
      approachLines = 20;  // data files never change the approach settings
    } else if (Is(key, "buffer_mode")) {
      ReadIntValue(line, settings.buffer_mode);
    } else if (Is(key, "buffer_arg_1")) {
      if (settings.buffer_mode == 1) {
        int32_t last = 0;
        ReadIntValue(line, last);
        if (last < 0 || last >= MaxBuffers) {
          ReportDamaged("buffer_arg_1");
          return 1;
        }
        settings.buffer_arg_1 = static_cast<float>(last);
      }
    } else if (Is(key, "buffer_arg_2")) {
      if (settings.buffer_mode == 1) {
        ReadIntValue(line, info.seriesSize);
        if (RefuseImageSize(info.seriesSize, info.seriesSize, "buffer_arg_2", nullptr)) return 1;
      }
    } else if (Is(key, "append_iv")) {
      // An older block of spectroscopy settings: two integer and three float lines follow,
      // read and ignored.
      for (int i = 0; i < 5; ++i) {
        if (!next()) {
          ShowWarning(nullptr, kReadError);
          return 1;
        }
      }
    } else if (Is(key, "setpoint")) {
      FloatOrZero(line, cur.setpoint);
    } else if (Is(key, "BiasAppliedTo")) {
      ReadIntValue(line, cur.BiasAppliedTo);
    } else if (Is(key, "source_mode")) {
      ReadIntValue(line, cur.source_mode);
    } else if (Is(key, "scan_dir")) {
      ReadIntValue(line, cur.scan_dir);
    } else if (Is(key, "line_freq")) {
      FloatOrZero(line, cur.line_freq);
    } else if (Is(key, "y_mod_offset")) {
      FloatOrZero(line, cur.y_mod_offset);
    } else if (Is(key, "servo_range")) {
      FloatOrZero(line, cur.servo_range);
    } else if (Is(key, "p_servo_gain")) {
      FloatOrZero(line, cur.p_servo_gain);
    } else if (Is(key, "3D_height")) {
      FloatOrZero(line, cur.view3d_height);
    } else if (Is(key, "3D_z_scaling")) {
      FloatOrZero(line, cur.view3d_z_scaling);
    } else if (Is(key, "3D_lightfrac")) {
      FloatOrZero(line, cur.view3d_lightfrac);
    } else if (Is(key, "3D_heightfrac")) {
      FloatOrZero(line, cur.view3d_heightfrac);
    } else if (Is(key, "3D_lightrot_x")) {
      FloatOrZero(line, cur.view3d_lightrot[0]);
    } else if (Is(key, "3D_lightrot_y")) {
      FloatOrZero(line, cur.view3d_lightrot[1]);
    } else if (Is(key, "3D_lightrot_z")) {
      FloatOrZero(line, cur.view3d_lightrot[2]);
    } else if (Is(key, "3D_xyzrot_x")) {
      FloatOrZero(line, cur.view3d_xyzrot[0]);
    } else if (Is(key, "3D_xyzrot_y")) {
      FloatOrZero(line, cur.view3d_xyzrot[1]);
    } else if (Is(key, "3D_xyzrot_z")) {
      FloatOrZero(line, cur.view3d_xyzrot[2]);
    } else if (Is(key, "3D_resolution")) {
      ReadIntValue(line, cur.view3d_resolution);
    } else if (Is(key, "3D_color_mode")) {
      ReadIntValue(line, cur.view3d_color_mode);
    } else if (Is(key, "3D_draw_mode")) {
      ReadIntValue(line, cur.view3d_draw_mode);
    } else if (Is(key, "collect_mode")) {
      ReadIntValue(line, cur.collect_mode);
    } else if (Is(key, "modulation")) {
      FloatOrZero(line, cur.modulation);
    } else if (Is(key, "modulationHigh")) {
      FloatOrZero(line, cur.modulationHigh);
    } else if (Is(key, "scale_mode")) {
      ReadIntValue(line, cur.scale_mode);
    } else if (Is(key, "tilt_angle_zx")) {
      FloatOrZero(line, cur.tilt_angle_zx);
    } else if (Is(key, "tilt_angle_zy")) {
      FloatOrZero(line, cur.tilt_angle_zy);
    } else if (Is(key, "linefit_order")) {
      ReadIntValue(line, cur.linefit_order);
    } else if (Is(key, "Input_filter")) {
      FloatOrZero(line, cur.Input_filter);
    } else if (Is(key, "Prog_inp_gain")) {
      ReadIntValue(line, cur.Prog_inp_gain);
    } else if (Is(key, "DisplayTiltX")) {
      FloatOrZero(line, cur.DisplayTiltX);
    } else if (Is(key, "DisplayTiltY")) {
      FloatOrZero(line, cur.DisplayTiltY);
    } else if (Is(key, "driftcorrectX")) {
      FloatOrZero(line, cur.driftcorrectX);
    } else if (Is(key, "driftcorrectY")) {
      FloatOrZero(line, cur.driftcorrectY);
    } else if (Is(key, "driftcorrectO")) {
      ReadBoolValue(line, cur.driftcorrectO);
    } else if (Is(key, "ExSourceMode")) {
      ReadIntValue(line, cur.ExSourceMode);
    } else if (Is(key, "ExSourceZFac")) {
      FloatOrZero(line, cur.ExSourceZFac);
    } else if (Is(key, "ExSourceZBiP")) {
      ReadBoolValue(line, cur.ExSourceZBiP);
    } else if (Is(key, "time_constant")) {
      FloatOrZero(line, cur.time_constant);
    } else if (Is(key, "smooth_scan")) {
      ReadBoolValue(line, cur.smooth_scan);
    } else if (Is(key, "average_input")) {
      ReadBoolValue(line, cur.average_input);
    } else if (Is(key, "tip_bias")) {
      FloatOrZero(line, cur.tip_bias);
      if (settings.buffer_mode == 1 && settings.buffer_arg_1 >= 1.0f) biasLine = 1;
    } else if (Is(key, "force_setpnt")) {
      FloatOrZero(line, cur.force_setpnt);
      if (cur.force_setpnt < 0.0f && cur.op_mode == 'A' && cur.sub_mode == 'M') cur.force_setpnt = 0.0f;
    } else if (Is(key, "date")) {
      // Older files: "dd.mm.yy" becomes "dd.mm.19yy".
      char date[12] = {};
      const size_t n = strnlen(value, 8);
      std::memcpy(date, value, n < 6 ? n : 6);
      if (n >= 6) {
        date[6] = '1';
        date[7] = '9';
        std::memcpy(date + 8, value + 6, n - 6);
      }
      CopyText(cur.Date, date);
    } else if (Is(key, "Date")) {
      char date[11] = {};
      std::memcpy(date, value, strnlen(value, 10));
      CopyText(cur.Date, date);
    } else if (Is(key, "time")) {
      char time[9] = {};
      std::memcpy(time, value, strnlen(value, 8));
      CopyText(cur.time, time);
    } else if (Is(key, "image_id")) {
      unsigned long long id = 0;
      ScanC(value, "%llx", &id);
      cur.image_id_ole = LocalOleDate(static_cast<std::time_t>(id & 0xffffffffull));
    } else if (Is(key, "image_id_ole")) {
      ScanC(value, "%lf", &cur.image_id_ole);
    } else if (Is(key, "line_descript")) {
      char text[9] = {};
      std::memcpy(text, value, strnlen(value, 8));
      CopyText(cur.line_descript, text);
    } else if (Is(key, "samples_y")) {
      if (!st.haveRows) ReadIntValue(line, info.rows);
      st.haveRows = true;
    } else if (Is(key, "samples_x")) {
      if (!st.haveColumns) ReadIntValue(line, info.columns);
      st.haveColumns = true;
    } else if (Is(key, "start_x")) {
      FloatOrZero(line, st.startX);
      st.haveStartX = true;
    } else if (Is(key, "start_y")) {
      FloatOrZero(line, st.startY);
      st.haveStartY = true;
    } else if (Is(key, "length_x")) {
      FloatOrZero(line, cur.length_x);
      cur.length_x *= 0.1f;
    } else if (Is(key, "length_y")) {
      FloatOrZero(line, cur.length_y);
      cur.length_y *= 0.1f;
    } else if (Is(key, "co_window_lo")) {
      FloatOrZero(line, st.windowLo[st.current]);
      st.haveWindowLo[st.current] = true;
    } else if (Is(key, "co_window_hi")) {
      FloatOrZero(line, st.windowHi[st.current]);
      st.haveWindowHi[st.current] = true;
    } else if (Is(key, "y_mod_ampl")) {
      FloatOrZero(line, cur.y_mod_ampl);
      if (cur.y_mod_ampl < 0.01f) cur.y_mod_ampl = 0.01f;
    } else if (Is(key, "i_servo_gain")) {
      FloatOrZero(line, cur.i_servo_gain);
      if (cur.i_servo_gain < 0.001f) cur.i_servo_gain = 0.0f;
    } else if (Is(key, "up_dwn_toggle")) {
      ReadBoolValue(line, settings.up_dwn_toggle);
    } else if (Is(key, "tip_restore")) {
      ReadBoolValue(line, settings.tip_restore);
    } else if (Is(key, "tip_lift")) {
      ReadBoolValue(line, settings.tip_lift);
    } else if (Is(key, "auto_adjust")) {
      ReadBoolValue(line, settings.auto_adjust);
    } else if (Is(key, "ScanPreset")) {
      ReadIntValue(line, settings.ScanPreset);
    } else if (Is(key, "drawmode")) {
      ReadIntValue(line, cur.drawmode);
      if (cur.drawmode == 6) {
        cur.drawmode = 0;
        cur.hist_equal = 1;
      } else if (cur.drawmode == 5) {
        cur.drawmode = 0;
        cur.hist_equal = 0;
      }
    } else if (Is(key, "ExSourceLabel")) {
      ReadTextValue(line, cur.ExSourceLabel, sizeof cur.ExSourceLabel);
    } else if (Is(key, "ExSourceZUnit")) {
      ReadTextValue(line, cur.ExSourceZUnit, sizeof cur.ExSourceZUnit);
    } else if (Is(key, "FilterHistory")) {
      char name[32];
      int32_t index = 0;
      int32_t size = 0;
      int32_t codes[8] = {};
      const int n = ScanC(line, "%31s %i %i %i %i %i %i %i %i %i %i", name, &index, &size, &codes[0], &codes[1],
                          &codes[2], &codes[3], &codes[4], &codes[5], &codes[6], &codes[7]);
      // The ring index addresses eight slots; anything else leaves a cleared history.
      if (n == 11 && index >= 0 && index < 8) {
        cur.filter_history_index = index;
        for (int i = 0; i < 8; ++i) cur.filter_history[i] = static_cast<uint8_t>(codes[i]);
      } else {
        ClearFilterHistory(cur);
      }
      st.historySeen[st.current] = true;
    } else if (Is(key, "bulkdata")) {
      if (!wantGrid) continue;
      int32_t v[8] = {};
      ScanC(value, "%i %i %i %i %i %i %i %i", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
      SpsGridInfo& g = header.grid;
      g.format = v[0];
      g.constant = v[1];
      g.points = v[3];
      g.count = v[4];
      g.mode = v[5];
      g.step = v[6];
      const bool pointsOk = g.points >= 1 && g.points <= kMaxGridPoints;
      if (pointsOk) header.sweepPoints = g.points;
      if (g.mode == 11 && g.step > 0 && pointsOk && g.count >= 0) {
        info.gridBuffer = st.current;
      } else {
        ShowWarning(nullptr, "Inconsistent SPS bulk parameter");
      }
    } else if (Is(key, "atomtrackhdr")) {
      if (!wantGrid) continue;
      int32_t unused = 0;
      ScanC(value, "%f %f %f %i", &header.atomTrack[0], &header.atomTrack[1], &header.atomTrack[2], &unused);
    } else if (Is(key, "bulksweepinfo")) {
      if (!wantGrid) continue;
      SpsGridInfo& g = header.grid;
      char name[32];
      int32_t format = 0;
      ScanC(line, "%31s %i %f %f %f %f %f %f %f %9s %9s", name, &format, &g.sweep[0], &g.sweep[1], &g.sweep[2],
            &g.sweep[3], &g.sweep[4], &g.sweep[5], &g.sweep[6], g.text1, g.text2);
    } else {
      // Calibration values by name go into the first target buffer.
      for (int n = 0; n < 36; ++n) {
        const CalibrationName& name = CalibrationNames()[static_cast<size_t>(n)];
        if (!name.present || key != name.key) continue;
        ParseFloat(line, ctx.calibration.values[n]);  // a missing number keeps the old value
        if (n == kCalMaxBias && ctx.calibration.values[n] == 0.0f && ctx.op_mode == 'S')
          ctx.calibration.values[n] = 10.0f;
        break;
      }
    }
  }

  if (!st.softwareSeen) return Failed(LoadFailure::NotDataFile, 1);
  const char* scratchFailure = settings.buffer_mode == 1 ? nullptr
                               : info.attached           ? "Error: no global handle for temp image data during load"
                                                         : "Error: no global handle for aux image data";
  if (RefuseImageSize(info.rows, info.columns, "samples_x or samples_y", scratchFailure)) return 1;

  // Per loaded buffer, from the first target.
  const int loaded = info.blocks > 1 ? info.blocks : 1;
  const BufferRecord& ctx = rec[st.context];
  for (int b = first; b < first + loaded && b < MaxBuffers; ++b) {
    BufferRecord& r = rec[b];
    if (r.source_mode == 9) {
      const int32_t mode = header.grid.mode;
      if (mode == 3 || mode == 5)
        r.source_mode = 24;
      else if (mode == 0 && header.grid.step == 0)
        r.source_mode = 1;
    }
    if (info.version < 5.2f) r.BiasAppliedTo = 2;
    r.smooth_scan = r.average_input = 1;
    r.fft_flag = 0;
    r.spectrum_key = 0;
    if (b != st.context) r.calibration = ctx.calibration;
    r.view3d_color_mode = 2;
    const float zFactor = (IsHeightType(r.source_mode) && r.z_unit_factor != 0.0f) ? r.z_unit_factor : 1.0f;
    if (st.haveWindowLo[b]) r.co_window_lo = st.windowLo[b] / zFactor;
    if (st.haveWindowHi[b]) r.co_window_hi = st.windowHi[b] / zFactor;
    ComputeScanRanges(r);
    if (st.haveStartX) r.start_x = st.startX;
    if (st.haveStartY) r.start_y = st.startY;
    if (!st.historySeen[b]) ClearFilterHistory(r);
  }
  return 0;
}

namespace {

constexpr const char* kNoPointer = "No data pointer found - file load terminated";
constexpr const char* kNoHandle = "No data handle found - file load terminated";

// Reads rows x columns samples from an open stream.
int ReadSamples(FileStream& f, SampleFormat format, int64_t count, uint16_t* destination)
{
  if (format == SampleFormat::Text) {
    char line[kLineBufferSize];
    int32_t n = 0;
    for (int64_t i = 0; i < count; ++i) {
      if (!ReadLine(f, line, n)) return Failed(LoadFailure::CutShort, -1);
      destination[i] = static_cast<uint16_t>(LeadingIntC(line));
    }
    return 0;
  }
  if (format == SampleFormat::Byte) {
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    if (f.Read(bytes.data(), bytes.size()) != bytes.size()) return Failed(LoadFailure::CutShort, -1);
    for (int64_t i = 0; i < count; ++i) destination[i] = bytes[i];
    return 0;
  }
  // Words arrive least significant byte first, the host's own order; only the byte-swapped
  // import needs a pass over them.
  static_assert(std::endian::native == std::endian::little, "samples are read in place");
  const size_t size = static_cast<size_t>(count) * 2;
  if (f.Read(destination, size) != size) return Failed(LoadFailure::CutShort, -1);
  if (format == SampleFormat::WordSwapped) {
    for (int64_t i = 0; i < count; ++i)
      destination[i] = static_cast<uint16_t>((destination[i] << 8) | (destination[i] >> 8));
  }
  return 0;
}

// The images read from the file, kept until the load goes ahead. A binary image that lies whole
// in the file is not read yet: its place is noted and its samples go from the file straight into
// their buffer once the load goes ahead (a staging copy cost half as much as reading the file).
// The others (text, resampled) are read at once into one block that outlives the load, so that
// the next load neither allocates nor zero-fills. A load started while another one holds the
// block gets a block of its own.
class PendingImages {
 public:
  struct Image {
    int buffer;
    size_t offset, count;
    int64_t at;  // byte offset of the samples in the source file; -1 when they are in the block
  };

  PendingImages()
  {
    std::lock_guard<std::mutex> lock(s_keptGate);
    block_ = std::move(s_kept);
    capacity_ = std::exchange(s_keptCapacity, 0);
  }
  ~PendingImages()
  {
    std::lock_guard<std::mutex> lock(s_keptGate);
    if (capacity_ > s_keptCapacity && capacity_ <= kMostKeptSamples) {
      s_kept = std::move(block_);
      s_keptCapacity = capacity_;
    }
  }
  PendingImages(const PendingImages&) = delete;
  PendingImages& operator=(const PendingImages&) = delete;

  // Opens the file the images are read from; it stays open for the images read at the store.
  FileStream& Open(const std::string& path, const char* mode)
  {
    source_.Open(path, mode);
    return source_;
  }
  FileStream& Source() { return source_; }

  // Room for the next image's samples (left as they are), valid until the next Add.
  uint16_t* Add(int buffer, size_t count)
  {
    if (used_ + count > capacity_) {
      const size_t capacity = std::max(used_ + count, capacity_ + capacity_ / 2);
      std::unique_ptr<uint16_t[]> grown(new uint16_t[capacity]);
      std::copy(block_.get(), block_.get() + used_, grown.get());
      block_ = std::move(grown);
      capacity_ = capacity;
    }
    images_.push_back({buffer, used_, count, -1});
    used_ += count;
    return block_.get() + images_.back().offset;
  }
  // Notes an image of `count` words that lies whole in a binary source from its position on and
  // moves past it. False, noting nothing, for a text source or a file that ends before.
  bool Defer(int buffer, size_t count)
  {
    if (source_.IsText()) return false;
    const int64_t at = source_.Tell();
    const int64_t bytes = static_cast<int64_t>(count) * 2;
    if (at < 0 || bytes > source_.Size() - at || !source_.Seek(bytes, SEEK_CUR)) return false;
    images_.push_back({buffer, used_, count, at});
    return true;
  }
  // Forgets the last image added (one that could not be read).
  void DropLast()
  {
    used_ = images_.back().offset;
    images_.pop_back();
  }
  void Clear()
  {
    images_.clear();
    used_ = 0;
  }
  size_t Count() const { return images_.size(); }
  const Image& operator[](size_t k) const { return images_[k]; }
  const Image* begin() const { return images_.data(); }
  const Image* end() const { return images_.data() + images_.size(); }

  // Puts the samples of `image` into `destination`: from the block, or read from the file. False
  // when the file no longer holds them.
  bool CopyTo(const Image& image, uint16_t* destination)
  {
    if (image.at < 0) {
      std::copy(block_.get() + image.offset, block_.get() + image.offset + image.count, destination);
      return true;
    }
    const size_t bytes = image.count * 2;
    return source_.Seek(image.at, SEEK_SET) && source_.Read(destination, bytes) == bytes;
  }

 private:
  // A block for the largest files (30 images of 1024 x 1024, 60 MB) is not kept for the
  // program's lifetime; 16 MB covers most files.
  static constexpr size_t kMostKeptSamples = size_t{8} << 20;
  static inline std::mutex s_keptGate;
  static inline std::unique_ptr<uint16_t[]> s_kept;
  static inline size_t s_keptCapacity = 0;
  std::unique_ptr<uint16_t[]> block_;
  size_t capacity_ = 0, used_ = 0;
  std::vector<Image> images_;
  FileStream source_;
};

// Reads one image of the file's rows x columns for `buffer` from the images' source, at the size
// its planned record gives: directly when the sizes agree, otherwise (when `resample` allows)
// expanded when the file is narrower and shrunk otherwise. The expansion handles at most 1024
// samples a side: beyond that it says which size it cannot take and leaves those rows or
// columns cleared, and the load goes on.
int ReadImage(PendingImages& images, SampleFormat format, int32_t rows, int32_t columns, int buffer,
              const BufferRecord& planned, bool resample, const char* noScratch)
{
  FileStream& f = images.Source();
  const int32_t toRows = planned.samples_y;
  const int32_t toColumns = planned.samples_x;
  if (!FitsBudget(toRows, toColumns)) return Failed(LoadFailure::DamagedHeader, -1);
  const size_t toCount = static_cast<size_t>(toRows) * toColumns;
  if (rows == toRows && columns == toColumns) {
    if (format == SampleFormat::Word && images.Defer(buffer, toCount)) return 0;
    if (ReadSamples(f, format, static_cast<int64_t>(rows) * columns, images.Add(buffer, toCount)) == 0) return 0;
    images.DropLast();
    return -1;
  }
  if (!resample) return Failed(LoadFailure::DamagedHeader, -1);
  const int64_t count = static_cast<int64_t>(rows) * columns;
  if (count > kScratchSamples) {
    ShowWarning(nullptr, noScratch);
    return Failed(LoadFailure::Reported, -1);
  }
  std::vector<uint16_t> scratch(static_cast<size_t>(count));
  if (ReadSamples(f, format, count, scratch.data()) != 0) return -1;
  // A resampling that stops early leaves the rest of the image cleared, as a fresh block was.
  uint16_t* const samples = images.Add(buffer, toCount);
  std::fill(samples, samples + toCount, uint16_t{0});
  if (columns < toColumns)
    ExpandImage(scratch.data(), columns, samples, toColumns, toRows, 0, 0, columns - 1, rows - 1);
  else
    ShrinkImage(scratch.data(), columns, rows, samples, toColumns, toRows);
  return 0;
}

// The message for a record that cannot take `count` samples, nullptr when it can.
const char* MissingMemory(const BufferRecord& r, int buffer, int64_t count)
{
  if (!r.samples) return r.samples_handle ? kNoPointer : kNoHandle;
  return RecordCapacity(r, buffer) < count ? kNoPointer : nullptr;
}

// Checked before anything changes: a target that cannot take its image ends the load with the
// message. A live load of every image gives a block its size back when the size was changed
// without one, so there a buffer in use is enough.
bool TargetReady(const BufferRecord& planned, int buffer, bool reallocating)
{
  const char* message = nullptr;
  if (reallocating) {
    if (buffer >= LoadBufferCount()) message = planned.samples_handle ? kNoPointer : kNoHandle;
  } else {
    message = MissingMemory(planned, buffer, static_cast<int64_t>(planned.samples_x) * planned.samples_y);
  }
  if (message) ShowWarning(nullptr, message);
  if (message) t_failure = LoadFailure::Reported;
  return message == nullptr;
}

// The grid array a file's grid needs: points per sweep x n x n records, n grid positions a side
// (the grid buffer's columns over the grid step), whatever count of spectra the file declares.
// Null when the grid is dropped.
std::unique_ptr<SpectroscopyPoint[]> SetUpGridArray(const SpsGridInfo& g, const BufferRecord& gridBuffer,
                                                    int64_t& records)
{
  records = SpsGridRecordCount(gridBuffer.samples_x, g.step, g.points);
  if (records < 1) return nullptr;
  std::unique_ptr<SpectroscopyPoint[]> points;
  if (records <= kMaxSpsGridRecords) points.reset(new (std::nothrow) SpectroscopyPoint[records]());
  if (!points) ShowSevereProblem(nullptr, "no space for SPS data array - try fewer SPS points.");
  return points;
}

void ReadGridRecords(FileStream& f, const SpsGridInfo& g, SpectroscopyPoint* points, int64_t records)
{
  std::vector<uint8_t> bytes(static_cast<size_t>(g.points) * 20);
  for (int32_t s = 0; s < g.count; ++s) {
    if (static_cast<int64_t>(s + 1) * g.points > records) {
      ShowWarning(nullptr, "Error loading SPS data: out of bounds (too many spectra in file).");
      return;
    }
    if (f.Read(bytes.data(), bytes.size()) != bytes.size()) {
      const std::string text =
          FormatC("error loading SPS data: unable to complete read operation\n nr channels=%i index=%i", g.points, s);
      ShowWarning(nullptr, text.c_str());
      return;
    }
    SpectroscopyPoint* out = points + static_cast<int64_t>(s) * g.points;
    for (int32_t i = 0; i < g.points; ++i) {
      const uint8_t* in = &bytes[static_cast<size_t>(i) * 20];
      std::memcpy(&out[i].x, in, 4);
      std::memcpy(&out[i].y, in + 4, 4);
      std::memcpy(&out[i].commanded, in + 8, 4);
      out[i].direction = in[12];
      std::memcpy(out[i].reserved, in + 13, 3);
      std::memcpy(&out[i].valid, in + 16, 4);
    }
  }
}

// Every buffer takes the file's size; the buffers are reconfigured when the load commits.
void TakeFileSize(DataFileHeader& h, int32_t rows, int32_t columns)
{
  h.settings.uniform_groups = 1;
  h.settings.buffer_mode = 0;
  h.settings.buffer_arg_1 = 0;
  for (BufferRecord& r : h.records) {
    r.samples_y = rows;
    r.samples_x = columns;
  }
}

void TakeSeriesSizes(DataFileHeader& h, const DataFileHeaderInfo& info)
{
  h.records[0].samples_y = info.rows;
  h.records[0].samples_x = info.columns;
  for (int b = 1; b < MaxBuffers; ++b) {
    BufferRecord& r = h.records[b];
    r.controller_enabled = 0;
    r.samples_y = r.samples_x = info.seriesSize > 0 ? info.seriesSize : info.columns;
  }
}

// How many buffers the sample budget holds at the planned sizes: those beyond get no memory when
// the load reconfigures or re-allocates them.
int PlannedBuffersWithMemory(const DataFileHeader& h)
{
  const BufferRecord* planned[MaxBuffers];
  for (int b = 0; b < MaxBuffers; ++b) planned[b] = &h.records[b];
  return BuffersFittingMemory(planned);
}

// How many images of a reconfiguring load can find memory.
int ImagesWithMemory(const DataFileHeader& h, int first)
{
  return PlannedBuffersWithMemory(h) - first;
}

// Checked before anything changes: every image that a reconfiguration or re-allocation gives its
// memory must find it at the planned sizes (a series can name more buffers than the budget holds).
bool ImagesFindMemory(const DataFileHeader& h, const PendingImages& images, bool reconfigure, bool reallocating)
{
  const int fitting = PlannedBuffersWithMemory(h);
  for (const PendingImages::Image& image : images) {
    const bool allocated =
        reconfigure || (reallocating && LoadCapacity(image.buffer) < static_cast<int64_t>(image.count));
    if (allocated && image.buffer >= fitting) {
      ShowWarning(nullptr, h.records[image.buffer].samples_handle ? kNoPointer : kNoHandle);
      return Failed(LoadFailure::Reported, false);
    }
  }
  return true;
}

// A split set's sample file: in a series the images of buffers 0 to buffer_arg_1 one after
// another, otherwise the one image of `target`, resampled when `fit` is set and the sizes differ.
int ReadSplitSamples(const std::string& path, bool text, bool fit, bool seriesLoad, int target, const DataFileHeader& h,
                     const DataFileHeaderInfo& info, PendingImages& images)
{
  images.Clear();
  if (!images.Open(path, text ? "rt" : "rb").IsOpen()) return Failed(LoadFailure::NotFound, -1);
  const SampleFormat format = text ? SampleFormat::Text : SampleFormat::Word;
  if (seriesLoad) {
    const int lastBuffer = static_cast<int>(h.settings.buffer_arg_1);
    for (int b = 0; b <= lastBuffer && b < MaxBuffers; ++b) {
      const BufferRecord& r = h.records[b];
      if (ReadImage(images, format, r.samples_y, r.samples_x, b, r, false, "") != 0) return -1;
    }
    return 0;
  }
  return ReadImage(images, format, info.rows, info.columns, target, h.records[target], fit,
                   "Error: no global handle for aux image data");
}

// Puts the header's values into the load's records and the settings. The memory of each record
// stays as it is; the pump is kept out while live records change.
void CommitHeader(const DataFileHeader& h, ScanSettings& settings)
{
  {
    const auto gate = LiveRecordsGate();
    for (int b = 0; b < MaxBuffers; ++b) {
      BufferRecord& r = *LoadTable()[b];
      uint16_t* const samples = r.samples;
      void* const handle = r.samples_handle;
      const int32_t valid = LoadValidCount(r);
      r = h.records[b];
      r.samples = samples;
      r.samples_handle = handle;
      StoreValidCount(r, valid);
    }
  }
  const ScanSettings& s = h.settings;
  settings.buffer_mode = s.buffer_mode;
  settings.buffer_arg_1 = s.buffer_arg_1;
  settings.uniform_groups = s.uniform_groups;
  settings.up_dwn_toggle = s.up_dwn_toggle;
  settings.tip_restore = s.tip_restore;
  settings.tip_lift = s.tip_lift;
  settings.auto_adjust = s.auto_adjust;
  settings.ScanPreset = s.ScanPreset;
  if (!LiveLoad()) return;
  g_gridSpectroscopy = h.grid;
  std::copy(std::begin(h.atomTrack), std::end(h.atomTrack), g_atomTrackHeader);
  if (h.sweepPoints > 0) SetPagePointsPerSweep(h.sweepPoints);
}

// Puts the images into their buffers. A live load of every image first gives a block that is
// smaller than its buffer's size its memory back. False, after the message, when a target has no
// memory for its image; false as well when the file was cut short since its images were noted,
// which leaves that buffer cleared rather than part old and part new.
bool StoreImages(PendingImages& images, size_t count, bool reallocating, bool attached, int first)
{
  for (size_t k = 0; k < count; ++k) {
    const PendingImages::Image& image = images[k];
    const int b = image.buffer;
    BufferRecord& r = *LoadTable()[b];
    const int64_t n = static_cast<int64_t>(image.count);
    if (reallocating && LoadCapacity(b) < n) ReconfigureBuffer(b);
    if (const char* message = MissingMemory(r, b, n)) {
      ShowWarning(nullptr, message);
      return Failed(LoadFailure::Reported, false);
    }
    {
      const auto gate = LiveRecordsGate();
      if (!images.CopyTo(image, r.samples)) {
        std::fill(r.samples, r.samples + image.count, uint16_t{0});
        StoreValidCount(r, 0);
        return Failed(LoadFailure::CutShort, false);
      }
      StoreValidCount(r, static_cast<int32_t>(n));
      r.partial_data = 0;
    }
    r.process_state = 0;
    if (attached) {
      r.drawn_count = LoadTable()[first]->drawn_count;
      if (k > 0) r.Group_id = LoadTable()[first]->Group_id;
    }
  }
  return true;
}

}  // namespace

int ReadImageSamples(const std::string& path, int64_t skipBytes, SampleFormat format, int32_t rows, int32_t columns,
                     uint16_t* destination)
{
  if (!destination || !FitsBudget(rows, columns) || skipBytes < 0) return -1;
  FileStream f(path, format == SampleFormat::Text ? "rt" : "rb");
  if (!f.IsOpen()) return -1;
  if (skipBytes > 0 && !f.Seek(skipBytes, SEEK_SET)) return -1;
  return ReadSamples(f, format, static_cast<int64_t>(rows) * columns, destination);
}

LoadFailure LastLoadFailure()
{
  return t_failure;
}

std::string LoadFailureText(LoadFailure failure, const char* name)
{
  switch (failure) {
    case LoadFailure::NotFound:
    case LoadFailure::Reported:
      return {};
    case LoadFailure::NotDataFile:
      return FormatC("%s is not a data file of this program.\nFile load terminated.", name);
    case LoadFailure::DamagedHeader:
      return FormatC("Data file damaged: %s has a damaged header.\nFile load terminated.", name);
    case LoadFailure::CutShort:
      return FormatC("Data file damaged: %s is cut short, it ends before its images.\nFile load terminated.", name);
    case LoadFailure::NoSamples:
      return FormatC("Data file damaged: the sample file of %s (.STD or .DAT) is missing.\nFile load terminated.",
                     name);
  }
  return {};
}

bool DataFileBringsComments(const std::string& base)
{
  auto header = std::make_unique<DataFileHeader>();
  DataFileHeaderInfo info;
  std::string path = base + ".STP";
  if (ReadDataFileHeader(path, 0, -1, false, g_scanSettings, *header, info) != 0) {
    path = base + ".DAT";
    if (ReadDataFileHeader(path, 0, -1, false, g_scanSettings, *header, info) != 0) return false;
  }
  if (!info.attached) return FileStream(base + ".TXT", "rb").IsOpen();
  FileStream f(path, "rb");
  if (!f.IsOpen() || !f.Seek(info.textLength, SEEK_SET)) return false;
  char line[kLineBufferSize];
  int32_t n = 0;
  ReadLine(f, line, n);
  return std::strstr(line, "Comments") != nullptr;
}

int LoadCommentsFile(const std::string& path)
{
  // Read as stored: the text-mode writer turned each line feed into CR LF, so the window's CR LF
  // pairs arrive as CR CR LF.
  FileStream f(path, "rb");
  if (!f.IsOpen()) return -1;
  std::string raw;
  for (int c = f.GetChar(); c != EOF && raw.size() < 2 * kMaxCommentLength + 2; c = f.GetChar())
    raw += static_cast<char>(c);
  std::string text;
  for (size_t i = 0; i < raw.size() && text.size() < kMaxCommentLength; ++i) {
    if (raw.compare(i, 3, "\r\r\n") == 0) {
      text += "\r\n";
      i += 2;
    } else if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r')) {
      text += "\r\n";
    } else {
      text += raw[i];
    }
  }
  SetCommentsText(text);
  SetCommentsTypedSinceFile(false);
  return 0;
}

namespace {

// Whether the file begins as a data file's header does; a file that cannot be read does not.
bool HoldsDataHeader(const std::string& path)
{
  FileStream f(path, "rb");
  char line[kLineBufferSize];
  int32_t count = 0;
  return f.IsOpen() && ReadLine(f, line, count) && std::strstr(line, kFileSignature);
}

}  // namespace

bool HoldsSplitSetHeader(const std::string& path)
{
  FileStream f(path, "rb");
  char line[kLineBufferSize];
  int32_t count = 0;
  if (!f.IsOpen() || !ReadLine(f, line, count) || !std::strstr(line, kFileSignature)) return false;
  DataFileHeaderInfo info;
  bool softwareSeen = false;
  while (ReadLine(f, line, count)) {
    const HeaderKey key = KeyField(line);
    if (Is(key, "last_entry")) return softwareSeen;
    if (Is(key, "software")) {
      if (!SoftwareAccepted(ValueOf(line), info)) return false;
      softwareSeen = true;
    } else if (Is(key, "Data_type") && std::strstr(ValueOf(line), "attached")) {
      return false;
    }
  }
  return false;  // cut short: no load reads it
}

int LoadDataFile(const std::string& base, int& first, int& last, bool loadAllImages, bool fitToBuffers,
                 ScanSettings& settings, int single, BufferRecord** table, bool textChosen)
{
  if (first < 0 || first >= MaxBuffers || single < -1 || single >= MaxBuffers) return 0;
  // Another table is loaded one image at a time, without questions or reconfiguration.
  if (table && table != g_bufferTable && single < 0) return 0;
  struct TableScope {
    BufferRecord** previous = s_loadTable;
    ~TableScope() { s_loadTable = previous; }
  } scope;
  s_loadTable = table;

  // Everything the file gives is read into copies first; the live values change only once the
  // whole file has been read and the load goes ahead.
  auto header = std::make_unique<DataFileHeader>();
  DataFileHeaderInfo info;
  // The writer's own upper-case extensions, binary first; the file layer finds other letter cases
  // too. A chosen text file of its own comes first, so that it is not read as the binary file of
  // its name.
  bool textSamples = textChosen && HoldsDataHeader(base + ".DAT");
  std::string path = base + (textSamples ? ".DAT" : ".STP");
  if (ReadDataFileHeader(path, first, single, LiveLoad(), settings, *header, info) != 0) {
    const LoadFailure firstFailure = t_failure;
    textSamples = !textSamples;
    path = base + (textSamples ? ".DAT" : ".STP");
    if (ReadDataFileHeader(path, first, single, LiveLoad(), settings, *header, info) != 0) {
      // What is wrong with a file that is there, whichever of the two it is.
      if (t_failure == LoadFailure::NotFound) t_failure = firstFailure;
      return 0;
    }
  }
  t_failure = LoadFailure::NotFound;
  // The header placed each record at first + its id; the images follow from the lowest of them.
  if (single == -1 && info.lowestTarget > first) first = info.lowestTarget;
  BufferRecord* const planned = header->records;
  const SpsGridInfo& grid = header->grid;
  const bool gridFile = info.gridBuffer >= 0;
  if (gridFile && grid.mode == 11) fitToBuffers = false;
  if (info.blocks > g_bufferCount) fitToBuffers = false;
  const bool series = header->settings.buffer_mode == 1;

  bool reconfigure = false;
  bool redrawAll = false;
  if (single == -1) {
    if (series) {
      TakeSeriesSizes(*header, info);
      // The sample memory must match the series sizes before anything is stored in it.
      reconfigure = info.attached;
    } else if (info.rows != planned[first].samples_y && !fitToBuffers) {
      if (AnyBufferHasData()) {
        const char* question = (gridFile && grid.mode == 11)
                                   ? "Scan resolution of image on disk is different from buffer!\nSPS images can not "
                                     "be resized.\nImages in other buffers will be erased.\nDo you want to proceed?"
                               : info.blocks > g_bufferCount
                                   ? "Not all images on disk fit into configured buffer space!\nDo you want to "
                                     "reconfigure buffers ?\nImages in other buffers will be erased."
                                   : "Scan resolution of image on disk is different from buffer!\nDo you want to "
                                     "reconfigure buffers ?\nImages in other buffers will be erased.";
        if (AskYesNo(nullptr, question) != kIdYes) return kLoadDeclined;
      }
      TakeFileSize(*header, info.rows, info.columns);
      reconfigure = redrawAll = true;
    }
  } else {
    if (series) return 0;
    for (int b = 0; b <= single; ++b) {
      BufferRecord& r = planned[b];
      r.op_mode = planned[0].op_mode;
      r.sub_mode = planned[0].sub_mode;
      r.samples_y = info.rows;
      r.samples_x = info.columns;
      ComputeFitSums(r);
    }
  }
  // Open Data may have changed a buffer's size without its memory (every buffer its own group).
  const bool reallocating = LiveLoad() && single == -1;
  auto ready = [&](int b) { return reconfigure || TargetReady(planned[b], b, reallocating); };

  PendingImages images;
  std::string comments;
  bool haveComments = false;
  std::unique_ptr<SpectroscopyPoint[]> gridPoints;
  int64_t gridRecords = 0;
  if (!info.attached) {
    // Split set: samples ".STD" (binary) or ".DAT" (text), comments ".TXT".
    const bool seriesLoad = series && single == -1;
    if (seriesLoad) {
      for (int k = 1; k <= static_cast<int>(header->settings.buffer_arg_1) && k < MaxBuffers; ++k) {
        BufferRecord& r = planned[k];
        CopyScanParameters(planned[0], r, true);
        r.Group_id = 0;
        const float bias = std::fabs(r.tip_bias) < 0.001f ? 0.0f : r.tip_bias;
        const std::string name = FormatC("CITS %2.3f V", static_cast<double>(bias));
        CopyText(r.buffername, name.c_str());
      }
      reconfigure = true;
    }
    const int target = single >= 0 ? single : first;
    if (!seriesLoad && !ready(target)) return 0;
    if (ReadSplitSamples(base + ".STD", false, fitToBuffers, seriesLoad, target, *header, info, images) != 0) {
      const LoadFailure binary = t_failure;
      if (ReadSplitSamples(base + ".DAT", true, fitToBuffers, seriesLoad, target, *header, info, images) != 0) {
        if (t_failure == LoadFailure::NotFound)
          t_failure = binary == LoadFailure::NotFound ? LoadFailure::NoSamples : binary;
        return 0;
      }
    }
  } else {
    // One-file form. The grid array is sized by the grid, never by what the file declares.
    if (gridFile && LiveLoad()) gridPoints = SetUpGridArray(grid, planned[info.gridBuffer], gridRecords);
    // The part after the header is measured in bytes on disk, so it is read in binary mode.
    FileStream f(path, "rb");
    if (!f.IsOpen() || !f.Seek(info.textLength, SEEK_SET)) return Failed(LoadFailure::CutShort, 0);
    char line[kLineBufferSize];
    int32_t n = 0;
    ReadLine(f, line, n);
    int64_t position = info.textLength + n;
    if (std::strstr(line, "Comments")) {
      int32_t length = 0;
      ReadIntValue(line, length);
      if (length < 0 || length > 1000) return Failed(LoadFailure::DamagedHeader, 0);
      int c = 0;
      for (int32_t i = 0; i < length && (c = f.GetChar()) != EOF; ++i) {
        ++position;
        if (c == '\r') {
          const int d = f.GetChar();
          if (d == '\r')
            ++position;  // the text-mode writer doubled it
          else if (d != EOF)
            f.Seek(-1, SEEK_CUR);
        }
        comments += static_cast<char>(c);
      }
      haveComments = true;
      ReadLine(f, line, n);
      position += n;
    }
    if (!std::strstr(line, "Data_section")) {
      ReadLine(f, line, n);
      position += n;
      if (!std::strstr(line, "Data_section")) ShowWarning(nullptr, "data tag not found - data corrupted");
    }
    const int blocks = info.blocks < 1 ? 1 : info.blocks;
    int count = blocks;
    if (!reconfigure && count > g_bufferCount) count = g_bufferCount;
    if (!loadAllImages) count = 1;
    if (first + count > MaxBuffers) count = MaxBuffers - first;
    if (reconfigure) count = std::max(1, std::min(count, ImagesWithMemory(*header, first)));

    // Binary samples follow the text part directly.
    FileStream& data = images.Open(path, textSamples ? "rt" : "rb");
    if (!data.IsOpen() || !data.Seek(position, SEEK_SET)) return Failed(LoadFailure::CutShort, 0);
    const SampleFormat format = textSamples ? SampleFormat::Text : SampleFormat::Word;
    const int64_t imageSamples = static_cast<int64_t>(info.rows) * info.columns;
    int from = 0;
    int to = count - 1;
    if (single >= 0) {
      // Skip the images before image `single` of the file (an image past the end fails to read).
      if (data.IsText()) {
        std::vector<uint16_t> skip(static_cast<size_t>(imageSamples));
        for (int k = 0; k < single; ++k) {
          if (ReadSamples(data, format, imageSamples, skip.data()) != 0) return 0;
        }
      } else if (!data.Seek(single * imageSamples * 2, SEEK_CUR)) {
        return Failed(LoadFailure::CutShort, 0);
      }
      from = to = 0;
    }
    for (int k = from; k <= to; ++k) {
      const int b = single >= 0 ? single : first + k;
      const BufferRecord& r = planned[b];
      if (!ready(b)) return 0;
      const int32_t rows = series ? r.samples_y : info.rows;
      const int32_t columns = series ? r.samples_x : info.columns;
      if (ReadImage(images, format, rows, columns, b, r, true,
                    "Error: no global handle for temp image data during load") != 0)
        return 0;
    }
    if (gridPoints && !textSamples) {
      // The spectroscopy records follow the samples of every image of the file.
      const int read = single >= 0 ? single + 1 : count;
      if (!series && blocks > read) data.Seek((blocks - read) * imageSamples * 2, SEEK_CUR);
      ReadGridRecords(data, grid, gridPoints.get(), gridRecords);
    }
  }

  if (LiveLoad() && !ImagesFindMemory(*header, images, reconfigure, reallocating)) return 0;

  // The load goes ahead: nothing the file holds can fail it from here on.
  CommitHeader(*header, settings);
  if (reconfigure) {
    ReconfigureBuffers();
    if (redrawAll) g_deferredAction.redrawAll = 1;
  }
  if (single == -1) {
    TransferSpectroscopyFiles(path.c_str(), 3);
    // The loaded images bring their calibration, spectroscopy file or not.
    if (!g_viewOnly && g_spectroscopyPages[0]) spectroscopy().UpdateCalibration(0);
  }

  if (!info.attached) {
    if (!StoreImages(images, images.Count(), reallocating, false, first)) return 0;
    if (LiveLoad()) LoadCommentsFile(base + ".TXT");
    last = first;
    return 1;
  }

  if (haveComments && single == -1) {
    SetCommentsText(comments);
    SetCommentsTypedSinceFile(false);
  }
  // After a reconfiguration only the buffers in use have memory.
  size_t count = images.Count();
  if (reconfigure && count > static_cast<size_t>(std::max(g_bufferCount, 1)))
    count = static_cast<size_t>(std::max(g_bufferCount, 1));
  if (LiveLoad() && gridFile) {
    delete[] g_spsDataArray.points;
    g_spsDataArray.points = gridPoints.release();
    g_spsDataArray.recordCount = g_spsDataArray.points ? static_cast<int32_t>(gridRecords) : 0;
    g_spsDataArray.bufferIndex = info.gridBuffer;
    g_spsDataArray.placementMode = grid.mode;
    g_spsDataArray.gridSize = grid.step;
  }
  if (!StoreImages(images, count, reallocating, true, first)) return 0;

  if (LiveLoad() && !series && LoadTable()[first]->samples_x != info.columns && info.columns > 0) {
    const double ratio = static_cast<double>(LoadTable()[first]->samples_x) / info.columns;
    for (StoredPoint& p : g_storedPoints) {
      if (p.x == -1) continue;
      p.x = static_cast<int32_t>(p.x * ratio);
      p.y = static_cast<int32_t>(p.y * ratio);
    }
    ScalePageTipPositions(ratio);
  }

  last = first + static_cast<int>(count) - 1;
  // Another table reports the file's last image, for stepping through them.
  if (!LiveLoad() && single >= 0) last = std::min(first + std::max(info.blocks, 1), MaxBuffers) - 1;
  return 1;
}

}  // namespace quorra
