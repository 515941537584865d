// Feeds arbitrary bytes to the ".FFT" shape reader. It keeps every line as read (a kind it does
// not know included); whatever it keeps must build a mask within the 256 x 256 spectrum and write
// back to a file that reads to the same shapes. Any crash, hang, leak or mismatch is a fault.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "analysis/fourier_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using namespace quorra;
  FFTFilterSlots slots;
  ClearFFTFilterSlots(slots);
  ReadFFTFilterText(std::string(reinterpret_cast<const char*>(data), size), slots);
  const std::vector<uint16_t> mask = BuildMask(slots);
  if (mask.size() != size_t(kFftPoints)) std::abort();
  FFTFilterSlots again;
  ClearFFTFilterSlots(again);
  ReadFFTFilterText(WriteFFTFilterText(slots), again);
  for (int i = 0; i < kFftSlotCount; ++i) {
    const FFTFilterSlot &a = slots[size_t(i)], &b = again[size_t(i)];
    if (a.kind != b.kind || a.a != b.a || a.b != b.b || a.c != b.c || a.d != b.d) std::abort();
  }
  return 0;
}
