/*
 * Turns a buffer's record into the texts of one table column and numbers the buffers within their
 * groups. BufferInfoColumn combines the record with the global scan settings and the electronics
 * flag, and leaves the bias and history cells to helpers. Nothing is cached here, so a caller asks
 * again after a record changes.
 */
#include "display/buffer_info.h"

#include "control/scan_area.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/channel_names.h"
#include "data/microscope_file.h"
#include "data/scan_settings.h"
#include "platform/cformat.h"
#include "platform/number_format.h"

namespace quorra {

// Row n labels cell n of BufferInfoColumn by position alone, so a row is added or moved in both
// places. A hex escape such as \xc5 swallows the hex digits after it: end the literal before a
// letter A to F.
const char* const kBufferInfoLabels[kBufferInfoRows] = {
    "Buffer #",
    "Name",
    "SPM mode",
    "Acquiring",
    "#samples",
    "Imaging Bias[V]",
    "Force Setpnt[V]",
    "X length [nm]",
    "Y length [nm]",
    "X origin [nm]",
    "Y origin [nm]",
    "Setpoint",
    "Speed [l/s]",
    "I Gain [%]",
    "P Gain [%]",
    "Servorange \xb1",
    "Scanned",
    "Linedirection",
    "Rotation[deg]",
    "Image Filter",
    "Realtime Filter",
    "X cal [\xc5/V]",
    "X cal [\xc5/V]\xb2",
    "Y cal [\xc5/V]",
    "Y cal [\xc5/V]\xb2",
    "Z cal [\xc5/V]",
    "Preamp Cal.",
    "Servo Sense",
};

namespace {

std::string ValueText(float value)
{
  char text[kValueTextSize];
  FormatValue(&value, text);
  return text;
}

// Several codes share one text: 64 and 71 both give "Fl ". An unlisted code gives an empty text,
// which drops it from the history without ending the walk.
const char* HistoryCode(int code)
{
  switch (code) {
    case 7:
      return "Co ";
    case 10:
    case 11:
    case 17:
      return "Sm ";
    case 16:
    case 103:
    case 104:
      return "Hi ";
    case 20:
      return "Ft ";
    case 64:
    case 65:
    case 67:
    case 69:
    case 71:
    case 72:
    case 73:
    case 77:
      return "Fl ";
    case 66:
      return "Le ";
    case 68:
      return "Ro ";
    case 70:
    case 115:
    case 116:
    case 117:
      return "Md ";
    case 74:
      return "Iv ";
    case 78:
      return "Mi ";
    case 113:
      return "En ";
    default:
      return "";
  }
}

// With g_corvan2Electronics set, the bias is shown in both modes, prefixed by where it is applied;
// otherwise an AFM buffer shows none.
std::string BiasText(const BufferRecord& r)
{
  if (g_corvan2Electronics) {
    const char* prefix = r.BiasAppliedTo == 1 ? "Prb@" : r.BiasAppliedTo == 0 ? "Smpl@" : "Tip@";
    return prefix + ValueText(r.tip_bias);
  }
  return r.op_mode != 'A' ? "Tip@" + ValueText(r.tip_bias) : std::string("n.a.");
}

}  // namespace

std::string ProcessingHistoryText(const BufferRecord& r)
{
  std::string text;
  // The index is the ring's next free slot: the newest code sits one slot before it.
  const int start = ((r.filter_history_index - 1) % 8 + 8) % 8;
  int i = start;
  // Adding 7 modulo 8 steps one slot back: an index of 3 reads slots 2, 1, 0, 7, 6, 5, 4, 3. The
  // test comes last because i equals start on entry; a zero code ends the walk early.
  do {
    const int code = r.filter_history[i];
    if (code == 0) break;
    text += HistoryCode(code);
    i = (i + 7) % 8;
  } while (i != start);
  return text;
}

std::vector<std::string> BufferInfoColumn(int buffer)
{
  const BufferRecord& r = BufferAt(buffer);
  const bool afm = r.op_mode == 'A';
  const int source = r.source_mode;
  // Source 99 carries its own label in the record; the range test keeps other values inside
  // g_channelNames.
  const char* channel = source == 99                                ? r.ExSourceLabel
                        : source >= 0 && source < kChannelNameCount ? g_channelNames[source]
                                                                    : "";
  const bool lowLeft = g_scanSettings.Origin_lowleft != 0;
  // Unless the origin is at the lower left, the centre is shown: 5 is half of the ten Angstrom in
  // a nanometre, so a length of 100 nm adds 500.
  const double originX = ScanXToUnit(r.start_x + (lowLeft ? 0.0f : 5.0f * r.length_x), buffer);
  const double originY = ScanYToUnit(r.start_y + (lowLeft ? 0.0f : 5.0f * r.length_y), buffer);
  // A buffer from an old file may carry no Z unit size: its servo range is shown in Angstrom.
  const float zScale = r.z_unit_factor != 0.0f ? r.z_unit_factor : 1.0f;
  const float* cal = r.calibration.values;
  std::string realtime = r.rt_smooth ? "smth" : "";
  if (r.rt_median) realtime += " mdn";
  return {
      std::to_string(buffer + 1),
      r.buffername,
      afm ? "AFM" : "STM",
      channel,
      FormatC("%dx%d", r.samples_x, r.samples_y),
      BiasText(r),
      afm ? ValueText(r.force_setpnt) : "n.a.",
      FormatC("%0.1f", r.length_x),
      FormatC("%0.1f", r.length_y),
      FormatC("%0.1f", originX),
      FormatC("%0.1f", originY),
      afm ? ValueText(r.tip_bias) + "V" : ValueText(r.setpoint) + "nA",
      FormatC("%0.1f", r.line_freq),
      ValueText(r.i_servo_gain),
      ValueText(r.p_servo_gain),
      FormatC("%0.1f%s", r.servo_range * cal[kCalZSens] / zScale, r.z_unit),
      r.scan_dir ? "   down" : "    up",
      r.collect_mode == 1 ? "left->right" : "right->left",
      FormatC("%0.1f", r.scan_rot),
      ProcessingHistoryText(r),
      realtime,
      FormatC("%0.2f", cal[kCalXSens0]),
      FormatC("%0.2f", cal[kCalXSens1]),
      FormatC("%0.2f", cal[kCalYSens0]),
      FormatC("%0.2f", cal[kCalYSens1]),
      FormatC("%0.2f", cal[kCalZSens]),
      FormatC("%0.1f%s", cal[kCalConversion], afm ? "nm/V" : "nA/V"),
      cal[kCalServoSense] == 1.0f ? "reverse" : "forward",
  };
}

std::string BufferCountText()
{
  return "#  BUFFERS: " + std::to_string(LoadBufferCount());
}

std::vector<int> GroupMemberNumbers()
{
  std::vector<int> numbers;
  const int count = LoadBufferCount();
  for (int b = 0; b < count && b < MaxBuffers; ++b) {
    // Only neighbours are compared, so a group must lie in consecutive buffers: ids 5, 5, 7 give
    // 1, 2, 1, but 5, 7, 5 gives 1, 1, 1.
    const bool continues = b > 0 && BufferAt(b - 1).Group_id == BufferAt(b).Group_id;
    numbers.push_back(continues ? numbers.back() + 1 : 1);
  }
  return numbers;
}

}  // namespace quorra
