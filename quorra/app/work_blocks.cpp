/*
 * Owns the program's fixed-size global buffers: each allocation function fills one global pointer
 * on first use, and a single call releases them all. A repeated allocation succeeds without
 * touching the existing block.
 */
#include "app/work_blocks.h"

#include <cstdlib>

namespace quorra {

uint8_t* g_displayPixels = nullptr;
uint8_t* g_frameBuffer = nullptr;
uint8_t* g_markerPixels = nullptr;
uint8_t* g_tempImageData = nullptr;
uint8_t* g_fftData = nullptr;
uint8_t* g_fftDataHigh = nullptr;
uint8_t* g_displayBitmapInfo = nullptr;

namespace {

bool Allocate(uint8_t*& block, size_t size)
{
  // Only a null pointer leads to an allocation, so a second call keeps the block and its contents.
  if (!block) block = static_cast<uint8_t*>(std::calloc(size, 1));
  return block != nullptr;
}

void Free(uint8_t*& block)
{
  std::free(block);
  // Nulling lets a second free do nothing and a later Allocate start afresh.
  block = nullptr;
}

}  // namespace

bool AllocateDisplayPixels()
{
  return Allocate(g_displayPixels, kDisplayPixelsSize);
}
bool AllocateFrameBuffer()
{
  return Allocate(g_frameBuffer, kFrameBufferSize);
}
bool AllocateMarkerPixels()
{
  return Allocate(g_markerPixels, kMarkerPixelsSize);
}
bool AllocateTempImageData()
{
  return Allocate(g_tempImageData, kTempImageDataSize);
}

bool AllocateFftData()
{
  if (!Allocate(g_fftData, kFftDataSize)) return false;
  // Points into the same allocation, at byte 262,144, so it must never be freed by itself.
  g_fftDataHigh = g_fftData + kFftDataSize / 2;
  return true;
}

bool AllocateDisplayBitmapInfo()
{
  return Allocate(g_displayBitmapInfo, kDisplayBitmapInfoSize);
}

void FreeWorkBlocks()
{
  Free(g_markerPixels);
  Free(g_tempImageData);
  Free(g_displayBitmapInfo);
  Free(g_fftData);
  g_fftDataHigh = nullptr;
  Free(g_displayPixels);
  Free(g_frameBuffer);
}

}  // namespace quorra
