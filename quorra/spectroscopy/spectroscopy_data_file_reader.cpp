// The reader of the spectroscopy data files: one pass over the key lines, the data blocks read
// where their `data` line stands, then the page brought into line with what was read.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "app/file_list_commands.h"
#include "control/controller_base.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/microscope_file.h"
#include "data/settings_names.h"
#include "platform/cformat.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"
#include "platform/window_registry.h"
#include "spectroscopy/buffer_matrix.h"
#include "spectroscopy/curve_rebuilding.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_cursors.h"
#include "spectroscopy/page_refresh.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/page_tools.h"
#include "spectroscopy/parameter_controls.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_data_file.h"
#include "spectroscopy/spectroscopy_point_record.h"
#include "spectroscopy/spectroscopy_profile.h"
#include "spectroscopy/sweep_definition.h"
#include "spectroscopy/text_lines.h"

namespace quorra {
namespace {

// A whole number from a file's float: limited to what an int holds, 0 for one that is no number.
int32_t WholeOf(float value)
{
  return std::isfinite(value) ? static_cast<int32_t>(std::clamp(value, -2.0e9f, 2.0e9f)) : 0;
}

constexpr size_t kMaxLine = 508;
// The scanner calibration a data file was taken with, in the order of the page's copies.
constexpr const char* kScannerKeys[5] = {"z_v_to_angs", "max_z_volt", "convers_coeff", "Parameter_11", "Parameter_22"};
constexpr int kKeyWidth = 14;
// Every key of the format: those the writer writes and the older ones the reader still takes.
constexpr const char* kFormatKeys[] = {
    "software",       "FileVersion",    "op_mode",        "Microscp_type",  "z_v_to_angs",    "max_z_volt",
    "convers_coeff",  "Parameter_11",   "Parameter_22",   "profile_name",   "date",           "time",
    "iv_sub_mode",    "cycle_preset",   "averaging_mode", "num_format",     "mult_sweep",     "iv_log_scale",
    "output_low",     "output_high",    "out_dspl_low",   "out_dspl_high",  "input_low",      "input_high",
    "user_channels",  "data_channels",  "pre_sweep_dly",  "smooth_fctr",    "input_limit",    "iv_out_value",
    "dwell_time",     "output1_value",  "output2_value",  "output3_value",  "accu_factor_0",  "accu_factor_1",
    "y_gain",         "fixed_index",    "sweep_index",    "sweep_dir",      "cursor_channel", "baseline_ch",
    "sweep_arg_1",    "sweep_arg_2",    "file_incr",      "auto_save",      "store_all",      "store_aux",
    "ch3_enabled",    "split_plot_id",  "ascii_format",   "buffer_incr",    "overlay",        "overlay_mode",
    "nr_overlay_buf", "simult_scale",   "link_scale",     "AdjXAllPlots",   "toggle_sweep",   "draw_grid",
    "connect_line",   "zero_interval",  "baseline_rel",   "baserel_cursor", "sweep_arg_0",    "deltaFenabled",
    "IVservo_on",     "IntegrateOn",    "pulse_length_s", "pulse_ampl",     "pulse_ampl2",    "pulse_ampl3",
    "active_cursor",  "comments",       "ylogaxis",       "input_low_log",  "input_hi_log",   "aux_input_id",
    "aux_input_lo",   "aux_input_hi",   "aux_displ_lo",   "aux_displ_hi",   "ch3_input_id",   "ch3_input_lo",
    "ch3_input_hi",   "ch3_displ_lo",   "ch3_displ_hi",   "buffer_id",      "filename",       "overlay_color",
    "multiple_buff",  "buffer_id_sel",  "first_channel",  "assoc_imid_ole", "assoc_image_id", "assoc_image_n",
    "acq_tip_pos_x",  "acq_tip_pos_y",  "lb tip pos x",   "lb tip pos y",   "lb valid list",  "BiasAppliedTo",
    "data",           "assoc_image_co", "last_entry"};

// Whether the line's first 14 characters are a key of the format, blank-padded.
bool BeginsWithAKey(const std::string& line)
{
  if (line.size() < static_cast<size_t>(kKeyWidth)) return false;
  return std::any_of(std::begin(kFormatKeys), std::end(kFormatKeys), [&](const char* key) {
    const size_t n = std::strlen(key);
    return line.compare(0, n, key) == 0 && line.find_first_not_of(' ', n) >= static_cast<size_t>(kKeyWidth);
  });
}

// How one pass over the lines ended.
enum class Pass { More, End, Fail };

// File names keep every letter, Latin-1 included; only what no file name may hold is removed.
void RemoveForbiddenNameCharacters(std::string& name)
{
  name.erase(std::remove_if(name.begin(), name.end(),
                            [](char c) {
                              const auto u = static_cast<unsigned char>(c);
                              return u < 16 || std::strchr("\\/:*?\"|<>", c) != nullptr;
                            }),
             name.end());
}

// A profile name from a file names a file in "Plots/" only: no folders, no way up.
void RemovePathParts(std::string& name)
{
  name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\'; }), name.end());
  for (size_t at; (at = name.find("..")) != std::string::npos;) name.erase(at, 2);
}

class SpsFileReader {
 public:
  SpsFileReader(SpectroscopyPage& page, FileStream& file, const std::string& path, int target, int* otherChannel,
                int* selectBuffer)
      : page_(page), file_(file), path_(path), target_(target), other_(otherChannel), select_(selectBuffer)
  {}

  int Run();
  // Reads the header only as far as the profile name and changes nothing: the refusal the reading
  // would end with on this page (another profile or scanner), or 0.
  int Refusal();

 private:
  // A line as wide as a key or wider begins with the padded key; a shorter one (written by hand)
  // is the key itself, trailing blanks aside.
  bool Is(const char* key) const
  {
    if (Short()) {
      const size_t n = std::strlen(key);
      return line_.compare(0, n, key) == 0 && line_.find_first_not_of(' ', n) == std::string::npos;
    }
    return std::strncmp(line_.c_str(), PadKey(key), kKeyWidth) == 0;
  }
  bool Short() const { return line_.size() < static_cast<size_t>(kKeyWidth); }
  // A header key counts where its padded form begins the line. A line that begins with no key of
  // the format (a hand-edited one) is searched for it anywhere, the value still read from column
  // 14. A line that begins with a key is that key's alone: a comment, a file name or an image name
  // may hold the words of a header key ("output_low    was -3 V"), and they are its text.
  bool Has(const char* key) const
  {
    if (Short()) return false;
    if (Is(key)) return true;
    return !keyed_ && line_.find(PadKey(key)) != std::string::npos;
  }
  // Reads the next key line; false at the end of the file or on a line that cannot be read.
  TextLineStatus NextLine()
  {
    const TextLineStatus status = ReadTextLine(file_, line_, kMaxLine);
    keyed_ = status == TextLineStatus::Line && BeginsWithAKey(line_);
    return status;
  }
  static const char* PadKey(const char* key)
  {
    static thread_local char padded[kKeyWidth + 1];
    std::snprintf(padded, sizeof padded, "%-14s", key);
    return padded;
  }
  const char* Value() const { return line_.size() > static_cast<size_t>(kKeyWidth) ? line_.c_str() + kKeyWidth : ""; }
  int Int() const { return LeadingIntC(Value()); }
  float Float() const
  {
    float v = 0;
    ScanC(Value(), "%f", &v);
    return v;
  }
  int32_t Bool() const { return Value()[0] == 'T' ? 1 : 0; }
  int CurrentOrZero() const { return IsSpectroscopyBuffer(current_) ? current_ : 0; }
  // Buffers are emptied only once the file's profile and scanner were accepted.
  void EnsureCleared()
  {
    if (target_ == -1 && !cleared_) ClearAllBuffers(page_);
    cleared_ = true;
  }

  // The page's copy of scanner value i (z sensitivity, maximum z voltage, conversion, z percent,
  // maximum bias). A point-spectroscopy page takes them with the profile, once they were checked
  // against the current image; an electrochemistry page has no such check and takes them at once.
  float* PageScannerValue(int i) const
  {
    float* values[5] = {&page_.z_v_to_angs, &page_.max_z_volt, &page_.convers_coeff, &page_.Parameter_11,
                        &page_.Parameter_22};
    return values[i];
  }
  // Which of the five scanner keys the line holds, or -1.
  int ScannerKey() const
  {
    for (int i = 0; i < 5; ++i)
      if (Has(kScannerKeys[i])) return i;
    return -1;
  }
  void ScannerValue(int i)
  {
    if (i == 0) scannerValues_ = true;
    scanner_[i] = Float();
    if (page_.pageKind == 1 && !checkOnly_) *PageScannerValue(i) = scanner_[i];
  }

  Pass Line();
  Pass FirstGroup(bool& handled);
  Pass SecondGroup();
  Pass ProfileName();
  void BufferId(int v);
  Pass DataBlock();
  Pass ImageCoordinates();
  Pass CutShort();  // a binary block ended with the file: reading stops, what was read stays
  void AfterReading();

  SpectroscopyPage& page_;
  FileStream& file_;
  const std::string& path_;
  int target_;
  int* other_;
  int* select_;
  std::string line_;
  bool keyed_ = false;  // the line begins with a key of the format
  int current_ = 0;
  int result_ = 0;
  bool cleared_ = false;
  bool checkOnly_ = false;
  bool scannerValues_ = false;
  float scanner_[5] = {};
  bool profileTaken_ = false;
  bool multi_ = false;
  bool oldSecondChannel_ = false;    // an old second-channel mark waits for its block
  int oldSecondChannelBuffer_ = -1;  // the buffer its block went to
  bool dataRead_ = false;
  bool cutShort_ = false;  // a data block ended with the file
  bool userChannels_ = false;
  bool baselines_ = false;
  bool modeChanged_ = false;
  int splitPlot_ = -1;
};

int SpsFileReader::Run()
{
  *select_ = -1;
  *other_ = 0;
  page_.IntegrateOn = 0;
  page_.IVservo_on = 0;
  page_.sweep_arg_0 = 0;
  page_.toggle_sweep = 0;
  page_.fileVersion = 0;
  page_.softwareNumber = 0;
  page_.fileMicroscopeType = 0;
  page_.fileOutput1Known[0] = page_.fileOutput1Known[1] = 0;
  for (;;) {
    if (NextLine() != TextLineStatus::Line) return kSpsFileUnreadable;
    const Pass pass = Line();
    if (pass == Pass::Fail) return result_;
    if (pass == Pass::End) break;
  }
  AfterReading();
  // What was read is kept, but the file is not whole: its reader is told.
  if (cutShort_)
    ShowWarning(nullptr, FormatC("SPS file is cut short; its last curve is incomplete:\n%s", path_.c_str()).c_str());
  return result_;
}

int SpsFileReader::Refusal()
{
  checkOnly_ = true;
  while (NextLine() == TextLineStatus::Line) {
    if (Has("software") && !std::strstr(Value(), "2002")) return 0;
    if (Has("profile_name")) return ProfileName() == Pass::Fail ? result_ : 0;
    if (Is("data") || Is("last_entry")) return 0;
    if (const int i = ScannerKey(); i >= 0) ScannerValue(i);
  }
  return 0;
}

Pass SpsFileReader::CutShort()
{
  cutShort_ = true;
  return Pass::End;
}

Pass SpsFileReader::Line()
{
  // The header keys need a line of their full width.
  if (Short()) return SecondGroup();
  bool handled = false;
  const Pass first = FirstGroup(handled);
  if (handled) return first;
  return SecondGroup();
}

Pass SpsFileReader::FirstGroup(bool& handled)
{
  handled = true;
  SpectroscopyPage& p = page_;
  const bool ec = p.pageKind == 1;
  if (Has("software")) {
    if (!std::strstr(Value(), "2002")) {
      result_ = kSpsFileBadSoftware;
      return Pass::Fail;
    }
    if (std::strstr(Value(), "5.") && std::strlen(Value()) > 8)
      p.softwareNumber = static_cast<float>(LeadingDoubleC(Value() + 8));
  } else if (Has("FileVersion")) {
    p.fileVersion = Int();
  } else if (Is("Microscp_type")) {
    p.fileMicroscopeType = Int() > 0 ? 1 : 0;
  } else if (const int i = ScannerKey(); i >= 0) {
    ScannerValue(i);
  } else if (Has("profile_name")) {
    return ProfileName();
  } else if (Has("output1_value")) {
    if (p.microscopeLetter == 'A' || ec) {
      p.controlValues[1] = Float();
    } else {
      p.fileOutput1[0] = Float();
      p.fileOutput1Known[0] = 1;
    }
  } else if (Has("iv_out_value")) {
    p.fileOutput1[1] = Float();
    p.fileOutput1Known[1] = 1;
  } else if (Has("output2_value")) {
    if (ec) p.controlValues[5] = Float();
  } else if (Has("output3_value")) {
    if (ec) p.controlValues[8] = Float();
  } else if (Has("sweep_dir")) {
    const int v = Int();
    if ((v == kSweepLoop && !p.profile.options[5]) || ((v == 310 || v == 311) && !p.profile.options[6]))
      ShowWarning(nullptr, "Sweep direction not supported: Verify .pro file then reselect sweep direction");
    else
      p.sweep_dir = v;
  } else if (Has("iv_sub_mode")) {
    const int v = std::clamp(Int(), 0, 3);
    if (v != p.displayMode[0]) modeChanged_ = true;
    p.displayMode[0] = v;
  } else if (Has("output_low")) {
    p.output_low = Float();
  } else if (Has("output_high")) {
    p.output_high = Float();
  } else if (Has("out_dspl_low")) {
    p.out_dspl_low = Float();
  } else if (Has("out_dspl_high")) {
    p.out_dspl_high = Float();
  } else if (Has("input_low")) {
    p.input_low = Float();
  } else if (Has("input_high")) {
    p.input_high = Float();
  } else if (Has("input_limit")) {
    p.input_limit = Float();
  } else if (Has("accu_factor_0")) {
    p.accu_factor_0 = Float();
  } else if (Has("accu_factor_1")) {
    p.accu_factor_1 = Float();
  } else if (Has("dwell_time")) {
    p.dwell_time = Float();
  } else if (Has("cycle_preset")) {
    p.cycle_preset = Int();
  } else if (Has("averaging_mode")) {
    p.averaging_mode = Int();
  } else if (Has("fixed_index")) {
    p.fixed_index = Int();
  } else if (Has("sweep_index")) {
    // Taken as written: START refuses a control that cannot be swept ("invalid sweep id").
    p.sweep_index = Int();
  } else if (Has("mult_sweep")) {
    p.mult_sweep = static_cast<uint8_t>(Bool());
  } else if (Has("iv_log_scale")) {
    p.iv_log_scale = static_cast<uint8_t>(Bool());
  } else if (Has("ascii_format")) {
    p.ascii_format = Bool();
  } else if (Has("y_gain")) {
    if (p.gainDependence) p.y_gain = Float();
  } else if (Is("BiasAppliedTo")) {
    EnsureCleared();
    p.bufferTags[CurrentOrZero()].biasTarget = Int();
  } else if (Has("buffer_id_sel")) {
    if (Int() >= 0) *select_ = Int();
  } else if (Has("buffer_id")) {
    BufferId(Int());
  } else if (Has("aux_input_id")) {
    if (!ec) p.aux_input_id = Int();
  } else if (Has("ch3_input_id")) {
    if (!ec) p.ch3_input_id = Int();
  } else if (Has("aux_input_lo")) {
    p.aux_input_lo = Float();
  } else if (Has("aux_input_hi")) {
    p.aux_input_hi = Float();
  } else if (Has("aux_displ_lo")) {
    p.aux_displ_lo = Float();
  } else if (Has("aux_displ_hi")) {
    p.aux_displ_hi = Float();
  } else if (Has("ch3_input_lo")) {
    p.ch3_input_lo = Float();
  } else if (Has("ch3_input_hi")) {
    p.ch3_input_hi = Float();
  } else if (Has("ch3_displ_lo")) {
    p.ch3_displ_lo = Float();
  } else if (Has("ch3_displ_hi")) {
    p.ch3_displ_hi = Float();
  } else {
    handled = false;
  }
  return Pass::More;
}

Pass SpsFileReader::SecondGroup()
{
  SpectroscopyPage& p = page_;
  struct BoolKey {
    const char* key;
    int32_t* field;
  };
  const BoolKey bools[] = {{"file_incr", &p.file_incr},
                           {"auto_save", &p.auto_save},
                           {"store_all", &p.store_all},
                           {"buffer_incr", &p.buffer_incr},
                           {"overlay", &p.overlay},
                           {"simult_scale", &p.simult_scale},
                           {"link_scale", &p.link_scale},
                           {"AdjXAllPlots", &p.AdjXAllPlots},
                           {"draw_grid", &p.draw_grid},
                           {"baseline_rel", &p.baseline_rel},
                           {"baserel_cursor", &p.baserel_cursor},
                           {"store_aux", &p.store_aux},
                           {"ch3_enabled", &p.ch3_enabled},
                           {"active_cursor", &p.active_cursor},
                           {"IntegrateOn", &p.IntegrateOn}};
  for (const BoolKey& b : bools) {
    if (Is(b.key)) {
      *b.field = Bool();
      return Pass::More;
    }
  }
  struct FloatKey {
    const char* key;
    float* field;
  };
  const FloatKey floats[] = {{"zero_interval", &p.zero_interval},   {"sweep_arg_0", &p.sweep_arg_0},
                             {"sweep_arg_1", &p.sweep_arg_1},       {"sweep_arg_2", &p.sweep_arg_2},
                             {"pulse_length_s", &p.pulse_length_s}, {"pulse_ampl", &p.pulse_ampl},
                             {"pulse_ampl2", &p.pulse_ampl2},       {"pulse_ampl3", &p.pulse_ampl3}};
  for (const FloatKey& f : floats) {
    if (Is(f.key)) {
      *f.field = Float();
      return Pass::More;
    }
  }
  const int letter = IsSpectroscopyBuffer(current_) ? current_ : -1;
  if (Is("ylogaxis") || Is("input_low_log") || Is("input_hi_log")) {
    int channel = -1;
    float value = 0;
    ScanC(Value(), "%i %f", &channel, &value);
    if (channel >= 0 && channel <= 2) {
      if (Is("ylogaxis"))
        p.ylogaxis[channel] = WholeOf(value);
      else if (Is("input_low_log"))
        p.input_low_log[channel] = value;
      else
        p.input_hi_log[channel] = value;
    }
  } else if (Is("multiple_buff")) {
    p.multiBufferCount = std::clamp(Int(), 1, kSpectroscopyLetters);
    multi_ = true;
  } else if (Is("lb tip pos x") || Is("lb tip pos y")) {
    if (current_ >= 0 && current_ < kSpectroscopyLetters) {
      const int32_t v = WholeOf(Float());
      (Is("lb tip pos x") ? g_storedPoints[current_].x : g_storedPoints[current_].y) = v;
    }
  } else if (Is("acq_tip_pos_x") || Is("acq_tip_pos_y")) {
    EnsureCleared();
    if (letter >= 0) {
      SpectroscopyBufferInfo& info = p.bufferInfo[current_];
      (Is("acq_tip_pos_x") ? info.acq_tip_pos_x : info.acq_tip_pos_y) = static_cast<int16_t>(Int());
    }
  } else if (Is("first_channel")) {
    p.first_channel = Int();
  } else if (Is("assoc_image_id")) {
    EnsureCleared();
    unsigned long long seconds = 0;
    ScanC(Value(), "%llx", &seconds);
    if (letter >= 0) p.bufferInfo[current_].assoc_imid_ole = static_cast<uint32_t>(seconds) / 86400.0 + 25569.0;
  } else if (Is("assoc_imid_ole")) {
    EnsureCleared();
    double v = 0;
    ScanC(Value(), "%lf", &v);
    if (letter >= 0) p.bufferInfo[current_].assoc_imid_ole = v;
  } else if (Is("assoc_image_n")) {
    EnsureCleared();
    if (letter >= 0) {
      char* name = p.bufferInfo[current_].assoc_image_n;
      std::strncpy(name, Value(), 255);
      name[255] = '\0';
    }
  } else if (Is("user_channels") || Is("data_channels")) {
    const int v = Int();
    // A count the buffers cannot hold ends the reading; an odd one is taken rounded down.
    if (v < 1 || v > kMaxSweepPoints) return Pass::End;
    if (Is("user_channels")) {
      p.user_channels = v & ~1;
      userChannels_ = true;
    } else {
      p.data_channels = v & ~1;
    }
  } else if (Is("pre_sweep_dly")) {
    p.sweep.pre_sweep_dly = Int();
  } else if (Is("smooth_fctr")) {
    p.smooth_fctr = Int();
  } else if (Is("nr_overlay_buf")) {
    p.nr_overlay_buf = Int();
  } else if (Is("overlay_mode")) {
    // Files of earlier versions of this program hold 0 for "Previous" and 1 for "Selection".
    const int mode = Int();
    p.overlay_mode = mode == 0 ? kOverlayPrevious : mode == 1 ? kOverlaySelection : mode;
  } else if (Is("toggle_sweep")) {
    if (p.profile.options[4]) p.toggle_sweep = Bool();
  } else if (Is("connect_line")) {
    p.connect_line = Int();
  } else if (Is("split_plot_id")) {
    splitPlot_ = std::clamp(Int(), 0, 3);
  } else if (Is("filename")) {
    if (p.fileVersion > 0 && letter >= 0 && letter < kSpectroscopyLetters) {
      std::string name = Value();
      RemoveForbiddenNameCharacters(name);
      std::strncpy(p.fileNames[letter], name.c_str(), 254);
      p.fileNames[letter][254] = '\0';
    }
  } else if (Is("deltaFenabled")) {
    p.deltaFenabled = static_cast<uint8_t>(Bool());
  } else if (Is("IVservo_on")) {
    if (p.profile.options[2]) p.IVservo_on = Bool();
  } else if (Is("cursor_channel") || Is("baseline_ch")) {
    int skipped = 0, first = 0, second = 0;
    ScanC(Value(), "%i %i %i", &skipped, &first, &second);
    int32_t* cursors = Is("cursor_channel") ? p.cursors : p.baselineCursors;
    cursors[0] = first;
    cursors[1] = second;
    if (Is("baseline_ch")) baselines_ = true;
  } else if (Is("comments")) {
    std::string text = line_.size() > static_cast<size_t>(kKeyWidth) ? Value() : "";
    for (char& c : text) {
      if (c == 0x0E) c = '\r';
      if (c == 0x0F) c = '\n';
    }
    std::strncpy(p.comments, text.c_str(), sizeof p.comments - 1);
    p.comments[sizeof p.comments - 1] = '\0';
  } else if (Is("data")) {
    return DataBlock();
  } else if (Is("assoc_image_co")) {
    return ImageCoordinates();
  } else if (Is("overlay_color")) {
    int index = -1, colour = 0;
    ScanC(Value(), "%i %i", &index, &colour);
    if (index >= 0 && index < kSpectroscopyLetters) p.overlayColors[index] = colour;
  } else if (Is("last_entry")) {
    return Pass::End;
  }
  return Pass::More;
}

Pass SpsFileReader::ProfileName()
{
  SpectroscopyPage& p = page_;
  if (p.pageKind == 0) {
    const BufferRecord* image = g_bufferTable[std::clamp(g_currentBuffer, 0, kBufferRecordCount - 1)];
    const int indices[5] = {kCalZSens, kCalMaxZVolt, kCalConversion, kCalScanPercent, kCalMaxBias};
    float* pageValues[5] = {PageScannerValue(0), PageScannerValue(1), PageScannerValue(2), PageScannerValue(3),
                            PageScannerValue(4)};
    if (p.viewOnly) {
      for (int i = 0; i < 5; ++i) {
        if (scannerValues_)
          *pageValues[i] = scanner_[i];
        else if (image)
          *pageValues[i] = image->calibration.values[indices[i]];
      }
      // A viewed file shows its z in the range and unit of the scanner it was taken with.
      if (scannerValues_) UpdateZRangeAndUnit(p);
    } else if (image && scannerValues_) {
      // Each value as read back must equal the image's exactly: one too small for six decimals
      // comes back as 0 and so differs.
      for (int i = 0; i < 5; ++i) {
        if (scanner_[i] != image->calibration.values[indices[i]]) {
          result_ = kSpsFileOtherScanner;
          return Pass::Fail;
        }
      }
      if (!checkOnly_)
        for (int i = 0; i < 5; ++i) *pageValues[i] = image->calibration.values[indices[i]];
    }
  }
  std::string name = Value();
  const std::string extension = ProfileExtension(p);
  if (const size_t at = name.find(extension); at != std::string::npos && name.size() >= 4) name.resize(name.size() - 4);
  while (!name.empty() && (name.back() == '\r' || name.back() == '\n')) name.pop_back();
  RemovePathParts(name);
  if (!p.viewOnly && strcasecmp(name.c_str(), p.profileName) != 0) {
    result_ = kSpsFileOtherProfile;
    return Pass::Fail;
  }
  if (checkOnly_) return Pass::End;
  // Read first and taken only when it exists, so a refused file leaves the page's controls.
  SpectroscopyProfile profile = p.profile;
  const std::string path = std::string(g_programFolder) + "Plots/" + name + extension;
  if (ReadProfileFile(path, profile) < 0) {
    ShowError(nullptr, FormatC("Spectroscopy: unable to load >%s<", path.c_str()).c_str());
    result_ = kSpsFileProfileMissing;
    return Pass::Fail;
  }
  ApplyProfile(p, profile);
  FinishProfileLoad(p, name.c_str());
  std::strncpy(p.profileName, name.c_str(), sizeof p.profileName - 1);
  p.profileName[sizeof p.profileName - 1] = '\0';
  profileTaken_ = true;
  // The main window's plot menus check the profile in use.
  BuildPlotMenu();
  if (p.viewOnly) {
    // A viewed file's profile names its microscope: "AF..." force microscopy, with "AC" as its
    // fifth and sixth characters the AC mode.
    const bool force = name.rfind("AF", 0) == 0;
    p.microscopeLetter = force ? 'A' : 'S';
    p.subModeLetter = force && name.size() >= 6 && name.compare(4, 2, "AC") == 0 ? 'M' : '0';
  } else if (g_bufferTable[0]) {
    p.microscopeLetter = g_bufferTable[0]->op_mode;
    p.subModeLetter = g_bufferTable[0]->sub_mode ? g_bufferTable[0]->sub_mode : '0';
  }
  EnsureCleared();
  return Pass::More;
}

void SpsFileReader::BufferId(int v)
{
  const int t = target_;
  if (page_.fileVersion < 6 && v == 26) {
    // The old mark of a second-channel block: the second channel of the target buffer (buffer Z
    // of the first channel when the file keeps its own buffers).
    current_ = t + 26;
    *other_ = 1;
    oldSecondChannel_ = true;
  } else if (multi_) {
    if (page_.fileVersion < 6) {
      if (v >= 26) v = 25;
      if (v < 0) v = 0;
      if (v >= page_.multiBufferCount) page_.multiBufferCount = std::min(v + 1, kSpectroscopyLetters);
    }
    current_ = v;
  } else if (v >= 52) {
    *other_ = 1;
    current_ = t >= 0 ? t + 52 : v;
  } else if (v >= 26) {
    *other_ = 1;
    current_ = t >= 0 ? t + 26 : v;
  } else {
    current_ = (t >= 0 && t < kSpectroscopyBuffers) ? t : v;
  }
  if (current_ >= kSpectroscopyBuffers) current_ = -1;
}

Pass SpsFileReader::DataBlock()
{
  EnsureCleared();
  SpectroscopyPage& p = page_;
  if (!IsSpectroscopyBuffer(current_)) current_ = 0;
  if (oldSecondChannel_) {
    oldSecondChannelBuffer_ = current_;
    oldSecondChannel_ = false;
  }
  if (p.fileVersion < 7) p.bufferTags[current_].biasTarget = 2;
  p.bufferTags[current_].sweepControl = p.sweep_index;
  if (!multi_) *select_ = current_;
  const int n = Int();
  if (n < 1 || n > kMaxSweepPoints) return Pass::End;
  ClearBuffer(p, current_);
  p.data_channels = n;
  SpectroscopyPoint* points = p.buffers[current_].points;
  dataRead_ = true;
  if (!p.ascii_format) {
    for (int i = 0; i < n; ++i) {
      uint8_t record[kPointRecordSize];
      if (file_.Read(record, sizeof record) != sizeof record) return CutShort();
      points[i] = DecodePoint(record);
    }
    return Pass::More;
  }
  FillSweepValues(p, current_, 0);
  bool anyMarker = false;
  int valid = 1;
  int direction = 1;
  for (int i = 0; i < n; ++i) {
    if (ReadTextLine(file_, line_, kMaxLine) != TextLineStatus::Line) {
      result_ = kSpsFileUnreadable;
      return Pass::Fail;
    }
    float x = 0, y = 0;
    char marker = 0;
    if (ScanC(line_.c_str(), "%e %e %c", &x, &y, &marker) >= 3) {
      anyMarker = true;
      valid = marker != 'x';
      direction = static_cast<unsigned char>(marker) == 0xBB ? 0 : 1;
    }
    points[i].x = x;
    points[i].y = y;
    points[i].valid = valid ? 1 : 0;
    points[i].direction = static_cast<uint8_t>(direction);
  }
  if (!anyMarker) FillSweepValues(p, current_, 0);
  return Pass::More;
}

Pass SpsFileReader::ImageCoordinates()
{
  EnsureCleared();
  const int n = Int();
  if (n < 1 || n > kMaxSweepPoints) return Pass::End;
  // Only buffers A to Z have coordinates: a block of another buffer is read into buffer A's table
  // (binary) or read and dropped (text).
  const bool own = current_ >= 0 && current_ < kSpectroscopyLetters;
  uint16_t(*pairs)[2] = page_.imageCoordinates[own ? current_ : 0];
  for (int i = 0; i < n; ++i) {
    if (page_.ascii_format) {
      if (ReadTextLine(file_, line_, kMaxLine) != TextLineStatus::Line) {
        result_ = kSpsFileUnreadable;
        return Pass::Fail;
      }
      if (!own) continue;
      int a = 0, b = 0;
      ScanC(line_.c_str(), "%i %i", &a, &b);
      pairs[i][0] = static_cast<uint16_t>(a);
      pairs[i][1] = static_cast<uint16_t>(b);
    } else {
      uint8_t bytes[4];
      if (file_.Read(bytes, 4) != 4) return CutShort();
      pairs[i][0] = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
      pairs[i][1] = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
    }
  }
  return Pass::More;
}

void SpsFileReader::AfterReading()
{
  SpectroscopyPage& p = page_;
  const bool ec = p.pageKind == 1;
  // An old multi-buffer file's second-channel block stands for every buffer of the set.
  if (multi_ && oldSecondChannelBuffer_ >= 0) {
    for (int b = 0; b < kSpectroscopyLetters; ++b)
      if (b != oldSecondChannelBuffer_) p.buffers[b] = p.buffers[oldSecondChannelBuffer_];
  }
  if (p.viewOnly) {
    p.file_incr = p.auto_save = 0;
    // A viewed AC-mode frequency sweep keeps to the frequencies the AC-mode controller offers.
    if (RegisteredWindow(WindowId::AcMode) && p.profile.codes[SweptControl(p)][0] == 'M') {
      const bool high = p.output_high > 500.0f;
      for (int c : {1, 4}) {
        p.profile.minimum[c] = high ? 0.2f : 5.0f;
        p.profile.maximum[c] = high ? 1000.0f : 500.0f;
      }
    }
  }
  if (profileTaken_) UpdateScaleFactors(p);
  const int n = PointsPerSweep(p);
  if (*other_ && current_ >= 0 && current_ < kSpectroscopyLetters) {
    const SpectroscopyPoint* points = p.buffers[current_].points;
    if (std::none_of(points, points + n, [](const SpectroscopyPoint& q) { return q.valid != 0; })) *other_ = 0;
  }
  if (multi_ && *select_ < 0 && dataRead_) *select_ = 0;
  if (*select_ >= 0) *select_ %= kSpectroscopyLetters;
  if (g_controllerModel < 200) p.user_channels = std::min(p.user_channels, 400);
  if (p.profile.options[3] && p.sweep_arg_0 == 1.0f && p.sweep_arg_2 > 0)
    p.mult_sweep = p.buffer_incr = p.toggle_sweep = 0;
  else
    p.sweep_arg_0 = 0;
  if (splitPlot_ >= 0) p.split_plot_id = splitPlot_;
  if (ec && (p.sweep_dir == kSweepUp || p.sweep_dir == kSweepDown)) p.mult_sweep = 0;
  if (!p.gainDependence) p.y_gain = 1.0f;
  // The cell takes the gain and switches the live page now shows.
  if (ec) SendECControl(p);
  if (!profileTaken_) {
    ShowWarning(nullptr, "NO PROFILE ENRTY - ABORTING");
    result_ = kSpsFileCannotOpen;
    return;
  }
  if (!userChannels_ && p.data_channels >= 20) p.user_channels = p.data_channels;
  if (modeChanged_) {
    for (int c = 1; c < 3; ++c) {
      p.displayMode[c] = p.displayMode[0];
      p.displaySubMode[c] = p.displaySubMode[0];
    }
    UpdateScaleFactors(p);
  }
  // Indexes from the file point into the curve.
  p.first_channel = std::clamp(p.first_channel, 0, n - 1);
  for (int32_t* c : {&p.cursors[0], &p.cursors[1], &p.baselineCursors[0], &p.baselineCursors[1]})
    *c = std::clamp(*c, 0, n - 1);
  // The file's values may lie outside what the profile allows now.
  ClampParameters(p, false);
  if (ec) {
    p.store_aux = 1;
    p.ch3_enabled = 0;
  }
  UpdateControlVisibility(p);
  if (target_ < 0 && current_ >= 0 && current_ < kSpectroscopyLetters) SelectBuffer(p, current_);
  UpdateTimeAxis(p);
  if (!p.viewOnly) {
    DefineSweep(p, kSweepStop);
  } else {
    p.timePerPoint = p.dwell_time == 0 ? 0.0f : TimePerPoint(p, SpeedSpan::kOutputRangeMagnitude);
  }
  if (ec) {
    // A live page's settings file (no curve) is read with the preference set, whose own records
    // give the current group its tip bias. When output 1 is that bias, the page takes the set's
    // value before it goes out again: its own copy, often one it never sent, would overwrite the
    // bias the set was saved with.
    if (!p.viewOnly && !dataRead_ && OutputSendsTipBias(p, 1) && p.scaleFactors[1] != 0 && g_currentBuffer >= 0 &&
        g_currentBuffer < MaxBuffers && g_bufferTable[g_currentBuffer])
      p.controlValues[1] = g_bufferTable[g_currentBuffer]->tip_bias / p.scaleFactors[1];
    // The outputs go out again as the file set them; the cursors find their x in the curve read.
    ApplyParameter(p, kParamOutput1, 0, 0, GetOutput1Value(p), false);
    if (p.fixed_index >= 0 || p.sweep_index >= 0) ApplyOutputChannel3(p);
    if (dataRead_) {
      const SpectroscopyPoint* points = p.buffers[p.currentBuffer].points;
      for (int32_t& c : p.cursors) c = FindPointByX(p, points[c].x);
    }
  }
  // The curves are the file's only when every buffer was emptied for it. A file read into one
  // buffer (a settings file has no curve at all) leaves the other buffers' curves as they were,
  // saved or not: marked saved, they would be dropped later without the unsaved-curves question.
  if (target_ < 0) MarkCurvesWritten(p, kAllCurveLetters);
  if (p.averaging_mode == 1) p.averaging_mode = 2;
  if (!baselines_) {
    p.baselineCursors[0] = p.cursors[0];
    p.baselineCursors[1] = p.cursors[1];
  }
  if (p.baseline_rel) ComputeBaseline(p, p.currentBuffer, p.baselineCursors[0], p.baselineCursors[1]);
  // A file with curves names its viewer; a settings file leaves the title alone.
  if (dataRead_) {
    std::string name = path_.substr(path_.find_last_of('/') + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos) name.resize(dot);
    spectroscopy().SetViewerTitle(p.viewerSlot, (ec ? "EC Viewer: ..\\" : "SPS Viewer: ..\\") + name);
  }
}

}  // namespace

int LoadDataFile(SpectroscopyPage& page, const std::string& path, int targetBuffer, int* otherChannel,
                 int* selectBuffer, bool noRecentList)
{
  int otherScratch = 0;
  int selectScratch = -1;
  if (!otherChannel) otherChannel = &otherScratch;
  if (!selectBuffer) selectBuffer = &selectScratch;
  *selectBuffer = -1;
  *otherChannel = 0;
  FileStream file(path, "rb");
  if (!file.IsOpen()) return kSpsFileCannotOpen;
  if (!noRecentList) AddSpectroscopyRecentFile(page.pageKind, path.c_str());
  SpsFileReader reader(page, file, path, targetBuffer, otherChannel, selectBuffer);
  return reader.Run();
}

int LivePageRefusal(SpectroscopyPage& page, const std::string& path)
{
  if (page.viewOnly) return 0;
  FileStream file(path, "rb");
  if (!file.IsOpen()) return 0;
  int other = 0;
  int select = -1;
  SpsFileReader reader(page, file, path, -1, &other, &select);
  return reader.Refusal();
}

}  // namespace quorra
