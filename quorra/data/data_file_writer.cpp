// Saving image data files: the keyword header, the comments, the samples and the grid
// spectroscopy records, in the one-file and split forms.
#include <bit>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "control/controller_state.h"
#include "control/sps_grid_data.h"
#include "data/buffer_banks.h"
#include "data/comments_text.h"
#include "data/data_file.h"
#include "data/header_values.h"
#include "data/keyword_line.h"
#include "data/settings_names.h"
#include "platform/cformat.h"
#include "platform/file_stream.h"

namespace quorra {

namespace {

// The keyword part is composed in memory and written with one call: thousands of small
// formatted writes would cost more than the samples themselves. "%i" and "%f" values are
// converted with std::to_chars, which gives printf's digits in every locale.
class HeaderText {
 public:
  void Key(const char* key)
  {
    const size_t n = std::strlen(key);
    text_.append(key, n);
    if (n < kKeyLength) text_.append(kKeyLength - n, ' ');
  }
  void Int(const char* key, int32_t v)
  {
    Key(key);
    Number(v);
    text_ += '\n';
  }
  void Float(const char* key, float v)
  {
    Key(key);
    Fixed(v);
    text_ += '\n';
  }
  // "TRUE" only for a byte of exactly 1.
  void Bool(const char* key, int32_t v)
  {
    Key(key);
    text_ += (v & 0xff) == 1 ? "TRUE\n" : "FALSE\n";
  }
  void Text(const char* key, const std::string& value)
  {
    Key(key);
    text_ += value;
    text_ += '\n';
  }
  void Double(const char* key, double v)
  {
    Key(key);
    Fixed(v);
    text_ += '\n';
  }
  void Continuation(float v)
  {
    text_ += kBlankKey;
    Fixed(v);
    text_ += '\n';
  }
  void Number(int32_t v)
  {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    text_.append(digits, end);
  }
  void Fixed(double v)
  {
    char digits[400];
    const auto result = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 6);
    if (result.ec == std::errc())
      text_.append(digits, result.ptr);
    else
      text_ += FormatC("%f", v);
  }
  void Raw(const std::string& s) { text_ += s; }
  const std::string& Str() const { return text_; }

 private:
  std::string text_;
};

// A fixed text field written up to its terminator, never beyond its size.
template <size_t N>
std::string Field(const char (&field)[N])
{
  return std::string(field, strnlen(field, N));
}

// Grid spectroscopy goes with a file when the array exists and holds at least one spectrum.
bool GridHasSpectra()
{
  return g_spsDataArray.points != nullptr && g_gridSpectroscopy.count >= 1 && g_gridSpectroscopy.points >= 1;
}

// The buffers whose samples a file holds: the range, or buffers 0 to buffer_arg_1 in series mode.
void SampleRange(const ScanSettings& settings, int first, int last, int& from, int& to)
{
  if (settings.buffer_mode != 0) {
    from = 0;
    to = static_cast<int>(settings.buffer_arg_1);
  } else {
    from = first;
    to = last;
  }
  if (from < 0) from = 0;
  if (to > MaxBuffers - 1) to = MaxBuffers - 1;
}

void WriteBufferBlock(HeaderText& f, int b, int first, bool absoluteIds, const ScanSettings& s)
{
  const BufferRecord& r = *g_bufferTable[b];
  f.Int("buffer_id", absoluteIds ? b : b - first);
  f.Text("buffername", Field(r.buffername));
  f.Float("Transient_dely", r.Transient_dely);
  f.Text("Date", Field(r.Date));
  f.Text("time", Field(r.time));
  f.Double("image_id_ole", r.image_id_ole);
  f.Int("samples_y", r.samples_y);
  f.Int("samples_x", r.samples_x);
  f.Int("scan_dir", r.scan_dir);
  f.Float("start_x", r.start_x);
  f.Float("length_x", r.length_x * 10.0f);
  f.Float("start_y", r.start_y);
  f.Float("length_y", r.length_y * 10.0f);
  f.Float("line_freq", r.line_freq);
  // Every height-data block carries the grid lines: the reader puts the grid on the last block
  // that has them.
  if (IsHeightType(r.source_mode) && GridHasSpectra()) {
    const SpsGridInfo& g = g_gridSpectroscopy;
    f.Key("bulkdata");
    f.Raw(FormatC("%i %i %i %i %i %i %i %i\n", 2, g.constant, 0, g.points, g.count, g.mode, g.step, 0));
    f.Key("bulksweepinfo");
    f.Raw(FormatC("%i %f %f %f %f %f %f %f %s %s\n", 2, g.sweep[0], g.sweep[1], g.sweep[2], g.sweep[3], g.sweep[4],
                  g.sweep[5], g.sweep[6], Field(g.text1).c_str(), Field(g.text2).c_str()));
  }
  // Height data keep their display window in Angstrom on disk.
  const float zFactor = (IsHeightType(r.source_mode) && r.fft_flag == 0) ? r.z_unit_factor : 1.0f;
  f.Float("co_window_lo", r.co_window_lo * zFactor);
  f.Float("co_window_hi", r.co_window_hi * zFactor);
  f.Float("y_mod_offset", r.y_mod_offset);
  f.Float("y_mod_ampl", r.y_mod_ampl);
  f.Float("setpoint", r.setpoint);
  f.Float("tip_bias", r.tip_bias);
  if (s.buffer_mode != 0) {
    for (int k = 1; k < s.buffer_arg_1 + 1 && k < MaxBuffers; ++k) f.Continuation(g_bufferTable[k]->tip_bias);
  }
  f.Float("force_setpnt", r.force_setpnt);
  f.Int("BiasAppliedTo", r.BiasAppliedTo);
  f.Float("time_constant", g_timeConstant);
  f.Float("tilt_angle_zx", r.tilt_angle_zx);
  f.Float("tilt_angle_zy", r.tilt_angle_zy);
  f.Float("z_bias", r.z_bias);
  f.Float("i_servo_gain", r.i_servo_gain);
  f.Float("p_servo_gain", r.p_servo_gain);
  f.Float("servo_range", r.servo_range);
  f.Float("3D_height", r.view3d_height);
  f.Float("3D_z_scaling", r.view3d_z_scaling);
  f.Float("3D_lightfrac", r.view3d_lightfrac);
  f.Float("3D_heightfrac", r.view3d_heightfrac);
  f.Float("3D_lightrot_x", r.view3d_lightrot[0]);
  f.Float("3D_lightrot_y", r.view3d_lightrot[1]);
  f.Float("3D_lightrot_z", r.view3d_lightrot[2]);
  f.Float("3D_xyzrot_x", r.view3d_xyzrot[0]);
  f.Float("3D_xyzrot_y", r.view3d_xyzrot[1]);
  f.Float("3D_xyzrot_z", r.view3d_xyzrot[2]);
  f.Int("3D_resolution", r.view3d_resolution);
  f.Int("3D_color_mode", r.view3d_color_mode);
  f.Int("3D_draw_mode", r.view3d_draw_mode);
  f.Bool("rt_smooth", r.rt_smooth);
  f.Bool("rt_median", r.rt_median);
  f.Int("collect_mode", r.collect_mode);
  f.Int("source_mode", r.source_mode);
  f.Float("modulation", r.modulation);
  f.Float("modulationHigh", r.modulationHigh);
  f.Text("line_descript", Field(r.line_descript));
  f.Float("scan_rot", r.scan_rot);
  f.Bool("square_scan", r.square_scan);
  f.Bool("stm_log_on", r.stm_log_on);
  f.Bool("low_Ve_range", r.low_Ve_range);
  f.Int("3D_draw_ax", r.view3d_draw_ax);
  f.Bool("3D_birds_view", r.view3d_birds_view);
  f.Int("drawmode", r.drawmode);
  f.Int("linefit_order", r.linefit_order);
  f.Float("DisplayTiltX", r.DisplayTiltX);
  f.Float("DisplayTiltY", r.DisplayTiltY);
  f.Int("scale_mode", r.scale_mode);
  f.Float("Input_filter", r.Input_filter);
  f.Int("Prog_inp_gain", r.Prog_inp_gain);
  f.Bool("driftcorrectO", r.driftcorrectO);
  f.Float("driftcorrectX", r.driftcorrectX);
  f.Float("driftcorrectY", r.driftcorrectY);
  f.Bool("average_input", s.average_input);
  f.Bool("smooth_scan", s.smooth_scan);
  if (r.source_mode == kScriptDataType) {
    f.Int("ExSourceMode", r.ExSourceMode);
    f.Text("ExSourceLabel", Field(r.ExSourceLabel));
    f.Text("ExSourceZUnit", Field(r.ExSourceZUnit));
    f.Float("ExSourceZFac", r.ExSourceZFac);
    f.Bool("ExSourceZBiP", r.ExSourceZBiP);
  }
  // The key is followed by a blank, so these values start one column later than usual.
  f.Key("FilterHistory");
  f.Raw(FormatC(" %2i %2i", r.filter_history_index, 8));
  for (uint8_t code : r.filter_history) f.Raw(FormatC(" %2i", code));
  f.Raw("\n");
}

void WriteHeader(HeaderText& f, const std::string& path, int first, int last, bool attached, const ScanSettings& s,
                 bool absoluteIds)
{
  const BufferRecord& ref = *g_bufferTable[first];
  const float* p = ref.calibration.values;
  f.Raw(std::string(kFileSignature) + "\n");
  f.Text("software", kSoftwareVersion);
  f.Text("filename", path);
  if (absoluteIds) f.Int("buffer_id", first);
  f.Double("image_id_ole", ref.image_id_ole);
  if (attached) f.Text("Data_type", "attached");
  f.Text("op_mode", ref.op_mode == 'S' ? "STM" : ref.op_mode == 'A' ? "AFM" : "UNKNOWN");
  f.Text("sub_mode", std::string(1, ref.sub_mode));
  for (int n = 0; n <= 19; ++n) f.Float(CalibrationKey(n), p[n]);
  f.Float("histogr_thresh", ref.histogr_thresh);
  f.Float(CalibrationKey(22), p[22]);
  for (int n = 25; n <= 34; ++n) f.Float(CalibrationKey(n), p[n]);
  f.Key("Approach_par");
  f.Raw("\n");
  for (float v : g_approachParameters[0].values) f.Continuation(v);
  f.Int("comp_entry", s.comp_entry);
  f.Text("Color_file", Field(g_settingsFileNames.colorTable));
  f.Int("num_format", 0);
  f.Float("aux_from", g_esdRamp[0]);
  f.Float("aux_to", g_esdRamp[1]);
  f.Float("aux_dwell", g_esdRamp[2]);
  f.Float("aux_step", g_esdRamp[3]);
  f.Bool("tip_restore", s.tip_restore);
  f.Bool("tip_lift", s.tip_lift);
  f.Bool("auto_adjust", s.auto_adjust);
  f.Int("ScanPreset", s.ScanPreset);
  f.Bool("up_dwn_toggle", s.up_dwn_toggle);
  f.Int("buffer_mode", s.buffer_mode);
  if (s.buffer_mode != 0) {
    f.Int("buffer_arg_1", static_cast<int32_t>(s.buffer_arg_1));
    f.Int("buffer_arg_2", g_bufferTable[1]->samples_x);
  }
  if (s.atomtrack_on) {
    f.Key("atomtrackhdr");
    f.Raw(FormatC("%0.2f %0.2f %0.2f 0\n", static_cast<double>(g_atomTrackHeader[0]),
                  static_cast<double>(g_atomTrackHeader[1]), static_cast<double>(g_atomTrackHeader[2])));
  }
  for (int b = first; b <= last; ++b) WriteBufferBlock(f, b, first, absoluteIds, s);
  f.Raw(std::string(kEndMarkerKey) + "\n");
}

// Appends the samples of buffers from..to, least significant byte first: the host's own order,
// so the sample memory is written as it stands.
bool WriteBinarySamples(FileStream& f, int from, int to)
{
  static_assert(std::endian::native == std::endian::little, "samples are written in place");
  for (int b = from; b <= to; ++b) {
    const BufferRecord& r = *g_bufferTable[b];
    const int64_t n = static_cast<int64_t>(r.samples_x) * r.samples_y;
    if (!r.samples || n <= 0 || AllocatedSampleCount(b) < n) return false;
    const size_t size = static_cast<size_t>(n) * 2;
    if (f.Write(r.samples, size) != size) return false;
  }
  return true;
}

bool WriteTextSamples(FileStream& f, int from, int to)
{
  for (int b = from; b <= to; ++b) {
    const BufferRecord& r = *g_bufferTable[b];
    const int64_t n = static_cast<int64_t>(r.samples_x) * r.samples_y;
    if (!r.samples || n <= 0) return false;
    std::string lines;
    lines.reserve(static_cast<size_t>(n) * 6);
    char number[16];
    for (int64_t i = 0; i < n; ++i) {
      const int len = FormatCInto(number, sizeof number, "%d\n", r.samples[i]);
      lines.append(number, static_cast<size_t>(len));
    }
    if (!f.Write(lines)) return false;
  }
  return !f.HasError();
}

bool WriteGridRecords(FileStream& f)
{
  const SpsGridInfo& g = g_gridSpectroscopy;
  int64_t total = static_cast<int64_t>(g.count) * g.points;
  if (total > g_spsDataArray.recordCount) total = g_spsDataArray.recordCount;
  std::vector<uint8_t> bytes(static_cast<size_t>(total) * 20);
  for (int64_t i = 0; i < total; ++i) {
    const SpectroscopyPoint& pt = g_spsDataArray.points[i];
    uint8_t* out = &bytes[static_cast<size_t>(i) * 20];
    std::memcpy(out, &pt.x, 4);  // the host is little-endian, as the files are
    std::memcpy(out + 4, &pt.y, 4);
    std::memcpy(out + 8, &pt.commanded, 4);
    out[12] = pt.direction;
    std::memcpy(out + 13, pt.reserved, 3);
    std::memcpy(out + 16, &pt.valid, 4);
  }
  return f.Write(bytes.data(), bytes.size()) == bytes.size();
}

bool HasComment()
{
  const std::string& text = CommentsText();
  return !text.empty() && text != "\r";
}

}  // namespace

int WriteDataFile(const std::string& path, int first, int last, bool attached, const ScanSettings& settings,
                  bool absoluteIds, std::string* reason)
{
  if (first < 0 || last >= MaxBuffers || first > last) return -1;
  HeaderText h;
  // The header names the file as written: an existing file of the name in another letter case is
  // the one the checked write replaces.
  WriteHeader(h, ResolvePathCase(path), first, last, attached, settings, absoluteIds);
  if (attached) {
    if (HasComment()) {
      const std::string& text = CommentsText();
      const size_t n = text.size() < kMaxCommentLength ? text.size() : kMaxCommentLength;
      h.Int("Comments", static_cast<int32_t>(n));
      h.Raw(text.substr(0, n));
    }
    h.Key("Data_section");
    h.Raw("\n");
  }
  // The file is written through the checked write: a write that fails leaves the file that was
  // there.
  // Text samples only in the one-file text form (".DAT"); temporary and undo files stay binary.
  const bool text = settings.SaveAsASCII && HasTextExtension(path);
  FileStream f;
  if (!attached || text) {
    if (!f.OpenChecked(path, true, reason)) return -1;
    bool ok = f.Write(h.Str());
    if (attached) {
      int from = 0;
      int to = 0;
      SampleRange(settings, first, last, from, to);
      ok = WriteTextSamples(f, from, to) && ok;
    }
    return (ok ? f.Commit(reason) : f.Discard(reason)) ? 0 : -1;
  }

  // One binary stream: the text part with the line ends a text-mode stream gives, then the
  // samples and the spectroscopy records directly behind it.
  if (!f.OpenChecked(path, false, reason)) return -1;
  bool ok = f.Write(WithCrLf(h.Str()));
  int from = 0;
  int to = 0;
  SampleRange(settings, first, last, from, to);
  ok = ok && WriteBinarySamples(f, from, to);
  bool gridWritten = false;
  for (int b = first; b <= last && ok && !gridWritten; ++b) {
    if (IsHeightType(g_bufferTable[b]->source_mode) && GridHasSpectra()) {
      ok = WriteGridRecords(f);
      gridWritten = true;
    }
  }
  return (ok ? f.Commit(reason) : f.Discard(reason)) ? 0 : -1;
}

int WriteSampleFile(const std::string& path, int first, const ScanSettings& settings, std::string* reason)
{
  if (first < 0 || first >= MaxBuffers) return -1;
  int from = 0;
  int to = 0;
  SampleRange(settings, first, first, from, to);
  FileStream f;
  if (!f.OpenChecked(path, settings.SaveAsASCII != 0, reason)) return -1;
  const bool ok = settings.SaveAsASCII ? WriteTextSamples(f, from, to) : WriteBinarySamples(f, from, to);
  return (ok ? f.Commit(reason) : f.Discard(reason)) ? 0 : -1;
}

int SaveCommentsFile(const std::string& path, std::string* reason)
{
  const std::string& text = CommentsText();
  if (text.empty()) return 0;
  FileStream f;
  if (!f.OpenChecked(path, true, reason)) return -1;
  const bool ok =
      f.Write(std::string_view(text.data(), text.size() < kMaxCommentLength ? text.size() : kMaxCommentLength));
  return (ok ? f.Commit(reason) : f.Discard(reason)) ? 0 : -1;
}

}  // namespace quorra
