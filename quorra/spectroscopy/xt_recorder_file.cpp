/*
 * Saves the recorder to keyword files and loads them back. SaveXtFile writes a common header, then
 * the recorded data or the settings alone, then an end marker. LoadXtFile resets the record and
 * feeds the file line by line to an XtReader, whose current slot and version decide where a value
 * goes, so the order of lines matters: version before slot entries, slot number before its values,
 * ASCII flag before the records. Files below version 7 take a separate path that may also read a
 * profile file. Loaded numbers are clamped last, even after a failed load.
 */
#include "spectroscopy/xt_recorder_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "app/shell_state.h"
#include "data/buffer_record.h"
#include "data/deferred_action.h"
#include "data/keyword_line.h"
#include "data/settings_names.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "spectroscopy/curve_rebuilding.h"
#include "spectroscopy/spectroscopy_point_record.h"

namespace quorra {
namespace {

constexpr int32_t kXtDeferredViewerMenus = 14;
// Line sends files from version 7 on to CurrentLine and lower ones to OldLine, so a smaller number
// here would make newly saved files load by the old rules.
constexpr int32_t kXtFileVersion = 7;
constexpr int kXtRecordSize = 16;

// A line shorter than the key yields an empty string, so the scans that follow find no value
// instead of reading past the terminator.
const char* XtValueOf(const char* line)
{
  return std::strlen(line) >= static_cast<size_t>(kKeyLength) ? line + kKeyLength : "";
}

// Fields are placed at fixed offsets 0, 4, 8 and 12, and the float travels as its bit pattern, so
// a binary save and load returns exactly the same value. DecodeXtSample must keep the same
// offsets.
void EncodeXtSample(const XtSample& s, uint8_t (&out)[kXtRecordSize])
{
  PutRecordWord(out, std::bit_cast<uint32_t>(s.value));
  PutRecordWord(out + 4, static_cast<uint32_t>(s.screenX));
  PutRecordWord(out + 8, static_cast<uint32_t>(s.screenY));
  PutRecordWord(out + 12, s.valid);
}

void DecodeXtSample(const uint8_t (&in)[kXtRecordSize], XtSample& s)
{
  s.value = std::bit_cast<float>(GetRecordWord(in));
  s.screenX = static_cast<int32_t>(GetRecordWord(in + 4));
  s.screenY = static_cast<int32_t>(GetRecordWord(in + 8));
  s.valid = GetRecordWord(in + 12);
}

// The line number goes low byte first, so the empty mark -1 is stored as FF FF; the frame time
// follows at offset 8, low word before high word.
void EncodeXtStamp(const XtTimeStamp& t, uint8_t (&out)[kXtRecordSize])
{
  const uint16_t line = static_cast<uint16_t>(t.imageLine);
  out[0] = static_cast<uint8_t>(line);
  out[1] = static_cast<uint8_t>(line >> 8);
  std::memcpy(out + 2, t.reserved, 6);
  const uint64_t time = std::bit_cast<uint64_t>(t.frameTime);
  PutRecordWord(out + 8, static_cast<uint32_t>(time));
  PutRecordWord(out + 12, static_cast<uint32_t>(time >> 32));
}

void DecodeXtStamp(const uint8_t (&in)[kXtRecordSize], XtTimeStamp& t)
{
  t.imageLine = static_cast<int16_t>(static_cast<uint16_t>(in[0] | in[1] << 8));
  std::memcpy(t.reserved, in + 2, 6);
  // The high word is widened to 64 bits before the shift, because shifting a 32-bit value by 32 is
  // undefined.
  t.frameTime = std::bit_cast<double>(GetRecordWord(in + 8) | static_cast<uint64_t>(GetRecordWord(in + 12)) << 32);
}

void WriteXtTextEntry(FileStream& f, const char* key, const char* text)
{
  f.Print("%s%s\n", key, text);
}

void WriteXtHeader(FileStream& f, const XtRecorder& rec)
{
  f.Print("%s\n", kFileSignature);
  WriteXtTextEntry(f, kSoftwareKey, kSoftwareVersion);
  WriteIntEntry(f, "FileVersion   ", kXtFileVersion);
  WriteXtTextEntry(f, "date          ", g_dateText);
  WriteXtTextEntry(f, "time          ", g_timeText);
  // The keys do not describe what they carry: output_range holds the first shown position and
  // output_offset the shown count. Line reads them back with the same pairing, so both sides must
  // change together.
  WriteFloatEntry(f, "output_range  ", rec.firstShown);
  WriteFloatEntry(f, "output_offset ", rec.shownCount);
  WriteFloatEntry(f, "max_sweeptime ", rec.retainedSeconds);
  // The 2 directly follows the key and becomes the first number of the value; the loader scans it
  // into a throwaway variable before the two cursor positions.
  f.Print("cursor_channel%i %i %i\n", 2, rec.cursors[0], rec.cursors[1]);
  WriteIntEntry(f, "first_channel ", rec.ringStart);
  WriteIntEntry(f, "channel_sel   ", rec.currentChannel);
  WriteBoolEntry(f, "xt_adj_all_ch ", static_cast<uint8_t>(rec.adjustAll));
  WriteBoolEntry(f, "IntegrateOn   ", static_cast<uint8_t>(rec.integrate));
}

void WriteXtSlotData(FileStream& f, const XtRecorder& rec, int c)
{
  // Records go out in ring order, not display order; the ring start in the header restores the
  // display order after loading. In ASCII form, at a period of 0.2 s, ring position 5 gets time
  // 1.0, and an invalid record gets time -1.0, which ReadData recognises by its sign.
  const float period = SamplePeriod(rec);
  for (int i = 0; i < rec.capacity; ++i) {
    const XtSample& s = rec.samples[c][i];
    if (!rec.asciiFormat) {
      uint8_t record[kXtRecordSize];
      EncodeXtSample(s, record);
      f.Write(record, sizeof record);
    } else if (s.valid) {
      f.Print("%e \t%e\n", static_cast<double>(i * period), static_cast<double>(s.value));
    } else {
      f.Print("%e \t%e\n", -1.0, 0.0);
    }
  }
}

void WriteXtDataForm(FileStream& f, const XtRecorder& rec)
{
  for (int c = 0; c < kXtSlots; ++c) {
    // Unselected slots are left out altogether; on loading, ReadData selects a slot when it meets
    // its data block.
    if (!rec.selected[c]) continue;
    WriteIntEntry(f, "buffer_id     ", c);
    WriteXtTextEntry(f, "channel_label ", rec.labels[c]);
    WriteXtTextEntry(f, "channel_unit  ", rec.units[c]);
    WriteIntEntry(f, "scale_mode    ", rec.scaleModes[c]);
    WriteIntEntry(f, "channel_color ", static_cast<int32_t>(rec.colors[c]));
    f.Print("scale_minmax  %f %f\n", static_cast<double>(rec.lowerLimit[c]), static_cast<double>(rec.upperLimit[c]));
    WriteFloatEntry(f, "input_offset  ", rec.displayMin[c]);
    WriteFloatEntry(f, "input_range   ", rec.displayRange[c]);
    // Must precede the data entry, since the loader picks text or binary reading from the flag in
    // force when it reaches the records.
    WriteBoolEntry(f, "ascii_format  ", static_cast<uint8_t>(rec.asciiFormat));
    if (rec.dataCounter == 0) continue;
    // The loader takes exactly this many records after the line, so the count must match what
    // WriteXtSlotData writes.
    WriteIntEntry(f, "data          ", rec.capacity);
    WriteXtSlotData(f, rec, c);
  }
  // The time stamps are common to all slots and therefore stand once, after the last slot.
  WriteIntEntry(f, "assoc_image_co", rec.capacity);
  for (int i = 0; i < rec.capacity; ++i) {
    const XtTimeStamp& t = rec.stamps[i];
    if (rec.asciiFormat) {
      f.Print("%lf \t%i\n", t.frameTime, static_cast<int>(t.imageLine));
    } else {
      uint8_t record[kXtRecordSize];
      EncodeXtStamp(t, record);
      f.Write(record, sizeof record);
    }
  }
}

void WriteXtSettingsForm(FileStream& f, const XtRecorder& rec)
{
  // Unlike the data form, this lists every slot, selected or not, with its colour and display
  // window; labels, units and limits are not stored.
  WriteBoolEntry(f, "ascii_format  ", static_cast<uint8_t>(rec.asciiFormat));
  for (int c = 0; c < kXtSlots; ++c) {
    WriteIntEntry(f, "buffer_id     ", c);
    // The loader zeroes all selections first, so a slot without this line stays deselected.
    if (rec.selected[c]) WriteIntEntry(f, "source_selctd ", c);
    WriteIntEntry(f, "channel_color ", static_cast<int32_t>(rec.colors[c]));
    WriteFloatEntry(f, "input_offset  ", rec.displayMin[c]);
    WriteFloatEntry(f, "input_range   ", rec.displayRange[c]);
  }
}

// The slot an old file's control code names by its digit; -1 for another digit.
int XtSlotOfCodeDigit(char digit)
{
  // The digits do not run in slot order: '5' is slot 0 and '1' is slot 4. Callers treat -1 as
  // "keep the slot already in use".
  switch (digit) {
    case '1':
      return 4;
    case '2':
      return 5;
    case '3':
      return 2;
    case '4':
      return 1;
    case '5':
      return 0;
    case '6':
      return 3;
    default:
      return -1;
  }
}

// The reading state of one LoadXtFile call.
struct XtReader {
  XtRecorder& rec;
  FileStream& file;
  bool withData;
  // Slot that the slot-wise lines apply to; it stays 4 until a line of the file names another.
  int c = 4;
  // Remains 0 for a file without a version line, which ReadData takes as the oldest record layout.
  int version = 0;
  bool hadVersion = false;
  // Ends the reading loop without an error, unlike a non-zero result from Line.
  bool done = false;

  // Values read from outside the program are kept within what the recorder can hold.
  void Clamp()
  {
    rec.currentChannel = std::clamp(rec.currentChannel, 0, kXtSlots - 1);
    rec.ringStart = std::clamp(rec.ringStart, 0, kXtMaxCapacity - 1);
    // The negated test also catches NaN, for which every comparison is false and which std::clamp
    // would pass through. So 60,000 becomes 50,000, while NaN becomes the capacity.
    if (!(rec.retainedSeconds >= 1.0f && rec.retainedSeconds <= 50000.0f))
      rec.retainedSeconds = std::isnan(rec.retainedSeconds) ? static_cast<float>(rec.capacity)
                                                            : std::clamp(rec.retainedSeconds, 1.0f, 50000.0f);
    if (!(rec.shownCount >= 0.01f && rec.shownCount <= kXtMaxCapacity))
      rec.shownCount = std::isnan(rec.shownCount) ? 500.0f : std::clamp(rec.shownCount, 0.01f, 5000.0f);
    // Anything out of range, NaN included, returns to the start of the data rather than to the
    // nearer bound.
    if (!(rec.firstShown >= 0.0f && rec.firstShown <= kXtMaxCapacity)) rec.firstShown = 0.0f;
  }

  // The caller has checked that n lies within 1 .. kXtMaxCapacity, the size of the stamp array.
  void ReadStamps(int n)
  {
    for (int i = 0; i < n; ++i) {
      XtTimeStamp& t = rec.stamps[i];
      if (rec.asciiFormat) {
        char line[kLineBufferSize];
        int32_t count = 0;
        ReadLine(file, line, count);
        // The starting values 0 and -1 are those of an empty stamp, so a line that cannot be
        // scanned leaves one.
        double time = 0;
        int imageLine = -1;
        ScanC(line, "%lf \t%i", &time, &imageLine);
        t.frameTime = time;
        t.imageLine = static_cast<int16_t>(imageLine);
      } else {
        uint8_t record[kXtRecordSize] = {};
        file.Read(record, sizeof record);
        DecodeXtStamp(record, t);
      }
    }
  }

  void ReadData(int n)
  {
    rec.selected[c] = 1;
    // The capacity is shared by all slots, so the last data block read decides it.
    rec.capacity = n;
    rec.dataCounter = n - 1;
    XtSample* samples = rec.samples[c];
    if (rec.asciiFormat) {
      for (int i = 0; i < n; ++i) {
        char line[kLineBufferSize];
        int32_t count = 0;
        ReadLine(file, line, count);
        XtSample& s = samples[i];
        // Without a version the text line is an integer x and a value, and each record counts as
        // valid. Later files carry a time instead, whose negative sign marks an invalid record:
        // "-1.0 0.0" gives valid 0.
        if (version == 0) {
          int x = 0;
          float value = 0;
          ScanC(line, "%i %e", &x, &value);
          s = XtSample{value, x, s.screenY, 1};
        } else {
          float time = 0, value = 0;
          ScanC(line, "%e %e", &time, &value);
          s = XtSample{value, i, s.screenY, time >= 0.0f ? 1u : 0u};
        }
      }
      if (version == 0) rec.currentChannel = c;
      return;
    }
    for (int i = 0; i < n; ++i) {
      // Zeroed for each record, so bytes the file does not supply decode as 0 and a missing record
      // is not valid.
      uint8_t record[kXtRecordSize] = {};
      file.Read(record, sizeof record);
      DecodeXtSample(record, samples[i]);
    }
    // A binary file without a version holds nothing that is read after its first data block.
    if (version == 0) {
      rec.currentChannel = c;
      done = true;
    }
    // Counts the valid records from ring position 0 up to the first gap. With 300 of them at 0.2
    // s, the sample count becomes 299 and the elapsed time 59.8 s; with none, both stay as they
    // were.
    int k = 0;
    while (k < rec.capacity && samples[k].valid) ++k;
    if (k > 0) {
      rec.sampleCount = k - 1;
      rec.elapsedSeconds = static_cast<float>(k - 1) * SamplePeriod(rec);
    }
  }

  // One line; 0 to go on, else the result to return.
  int Line(const char* line)
  {
    int32_t n = 0;
    if (KeyMatches(line, kSoftwareKey)) {
      // A software line without this text stops the load with its own result code; a file lacking
      // the line altogether is not checked.
      if (!std::strstr(XtValueOf(line), "2002")) return kXtFileWrongSoftware;
    } else if (KeyMatches(line, "FileVersion   ")) {
      ReadIntValue(line, version);
      hadVersion = true;
    } else if (KeyMatches(line, "output_offset ")) {
      ReadFloatValue(line, rec.shownCount);
    } else if (KeyMatches(line, "output_range  ")) {
      ReadFloatValue(line, rec.firstShown);
    } else if (KeyMatches(line, "dwell_time    ") || KeyMatches(line, "max_sweeptime ")) {
      ReadFloatValue(line, rec.retainedSeconds);
    } else if (KeyMatches(line, "first_channel ")) {
      ReadIntValue(line, rec.ringStart);
    } else if (KeyMatches(line, "cursor_channel")) {
      int first = 0;
      ScanC(XtValueOf(line), "%i %i %i", &first, &rec.cursors[0], &rec.cursors[1]);
    } else if (KeyMatches(line, "ascii_format  ")) {
      ReadBoolValue(line, rec.asciiFormat);
    } else if (KeyMatches(line, "xt_adj_all_ch ")) {
      ReadBoolValue(line, rec.adjustAll);
    } else if (KeyMatches(line, "IntegrateOn   ")) {
      ReadBoolValue(line, rec.integrate);
    } else if (KeyMatches(line, "assoc_image_co")) {
      ReadIntValue(line, n);
      // The limit protects the fixed arrays. A bad count ends reading without an error, because
      // the length of the block that follows is then unknown.
      if (n < 1 || n > kXtMaxCapacity)
        done = true;
      else
        ReadStamps(n);
    } else if (KeyMatches(line, "input_range   ")) {
      ReadFloatValue(line, rec.displayRange[c]);
    } else if (KeyMatches(line, "input_offset  ")) {
      ReadFloatValue(line, rec.displayMin[c]);
    } else if (KeyMatches(line, kEndMarkerKey)) {
      done = true;
    } else if (withData && KeyMatches(line, "data          ")) {
      ReadIntValue(line, n);
      if (n < 1 || n > kXtMaxCapacity)
        done = true;
      else
        ReadData(n);
    } else if (version >= 7) {
      return CurrentLine(line);
    } else {
      return OldLine(line);
    }
    return 0;
  }

  int CurrentLine(const char* line)
  {
    int32_t v = 0;
    if (KeyMatches(line, "buffer_id     ")) {
      ReadIntValue(line, v);
      // The slot indexes the arrays for all following lines, so a bad number fails the whole load,
      // whereas a bad source_selctd number is merely skipped.
      if (v < 0 || v >= kXtSlots) return -1;
      c = v;
    } else if (KeyMatches(line, "source_selctd ")) {
      ReadIntValue(line, v);
      if (v >= 0 && v < kXtSlots) rec.selected[v] = 1;
    } else if (KeyMatches(line, "channel_color ")) {
      ReadIntValue(line, v);
      rec.colors[c] = static_cast<uint32_t>(v);
    } else if (KeyMatches(line, "channel_label ")) {
      ReadTextValue(line, rec.labels[c], sizeof rec.labels[c]);
    } else if (KeyMatches(line, "channel_unit  ")) {
      char unit[kLineBufferSize] = {};
      // Reads up to the first white space, so a unit containing a blank keeps only its first word.
      ScanC(XtValueOf(line), "%254s", unit);
      CopyText(rec.units[c], unit);
    } else if (KeyMatches(line, "scale_mode    ")) {
      ReadIntValue(line, rec.scaleModes[c]);
    } else if (KeyMatches(line, "scale_minmax  ")) {
      ScanC(XtValueOf(line), "%f %f", &rec.lowerLimit[c], &rec.upperLimit[c]);
    } else if (KeyMatches(line, "channel_sel   ")) {
      ReadIntValue(line, rec.currentChannel);
      rec.currentChannel = std::clamp(rec.currentChannel, 0, kXtSlots - 1);
    }
    return 0;
  }

  int OldLine(const char* line)
  {
    int index = 0;
    char text[kLineBufferSize] = {};
    float value = 0;
    if (version < 6 && KeyMatches(line, "profile_name  ")) {
      std::string name = XtValueOf(line);
      while (!name.empty() && (name.back() == '\r' || name.back() == '\n')) name.pop_back();
      // LoadProfileChannel appends the recorder's own profile extension, so "abc.pro" must be cut
      // to "abc" first.
      if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
      // The slot is passed by reference: the profile may change it, and the old-format lines after
      // this one then fill that slot.
      if (LoadProfileChannel(rec, name, c) != 0) return -1;
    } else if (KeyMatches(line, "SPSContrlDesc ")) {
      if (ScanC(XtValueOf(line), "%d %254s", &index, text) == 2) {
        // The second character of the text names the slot, so "x5" selects slot 0. A one-character
        // text has the terminator there, which gives -1 and leaves the slot alone.
        const int slot = XtSlotOfCodeDigit(text[1]);
        if (slot >= 0) c = slot;
        rec.currentChannel = c;
      }
    } else if (KeyMatches(line, "SPSDlgUnit    ")) {
      if (ScanC(XtValueOf(line), "%d %254s", &index, text) == 2 && (index == 6 || index == 7)) {
        // Index 6 belongs to the slot being read, index 7 to slot 1 whatever the current slot is;
        // the scale lines below split indices 3 and 7 the same way.
        char* unit = rec.units[index == 6 ? c : 1];
        std::strncpy(unit, text, 9);
        // strncpy adds no terminator when the text has nine or more characters.
        unit[9] = '\0';
      }
    } else if (KeyMatches(line, "SPSScaleMin   ") || KeyMatches(line, "SPSScaleMax   ")) {
      if (ScanC(XtValueOf(line), "%d %f", &index, &value) == 2 && (index == 3 || index == 7)) {
        const int slot = index == 3 ? c : 1;
        (KeyMatches(line, "SPSScaleMin   ") ? rec.lowerLimit : rec.upperLimit)[slot] = value;
      }
    }
    return 0;
  }
};

}  // namespace

void AddToXtFileHistory(int kind, const char* path)
{
  // The kind indexes the list array, so other values are turned away before use.
  if ((kind != 0 && kind != 1) || !path) return;
  char(&list)[kRecentSpectroscopyFiles][kRecentPathSize] = g_spectroscopyRecentFiles[kind];
  for (const auto& entry : list)
    if (std::strncmp(entry, path, kRecentPathSize - 1) == 0) return;
  // Moves the entries down by one, dropping the oldest; the ranges overlap, which memmove allows
  // and memcpy does not.
  std::memmove(list[1], list[0], sizeof list[0] * (kRecentSpectroscopyFiles - 1));
  // Clearing the entry supplies the terminator, since the copy below leaves the last byte
  // untouched.
  std::memset(list[0], 0, sizeof list[0]);
  std::strncpy(list[0], path, kRecentPathSize - 1);
  PostDeferredAction(1, kXtDeferredViewerMenus);
}

int SaveXtFile(XtRecorder& rec, const std::string& path, bool withData, std::string* reason)
{
  // Written through the checked write: a failure leaves the old file.
  FileStream f;
  if (!f.OpenChecked(path, false, reason)) return -1;
  WriteXtHeader(f, rec);
  if (withData)
    WriteXtDataForm(f, rec);
  else
    WriteXtSettingsForm(f, rec);
  // LoadXtFile reports a file that runs out before this marker as unreadable.
  f.Print("%s\n", kEndMarkerKey);
  // History and saved flag change only after a successful commit. A settings save touches neither,
  // as it does not store the recorded samples.
  if (!f.Commit(reason)) return -1;
  if (withData) AddToXtFileHistory(rec.kind, path.c_str());
  if (withData) rec.saved = 1;
  return 0;
}

int LoadXtFile(XtRecorder& rec, const std::string& path, bool withData)
{
  rec.integrate = 0;
  std::fill(std::begin(rec.selected), std::end(rec.selected), 0);
  std::fill(std::begin(rec.zoomDepth), std::end(rec.zoomDepth), 0);
  // When loading data, the samples are cleared only once the file is open, so a file that cannot
  // be opened leaves them in place; integration, selection and zoom are reset either way.
  if (!withData) ClearSamples(rec);
  FileStream file(path, "rb");
  if (!file.IsOpen()) return -1;
  if (withData) AddToXtFileHistory(rec.kind, path.c_str());
  ClearSamples(rec);
  XtReader reader{rec, file, withData};
  int result = 0;
  while (!reader.done) {
    char line[kLineBufferSize];
    int32_t count = 0;
    if (ReadLine(file, line, count) == 0) {
      result = kXtFileUnreadable;
      break;
    }
    if ((result = reader.Line(line)) != 0) break;
  }
  // Runs before the result is checked, because a load that fails midway has already stored values
  // in the record.
  reader.Clamp();
  if (result != 0) return result;
  rec.saved = 1;
  // Files without a version line carry no selection for certain, so the current channel is
  // selected here.
  if (!reader.hadVersion) rec.selected[rec.currentChannel] = 1;
  return 0;
}

int LoadProfileChannel(XtRecorder& rec, const std::string& name, int& slot)
{
  FileStream file(std::string(g_programFolder) + "Plots/" + name + rec.profileExtension, "rt");
  if (!file.IsOpen()) {
    ShowError(nullptr, FormatC("unable to load >%s<", name.c_str()).c_str());
    return -1;
  }
  char line[kLineBufferSize];
  int32_t count = 0;
  // The first two lines are read and passed over; entries are scanned from the third on.
  ReadLine(file, line, count);
  ReadLine(file, line, count);
  char code3[kLineBufferSize] = {};
  for (bool more = true; more;) {
    // The end of the file is noted but the line is still scanned, so a last line delivered
    // together with the end is not lost.
    more = ReadLine(file, line, count) != 0;
    char key[kLineBufferSize] = {}, value[kLineBufferSize] = {};
    int index = 0;
    // Key and index are required, the value is optional; other lines are skipped.
    if (ScanC(line, "%254s %d %254[^\n]", key, &index, value) < 2) continue;
    if (std::strstr(key, "END")) break;
    if (index < 0 || index > 8) {
      ShowWarning(nullptr, "index out of range");
      break;
    }
    if (std::strstr(key, "CD") && index == 3) std::memcpy(code3, value, sizeof code3);
  }
  // Without a CD entry of index 3 the buffer is still zero, no slot is named, and the caller's
  // slot stays.
  const int named = XtSlotOfCodeDigit(code3[1]);
  if (named >= 0) slot = named;
  if (slot >= 0 && slot < kXtSlots) rec.selected[slot] = 1;
  rec.currentChannel = std::clamp(slot, 0, kXtSlots - 1);
  return 0;
}

}  // namespace quorra
