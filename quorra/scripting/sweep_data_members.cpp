// The spectroscopy pages' curves, cursors, grid set-up and files as scripts reach them. Curves
// travel in one array layout of four blocks of 2,048 elements: swept values, measured values,
// directions and valid words; the commanded values stay in the program.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "control/scan_parameter_handoff.h"
#include "control/services.h"
#include "control/sps_grid_data.h"
#include "control/sps_grid_setup.h"
#include "data/buffer_banks.h"
#include "data/header_values.h"
#include "platform/ansi_text.h"
#include "platform/app_windows.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"
#include "platform/text_helpers.h"
#include "scripting/automation_object.h"
#include "scripting/script_paths.h"
#include "scripting/script_ticker.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_data_file.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/sweep_definition.h"

namespace quorra::automation {

namespace {

constexpr int kBlock = kMaxSweepPoints;        // elements per block of the array layout
constexpr size_t kCurveElements = 4 * kBlock;  // the whole layout
constexpr int kGridKind = 11;

// A curve buffer number of a script (1 = A) as an index, or -1 outside A .. Z.
int CurveIndex(int32_t n)
{
  return n >= 1 && n <= kSpectroscopyLetters ? n - 1 : -1;
}

int PointsPerSweep(const SpectroscopyPage& page)
{
  return std::clamp(page.data_channels, 0, kMaxSweepPoints);
}

// The array a script handed over, when it holds the whole layout; else the member's code.
std::vector<Value>* CurveArray(Value& v, int16_t* code)
{
  if (v.type != VarType::Array) {
    *code = -1;
    return nullptr;
  }
  // Shorter arrays would be read or written past their end.
  if (v.array.size() < kCurveElements) {
    *code = -4;
    return nullptr;
  }
  return &v.array;
}

void CurveToArray(const SpectroscopyPoint* points, int count, std::vector<Value>& a)
{
  for (int i = 0; i < count; ++i) {
    a[size_t(i)] = Value::MakeSingle(points[i].x);
    a[size_t(kBlock + i)] = Value::MakeSingle(points[i].y);
    a[size_t(2 * kBlock + i)] = Value::MakeSingle(float(int8_t(points[i].direction)));
    a[size_t(3 * kBlock + i)] = Value::MakeSingle(float(points[i].valid));
  }
}

// Directions and valid words are whole numbers: truncated, and kept inside their fields.
int64_t TruncatedWord(const Value& v)
{
  return int64_t(std::trunc(std::clamp(MemberCall::Number(v), -4.0e9, 4.0e9)));
}

// Every element is read before any point changes: one that no point can hold refuses the call.
void ArrayToCurve(const std::vector<Value>& a, SpectroscopyPoint* points, int count)
{
  std::vector<SpectroscopyPoint> given(points, points + count);
  for (int i = 0; i < count; ++i) {
    given[size_t(i)].x = MemberCall::SingleNumber(a[size_t(i)]);
    given[size_t(i)].y = MemberCall::SingleNumber(a[size_t(kBlock + i)]);
    given[size_t(i)].direction = uint8_t(TruncatedWord(a[size_t(2 * kBlock + i)]));
    given[size_t(i)].valid = uint32_t(TruncatedWord(a[size_t(3 * kBlock + i)]));
  }
  std::copy(given.begin(), given.end(), points);
}

// The grid records of curve k, or nullptr with the member's code.
SpectroscopyPoint* GridCurve(int k, int p, int16_t* code)
{
  if (k < 0) {
    *code = -21;
    return nullptr;
  }
  if (!g_spsDataArray.points) {
    *code = -23;
    return nullptr;
  }
  if ((int64_t(k) + 1) * p > g_spsDataArray.recordCount) {
    *code = -22;
    return nullptr;
  }
  return g_spsDataArray.points + int64_t(k) * p;
}

Value CallGetSPSData(MemberCall& c)
{
  SpectroscopyPage* page = g_spectroscopyPages[kSpsSlot];
  if (!page) return Value::MakeShort(-20);
  const int k = c.Long(1) - 1, p = PointsPerSweep(*page);
  const bool grid = c.Bool(2);
  int16_t code = 0;
  const SpectroscopyPoint* source = nullptr;
  int16_t first = 0, second = 0;
  if (!grid) {
    if (CurveIndex(k + 1) < 0) return Value::MakeShort(-20);
    source = page->buffers[k].points;
    first = int16_t(page->bufferInfo[k].acq_tip_pos_x + 1);
    second = int16_t(page->bufferInfo[k].acq_tip_pos_y + 1);
  } else {
    if (k >= 0 && g_spsDataArray.points && (g_spsDataArray.placementMode != kGridKind || g_spsDataArray.gridSize < 1))
      return Value::MakeShort(-24);
    source = GridCurve(k, p, &code);
    if (!source) return Value::MakeShort(code);
    // The image column and row of grid point k, in the middle of its block of pixels.
    const int g = g_spsDataArray.gridSize, h = std::max(1, g / 2);
    const int columns = CurrentRecord().samples_x;
    const int perRow = std::max(1, columns / g);
    first = int16_t(columns > 0 ? (g * k) % columns + h : h);
    second = int16_t(k / perRow * g + h);
  }
  std::vector<Value>* a = CurveArray(c.Out(0), &code);
  if (!a) return Value::MakeShort(code);
  CurveToArray(source, p, *a);
  c.Out(3) = Value::MakeShort(first);
  c.Out(4) = Value::MakeShort(second);
  return Value::MakeShort(int16_t(p));
}

Value CallPutSPSData(MemberCall& c)
{
  SpectroscopyPage* page = g_spectroscopyPages[kSpsSlot];
  if (!page) return Value::MakeShort(-20);
  const int k = c.Long(1) - 1, p = PointsPerSweep(*page);
  int16_t code = 0;
  SpectroscopyPoint* target = nullptr;
  const bool grid = c.Bool(2);
  if (!grid) {
    if (CurveIndex(k + 1) < 0) return Value::MakeShort(-20);
    target = page->buffers[k].points;
  } else if (!(target = GridCurve(k, p, &code))) {
    return Value::MakeShort(code == -23 ? -21 : code);
  }
  std::vector<Value>* a = CurveArray(c.Out(0), &code);
  if (!a) return Value::MakeShort(code);
  ArrayToCurve(*a, target, p);
  if (!grid) MarkCurvesChanged(*page, k);
  spectroscopy().RefreshPage(kSpsSlot);
  return Value::MakeShort(int16_t(p));
}

// A curve of the electrochemistry page out to the script's array (with the curve's first image
// position) or in from it.
Value TransferEcCurve(MemberCall& c, bool in)
{
  SpectroscopyPage* page = g_spectroscopyPages[kEcSlot];
  const int k = CurveIndex(c.Long(1));
  if (!page || k < 0) return Value::MakeShort(-20);
  int16_t code = 0;
  std::vector<Value>* a = CurveArray(c.Out(0), &code);
  if (!a) return Value::MakeShort(code);
  const int p = PointsPerSweep(*page);
  if (in) {
    ArrayToCurve(*a, page->buffers[k].points, p);
    MarkCurvesChanged(*page, k);
    spectroscopy().RefreshPage(kEcSlot);
  } else {
    CurveToArray(page->buffers[k].points, p, *a);
    c.Out(2) = Value::MakeShort(int16_t(page->imageCoordinates[k][0][0] + 1));
    c.Out(3) = Value::MakeShort(int16_t(page->imageCoordinates[k][0][1] + 1));
  }
  return Value::MakeShort(int16_t(p));
}
Value CallGetECData(MemberCall& c)
{
  return TransferEcCurve(c, false);
}
Value CallPutECData(MemberCall& c)
{
  return TransferEcCurve(c, true);
}

// The point of a cursor of the point-spectroscopy page on its curve A, or the member's code.
int CursorPoint(int cursor, const SpectroscopyPoint** point)
{
  const SpectroscopyPage* page = g_spectroscopyPages[kSpsSlot];
  if (cursor != 1 && cursor != 2) return -1;
  const int index = page ? page->cursors[cursor - 1] : -1;
  if (index < 0 || index >= kSpectroscopyBufferPoints) return -2;
  const SpectroscopyPoint& p = page->buffers[0].points[index];
  if (!p.valid) return -3;
  *point = &p;
  return index;
}

Value CallSPSCursorInfo(MemberCall& c)
{
  const SpectroscopyPoint* p = nullptr;
  const int index = CursorPoint(c.Short(0), &p);
  if (index < 0) return Value::MakeShort(int16_t(index));
  c.Out(1) = Value::MakeSingle(p->x);
  c.Out(2) = Value::MakeSingle(p->y);
  return Value::MakeShort(0);
}

Value CallSPSCursorIndex(MemberCall& c)
{
  const SpectroscopyPoint* p = nullptr;
  return Value::MakeShort(int16_t(CursorPoint(c.Short(0), &p)));
}

bool ImageCarriesSpectroscopy()
{
  const int s = CurrentRecord().source_mode;
  return s == 9 || s == 10 || s == 24;
}

Value CallQuerySPSmode(MemberCall&)
{
  if (!ImageCarriesSpectroscopy()) return Value::MakeShort(-1);
  switch (g_spsDataArray.placementMode) {
    case 0:
      return Value::MakeShort('N');
    case 3:
      return Value::MakeShort('3');
    case 5:
      return Value::MakeShort('5');
    case kGridKind:
      return Value::MakeShort(int16_t(g_spsDataArray.gridSize));
    case 14:
      return Value::MakeShort('E');
    default:
      return Value::MakeShort(-1);
  }
}

void ForgetStoredPoints()
{
  for (StoredPoint& p : g_storedPoints) p.x = -1;
  RedrawCurrentBufferWithPoints();
  RefreshControllerTipPositions();
}

Value CallSetupSPS(MemberCall& c)
{
  const int mode = c.Short(0);
  if (!ImageCarriesSpectroscopy()) return Value::MakeShort(-3);
  switch (mode) {
    case 'E':
      if (CurrentRecord().source_mode != 10) return Value::MakeShort(-2);
      g_spsDataArray.placementMode = 14;
      return Value::MakeShort(0);
    case 'N':
      ForgetStoredPoints();
      g_spsDataArray.gridSize = 0;
      g_spsDataArray.placementMode = 0;
      break;
    case '3':
    case '5':
      ComputeSpsGridPositions(mode - '0');
      g_spsDataArray.placementMode = mode - '0';
      g_spsDataArray.gridSize = 0;
      break;
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 32:
      g_spsDataArray.placementMode = kGridKind;
      g_spsDataArray.gridSize = mode;
      ForgetStoredPoints();
      control().ShowDataSource();
      return Value::MakeShort(int16_t(SetupSpsGrid(0, g_currentBuffer, 1)));
    default:
      return Value::MakeShort(-2);
  }
  control().ShowDataSource();
  return Value::MakeShort(0);
}

Value CallBulkXYInfo(MemberCall& c)
{
  const SpsGridInfo& info = g_gridSpectroscopy;
  const float values[4] = {info.sweep[2], info.sweep[3], info.sweep[0], info.sweep[1]};
  for (size_t i = 0; i < 4; ++i) c.Out(i) = Value::MakeSingle(values[i]);
  c.Out(4) = Value::MakeString(AnsiToQString(std::string(info.text2, strnlen(info.text2, sizeof info.text2))));
  c.Out(5) = Value::MakeString(AnsiToQString(std::string(info.text1, strnlen(info.text1, sizeof info.text1))));
  // The grid point being measured is the one after the curves stored so far, counted from 1: the
  // first while no curve has arrived yet.
  const int stored = g_spsDataArray.storedCount.load();
  if (g_spsDataArray.points && g_spsDataArray.placementMode == kGridKind && g_spsDataArray.gridSize >= 1 && stored >= 0)
    return Value::MakeShort(int16_t(stored + 1));
  return Value::MakeShort(-1);
}

// The file members' path: the script's path, its extension (up to three characters) replaced by
// the page's own. Empty when the script's path leads nowhere on this machine: the members refuse it
// rather than write a bare extension beside the program. The object's path buffer holds 512
// characters, and a script's path longer than that is refused too rather than cut to another file.
constexpr size_t kPathBufferCharacters = 512;
std::string PagePath(MemberCall& c, const char* extension)
{
  const std::string given = c.Ansi(0);
  std::string path = given.size() <= kPathBufferCharacters ? TranslateScriptPath(given) : std::string();
  if (path.empty()) {
    c.self.pathBuffer.clear();
    return {};
  }
  const size_t dot = path.rfind('.');
  const size_t slash = path.find_last_of("/\\");
  if (dot != std::string::npos && path.size() - dot <= 4 && (slash == std::string::npos || dot > slash))
    path.resize(dot);
  c.self.pathBuffer = path + extension;
  return c.self.pathBuffer;
}

template <int Slot>
Value CallLoadPageFile(MemberCall& c)
{
  const std::string path = PagePath(c, Slot == kSpsSlot ? ".ivs" : ".ech");
  SpectroscopyPage* page = g_spectroscopyPages[Slot];
  if (!page || path.empty()) return Value::MakeShort(-1);
  int other = 0, select = 0;
  const int result = LoadDataFile(*page, path, page->currentBuffer, &other, &select);
  spectroscopy().UpdateScaleFactors(Slot);
  spectroscopy().RefreshPage(Slot);
  return Value::MakeShort(int16_t(result));
}

// The file a save member writes for its path: the path as the member spells it, found as the
// write lands on it, or the script's own spelling where it names a file of that exact case. The
// question and the write both take it. Empty when the operator keeps an existing file.
std::string FileToWrite(MemberCall& c, const std::string& path)
{
  const std::string given = c.Ansi(0);
  const std::string file = FileWrittenFor(path, TranslateScriptPath(given));
  if (!ExistingFileFor(file).empty() && ConfirmOverwrite(file.c_str()) != 6) return {};
  return file;
}

template <int Slot>
Value CallSavePageFile(MemberCall& c)
{
  const std::string member = PagePath(c, Slot == kSpsSlot ? ".ivs" : ".ech");
  SpectroscopyPage* page = g_spectroscopyPages[Slot];
  if (!page || member.empty()) return Value::MakeShort(-1);
  const std::string path = FileToWrite(c, member);
  if (path.empty()) return Value::MakeShort(-1);
  // A file that cannot be written is said, as the recorder members say theirs: a script left to run
  // alone would otherwise go on as if its curves were kept. They stay unsaved.
  std::string reason;
  const int result = SaveDataFile(*page, path, true, 0, page->store_all != 0, false, &reason);
  if (result != 0) ShowWarning(MainFrameWindow(), WriteFailureText(path, reason).c_str());
  return Value::MakeShort(int16_t(result));
}

// The live page's recorder reads and writes its recording with data; its code is the result.
template <int Slot>
Value CallLoadRecording(MemberCall& c)
{
  const std::string path = PagePath(c, Slot == kSpsSlot ? ".xt1" : ".xts");
  if (path.empty()) return Value::MakeShort(-1);
  return Value::MakeShort(int16_t(spectroscopy().LoadRecorderData(Slot, path)));
}

template <int Slot>
Value CallSaveRecording(MemberCall& c)
{
  const std::string member = PagePath(c, Slot == kSpsSlot ? ".xt1" : ".xts");
  const std::string path = member.empty() ? std::string() : FileToWrite(c, member);
  if (path.empty()) return Value::MakeShort(-1);
  return Value::MakeShort(int16_t(spectroscopy().SaveRecorderData(Slot, path)));
}

constexpr MemberHandler kSweepDataMembers[] = {
    {142, nullptr, nullptr, CallLoadPageFile<kSpsSlot>},
    {144, nullptr, nullptr, CallLoadPageFile<kEcSlot>},
    {145, nullptr, nullptr, CallSavePageFile<kSpsSlot>},
    {146, nullptr, nullptr, CallSavePageFile<kEcSlot>},
    {152, nullptr, nullptr, CallSaveRecording<kEcSlot>},
    {153, nullptr, nullptr, CallSaveRecording<kSpsSlot>},
    {154, nullptr, nullptr, CallLoadRecording<kEcSlot>},
    {155, nullptr, nullptr, CallLoadRecording<kSpsSlot>},
    {171, nullptr, nullptr, CallPutSPSData},
    {172, nullptr, nullptr, CallSetupSPS},
    {175, nullptr, nullptr, CallQuerySPSmode},
    {178, nullptr, nullptr, CallGetSPSData},
    {179, nullptr, nullptr, CallBulkXYInfo},
    {182, nullptr, nullptr, CallSPSCursorInfo},
    {183, nullptr, nullptr, CallSPSCursorIndex},
    {214, nullptr, nullptr, CallGetECData},
    {215, nullptr, nullptr, CallPutECData},
};

}  // namespace

std::span<const MemberHandler> SweepDataMemberHandlers()
{
  return kSweepDataMembers;
}

}  // namespace quorra::automation
