#pragma once
// The 120 buffer records in four banks of MaxBuffers: bank 0 the live buffers every part works
// on, banks 1 to 3 the STM, AFM and AC-AFM buffers while another mode is active. This header
// also holds the bookkeeping of the live bank: groups, the current buffer, sample memory within
// a 4 MB budget, controller-enabled marks and scan areas kept inside the scanner's range.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "data/buffer_record.h"
#include "data/scan_settings.h"

namespace quorra {

inline constexpr int MaxBuffers = 30;
inline constexpr int kBufferRecordCount = 4 * MaxBuffers;
inline constexpr int64_t kSampleMemoryBudget = 4194304;  // bytes of samples of all live buffers

extern BufferRecord g_bufferRecords[kBufferRecordCount];
// Entry i designates record i; set once at start-up. All code reaches buffers through it.
extern BufferRecord* g_bufferTable[kBufferRecordCount];
// Live buffers in use, 1 to 30: the same storage as the live settings' buffer_count.
inline int32_t& g_bufferCount = g_scanSettings.buffer_count;
// Index 0 to 29 of the current live buffer (scripts count from 1).
extern int32_t g_currentBuffer;
// The record of live buffer `index`, and that of the current one.
inline BufferRecord& BufferAt(int index)
{
  return *g_bufferTable[index];
}
inline BufferRecord& CurrentRecord()
{
  return *g_bufferTable[g_currentBuffer];
}

// The acquisition worker reads the count while the UI thread may change it.
inline int32_t LoadBufferCount()
{
  return std::atomic_ref<int32_t>(g_bufferCount).load(std::memory_order_acquire);
}
inline void StoreBufferCount(int32_t n)
{
  std::atomic_ref<int32_t>(g_bufferCount).store(n, std::memory_order_release);
}

// Sample memory may only be freed or moved while nobody writes into it. The acquisition pump
// holds this gate while it writes samples of the live buffers; every reallocation takes it, so
// a reconfiguration waits for the line being written and the pump skips its turn meanwhile
// (the pump should take it with try_lock and keep the reply for its next turn). Code that changes
// the rows or columns of live buffers while the pump may run takes it too.
extern std::mutex g_sampleMemoryGate;

// Samples the block of live buffer `index` holds (0 without a block). Rows and columns of a record
// may already describe the next allocation, so the writer bounds its writes by this; call it with
// the gate held.
int64_t AllocatedSampleCount(int index);

// Builds the 120 records as start-up does: every record its own group, record 0 the defaults,
// the others copies of it with 256 x 256 samples; frees any sample memory first. Also the reset
// that tests start from. Allocates no sample memory.
void InitBufferRecords();
// Frees the sample memory of all 30 live buffers (at exit and in tests).
void FreeBufferMemory();

// Groups.
void FindGroupFirstBuffer(int index, int& first);
int GetGroupSize(int index);
void GetNextGroupStart(int index, int& next);
int IsBufferGrouped(int index);
bool GroupIsControllerEnabled(int index);
int GroupHasGridSpectroscopy();
int RepairGroupLayout();
void CopyGroupScanSettings(int fromFirst, int toFirst, int n, bool withSamples);
// Beeps and asks "This action will overwrite your old data!" (unless ticked away); true to go on.
bool ConfirmOverwriteOldData();

// Sample memory and reconfiguration.
// How many of the 30 records, from the first on, the sample budget holds at their sizes.
int BuffersFittingMemory(const BufferRecord* const* records);
void LimitBufferCountToMemory();
void AlignBufferCountToGroupSize();
// These return 1, or 0 when buffer 0 alone would not fit the budget: the request is then refused
// with a message and the buffers keep their last allocated size, so the count never drops to 0.
int AllocateBufferMemory();
int ReallocateBuffer(int index);
int ReconfigureBuffers();
int ReconfigureBuffer(int index);
// The fit sums of a buffer over its columns (fit_sum_x, fit_sum_x2, fit_det), fit_line_cache -1.
void ComputeFitSums(BufferRecord& record);

// Controller-enabled marks.
void ClearControllerEnabledFlags();
int FindFirstEnabledBuffer(int& index);
int ScanForEnabledBuffer(int& index);

// Scan areas.
int ScanAreaOutOfRange(int index);
int ClampScanAreasToRange(int& mask);

}  // namespace quorra
