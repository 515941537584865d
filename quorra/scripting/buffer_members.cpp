// Buffers and image data: choosing buffers, their names and units, samples in and out as arrays.
// Script buffer numbers count from 1; live buffer n - 1 is script buffer n.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include <QDate>
#include <QDateTime>

#include "app/name_number.h"
#include "app/shell_state.h"
#include "commands/deferred_actions.h"
#include "commands/unsaved_work.h"
#include "control/advanced_scan_logic.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/current_buffer.h"
#include "control/group_enable.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "data/buffer_window_utils.h"
#include "data/channel_names.h"
#include "data/data_folder.h"
#include "data/deferred_action.h"
#include "data/keyword_line.h"
#include "data/ole_date.h"
#include "display/length_unit.h"
#include "display/rendering.h"
#include "display/sample_values.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "platform/ansi_text.h"
#include "platform/cformat.h"
#include "platform/file_stream.h"
#include "scripting/automation_object.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra::automation {

namespace {

int32_t SampleCount(const BufferRecord& r)
{
  return r.samples_y * r.samples_x;
}

bool IsBufferNumber(int n)
{
  return n >= 1 && n <= g_bufferCount;
}

// A script array long enough for the current buffer's samples, or nullptr. Copying never reads or
// writes past the array a script handed over.
std::vector<Value>* SampleArray(Value& v, int32_t needed, int32_t* code)
{
  if (v.type != VarType::Array) {
    *code = -1;
    return nullptr;
  }
  if (int64_t(v.array.size()) < needed) {
    *code = -4;
    return nullptr;
  }
  return &v.array;
}

// The low 16 bits of an array element truncated; an element that is no number refuses the call.
uint16_t SampleOf(const Value& v)
{
  return uint16_t(int64_t(std::fmod(std::trunc(MemberCall::Number(v)), 65536.0)));
}

Value GetCurrentBuffer(MemberCall&)
{
  return Value::MakeShort(int16_t(g_currentBuffer + 1));
}

void PutCurrentBuffer(MemberCall& c)
{
  const int n = c.Short(0);
  if (n < 1 || n > g_bufferCount + 1) return;
  SetCurrentBuffer(n - 1, false);
  PostDeferredAction(1, 2);
  ProcessDeferredAction(0);
}

Value GetBufferName(MemberCall&)
{
  const BufferRecord& r = CurrentRecord();
  return Value::MakeString(AnsiToQString(std::string(r.buffername, strnlen(r.buffername, sizeof r.buffername))));
}

void PutBufferName(MemberCall& c)
{
  const std::string text = c.Ansi(0);
  if (text.size() > 62) return;
  CopyText(CurrentRecord().buffername, text.c_str());
}

Value CallSelectBuffer(MemberCall& c)
{
  const int n = c.Short(0);
  if (!IsBufferNumber(n)) return Value::MakeBool(false);
  TakeCurrentBuffer(n - 1);
  return Value::MakeBool(true);
}

Value CallLastBufferIndex(MemberCall&)
{
  return Value::MakeShort(int16_t(g_bufferCount));
}

Value CallGetBufferData(MemberCall& c)
{
  const BufferRecord& r = CurrentRecord();
  const int32_t n = SampleCount(r);
  int32_t code = 0;
  std::vector<Value>* a = SampleArray(c.Out(0), n, &code);
  if (!a) return Value::MakeLong(code);
  for (int32_t i = 0; i < n; ++i) (*a)[size_t(i)] = Value::MakeShort(int16_t(r.samples ? r.samples[i] : 0));
  return Value::MakeLong(LoadValidCount(r));
}

Value CallPutBufferData(MemberCall& c)
{
  BufferRecord& r = CurrentRecord();
  const int32_t n = SampleCount(r);
  int32_t code = 0;
  std::vector<Value>* a = SampleArray(c.Out(0), n, &code);
  if (!a) return Value::MakeShort(int16_t(code));
  if (!r.samples) return Value::MakeShort(-2);
  std::vector<uint16_t> given(static_cast<size_t>(n));  // all read before any is stored
  for (int32_t i = 0; i < n; ++i) given[size_t(i)] = SampleOf((*a)[size_t(i)]);
  std::copy(given.begin(), given.end(), r.samples);
  StoreValidCount(r, n);
  r.partial_data = 0;
  MarkBuffersChanged(g_currentBuffer, g_currentBuffer);
  g_histogramCurrent[g_currentBuffer] = 0;  // the histogram counted the old samples
  RedrawBufferWindow(g_currentBuffer, 1, 1);
  RefreshSignalPages();
  return Value::MakeShort(0);
}

// Raw 16-bit elements: Short (or Long holding a 16-bit pattern) elements only.
Value CallPutBufferDataEx(MemberCall& c)
{
  const int n = c.Short(0);
  Value& a = c.Out(1);
  if (a.type != VarType::Array) return Value::MakeShort(-1);
  if (!IsBufferNumber(n)) return Value::MakeShort(-2);
  BufferRecord& r = BufferAt(n - 1);
  const int32_t count = SampleCount(r);
  if (int64_t(a.array.size()) < count || !r.samples) return Value::MakeShort(-4);
  for (const Value& e : a.array)
    if (e.type != VarType::Short && e.type != VarType::Long) return Value::MakeShort(-4);
  for (int32_t i = 0; i < count; ++i) r.samples[i] = uint16_t(int64_t(a.array[size_t(i)].number));
  StoreValidCount(r, count);
  r.partial_data = 0;
  CopyText(r.Date, g_dateText);
  CopyText(r.time, g_timeText);
  r.image_id_ole = double(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
  // The stamp holds the day only: a buffer saved earlier that day would look saved by it.
  MarkBuffersChanged(n - 1, n - 1);
  g_histogramCurrent[n - 1] = 0;
  RedrawBufferTile(n - 1, 0);
  RefreshSignalPages();
  return Value::MakeShort(0);
}

Value CallGetMinMax(MemberCall& c)
{
  const int n = c.Long(0);
  if (!IsBufferNumber(n)) return Value::MakeLong(-1);
  if (c.Arg(1).type == VarType::Missing || c.Arg(2).type == VarType::Missing) return Value::MakeLong(-2);
  const BufferRecord& r = BufferAt(n - 1);
  uint16_t lo = 65535, hi = 0;
  for (int32_t i = 0; r.samples && i < SampleCount(r); ++i) {
    lo = std::min(lo, r.samples[i]);
    hi = std::max(hi, r.samples[i]);
  }
  c.Out(1) = Value::MakeSingle(lo);
  c.Out(2) = Value::MakeSingle(hi);
  return Value::MakeLong(0);
}

Value CallProcessDataBuffers(MemberCall& c)
{
  const int a = c.Long(0), b = c.Long(1), d = c.Long(2), op = c.Long(5);
  const float f = c.Single(3);
  const int32_t o = c.Long(4);
  if (!IsBufferNumber(a) || !IsBufferNumber(b) || !IsBufferNumber(d)) return Value::MakeLong(-1);
  if (op != 1 && op != 2 && op != 3 && op != 4 && op != 100) return Value::MakeLong(-2);
  BufferRecord& ra = BufferAt(a - 1);
  BufferRecord& rb = BufferAt(b - 1);
  BufferRecord& rd = BufferAt(d - 1);
  const int32_t n = SampleCount(ra);
  // Buffers b and d are read and written over buffer a's size: they must have it.
  if (SampleCount(rb) != n || SampleCount(rd) != n || !ra.samples || !rb.samples || !rd.samples)
    return Value::MakeLong(-3);
  auto low16 = [](double v) { return uint16_t(int64_t(std::isfinite(v) ? std::trunc(v) : 0.0)); };
  for (int32_t i = 0; i < n; ++i) {
    const double va = ra.samples[i], vb = rb.samples[i];
    switch (op) {
      case 1:
        rd.samples[i] = uint16_t(ra.samples[i] + rb.samples[i]);
        break;
      case 2:
        rd.samples[i] = low16((va - vb) * f + o);
        break;
      case 3:
        rd.samples[i] = low16(va * f);
        break;
      case 4:
        rd.samples[i] = low16(va + f);
        break;
      // Two empty samples have no contrast: the offset alone.
      case 100:
        rd.samples[i] = low16(va + vb == 0 ? double(o) : (va - vb) * f / (va + vb) + o);
        break;
    }
  }
  rd.samples_x = ra.samples_x;
  rd.samples_y = ra.samples_y;
  StoreValidCount(rd, n);
  rd.partial_data = 0;
  MarkBuffersChanged(d - 1, d - 1);
  return Value::MakeLong(0);
}

Value CallCopyBufferOneUp(MemberCall& c)
{
  const int n = c.Short(0);
  if (n >= 1 && n < g_bufferCount) {
    CopyScanParameters(BufferAt(n - 1), BufferAt(n), true);
    CopyDisplayParameters(BufferAt(n - 1), BufferAt(n));
    MarkBuffersChanged(n, n);
  }
  return {};
}

Value CallCopyBuffer(MemberCall& c)
{
  const int from = c.Short(0), to = c.Short(1);
  if (from < 1 || to < 1 || from >= g_bufferCount || to >= g_bufferCount) return Value::MakeShort(-1);
  CopyScanParameters(BufferAt(from - 1), BufferAt(to - 1), true);
  CopyDisplayParameters(BufferAt(from - 1), BufferAt(to - 1));
  MarkBuffersChanged(to - 1, to - 1);
  display().RefreshBufferInfo();
  return Value::MakeShort(0);
}

Value CallActivateBuffer(MemberCall& c)
{
  const int n = c.Short(0);
  if (!IsBufferNumber(n)) return Value::MakeBool(false);
  EnableGroupOnController(n - 1);
  return Value::MakeBool(true);
}

Value CallQueryGroupLength(MemberCall&)
{
  return Value::MakeShort(int16_t(GetGroupSize(g_currentBuffer)));
}

std::string FieldText(const char* field, size_t size)
{
  return std::string(field, strnlen(field, size));
}

Value GetBufferZUnit(MemberCall&)
{
  char unit[16] = {};
  GetBufferUnitText(g_currentBuffer, unit);
  return Value::MakeString(AnsiToQString(FieldText(unit, sizeof unit)));
}
void PutBufferZUnit(MemberCall& c)
{
  CopyText(CurrentRecord().ExSourceZUnit, c.Ansi(0).substr(0, 5).c_str());
  MarkBuffersChanged(g_currentBuffer, g_currentBuffer);
  RefreshSignalPages();
}

Value GetBufferLabel(MemberCall&)
{
  const BufferRecord& r = CurrentRecord();
  if (r.source_mode == kScriptDataType)
    return Value::MakeString(AnsiToQString(FieldText(r.ExSourceLabel, sizeof r.ExSourceLabel)));
  if (r.source_mode >= 30 || r.source_mode < 0) return Value::MakeString({});
  return Value::MakeString(AnsiToQString(FieldText(g_channelNames[r.source_mode], kChannelNameSize)));
}
void PutBufferLabel(MemberCall& c)
{
  CopyText(CurrentRecord().ExSourceLabel, c.Ansi(0).substr(0, 24).c_str());
  MarkBuffersChanged(g_currentBuffer, g_currentBuffer);
  control().FillBufferTabs();
}

Value GetBufferXYUnit(MemberCall&)
{
  const BufferRecord& r = CurrentRecord();
  if (r.xy_unit_custom) return Value::MakeString(AnsiToQString(FieldText(r.xy_unit_text, sizeof r.xy_unit_text)));
  float length = r.length_x * 10.0f;
  char unit[16] = {};
  FormatLengthUnit(length, unit);
  return Value::MakeString(AnsiToQString(FieldText(unit, sizeof unit)));
}
void PutBufferXYUnit(MemberCall& c)
{
  BufferRecord& r = CurrentRecord();
  r.xy_unit_custom = 1;
  CopyText(r.xy_unit_text, c.Ansi(0).substr(0, 5).c_str());
  MarkBuffersChanged(g_currentBuffer, g_currentBuffer);
  RefreshSignalPages();
}

Value GetBufferZBipolar(MemberCall&)
{
  return Value::MakeBool(IsBipolarData(g_currentBuffer) != 0);
}
void PutBufferZBipolar(MemberCall& c)
{
  CurrentRecord().ExSourceZBiP = c.Bool(0) ? 1 : 0;
  MarkBuffersChanged(g_currentBuffer, g_currentBuffer);
  RefreshSignalPages();
}

Value GetBufferConversionFactor(MemberCall&)
{
  const BufferRecord& r = CurrentRecord();
  const double z = double(r.calibration.values[kCalZSens]) * r.servo_range;
  const double conversion = r.calibration.values[kCalConversion];
  switch (r.source_mode) {
    case 1:
    case 9:
    case 10:
    case 24:
      // An uncalibrated z sensitivity has no codes per unit; the generic factor stands in.
      return Value::MakeSingle(z != 0 ? float(65536.0 / (2.0 * z)) : 3276.8f);
    case 2:
    case 3:
    case 4:
    case 6:
    case 15:
      return Value::MakeSingle(conversion != 0 ? float(65536.0 / (conversion * 20.0)) : 3276.8f);
    case 11:
      return Value::MakeSingle(1.0f);
    case kScriptDataType:
      return Value::MakeSingle(r.ExSourceZFac);
    default:
      return Value::MakeSingle(3276.8f);
  }
}
void PutBufferConversionFactor(MemberCall& c)
{
  CurrentRecord().ExSourceZFac = c.Single(0);
  MarkBuffersChanged(g_currentBuffer, g_currentBuffer);
  ComputeBufferZRange(CurrentRecord());
  RefreshSignalPages();
}

Value GetDataSource(MemberCall&)
{
  return Value::MakeLong(CurrentRecord().source_mode);
}
void PutDataSource(MemberCall& c)
{
  BufferRecord& r = CurrentRecord();
  if (c.Long(0) == r.source_mode) return;
  control().FillBufferTabs();
  r.source_mode = c.Long(0);
  MarkBuffersChanged(g_currentBuffer, g_currentBuffer);
  ComputeBufferZRange(r);
  g_controller->SendBufferParameters(g_currentBuffer);
  g_controller->DefineDataSources();
  control().UpdateBufferAssignControls();
  RefreshSignalPages();
  display().UpdateToolStates();
  PostDeferredAction(1, 1);
  g_deferredAction.redrawAll = 1;
  // Tip positions placed for the old kind of data mean nothing for the new one.
  for (StoredPoint& p : g_storedPoints) p.x = -1;
  control().UpdateStartButtons(g_currentBuffer);
}

Value CallAcquisitionTime(MemberCall& c)
{
  // The image id is a wall-clock date: split by the calendar, never through a time zone.
  const OleDateParts t = SplitOleDate(CurrentRecord().image_id_ole);
  const int parts[7] = {t.day, t.month, t.year, t.hour, t.minute, t.second, 0};
  for (size_t i = 0; i < 7; ++i) c.Out(i) = Value::MakeLong(parts[i]);
  return {};
}

// The header of the compact data file, its lines blank-padded to 14 characters per key.
std::string CompactHeader(int first, int last)
{
  const BufferRecord& r = BufferAt(first - 1);
  std::string h;
  auto line = [&h](const char* key, const std::string& value) {
    h += FormatC("%-14s", key);
    h += value;
    h += "\r\n";
  };
  const std::string software = FormatC("%-14s", "software") + "RA2002R 5.3";
  h += "ZU RORA\r\n";
  h += software + "\r\n";
  line("image_id_ole", FormatC("%lf", r.image_id_ole));
  line("Date", FieldText(r.Date, sizeof r.Date));
  line("time", FieldText(r.time, sizeof r.time));
  line("Data_type", "attached");
  line("op_mode", "STM");
  for (int i = 0; i <= last - first; ++i) line("buffer_id", FormatC("%i", i));
  line("samples_y", FormatC("%i", r.samples_y));
  line("samples_x", FormatC("%i", r.samples_x));
  while (h.size() < 448) h += software + "\r\n";
  line("last_entry", "");
  line("Data_section", "");
  return h;
}

// The name of a file in the data folder: a plain name, never a path leading elsewhere.
bool IsPlainFileName(const std::string& name)
{
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
         name.find("..") == std::string::npos;
}

// Whether the file at `path` (found in any letter case) is a data file whose header holds more
// than the compact header's keys: a full file of Save Data or the header of a split set, holding
// an image's record, calibration and comment that the compact form does not hold.
bool HoldsFullDataFile(const std::string& path)
{
  FileStream f(path, "rb");
  if (!f.IsOpen()) return false;
  char line[kLineBufferSize];
  int32_t n = 0;
  if (!ReadLine(f, line, n) || std::strncmp(line, kFileSignature, std::strlen(kFileSignature)) != 0) return false;
  static constexpr std::string_view kCompactKeys[] = {"software",  "image_id_ole", "Date",        "time",
                                                      "Data_type", "op_mode",      "buffer_id",   "samples_y",
                                                      "samples_x", "last_entry",   "Data_section"};
  while (ReadLine(f, line, n)) {
    std::string key(line, strnlen(line, kKeyLength));
    key.erase(key.find_last_not_of(' ') + 1);
    if (key.empty()) continue;
    if (std::find(std::begin(kCompactKeys), std::end(kCompactKeys), key) == std::end(kCompactKeys)) return true;
    if (key == "last_entry" || key == "Data_section") return false;
  }
  return false;
}

Value CallSaveBufferDataEx(MemberCall& c)
{
  const int first = c.Short(0), last = c.Short(1);
  if (first < 1) return Value::MakeShort(-2);
  if (last < 1) return Value::MakeShort(-3);
  // Buffers past the live ones or a reversed range have no samples to write.
  if (first > last || last > g_bufferCount) return Value::MakeShort(-4);
  const std::string name = FieldText(BufferAt(first - 1).buffername, sizeof BufferAt(first - 1).buffername);
  if (!IsPlainFileName(name)) return Value::MakeShort(-5);
  const std::string header = CompactHeader(first, last);
  // A header that does not fit its 512 bytes is refused rather than cut.
  if (header.size() > 512) return Value::MakeShort(-101);
  const std::string path = std::string(g_dataFolder.drive) + g_dataFolder.directory + name + ".stp";
  // The file is made whole in memory and written through the checked write: a file that cannot
  // be written leaves the old one, and the name does not advance. A full data file of that name
  // is not replaced either: the compact form would lose the record, calibration and comment it
  // holds, which no other file may hold.
  if (!CanWriteFile(path) || HoldsFullDataFile(path)) return Value::MakeShort(-103);
  std::string bytes = header;
  bytes.resize(512, '\0');
  for (int b = first; b <= last; ++b) {
    const BufferRecord& r = BufferAt(b - 1);
    bytes.reserve(bytes.size() + size_t(SampleCount(r)) * 2);
    for (int32_t i = 0; i < SampleCount(r); ++i) {
      const uint16_t v = r.samples ? r.samples[i] : 0;
      bytes += char(v & 0xff);
      bytes += char(v >> 8);
    }
  }
  if (!WriteFileChecked(path, bytes, false)) return Value::MakeShort(-102);
  if (g_scanSettings.file_auto_nbr) {
    IncrementNameNumber(BufferAt(first - 1).buffername);
    for (int b = first + 1; b <= last; ++b) CopyText(BufferAt(b - 1).buffername, BufferAt(first - 1).buffername);
    control().UpdateBufferAssignControls();
  }
  return Value::MakeShort(0);
}

// The buffer layout of ScanResolution and BufferArrayDimensions: single buffers of the new size.
// Their memory is allocated anew, which empties every buffer: an image never saved is asked about
// first. False when the operator kept it, and nothing changed.
bool ResizeAllBuffers(int columns, int rows)
{
  if (!MayDiscardUnsavedWork(kUnsavedImages, kResizeBuffersAction)) return false;
  if (g_scanSettings.buffer_mode == 1) {
    for (int b = 0; b < MaxBuffers; ++b) {
      BufferRecord& r = BufferAt(b);
      CopyText(r.buffername, "-");
      StoreDrawnCount(r, 0);
      StoreValidCount(r, 0);
      r.partial_data = 0;
      r.fft_flag = 0;
    }
  }
  SetAllBufferSizes(columns, rows);
  return true;
}

Value GetScanResolution(MemberCall&)
{
  return Value::MakeLong(CurrentRecord().samples_x);
}
void PutScanResolution(MemberCall& c)
{
  int v = c.Long(0);
  // The acquisition writes into the buffers while a scan runs.
  if (v == BufferAt(0).samples_x || LoadScanning()) return;
  v = std::clamp(v + (v & 1), 50, 1024);
  if (!ResizeAllBuffers(v, v)) return;
  control().ShowResolution(g_currentBuffer);
  control().UpdateBufferAssignControls();
  RedrawCurrentBuffer();
  RedrawBufferWindow(g_currentBuffer, 1, 1);
  control().FlagScanValuesChanged();
  display().RefreshBufferInfo();  // its buffer count
  RefreshSignalPages();
  control().FillBufferTabs();
}

Value CallBufferArrayDimensions(MemberCall& c)
{
  const int columns = c.Short(0), rows = c.Short(1);
  if (columns == BufferAt(0).samples_x && rows == BufferAt(0).samples_y) return Value::MakeShort(0);
  if (rows < 1 || rows > 1024) return Value::MakeShort(-1);
  if (LoadScanning()) return Value::MakeShort(-2);
  // -3: the operator kept the unsaved images.
  if (!ResizeAllBuffers(std::clamp(columns, 50, 1024), rows)) return Value::MakeShort(-3);
  control().UpdateBufferAssignControls();
  control().FlagScanValuesChanged();
  display().RefreshBufferInfo();  // its buffer count
  control().FillBufferTabs();
  return Value::MakeShort(0);
}

const MemberHandler kBufferMembers[] = {
    {12, GetScanResolution, PutScanResolution, nullptr},
    {49, GetDataSource, PutDataSource, nullptr},
    {54, GetBufferConversionFactor, PutBufferConversionFactor, nullptr},
    {55, GetBufferName, PutBufferName, nullptr},
    {56, GetCurrentBuffer, PutCurrentBuffer, nullptr},
    {57, GetBufferZUnit, PutBufferZUnit, nullptr},
    {58, GetBufferLabel, PutBufferLabel, nullptr},
    {59, GetBufferZBipolar, PutBufferZBipolar, nullptr},
    {68, GetBufferXYUnit, PutBufferXYUnit, nullptr},
    {108, nullptr, nullptr, CallCopyBufferOneUp},
    {109, nullptr, nullptr, CallSelectBuffer},
    {110, nullptr, nullptr, CallActivateBuffer},
    {170, nullptr, nullptr, CallPutBufferData},
    {174, nullptr, nullptr, CallQueryGroupLength},
    {180, nullptr, nullptr, CallCopyBuffer},
    {181, nullptr, nullptr, CallLastBufferIndex},
    {191, nullptr, nullptr, CallBufferArrayDimensions},
    {198, nullptr, nullptr, CallPutBufferDataEx},
    {199, nullptr, nullptr, CallSaveBufferDataEx},
    {204, nullptr, nullptr, CallAcquisitionTime},
    {205, nullptr, nullptr, CallProcessDataBuffers},
    {206, nullptr, nullptr, CallGetMinMax},
    {211, nullptr, nullptr, CallGetBufferData},
};

}  // namespace

std::span<const MemberHandler> BufferMemberHandlers()
{
  return kBufferMembers;
}

}  // namespace quorra::automation
