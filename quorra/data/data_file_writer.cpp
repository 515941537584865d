// Saving image data files: the keyword header, the comments, the samples and the grid
// spectroscopy records, in the one-file and split forms.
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

// Key padded with blanks to the 14 columns of a keyword line.
std::string Key(const char* key) {
  std::string k(key);
  if (k.size() < kKeyLength) k.append(kKeyLength - k.size(), ' ');
  return k;
}

void Int(FileStream& f, const char* key, int32_t v) { WriteIntEntry(f, Key(key).c_str(), v); }
void Float(FileStream& f, const char* key, float v) { WriteFloatEntry(f, Key(key).c_str(), v); }
void Bool(FileStream& f, const char* key, int32_t v) {
  WriteBoolEntry(f, Key(key).c_str(), static_cast<uint8_t>(v & 0xff));
}
void Text(FileStream& f, const char* key, const char* text) { f.Print("%s%s\n", Key(key).c_str(), text); }
void Double(FileStream& f, const char* key, double v) { f.Print("%s%lf\n", Key(key).c_str(), v); }

// A fixed text field written up to its terminator, never beyond its size.
template <size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Grid spectroscopy goes with a file when the array exists and holds at least one spectrum.
bool GridHasSpectra() {
  return g_spsDataArray.points != nullptr && g_gridSpectroscopy.count >= 1 &&
         g_gridSpectroscopy.points >= 1;
}

// The buffers whose samples a file holds: the range, or buffers 0 to buffer_arg_1 in series mode.
void SampleRange(const ScanSettings& settings, int first, int last, int& from, int& to) {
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

void WriteBufferBlock(FileStream& f, int b, int first, bool absoluteIds, const ScanSettings& s,
                      bool& gridWritten) {
  const BufferRecord& r = *g_bufferTable[b];
  Int(f, "buffer_id", absoluteIds ? b : b - first);
  Text(f, "buffername", Field(r.buffername).c_str());
  Float(f, "Transient_dely", r.Transient_dely);
  Text(f, "Date", Field(r.Date).c_str());
  Text(f, "time", Field(r.time).c_str());
  Double(f, "image_id_ole", r.image_id_ole);
  Int(f, "samples_y", r.samples_y);
  Int(f, "samples_x", r.samples_x);
  Int(f, "scan_dir", r.scan_dir);
  Float(f, "start_x", r.start_x);
  Float(f, "length_x", r.length_x * 10.0f);
  Float(f, "start_y", r.start_y);
  Float(f, "length_y", r.length_y * 10.0f);
  Float(f, "line_freq", r.line_freq);
  if (IsHeightType(r.source_mode) && GridHasSpectra() && !gridWritten) {
    const SpsGridInfo& g = g_gridSpectroscopy;
    f.Print("%s%i %i %i %i %i %i %i %i\n", Key("bulkdata").c_str(), 2, g.constant, 0, g.points,
            g.count, g.mode, g.step, 0);
    f.Print("%s%i %f %f %f %f %f %f %f %s %s\n", Key("bulksweepinfo").c_str(), 2, g.sweep[0],
            g.sweep[1], g.sweep[2], g.sweep[3], g.sweep[4], g.sweep[5], g.sweep[6],
            Field(g.text1).c_str(), Field(g.text2).c_str());
    gridWritten = true;
  }
  // Height data keep their display window in Angstrom on disk.
  const float zFactor = (IsHeightType(r.source_mode) && r.fft_flag == 0) ? r.z_unit_factor : 1.0f;
  Float(f, "co_window_lo", r.co_window_lo * zFactor);
  Float(f, "co_window_hi", r.co_window_hi * zFactor);
  Float(f, "y_mod_offset", r.y_mod_offset);
  Float(f, "y_mod_ampl", r.y_mod_ampl);
  Float(f, "setpoint", r.setpoint);
  Float(f, "tip_bias", r.tip_bias);
  if (s.buffer_mode != 0) {
    for (int k = 1; k < s.buffer_arg_1 + 1 && k < MaxBuffers; ++k)
      f.Print("%s%f\n", kBlankKey, static_cast<double>(g_bufferTable[k]->tip_bias));
  }
  Float(f, "force_setpnt", r.force_setpnt);
  Int(f, "BiasAppliedTo", r.BiasAppliedTo);
  Float(f, "time_constant", g_timeConstant);
  Float(f, "tilt_angle_zx", r.tilt_angle_zx);
  Float(f, "tilt_angle_zy", r.tilt_angle_zy);
  Float(f, "z_bias", r.z_bias);
  Float(f, "i_servo_gain", r.i_servo_gain);
  Float(f, "p_servo_gain", r.p_servo_gain);
  Float(f, "servo_range", r.servo_range);
  Float(f, "3D_height", r.view3d_height);
  Float(f, "3D_z_scaling", r.view3d_z_scaling);
  Float(f, "3D_lightfrac", r.view3d_lightfrac);
  Float(f, "3D_heightfrac", r.view3d_heightfrac);
  Float(f, "3D_lightrot_x", r.view3d_lightrot[0]);
  Float(f, "3D_lightrot_y", r.view3d_lightrot[1]);
  Float(f, "3D_lightrot_z", r.view3d_lightrot[2]);
  Float(f, "3D_xyzrot_x", r.view3d_xyzrot[0]);
  Float(f, "3D_xyzrot_y", r.view3d_xyzrot[1]);
  Float(f, "3D_xyzrot_z", r.view3d_xyzrot[2]);
  Int(f, "3D_resolution", r.view3d_resolution);
  Int(f, "3D_color_mode", r.view3d_color_mode);
  Int(f, "3D_draw_mode", r.view3d_draw_mode);
  Bool(f, "rt_smooth", r.rt_smooth);
  Bool(f, "rt_median", r.rt_median);
  Int(f, "collect_mode", r.collect_mode);
  Int(f, "source_mode", r.source_mode);
  Float(f, "modulation", r.modulation);
  Float(f, "modulationHigh", r.modulationHigh);
  Text(f, "line_descript", Field(r.line_descript).c_str());
  Float(f, "scan_rot", r.scan_rot);
  Bool(f, "square_scan", r.square_scan);
  Bool(f, "stm_log_on", r.stm_log_on);
  Bool(f, "low_Ve_range", r.low_Ve_range);
  Int(f, "3D_draw_ax", r.view3d_draw_ax);
  Bool(f, "3D_birds_view", r.view3d_birds_view);
  Int(f, "drawmode", r.drawmode);
  Int(f, "linefit_order", r.linefit_order);
  Float(f, "DisplayTiltX", r.DisplayTiltX);
  Float(f, "DisplayTiltY", r.DisplayTiltY);
  Int(f, "scale_mode", r.scale_mode);
  Float(f, "Input_filter", r.Input_filter);
  Int(f, "Prog_inp_gain", r.Prog_inp_gain);
  Bool(f, "driftcorrectO", r.driftcorrectO);
  Float(f, "driftcorrectX", r.driftcorrectX);
  Float(f, "driftcorrectY", r.driftcorrectY);
  Bool(f, "average_input", s.average_input);
  Bool(f, "smooth_scan", s.smooth_scan);
  if (r.source_mode == kScriptDataType) {
    Int(f, "ExSourceMode", r.ExSourceMode);
    Text(f, "ExSourceLabel", Field(r.ExSourceLabel).c_str());
    Text(f, "ExSourceZUnit", Field(r.ExSourceZUnit).c_str());
    Float(f, "ExSourceZFac", r.ExSourceZFac);
    Bool(f, "ExSourceZBiP", r.ExSourceZBiP);
  }
  // The key is followed by a blank, so these values start one column later than usual.
  f.Print("%s %2i %2i", Key("FilterHistory").c_str(), r.filter_history_index, 8);
  for (uint8_t code : r.filter_history) f.Print(" %2i", code);
  f.Print("\n");
}

void WriteHeader(FileStream& f, const std::string& path, int first, int last, bool attached,
                 const ScanSettings& s, bool absoluteIds) {
  const BufferRecord& ref = *g_bufferTable[first];
  const float* p = ref.calibration.values;
  f.Print("%s\n", kFileSignature);
  Text(f, "software", kSoftwareVersion);
  Text(f, "filename", path.c_str());
  if (absoluteIds) Int(f, "buffer_id", first);
  Double(f, "image_id_ole", ref.image_id_ole);
  if (attached) Text(f, "Data_type", "attached");
  Text(f, "op_mode", ref.op_mode == 'S' ? "STM" : ref.op_mode == 'A' ? "AFM" : "UNKNOWN");
  f.Print("%s%c\n", Key("sub_mode").c_str(), ref.sub_mode);
  for (int n = 0; n <= 19; ++n) Float(f, CalibrationKey(n), p[n]);
  Float(f, "histogr_thresh", ref.histogr_thresh);
  Float(f, CalibrationKey(22), p[22]);
  for (int n = 25; n <= 34; ++n) Float(f, CalibrationKey(n), p[n]);
  f.Print("%s\n", Key("Approach_par").c_str());
  for (float v : g_approachParameters[0].values) f.Print("%s%f\n", kBlankKey, static_cast<double>(v));
  Int(f, "comp_entry", s.comp_entry);
  Text(f, "Color_file", Field(g_settingsFileNames.colorTable).c_str());
  Int(f, "num_format", 0);
  Float(f, "aux_from", g_esdRamp[0]);
  Float(f, "aux_to", g_esdRamp[1]);
  Float(f, "aux_dwell", g_esdRamp[2]);
  Float(f, "aux_step", g_esdRamp[3]);
  Bool(f, "tip_restore", s.tip_restore);
  Bool(f, "tip_lift", s.tip_lift);
  Bool(f, "auto_adjust", s.auto_adjust);
  Int(f, "ScanPreset", s.ScanPreset);
  Bool(f, "up_dwn_toggle", s.up_dwn_toggle);
  Int(f, "buffer_mode", s.buffer_mode);
  if (s.buffer_mode != 0) {
    Int(f, "buffer_arg_1", static_cast<int32_t>(s.buffer_arg_1));
    Int(f, "buffer_arg_2", g_bufferTable[1]->samples_x);
  }
  if (s.atomtrack_on) {
    f.Print("%s%0.2f %0.2f %0.2f 0\n", Key("atomtrackhdr").c_str(),
            static_cast<double>(g_atomTrackHeader[0]), static_cast<double>(g_atomTrackHeader[1]),
            static_cast<double>(g_atomTrackHeader[2]));
  }
  bool gridWritten = false;
  for (int b = first; b <= last; ++b) WriteBufferBlock(f, b, first, absoluteIds, s, gridWritten);
  f.Print("%s\n", kEndMarkerKey);
}

// Appends the samples of buffers from..to, least significant byte first.
bool WriteBinarySamples(FileStream& f, int from, int to) {
  std::vector<uint8_t> bytes;
  for (int b = from; b <= to; ++b) {
    const BufferRecord& r = *g_bufferTable[b];
    const int64_t n = static_cast<int64_t>(r.samples_x) * r.samples_y;
    if (!r.samples || n <= 0) return false;
    bytes.resize(static_cast<size_t>(n) * 2);
    for (int64_t i = 0; i < n; ++i) {
      bytes[2 * i] = static_cast<uint8_t>(r.samples[i] & 0xff);
      bytes[2 * i + 1] = static_cast<uint8_t>(r.samples[i] >> 8);
    }
    if (f.Write(bytes.data(), bytes.size()) != bytes.size()) return false;
  }
  return true;
}

bool WriteTextSamples(FileStream& f, int from, int to) {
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

bool WriteGridRecords(FileStream& f) {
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

bool HasTextExtension(const std::string& path) {
  if (path.size() < 4) return false;
  const std::string ext = path.substr(path.size() - 4);
  return ext == ".DAT" || ext == ".dat" || ext == ".Dat";
}

bool HasComment() {
  const std::string& text = CommentsText();
  return !text.empty() && text != "\r";
}

}  // namespace

int WriteDataFile(const std::string& path, int first, int last, bool attached,
                  const ScanSettings& settings, bool absoluteIds) {
  if (first < 0 || last >= MaxBuffers || first > last) return -1;
  FileStream f(path, "wt");
  if (!f.IsOpen()) return -1;
  WriteHeader(f, path, first, last, attached, settings, absoluteIds);
  if (!attached) return f.Close() ? 0 : -1;

  if (HasComment()) {
    const std::string& text = CommentsText();
    const size_t n = text.size() < kMaxCommentLength ? text.size() : kMaxCommentLength;
    Int(f, "Comments", static_cast<int32_t>(n));
    f.Write(std::string_view(text.data(), n));
  }
  f.Print("%s\n", Key("Data_section").c_str());
  // Text samples only in the one-file text form (".DAT"); temporary and undo files stay binary.
  const bool text = settings.SaveAsASCII && HasTextExtension(path);
  int from = 0;
  int to = 0;
  SampleRange(settings, first, last, from, to);
  if (text) {
    const bool ok = WriteTextSamples(f, from, to);
    return f.Close() && ok ? 0 : -1;
  }
  if (!f.Close()) return -1;

  // Binary samples go behind the text part, written through a binary stream.
  FileStream bin(path, "r+b");
  if (!bin.IsOpen() || !bin.Seek(0, SEEK_END)) return -1;
  bool ok = WriteBinarySamples(bin, from, to);
  bool gridWritten = false;
  for (int b = first; b <= last && ok && !gridWritten; ++b) {
    if (IsHeightType(g_bufferTable[b]->source_mode) && GridHasSpectra()) {
      ok = WriteGridRecords(bin);
      gridWritten = true;
    }
  }
  return bin.Close() && ok ? 0 : -1;
}

int WriteSampleFile(const std::string& path, int first, const ScanSettings& settings) {
  if (first < 0 || first >= MaxBuffers) return -1;
  int from = 0;
  int to = 0;
  SampleRange(settings, first, first, from, to);
  if (settings.SaveAsASCII) {
    FileStream f(path, "wt");
    if (!f.IsOpen()) return -1;
    const bool ok = WriteTextSamples(f, from, to);
    return f.Close() && ok ? 0 : -1;
  }
  FileStream f(path, "wb");
  if (!f.IsOpen()) return -1;
  const bool ok = WriteBinarySamples(f, from, to);
  return f.Close() && ok ? 0 : -1;
}

int SaveCommentsFile(const std::string& path) {
  const std::string& text = CommentsText();
  if (text.empty()) return 0;
  FileStream f(path, "wt");
  if (!f.IsOpen()) return -1;
  f.Write(std::string_view(text.data(), text.size() < kMaxCommentLength ? text.size() : kMaxCommentLength));
  return f.Close() ? 0 : -1;
}

}  // namespace quorra
