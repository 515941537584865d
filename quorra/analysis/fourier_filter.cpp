/*
 * Filters a square live buffer by its frequencies, with shapes that become a 256 x 256 mask of
 * kept and dropped points. The forward transform resamples the image to 256 x 256, keeps the
 * complex spectrum beside the buffer and overwrites the samples with a picture of its power. The
 * back transform takes that kept spectrum, zeroes what the mask rejects and writes the image
 * again, which uses the spectrum up. A key stored both here and in the buffer's record ties the
 * two together, so back works only after a forward transform of the same buffer.
 */
#include "analysis/fourier_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <sstream>

#include "analysis/filter_engine.h"
#include "data/buffer_banks.h"
#include "data/data_file.h"
#include "platform/cformat.h"
#include "platform/file_stream.h"

namespace quorra {

namespace {

constexpr uint8_t kTransformHistoryCode = 20;
constexpr int kBackRenderingMode = 4;
std::unique_ptr<Spectrum> g_bufferSpectra[MaxBuffers];
// The key of each kept spectrum, also written into the buffer's record by the forward transform;
// the record loses it when the buffer is loaded or takes another buffer's display parameters.
uint32_t g_bufferSpectrumKeys[MaxBuffers] = {};
uint32_t g_lastSpectrumKey = 0;

bool IsBandPass(int kind)
{
  return kind == 0 || kind == 2;
}

void SetPoint(std::vector<uint16_t>& mask, int x, int y, uint16_t value)
{
  if (x >= 0 && x < kFftSize && y >= 0 && y < kFftSize) mask[size_t(y * kFftSize + x)] = value;
}

// The corners may come in either order, and the higher edge is left out: x from 10 to 20 fills
// columns 10 to 19. The mirrored corners 246 and 236 then fill 236 to 245, the exact reflection
// between columns 127 and 128.
void FillRect(std::vector<uint16_t>& mask, int x0, int y0, int x1, int y1, uint16_t value)
{
  const int left = std::max(std::min(x0, x1), 0), right = std::min(std::max(x0, x1), kFftSize);
  const int bottom = std::max(std::min(y0, y1), 0), top = std::min(std::max(y0, y1), kFftSize);
  for (int y = bottom; y < top; ++y)
    for (int x = left; x < right; ++x) mask[size_t(y * kFftSize + x)] = value;
}

// A shape as placed and mirrored through the centre.
void FillShape(std::vector<uint16_t>& mask, const FFTFilterSlot& s, uint16_t value)
{
  if (s.kind == 0 || s.kind == 1) {
    FillDisc(mask, s.a, s.b, s.c, value);
    FillDisc(mask, kFftSize - s.a, kFftSize - s.b, s.c, value);
  } else {
    FillRect(mask, s.a, s.b, s.c, s.d, value);
    FillRect(mask, kFftSize - s.a, kFftSize - s.b, kFftSize - s.c, kFftSize - s.d, value);
  }
}

// The largest magnitude a shape file's number keeps.
constexpr long kFftCoordinateLimit = 100000;

// Writes a 256 x 256 image into a record's samples at the record's own size.
void WriteAtBufferSize(const uint16_t* staging, BufferRecord& r)
{
  const int32_t columns = r.samples_x, rows = r.samples_y;
  if (columns == kFftSize && rows == kFftSize)
    std::copy(staging, staging + kFftPoints, r.samples);
  else if (columns > kFftSize)
    ExpandImage(staging, kFftSize, r.samples, columns, rows, 0, 0, kFftSize - 1, kFftSize - 1);
  else
    ShrinkImage(staging, kFftSize, kFftSize - 1, r.samples, columns, rows);
}

bool Transformable(const BufferRecord& r)
{
  return r.samples && r.samples_x == r.samples_y && r.samples_x >= 2 && r.samples_x <= kMaxExpandSize;
}

}  // namespace

void ClearFFTFilterSlots(FFTFilterSlots& slots)
{
  slots.fill(FFTFilterSlot{});
}

int UsedSlotCount(const FFTFilterSlots& slots)
{
  return int(std::count_if(slots.begin(), slots.end(), [](const FFTFilterSlot& s) { return s.kind != -1; }));
}

// Works outward from the centre row in 2r steps with integers alone; each step either moves both
// rows out by one or narrows the half width d by one, as the sign of e decides. Radius 2 gives
// columns cx - 2 to cx + 1 on rows cy - 1 to cy + 1, and cx - 1 to cx on rows cy - 2 and cy + 2.
// Radius 0 fills nothing.
void FillDisc(std::vector<uint16_t>& mask, int cx, int cy, int r, uint16_t value)
{
  r = std::abs(r);
  int d = r, e = 2 * r - 2, t = 4 * r, k = 0;
  int upper = cy, lower = cy;
  for (int n = 0; n < 2 * r; ++n) {
    // Only the part inside the mask is filled: a disc reaching far past it costs no more.
    const int left = std::max(cx - d, 0), right = std::min(cx + d - 1, kFftSize - 1);
    for (int row : {upper, lower})
      if (row >= 0 && row < kFftSize)
        for (int x = left; x <= right; ++x) SetPoint(mask, x, row, value);
    if (e > 0) {
      ++upper;
      --lower;
      e -= k + 4;
      k += 4;
    } else {
      --d;
      e += t - 4;
      t -= 4;
    }
  }
}

std::vector<uint16_t> BuildMask(const FFTFilterSlots& slots)
{
  const bool anyPass =
      std::any_of(slots.begin(), slots.end(), [](const FFTFilterSlot& s) { return IsBandPass(s.kind); });
  // One band-pass shape is enough to turn the rule round: everything is then dropped unless a pass
  // shape covers it.
  std::vector<uint16_t> mask(kFftPoints, anyPass ? 0 : 1);
  for (const FFTFilterSlot& s : slots)
    if (IsBandPass(s.kind)) FillShape(mask, s, 1);
  // Rejects come after all passes, so a reject wins where they overlap, whatever the slot order.
  for (const FFTFilterSlot& s : slots)
    if (s.kind == 1 || s.kind == 3) FillShape(mask, s, 0);
  // The transform puts the zero frequency at (128, 128). Keeping the four centre points, whatever
  // the shapes say, preserves the mean level of the image.
  for (int y : {127, 128})
    for (int x : {127, 128}) SetPoint(mask, x, y, 1);
  return mask;
}

std::vector<uint16_t> PowerSpectrumCodes(const Spectrum& spectrum, const uint16_t* mask)
{
  std::vector<double> level(kFftPoints);
  // Both limits start at 0, so the range always includes level 0. They are taken from the whole
  // spectrum, masked points too, so the scale stays the same when the mask changes.
  double low = 0.0, high = 0.0;
  for (size_t i = 0; i < size_t(kFftPoints); ++i) {
    const double p = double(spectrum.re[i]) * spectrum.re[i] + double(spectrum.im[i]) * spectrum.im[i];
    level[i] = p > 0.0 ? 50.0 * std::log(p) : 0.0;
    low = std::min(low, level[i]);
    high = std::max(high, level[i]);
  }
  std::vector<uint16_t> codes(kFftPoints);
  for (size_t i = 0; i < size_t(kFftPoints); ++i) {
    // A masked point gets level 0, which is not always code 0: with levels from -100 to 400 it
    // becomes 100 * 65535 / 500 = 13107.
    const int32_t stage = mask && mask[i] == 0 ? 0 : static_cast<int32_t>(level[i]);
    if (high - low == 0.0) {
      codes[i] = static_cast<uint16_t>(stage);
      continue;
    }
    const double v = (stage - low) * 65535.0 / (high - low);
    codes[i] = v < 0.0 ? 0 : v >= 65535.0 ? 65535 : static_cast<uint16_t>(v);
  }
  return codes;
}

bool ReadFFTFilterText(const std::string& text, FFTFilterSlots& slots)
{
  // The first line is skipped unread, and a text without a line break leaves the slots alone.
  size_t start = text.find('\n');
  if (start == std::string::npos) return true;
  const char* p = text.c_str() + start + 1;
  for (int slot = 0; slot < kFftSlotCount; ++slot) {
    long v[5];
    for (long& value : v) {
      char* end = nullptr;
      // Base 0 also takes hexadecimal and octal, so 010 reads as 8. Line breaks count as plain
      // white space, and an incomplete group of five numbers ends the reading with its slot
      // untouched.
      value = std::strtol(p, &end, 0);
      if (end == p) return true;
      p = end;
    }
    // Every line read is kept as written; shapes reaching past the spectrum are clipped by the
    // mask. Only absurd numbers are bounded, so that the mask and the drawing stay in range.
    auto bounded = [](long value) { return int32_t(std::clamp(value, -kFftCoordinateLimit, kFftCoordinateLimit)); };
    slots[size_t(slot)] = {bounded(v[0]), bounded(v[1]), bounded(v[2]), bounded(v[3]), bounded(v[4])};
  }
  return true;
}

std::string WriteFFTFilterText(const FFTFilterSlots& slots)
{
  std::string text = "QUORRA 2002 V1.19 \r\n";
  // Empty slots are written too, as -1 0 0 0 0, so loading the file also empties slots filled in
  // the meantime.
  for (const FFTFilterSlot& s : slots) text += FormatC("%i %i %i %i %i\r\n", s.kind, s.a, s.b, s.c, s.d);
  return text;
}

bool LoadFFTFilterFile(const std::string& path, FFTFilterSlots& slots)
{
  // A filter file is a few lines; a larger one is none.
  std::string text;
  if (!ReadRegularFile(path, 65536, text)) return false;
  return ReadFFTFilterText(text, slots);
}

bool SaveFFTFilterFile(const std::string& path, const FFTFilterSlots& slots, std::string* reason)
{
  return WriteFileChecked(path, WriteFFTFilterText(slots), false, reason);
}

bool BufferHoldsOwnSpectrum(int buffer)
{
  if (buffer < 0 || buffer >= MaxBuffers || !g_bufferSpectra[buffer]) return false;
  const BufferRecord& r = BufferAt(buffer);
  // The flag alone is not enough, since it says nothing of which spectrum the samples show; key 0
  // stands for none.
  return r.fft_flag == 1 && g_bufferSpectrumKeys[buffer] != 0 && r.spectrum_key == g_bufferSpectrumKeys[buffer];
}

void ShowBufferSpectrum(int buffer, const FFTFilterSlots& slots, bool withMask)
{
  if (!BufferHoldsOwnSpectrum(buffer) || !Transformable(BufferAt(buffer))) return;
  const std::vector<uint16_t> mask = withMask ? BuildMask(slots) : std::vector<uint16_t>{};
  // Only the samples are overwritten. The complex spectrum stays whole, so the picture can be
  // redrawn with other shapes any number of times.
  const std::vector<uint16_t> codes = PowerSpectrumCodes(*g_bufferSpectra[buffer], withMask ? mask.data() : nullptr);
  WriteAtBufferSize(codes.data(), BufferAt(buffer));
}

bool BufferTransformable(int buffer)
{
  return buffer >= 0 && buffer < MaxBuffers && Transformable(BufferAt(buffer));
}

int TransformBuffer(int buffer, int direction, const FFTFilterSlots& slots)
{
  if (buffer < 0 || buffer >= MaxBuffers) return -1;
  BufferRecord& r = BufferAt(buffer);
  if (!Transformable(r)) return -1;
  const int32_t columns = r.samples_x, rows = r.samples_y;
  if (direction > 0) {
    PushFilterHistory(r, kTransformHistoryCode);
    std::vector<uint16_t> staging(kFftPoints, 0);
    if (columns == kFftSize)
      std::copy(r.samples, r.samples + kFftPoints, staging.begin());
    else if (columns > kFftSize)
      ShrinkImage(r.samples, columns, rows - 1, staging.data(), kFftSize, kFftSize);
    else
      ExpandImage(r.samples, columns, staging.data(), kFftSize, kFftSize, 0, 0, columns - 1, rows - 1);
    auto spectrum = std::make_unique<Spectrum>();
    ForwardImage(staging.data(), *spectrum);
    g_bufferSpectra[buffer] = std::move(spectrum);
    // Skips 0 when the counter wraps, because 0 marks a record without a spectrum.
    if (++g_lastSpectrumKey == 0) ++g_lastSpectrumKey;
    g_bufferSpectrumKeys[buffer] = r.spectrum_key = g_lastSpectrumKey;
    // The flag and both keys must be set before the next call, which draws nothing unless the
    // buffer holds its own spectrum.
    r.fft_flag = 1;
    ShowBufferSpectrum(buffer, slots, false);
    r.drawmode = 0;
    r.process_state = 15;
    return 0;
  }
  if (!BufferHoldsOwnSpectrum(buffer)) return -1;
  PushFilterHistory(r, kTransformHistoryCode);
  // Taking the spectrum out and clearing both keys makes a second back transform fail until a new
  // forward one.
  std::unique_ptr<Spectrum> spectrum = std::move(g_bufferSpectra[buffer]);
  g_bufferSpectrumKeys[buffer] = r.spectrum_key = 0;
  if (UsedSlotCount(slots) > 0) {
    const std::vector<uint16_t> mask = BuildMask(slots);
    for (size_t i = 0; i < size_t(kFftPoints); ++i)
      if (mask[i] == 0) spectrum->re[i] = spectrum->im[i] = 0.0f;
  }
  std::vector<uint16_t> codes(kFftPoints);
  BackImage(*spectrum, codes.data());
  // The image returns from 256 x 256 points, so a 1024 x 1024 buffer comes back expanded and
  // without its finer detail, even when no shape is used.
  WriteAtBufferSize(codes.data(), r);
  r.fft_flag = 0;
  r.drawmode = kBackRenderingMode;
  r.process_state = 15;
  return 0;
}

void ResetBufferSpectra()
{
  // The records keep their keys, but without a kept spectrum they no longer count. The key counter
  // runs on, so new keys differ from those old ones.
  for (auto& s : g_bufferSpectra) s.reset();
  std::fill(std::begin(g_bufferSpectrumKeys), std::end(g_bufferSpectrumKeys), 0u);
}

}  // namespace quorra
