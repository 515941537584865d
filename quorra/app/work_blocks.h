#pragma once
// The long-lived work blocks start-up allocates once, so that the display, the 3-D view and the
// pump never allocate while acquiring; the exit frees them. Null until allocated.
#include <cstddef>
#include <cstdint>

namespace quorra {

inline constexpr size_t kDisplayPixelsSize = 2097152;   // 8-bit pixel map of the display
inline constexpr size_t kFrameBufferSize = 1310720;     // 1280 x 1024 render target of the 3-D view
inline constexpr size_t kMarkerPixelsSize = 52 * 4096;  // 32 marker lines, then 20 scan-line cursors
inline constexpr size_t kTempImageDataSize = 4194304;
inline constexpr size_t kFftDataSize = 524288;                  // second half from byte 262,144
inline constexpr size_t kDisplayBitmapInfoSize = 40 + 256 * 4;  // bitmap header and 256-entry palette

extern uint8_t* g_displayPixels;
extern uint8_t* g_frameBuffer;
extern uint8_t* g_markerPixels;
extern uint8_t* g_tempImageData;
extern uint8_t* g_fftData;
extern uint8_t* g_fftDataHigh;
extern uint8_t* g_displayBitmapInfo;

// Each returns false when the block cannot be had; zero-filled blocks as the program needs them.
bool AllocateDisplayPixels();
bool AllocateFrameBuffer();
bool AllocateMarkerPixels();
bool AllocateTempImageData();
bool AllocateFftData();
bool AllocateDisplayBitmapInfo();
// Frees every block that exists.
void FreeWorkBlocks();

}  // namespace quorra
