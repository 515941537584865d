/*
 * Writes a spectroscopy page to a data or settings file: a signature, one key line per setting,
 * then the curves if asked for. SaveDataFile hands one KeyWriter down to the block writers, which
 * append to the same stream, so the order of calls is the order in the file. Each curve's "data"
 * line gives the number of points that follow, as text lines or as fixed-size records. The recent
 * files and the marks for unsaved curves are touched only after the commit at the end has
 * succeeded.
 */
#include "spectroscopy/spectroscopy_data_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "app/shell_state.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/keyword_line.h"
#include "data/microscope_file.h"
#include "platform/cformat.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"
#include "spectroscopy/curve_rebuilding.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/spectroscopy_point_record.h"
#include "spectroscopy/spectroscopy_profile.h"
#include "spectroscopy/sweep_definition.h"
#include "spectroscopy/text_lines.h"

namespace quorra {
namespace {

constexpr int kCommentSize = 489;
constexpr size_t kMaxFileLine = 508;
// Last column of a point in the text format: direction 0 gets the rising marker, any other
// direction the falling one, and an invalid point an 'x' whatever its direction.
constexpr unsigned char kRisingMarker = 0xBB;
constexpr unsigned char kFallingMarker = 0xAB;

// The key lines of the format: the key blank-padded to 14 characters, then the value.
class KeyWriter {
 public:
  explicit KeyWriter(FileStream& file) : f_(file) {}
  // The padding never cuts a key, and a key of 14 characters leaves no blank before its value:
  // "averaging_mode" with 1 becomes "averaging_mode1". Other keys hold blanks themselves, such as
  // "lb tip pos x". The value is therefore found by its column, not by the first blank, and a
  // longer key would shift it.
  void Int(const char* key, int32_t v) { f_.Print("%-14s%i\n", key, v); }
  void Float(const char* key, float v) { f_.Print("%-14s%f\n", key, static_cast<double>(v)); }
  // Exactly 1 is written as TRUE; any other value, 2 included, becomes FALSE.
  void Bool(const char* key, int32_t v) { f_.Print("%-14s%s\n", key, v == 1 ? "TRUE" : "FALSE"); }
  void Text(const char* key, const char* v) { f_.Print("%-14s%s\n", key, v); }
  void ChannelInt(const char* key, int channel, int32_t v) { f_.Print("%-14s%i %i\n", key, channel, v); }
  void ChannelFloat(const char* key, int channel, float v)
  {
    f_.Print("%-14s%i %f\n", key, channel, static_cast<double>(v));
  }
  FileStream& File() { return f_; }

 private:
  // Borrowed, so the stream must outlive the writer.
  FileStream& f_;
};

// The file keeps the 0x0E/0x0F stand-ins for line breaks so that a comment stays on its line.
std::string EncodeComment(const char* text)
{
  // Takes at most kCommentSize bytes and ends sooner at a null. Each break is replaced byte for
  // byte, CR LF becoming 0x0E 0x0F, so the length does not change.
  std::string out(text, strnlen(text, kCommentSize));
  for (char& c : out) {
    if (c == '\r') c = 0x0E;
    if (c == '\n') c = 0x0F;
  }
  return out;
}

// The buffer must hold at least PointsPerSweep points, as they are read without a check. Invalid
// points are written too, which keeps the number of entries equal to the count on the "data" line.
void WriteDataBlock(KeyWriter& w, const SpectroscopyPage& page, int buffer)
{
  const int n = PointsPerSweep(page);
  w.Int("data", n);
  const SpectroscopyPoint* points = page.buffers[buffer].points;
  FileStream& f = w.File();
  for (int i = 0; i < n; ++i) {
    const SpectroscopyPoint& p = points[i];
    if (page.ascii_format) {
      const unsigned char marker = !p.valid ? 'x' : p.direction == 0 ? kRisingMarker : kFallingMarker;
      f.Print("%e \t%e \t%c\n", static_cast<double>(p.x), static_cast<double>(p.y), marker);
    } else {
      // Records follow each other without separators, and the next key line starts right behind
      // the last one. The count on the "data" line times kPointRecordSize is what marks the end of
      // the block.
      uint8_t record[kPointRecordSize];
      EncodePoint(p, record);
      f.Write(record, sizeof record);
    }
  }
}

// The image coordinates that arrived with each electrochemistry point of a first-channel buffer.
void WriteImageCoordinates(KeyWriter& w, const SpectroscopyPage& page, int buffer)
{
  const int n = PointsPerSweep(page);
  w.Int("assoc_image_co", n);
  for (int i = 0; i < n; ++i) {
    const uint16_t* pair = page.imageCoordinates[buffer][i];
    if (page.ascii_format) {
      w.File().Print("%i %i\n", pair[0], pair[1]);
    } else {
      // Each coordinate goes out low byte first whatever the machine's byte order: 300, which is
      // 0x012C, becomes 2C 01.
      const uint8_t bytes[4] = {static_cast<uint8_t>(pair[0]), static_cast<uint8_t>(pair[0] >> 8),
                                static_cast<uint8_t>(pair[1]), static_cast<uint8_t>(pair[1] >> 8)};
      w.File().Write(bytes, 4);
    }
  }
}

void WriteBufferBlock(KeyWriter& w, const SpectroscopyPage& page, int b)
{
  // File names and stored points are kept per letter and shared by the channels, while the image
  // details and the bias target are kept per buffer.
  const int letter = b % kSpectroscopyLetters;
  const SpectroscopyBufferInfo& info = page.bufferInfo[b];
  w.Int("first_channel", page.first_channel);
  w.Int("buffer_id", b);
  w.Text("filename", page.fileNames[letter]);
  w.File().Print("%-14s%lf\n", "assoc_imid_ole", info.assoc_imid_ole);
  w.Text("assoc_image_n", info.assoc_image_n);
  w.Int("acq_tip_pos_x", info.acq_tip_pos_x);
  w.Int("acq_tip_pos_y", info.acq_tip_pos_y);
  w.Int("lb tip pos x", g_storedPoints[letter].x);
  w.Int("lb tip pos y", g_storedPoints[letter].y);
  w.Int("BiasAppliedTo", page.bufferTags[b].biasTarget);
  WriteDataBlock(w, page, b);
  if (page.pageKind == 1) {
    // Coordinates exist only for first-channel buffers, hence the test on b. Pages of kind 1 end
    // here, without blocks for further channels.
    if (b < kSpectroscopyLetters) WriteImageCoordinates(w, page, b);
    return;
  }
  const int32_t channelOn[3] = {0, page.store_aux, page.ch3_enabled};
  for (int channel = 1; channel < 3; ++channel) {
    // The companion curves of a letter lie 26 buffers apart: buffer 3 has its second channel in 29
    // and its third in 55. When b is already in a higher channel the sum can pass the last buffer,
    // so it is checked before use.
    const int other = b + 26 * channel;
    if (!channelOn[channel] || other >= kSpectroscopyBuffers) continue;
    w.Int("buffer_id", other);
    WriteDataBlock(w, page, other);
  }
}

void WriteLogLines(KeyWriter& w, const SpectroscopyPage& page, int channel)
{
  // These keys repeat for each channel; the channel number in front of the value tells them apart.
  w.ChannelInt("ylogaxis", channel, page.ylogaxis[channel]);
  w.ChannelFloat("input_low_log", channel, page.input_low_log[channel]);
  w.ChannelFloat("input_hi_log", channel, page.input_hi_log[channel]);
}

}  // namespace

// Returns 0 once the file is committed, or -1 when it cannot be opened or committed. Without
// withData only the settings are written; with it, either the first multipleBufferCount letters or
// the single buffer bufferIndex follows.
int SaveDataFile(SpectroscopyPage& page, const std::string& path, bool withData, int bufferIndex, bool allBuffers,
                 bool noRecentList, std::string* reason)
{
  // Written through the checked write: a failure leaves the old file.
  FileStream file;
  if (!file.OpenChecked(path, false, reason)) return -1;
  KeyWriter w(file);
  file.Print("%s\n", kFileSignature);
  w.Text("software", kSoftwareVersion);
  w.Int("FileVersion", 7);
  w.Text("op_mode", "SPECTROSCOPY");
  w.Int("Microscp_type", g_corvan2Electronics == 1 ? 1 : 0);
  // The z calibration and these parameters belong to the curves, so a settings file leaves them
  // out.
  if (withData) {
    w.Float("z_v_to_angs", page.z_v_to_angs);
    w.Float("max_z_volt", page.max_z_volt);
    w.Float("convers_coeff", page.convers_coeff);
    w.Float("Parameter_11", page.Parameter_11);
    w.Float("Parameter_22", page.Parameter_22);
  }
  if (page.profileName[0] != '\0') {
    w.Text("profile_name", page.profileName);
  } else {
    // The curves are still written so that nothing is lost; the reader will refuse the file
    // until a profile line is added, which the warning tells the user.
    ShowWarning(nullptr, "profile name =0 !!");
  }
  w.Text("date", g_dateText);
  w.Text("time", g_timeText);
  // The mode is that of the selected plot, clamped because it indexes one entry per channel.
  w.Int("iv_sub_mode", page.displayMode[std::clamp(page.selectedPlot, 0, 2)]);
  w.Int("cycle_preset", page.cycle_preset);
  w.Int("averaging_mode", page.averaging_mode);
  w.Int("num_format", 0);
  w.Bool("mult_sweep", page.mult_sweep);
  w.Bool("iv_log_scale", page.iv_log_scale);
  w.Float("output_low", page.output_low);
  w.Float("output_high", page.output_high);
  w.Float("out_dspl_low", page.out_dspl_low);
  w.Float("out_dspl_high", page.out_dspl_high);
  w.Float("input_low", page.input_low);
  w.Float("input_high", page.input_high);
  w.Int("user_channels", page.user_channels);
  w.Int("data_channels", page.data_channels);
  w.Int("pre_sweep_dly", page.sweep.pre_sweep_dly);
  w.Int("smooth_fctr", page.smooth_fctr);
  w.Float("input_limit", page.input_limit);
  // A view-only page applies no output: it writes output 1 back as its file said.
  const auto output1 = [&](int k, float own) {
    return page.viewOnly && page.fileOutput1Known[k] ? page.fileOutput1[k] : own;
  };
  // Entry 1 of the kept values belongs to this line and entry 0 to output1_value. Each is known or
  // unknown on its own, and an unknown one falls back to the page's present value.
  w.Float("iv_out_value", output1(1, GetOutput1Value(page)));
  w.Float("dwell_time", page.dwell_time);
  w.Float("output1_value", output1(0, page.controlValues[1]));
  w.Float("output2_value", page.controlValues[5]);
  w.Float("output3_value", page.controlValues[8]);
  w.Float("accu_factor_0", page.accu_factor_0);
  w.Float("accu_factor_1", page.accu_factor_1);
  w.Float("y_gain", page.y_gain);
  w.Int("fixed_index", page.fixed_index);
  w.Int("sweep_index", page.sweep_index);
  w.Int("sweep_dir", page.sweep_dir);
  file.Print("%-14s%i %i %i\n", "cursor_channel", 2, page.cursors[0], page.cursors[1]);
  file.Print("%-14s%i %i %i\n", "baseline_ch", 2, page.baselineCursors[0], page.baselineCursors[1]);
  w.Float("sweep_arg_1", page.sweep_arg_1);
  w.Float("sweep_arg_2", page.sweep_arg_2);
  w.Bool("file_incr", page.file_incr);
  w.Bool("auto_save", page.auto_save);
  w.Bool("store_all", page.store_all);
  w.Bool("store_aux", page.store_aux);
  w.Bool("ch3_enabled", page.ch3_enabled);
  w.Int("split_plot_id", page.split_plot_id);
  w.Bool("ascii_format", page.ascii_format);
  w.Bool("buffer_incr", page.buffer_incr);
  w.Bool("overlay", page.overlay);
  w.Int("overlay_mode", page.overlay_mode);
  w.Int("nr_overlay_buf", page.nr_overlay_buf);
  w.Bool("simult_scale", page.simult_scale);
  w.Bool("link_scale", page.link_scale);
  w.Bool("AdjXAllPlots", page.AdjXAllPlots);
  w.Bool("toggle_sweep", page.toggle_sweep);
  w.Bool("draw_grid", page.draw_grid);
  w.Int("connect_line", page.connect_line);
  w.Float("zero_interval", page.zero_interval);
  w.Bool("baseline_rel", page.baseline_rel);
  w.Bool("baserel_cursor", page.baserel_cursor);
  w.Float("sweep_arg_0", page.sweep_arg_0);
  w.Bool("deltaFenabled", page.deltaFenabled);
  w.Bool("IVservo_on", page.IVservo_on);
  w.Bool("IntegrateOn", page.IntegrateOn);
  w.Float("pulse_length_s", page.pulse_length_s);
  w.Float("pulse_ampl", page.pulse_ampl);
  w.Float("pulse_ampl2", page.pulse_ampl2);
  w.Float("pulse_ampl3", page.pulse_ampl3);
  w.Bool("active_cursor", page.active_cursor);
  const std::string comment = EncodeComment(page.comments);
  // An empty comment is written as one blank, so the line still has a value behind its key.
  w.Text("comments", comment.empty() ? " " : comment.c_str());
  WriteLogLines(w, page, 0);
  w.Int("aux_input_id", page.aux_input_id);
  w.Float("aux_input_lo", page.aux_input_lo);
  w.Float("aux_input_hi", page.aux_input_hi);
  w.Float("aux_displ_lo", page.aux_displ_lo);
  w.Float("aux_displ_hi", page.aux_displ_hi);
  WriteLogLines(w, page, 1);
  if (page.pageKind == 0) {
    w.Int("ch3_input_id", page.ch3_input_id);
    w.Float("ch3_input_lo", page.ch3_input_lo);
    w.Float("ch3_input_hi", page.ch3_input_hi);
    w.Float("ch3_displ_lo", page.ch3_displ_lo);
    w.Float("ch3_displ_hi", page.ch3_displ_hi);
    WriteLogLines(w, page, 2);
  }

  // A settings file names one buffer but carries no curve. An index that is no buffer leaves out
  // the buffer_id line and takes the first letter's file name. The overlay colours are written in
  // this branch only.
  if (!withData) {
    if (IsSpectroscopyBuffer(bufferIndex)) {
      w.Int("buffer_id", bufferIndex);
      w.Text("filename", page.fileNames[bufferIndex % kSpectroscopyLetters]);
    } else {
      w.Text("filename", page.fileNames[0]);
    }
    for (int i = 0; i < kSpectroscopyLetters; ++i)
      file.Print("%-14s%i %i\n", "overlay_color", i, page.overlayColors[i]);
  } else if (allBuffers) {
    // The count is held between 1 and the number of letters, so a count of 0 still writes one
    // block. Blocks always start at the first letter; bufferIndex is only recorded as the selected
    // buffer.
    const int count = std::clamp(page.multiBufferCount, 1, kSpectroscopyLetters);
    w.Int("multiple_buff", count);
    w.Int("buffer_id_sel", bufferIndex);
    for (int b = 0; b < count; ++b) WriteBufferBlock(w, page, b);
  } else if (IsSpectroscopyBuffer(bufferIndex)) {
    WriteBufferBlock(w, page, bufferIndex);
  }
  file.Print("%-14s\n", "last_entry");
  // This must come before the steps below: on a failed commit the curves keep their unsaved state
  // and the path stays out of the recent files.
  if (!file.Commit(reason)) return -1;
  // Only a file that was written enters the recent files.
  if (withData && !noRecentList) AddSpectroscopyRecentFile(page.pageKind, path.c_str());
  // Saving only the settings leaves the curves as unsaved as they were.
  // The file holds only the letters it wrote: the other letters' curves stay unsaved.
  if (withData) {
    // One bit per letter. A count of 3 gives (1 << 3) - 1 = 7, the first three letters; a single
    // buffer 3 gives 1 << 3 = 8. The clamp must match the one used for writing the blocks, or
    // letters that are not in the file would be marked as written.
    uint32_t letters = 0;
    if (allBuffers)
      letters = (1u << std::clamp(page.multiBufferCount, 1, kSpectroscopyLetters)) - 1;
    else if (IsSpectroscopyBuffer(bufferIndex))
      letters = 1u << (bufferIndex % kSpectroscopyLetters);
    MarkCurvesWritten(page, letters);
  }
  return 0;
}

}  // namespace quorra
