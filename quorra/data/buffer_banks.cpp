/*
 * Keeps the live buffers consistent with each other, with the sample budget and with the scanner's
 * range. A reconfiguration takes the sample gate, frees blocks, derives the buffer count from the
 * budget and allocates again. It then releases the gate, informs the controller and repairs the
 * current buffer and the groups. Groups are runs of neighbouring buffers with equal Group_id, so
 * the group functions look for the first member and count from there. InitBufferRecords must run
 * before the rest, because it fills the table through which they reach the records.
 */
#include "data/buffer_banks.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "control/controller_base.h"
#include "control/services.h"
#include "data/buffer_data.h"
#include "data/buffer_window_utils.h"
#include "data/deferred_action.h"
#include "data/scan_parameter_sync.h"
#include "platform/cformat.h"
#include "platform/dialog_service.h"
#include "platform/message_boxes.h"
#include "platform/message_dlg.h"

namespace quorra {

BufferRecord g_bufferRecords[kBufferRecordCount];
BufferRecord* g_bufferTable[kBufferRecordCount];
int32_t g_currentBuffer = 0;
std::mutex g_sampleMemoryGate;

namespace {

// Two bytes a sample, widened to 64 bits before multiplying so large sizes cannot overflow: 256 x
// 256 gives 131072. Sizes below 1 count as no memory.
int64_t SampleBytes(const BufferRecord& r)
{
  if (r.samples_x < 1 || r.samples_y < 1) return 0;
  return static_cast<int64_t>(r.samples_x) * r.samples_y * 2;
}

// Geometry of each live buffer's block as it was allocated, so that a refused reconfiguration
// can go back to sizes that fit.
struct AllocatedSize {
  int32_t rows = 0;
  int32_t columns = 0;
};
AllocatedSize g_allocatedSizes[MaxBuffers];

// Frees one live buffer's block; the caller holds the sample-memory gate.
void FreeSamples(int index)
{
  BufferRecord& r = *g_bufferTable[index];
  std::free(r.samples_handle);
  r.samples_handle = nullptr;
  r.samples = nullptr;
}

// Allocates one live buffer's zero-initialised block; a failure leaves it without samples.
void AllocateSamples(int index)
{
  BufferRecord& r = *g_bufferTable[index];
  const int64_t bytes = SampleBytes(r);
  void* block = bytes > 0 ? std::calloc(static_cast<size_t>(bytes), 1) : nullptr;
  r.samples_handle = block;
  r.samples = static_cast<uint16_t*>(block);
  // The size is recorded only for a real block, so AllocatedSampleCount never promises room that
  // is not there.
  g_allocatedSizes[index] = block ? AllocatedSize{r.samples_y, r.samples_x} : AllocatedSize{};
}

// A single buffer larger than the whole budget would leave no buffer at all: refuse the size and
// go back to the last one that was allocated (or the start-up size). Returns the message to show
// (empty when the size fits); the caller holds the gate and shows it after releasing it.
std::string RefuseOversizedFirstBuffer()
{
  BufferRecord& first = *g_bufferTable[0];
  if (SampleBytes(first) <= kSampleMemoryBudget && first.samples_x >= 1 && first.samples_y >= 1) return {};
  // The text is built before the loop, which overwrites the refused sizes it quotes.
  std::string text = FormatC(
      "Scan resolution of %i x %i samples does not fit into the sample memory of 4 MB.\n"
      "The previous resolution is kept.",
      first.samples_x, first.samples_y);
  // Each live record that is too large or empty goes back, not just the first. A request of 2000 x
  // 2000 needs 8000000 bytes, over the 4194304 allowed, so a buffer last allocated at 512 x 512
  // returns to that.
  for (int b = 0; b < MaxBuffers; ++b) {
    BufferRecord& r = *g_bufferTable[b];
    const AllocatedSize old = g_allocatedSizes[b];
    if (SampleBytes(r) > kSampleMemoryBudget || r.samples_x < 1 || r.samples_y < 1) {
      r.samples_y = old.rows > 0 ? old.rows : 256;
      r.samples_x = old.columns > 0 ? old.columns : 256;
    }
  }
  return text;
}

// Shows a refusal and gives the reconfiguration's result.
int ReportRefusal(const std::string& refusal)
{
  if (refusal.empty()) return 1;
  ShowWarning(nullptr, refusal.c_str());
  return 0;
}

// Needs only the column count and touches no samples, so it can run after the gate is released.
void FinishAllocation(int index)
{
  ComputeFitSums(*g_bufferTable[index]);
}

}  // namespace

// Asked before the scan settings of the old group overwrite a group that holds data; the
// operator can tick the question away ("don't show this message again").
bool ConfirmOverwriteOldData()
{
  CMessageDlg& dlg = g_messageDlgs[kOverwriteMessageDlg];
  if (dlg.m_dontShowAgain) return true;
  CopyText(dlg.m_text, "This action will overwrite your old data!");
  dlg.m_showControls = kSwShow;
  dlg.m_showIcon = kSwShow;
  dlg.m_flashSeconds = 0;
  CurrentDialogService().Beep();
  // Any result other than 1 counts as a no.
  return dlg.DoModal() == 1;
}

int64_t AllocatedSampleCount(int index)
{
  if (index < 0 || index >= MaxBuffers || !g_bufferTable[index] || !g_bufferTable[index]->samples) return 0;
  return static_cast<int64_t>(g_allocatedSizes[index].rows) * g_allocatedSizes[index].columns;
}

void InitBufferRecords()
{
  // Blocks are freed before the records are zeroed, since zeroing would lose their handles. On the
  // first call the table is still empty and FreeBufferMemory skips its null entries.
  FreeBufferMemory();
  ForgetBufferChanges();
  for (int i = 0; i < kBufferRecordCount; ++i) {
    g_bufferTable[i] = &g_bufferRecords[i];
    BufferRecord& r = g_bufferRecords[i];
    std::memset(&r, 0, sizeof r);
    r.op_mode = 0;
    r.sub_mode = '0';
    r.controller_enabled = 0;
    r.fft_flag = 0;
    r.Group_id = i;
  }
  BufferRecord& zero = g_bufferRecords[0];
  // Record 0 must have its defaults before the loop below copies them to the others.
  SetBufferDefaults(zero, g_scanSettings);
  zero.valid_count = 0;
  zero.buffer_index = 0;
  for (int i = 1; i < kBufferRecordCount; ++i) {
    BufferRecord& r = g_bufferRecords[i];
    r.buffer_index = static_cast<int16_t>(i);
    r.Group_id = i;
    r.samples_y = r.samples_x = 256;
    CopyDisplayParameters(zero, r);
    CopyScanParameters(zero, r, true);
    InitBufferScanRange(r);
    r.fft_flag = zero.fft_flag;
    r.process_state = zero.process_state;
    r.drawn_count = zero.drawn_count;
    r.valid_count = 0;
    // Tiles repeat after 20 records, so record 25 gets tile 5.
    r.tile_index = i % 20;
    r.on_screen = 0;
    r.partial_data = 1;
    r.fit_line_cache = -1;
    CopyText(r.buffername, "");
  }
  g_currentBuffer = 0;
}

// Takes the gate itself, so a caller must not already hold it: a std::mutex cannot be locked twice
// by one thread.
void FreeBufferMemory()
{
  std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
  for (int b = 0; b < MaxBuffers; ++b) {
    if (g_bufferTable[b]) FreeSamples(b);
    g_allocatedSizes[b] = {};
  }
}

// ---- groups

void FindGroupFirstBuffer(int index, int& first)
{
  // An index from any bank is accepted, but only live buffers are searched, and the lowest one
  // with the same id wins. If none matches, an error is shown and `first` becomes 0, so the caller
  // still has a usable index.
  if (index >= 0 && index < kBufferRecordCount) {
    const int32_t id = g_bufferTable[index]->Group_id;
    for (int b = 0; b < MaxBuffers; ++b) {
      if (g_bufferTable[b]->Group_id == id) {
        first = b;
        return;
      }
    }
  }
  ShowError(nullptr, "XXX: UNEXPEXTED GROUP ID");
  first = 0;
}

// Counts the unbroken run from the group's first buffer, stopping at the buffers in use. With ids
// 0,0,0,3,3 and five in use, index 4 gives 2; with four in use, index 3 gives 1. The result is at
// least 1, even when the group lies beyond the count.
int GetGroupSize(int index)
{
  int first = 0;
  FindGroupFirstBuffer(index, first);
  const int32_t id = g_bufferTable[first]->Group_id;
  const int count = g_bufferCount;
  int size = 0;
  for (int b = first; b < count && b < MaxBuffers && g_bufferTable[b]->Group_id == id; ++b) ++size;
  return size < 1 ? 1 : size;
}

// Steps past the whole group and wraps to 0 after the last one: with ids 0,0,0,3,3 and five in
// use, index 1 leads to 3 and index 3 to 0.
void GetNextGroupStart(int index, int& next)
{
  int first = 0;
  FindGroupFirstBuffer(index, first);
  next = first + GetGroupSize(index);
  if (next >= g_bufferCount) next = 0;
}

// Looking at the two neighbours is enough because members of a group are adjacent. The upper
// neighbour counts only while it is in use.
int IsBufferGrouped(int index)
{
  if (index < 0 || index >= MaxBuffers) return 0;
  const int32_t id = g_bufferTable[index]->Group_id;
  if (index < g_bufferCount - 1 && g_bufferTable[index + 1]->Group_id == id) return 1;
  if (index > 0 && g_bufferTable[index - 1]->Group_id == id) return 1;
  return 0;
}

bool GroupIsControllerEnabled(int index)
{
  if (index < 0 || index >= MaxBuffers) return false;
  const int32_t id = g_bufferTable[index]->Group_id;
  for (int b = 0; b < g_bufferCount && b < MaxBuffers; ++b) {
    if (g_bufferTable[b]->Group_id == id && g_bufferTable[b]->controller_enabled) return true;
  }
  return false;
}

int GroupHasGridSpectroscopy()
{
  int first = 0;
  FindGroupFirstBuffer(g_currentBuffer, first);
  const int size = GetGroupSize(g_currentBuffer);
  for (int b = first; b < first + size; ++b) {
    const int32_t type = g_bufferTable[b]->source_mode;
    if (type == 9 || type == 24) return 1;
  }
  return 0;
}

// Returns 1 when the current group fits the buffers in use. Otherwise it rebuilds all groups and
// returns 0.
int RepairGroupLayout()
{
  int first = 0;
  FindGroupFirstBuffer(g_currentBuffer, first);
  const int32_t id = g_bufferTable[first]->Group_id;
  int size = 0;
  // This count runs past the buffers in use, unlike GetGroupSize, or an oversized group could not
  // be noticed.
  for (int b = first; b < MaxBuffers && g_bufferTable[b]->Group_id == id; ++b) ++size;
  if (size <= g_bufferCount) return 1;
  // Each buffer first becomes its own group, then those in use are joined. With a group of ten and
  // a count of six, buffers 0 to 5 become group 0 and 6 to 29 stand alone.
  for (int b = 0; b < MaxBuffers; ++b) g_bufferTable[b]->Group_id = b;
  for (int b = 0; b < g_bufferCount && b < MaxBuffers; ++b) g_bufferTable[b]->Group_id = 0;
  return 0;
}

// Indexes wrap at 30, so four buffers written from 28 land in 28, 29, 0 and 1. A buffer that would
// be copied onto itself is skipped.
void CopyGroupScanSettings(int fromFirst, int toFirst, int n, bool withSamples)
{
  for (int k = 0; k < n; ++k) {
    const BufferRecord& s = *g_bufferTable[(fromFirst + k) % MaxBuffers];
    BufferRecord& d = *g_bufferTable[(toFirst + k) % MaxBuffers];
    if (&s == &d) continue;
    CopyScanParameters(s, d, true);
    CopyDisplayParameters(s, d);
    d.partial_data = s.partial_data;
    StoreValidCount(d, LoadValidCount(s));
    if (g_scanSettings.increment_active) d.collect_mode = d.next_collect_mode;
    // Samples are copied only between existing blocks whose records agree in rows and columns;
    // otherwise the target keeps its own.
    if (withSamples && s.samples && d.samples && s.samples_x == d.samples_x && s.samples_y == d.samples_y) {
      std::memcpy(d.samples, s.samples, static_cast<size_t>(SampleBytes(s)));
    }
  }
  UpdateScanControlWindow();
}

// ---- sample memory

int BuffersFittingMemory(const BufferRecord* const* records)
{
  // Counting stops at the first record that goes over the budget, even if a later one would fit. A
  // total equal to the budget is allowed: 512 x 512 takes 524288 bytes, so exactly eight fit,
  // while all 30 fit at 256 x 256.
  int64_t total = 0;
  int n = 0;
  while (n < MaxBuffers) {
    total += SampleBytes(*records[n]);
    if (total > kSampleMemoryBudget) break;
    ++n;
  }
  return n;
}

// This gives 0 when buffer 0 alone is too large, which is why RefuseOversizedFirstBuffer runs
// earlier whenever buffer 0 is reallocated.
void LimitBufferCountToMemory()
{
  StoreBufferCount(BuffersFittingMemory(g_bufferTable));
}

// Rounds the count down to whole groups, so that no partial group is left at the end: ten buffers
// in groups of four become eight.
void AlignBufferCountToGroupSize()
{
  if (!g_scanSettings.uniform_groups) return;
  const int g = GetGroupSize(0);
  if (g <= 1) return;
  int n = (g_bufferCount / g) * g;
  if (n < g) n = g;
  StoreBufferCount(n);
}

// Prepares a least-squares line over columns 0 to n-1: sum of x, sum of x squared, and the
// determinant n * sumX2 - sumX * sumX. Four columns give 6, 14 and 4 * 14 - 36 = 20. One column
// gives determinant 0. The sums are kept in double and rounded to float only when stored.
void ComputeFitSums(BufferRecord& r)
{
  double sumX = 0.0;
  double sumX2 = 0.0;
  for (int i = 0; i < r.samples_x; ++i) {
    sumX += i;
    sumX2 += static_cast<double>(i) * i;
  }
  r.fit_sum_x = static_cast<float>(sumX);
  r.fit_sum_x2 = static_cast<float>(sumX2);
  r.fit_det = static_cast<float>(r.samples_x * sumX2 - sumX * sumX);
  r.fit_line_cache = -1;
}

int AllocateBufferMemory()
{
  std::string refusal;
  {
    std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
    refusal = RefuseOversizedFirstBuffer();
    // All blocks go before any new one is allocated, so old and new never exist together and the
    // budget also bounds the peak.
    for (int b = 0; b < MaxBuffers; ++b) FreeSamples(b);
    LimitBufferCountToMemory();
    for (int b = 0; b < g_bufferCount; ++b) {
      AllocateSamples(b);
      StoreValidCount(*g_bufferTable[b], 0);
    }
    // Has to be set before the alignment, which does nothing while it is 0.
    g_scanSettings.uniform_groups = g_bufferTable[0]->samples_x == g_bufferTable[1]->samples_x ? 1 : 0;
    AlignBufferCountToGroupSize();
    // Blocks beyond a count lowered by the alignment would otherwise never be freed.
    for (int b = g_bufferCount; b < MaxBuffers; ++b) {
      FreeSamples(b);
      g_allocatedSizes[b] = {};
    }
  }
  // Called with the gate released, so the sample writer is not held up by the controller or by a
  // message.
  g_controller->ArrangeBuffers();
  for (int b = 0; b < g_bufferCount; ++b) FinishAllocation(b);
  return ReportRefusal(refusal);
}

int ReallocateBuffer(int index)
{
  if (index < 0 || index >= MaxBuffers) return 0;
  std::string refusal;
  {
    std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
    if (index == 0) refusal = RefuseOversizedFirstBuffer();
    FreeSamples(index);
    LimitBufferCountToMemory();
    // The limit just applied may have dropped this very buffer from use; it then stays without a
    // block.
    if (index < g_bufferCount) AllocateSamples(index);
    StoreValidCount(*g_bufferTable[index], 0);
    g_scanSettings.uniform_groups = 0;
    AlignBufferCountToGroupSize();
    // A buffer that grew can push the last ones out of the budget, and their blocks are given up
    // here.
    for (int b = g_bufferCount; b < MaxBuffers; ++b) {
      FreeSamples(b);
      g_allocatedSizes[b] = {};
    }
  }
  g_controller->ArrangeBuffers();
  FinishAllocation(index);
  return ReportRefusal(refusal);
}

namespace {

// The steps after an allocation that ReconfigureBuffers and ReconfigureBuffer share.
void AfterReallocation(int clearFrom, int clearTo)
{
  // The current buffer is put right first, because the group repair and the controller calls below
  // use it as an index.
  if (g_currentBuffer >= g_bufferCount) {
    ClearControllerEnabledFlags();
    g_currentBuffer = 0;
    g_firstShownBuffer = 0;
  }
  // Groups are repaired before their parameters are synchronised, or the old layout would decide
  // which buffers share settings.
  if (RepairGroupLayout() == 0) ShowWarning(nullptr, "Group size adjusted.");
  SyncGroupScanParameters();
  g_controller->SendBufferParameters(g_currentBuffer);
  for (int b = clearFrom; b < clearTo; ++b) StoreValidCount(*g_bufferTable[b], 0);
  g_controller->DefineDataSources();
  control().FillBufferTabs();
}

}  // namespace

int ReconfigureBuffers()
{
  const int result = AllocateBufferMemory();
  // The count is read after the allocation, so the valid counts of the buffers that are now out of
  // use are cleared.
  AfterReallocation(g_bufferCount, MaxBuffers);
  return result;
}

int ReconfigureBuffer(int index)
{
  const int result = ReallocateBuffer(index);
  // A bad index has already given result 0 and changed nothing, so the follow-up steps are
  // skipped.
  if (index >= 0 && index < MaxBuffers) AfterReallocation(index, index + 1);
  return result;
}

// ---- controller-enabled marks

void ClearControllerEnabledFlags()
{
  for (int b = 0; b < MaxBuffers; ++b) g_bufferTable[b]->controller_enabled = 0;
}

int FindFirstEnabledBuffer(int& index)
{
  for (int b = 0; b < g_bufferCount && b < MaxBuffers; ++b) {
    if (g_bufferTable[b]->controller_enabled) {
      index = b;
      return 1;
    }
  }
  index = -1;
  return 0;
}

// Unlike FindFirstEnabledBuffer, which gives -1, this leaves the index one past the last buffer in
// use when none is enabled.
int ScanForEnabledBuffer(int& index)
{
  const int found = FindFirstEnabledBuffer(index);
  if (!found) index = g_bufferCount;
  return found;
}

// ---- scan areas

namespace {

struct AreaMargins {
  float mx, my, nx, ny;
};

// Margins and full extents are in the unit of start_x, a tenth of the length unit, hence the
// factor 10. The percentages are half the hysteresis plus the overscan, on each side. Hysteresis
// 4, overscan 3 and length 100 give a margin of 5 * 100 * 10 / 100 = 50 and a full width of 1100.
AreaMargins MarginsOf(const BufferRecord& r)
{
  const float* p = r.calibration.values;
  AreaMargins m;
  m.mx = (p[kCalHysteresisX] / 2.0f + g_scanSettings.OverscanXPrcnt) * r.length_x * 10.0f / 100.0f;
  m.my = (p[kCalHysteresisY] / 2.0f + g_scanSettings.OverscanYPrcnt) * r.length_y * 10.0f / 100.0f;
  m.nx = 10.0f * r.length_x + 2.0f * m.mx;
  m.ny = 10.0f * r.length_y + 2.0f * m.my;
  return m;
}

// Moves (and if need be shortens) one axis of the area into [margin, range]; true when changed.
bool FitAxis(float& start, float& length, float margin, float range)
{
  bool changed = false;
  if (start < margin) {
    start = margin + 1.0f;
    changed = true;
  }
  // With range 2000, margin 50 and length 100, a start of 1500 would reach 2550, so it moves back
  // to 950. Only when that falls below the margin is the length cut.
  if (start + 10.0f * length + margin > range) {
    start = range - (10.0f * length + margin);
    changed = true;
    if (start < margin) {
      length = (range - margin) * 0.1f;
      start = margin;
    }
  }
  return changed;
}

}  // namespace

// Returns 0 when everything fits, else a bit mask. Bit 1 means the area sticks out, with 16 and 32
// for the low x and y sides and 64 and 128 for the high ones; 2 is the servo range and 4 the z
// bias. An area too far left with too much z bias gives 1 + 16 + 4 = 21.
int ScanAreaOutOfRange(int index)
{
  const BufferRecord& r = *g_bufferTable[index];
  const AreaMargins m = MarginsOf(r);
  int mask = 0;
  if (r.start_x - m.mx < 0.0f) mask |= 1 | 16;
  if (r.start_y - m.my < 0.0f) mask |= 1 | 32;
  // Reduces to start + length + margin; the far side has a tolerance of one unit, the near side
  // none.
  if (r.start_x - m.mx + m.nx > r.range_x + 1.0f) mask |= 1 | 64;
  if (r.start_y - m.my + m.ny > r.range_y + 1.0f) mask |= 1 | 128;
  if (r.servo_range > 0.5f * r.range_z) mask |= 2;
  if (r.z_bias > r.range_z) mask |= 4;
  return mask;
}

// `mask` gathers the faults of all buffers in use as found before correction; the result tells
// whether something was corrected or reported.
int ClampScanAreasToRange(int& mask)
{
  mask = 0;
  int changed = 0;
  for (int b = 0; b < g_bufferCount && b < MaxBuffers; ++b) {
    BufferRecord& r = *g_bufferTable[b];
    InitBufferScanRange(r);
    const int m = ScanAreaOutOfRange(b);
    mask |= m;
    if (m == 0) continue;
    const AreaMargins a = MarginsOf(r);
    // An area that with its margins exceeds the range cannot be cured by moving, so it is reported
    // and left as it is.
    if (r.range_x < a.nx || r.range_y < a.ny) {
      control().ReportAreaDoesNotFit(b);
      changed = 1;
    } else {
      if (FitAxis(r.start_x, r.length_x, a.mx, r.range_x)) changed = 1;
      if (FitAxis(r.start_y, r.length_y, a.my, r.range_y)) changed = 1;
    }
    if (r.servo_range > 0.5f * r.range_z) {
      r.servo_range = 0.5f * r.range_z;
      changed = 1;
    }
    if (r.z_bias > r.range_z) {
      r.z_bias = r.range_z;
      changed = 1;
    }
  }
  return changed;
}

}  // namespace quorra
