#pragma once
// The Fourier filter: band-pass and band-reject shapes placed on the 256 x 256 spectrum, the mask
// they define (each shape acts as placed and mirrored through the centre), the logarithmic power
// spectrum shown in a buffer, the ".FFT" shape files, and the transform of a live buffer there and
// back. Each buffer keeps the complex spectrum of its own forward transform, so a back transform
// never uses another buffer's spectrum, nor one the buffer no longer shows (after a load, an Undo
// or a copy of another buffer's display parameters).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/fourier_transform.h"

namespace quorra {

struct FFTFilterSlot {
  int32_t kind = -1;                   // -1 empty, 0 band-pass circle, 1 band-reject circle, 2 and 3 rectangles
  int32_t a = 0, b = 0, c = 0, d = 0;  // circle: centre x, centre y, radius; rectangle: x0, y0, x1, y1
};
inline constexpr int kFftSlotCount = 99;
using FFTFilterSlots = std::array<FFTFilterSlot, kFftSlotCount>;

void ClearFFTFilterSlots(FFTFilterSlots& slots);
int UsedSlotCount(const FFTFilterSlots& slots);

// 256 x 256 values, 1 where the spectrum is kept. Shapes are clipped to the mask.
std::vector<uint16_t> BuildMask(const FFTFilterSlots& slots);
// Sets `value` on the disc of radius |r| around (cx, cy), clipped to the mask.
void FillDisc(std::vector<uint16_t>& mask, int cx, int cy, int r, uint16_t value);

// The scaled logarithmic power spectrum as codes (256 x 256); where a mask is given and 0 the
// stage value is 0.
std::vector<uint16_t> PowerSpectrumCodes(const Spectrum& spectrum, const uint16_t* mask);

// ".FFT" files. Loading reads at most 99 lines; slots past the last line keep their contents, and a
// line with a kind outside -1 .. 3 or a coordinate or radius outside 0 .. 255 is skipped (its slot
// kept). Returns false when the file cannot be opened. The text forms serve the files and tests.
bool ReadFFTFilterText(const std::string& text, FFTFilterSlots& slots);
std::string WriteFFTFilterText(const FFTFilterSlots& slots);
bool LoadFFTFilterFile(const std::string& path, FFTFilterSlots& slots);
// Through the checked write: false (with the system's `reason`) leaves the old file as it was.
bool SaveFFTFilterFile(const std::string& path, const FFTFilterSlots& slots, std::string* reason = nullptr);

// The live buffer transforms. Forward (+1) keeps the spectrum for the buffer and shows its power
// spectrum; back (-1) needs that buffer's own spectrum and applies the mask of the slots when one
// is used. Returns 0, -1 when the buffer cannot be transformed (no samples, not square, or no
// spectrum of its own for a back transform).
int TransformBuffer(int buffer, int direction, const FFTFilterSlots& slots);
// Whether the buffer's image can be transformed forward: samples, square, of a size the transform
// takes.
bool BufferTransformable(int buffer);
bool BufferHoldsOwnSpectrum(int buffer);
// Redraws a spectrum buffer's power spectrum, with the mask of the slots when withMask.
void ShowBufferSpectrum(int buffer, const FFTFilterSlots& slots, bool withMask);
// Forgets every kept spectrum (start-up and tests).
void ResetBufferSpectra();

}  // namespace quorra
