/*
 * Edits window geometry in place in a composition's rows of floats, where exactly 1 in entry 0
 * marks a shown frame and in entry 13 a shown image. Entries 2 to 5 hold the frame's left, bottom,
 * width and height, entries 7 to 10 the same for the image. The sizing and alignment commands take
 * index 0 as their reference and leave frames that are not shown alone; image sizes follow the
 * image flag instead.
 */
#include "display/composition_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quorra {

namespace {

constexpr float kAreaWidth = 1280.0f;
constexpr float kAreaHeight = 1024.0f;
constexpr float kSmallestSide = 20.0f;
// Windows whose left or bottom lie closer than this are taken as meant to line up.
constexpr float kSnapDistance = 20.0f;

float* CompositionEntries(WindowComposition& table, int composition, int window)
{
  return table.windows[composition * kWindowsPerComposition + window];
}

// NaN from a damaged file compares false everywhere; std::clamp would keep it.
float Limit(float v, float low, float high)
{
  return !(v >= low) ? low : (v > high ? high : v);
}

// A window added again keeps its stored geometry, only brought within the screen: its corner at
// most a smallest side from the right and top edges, its sides no longer than the screen's.
void LimitAddedRect(float* rect)
{
  rect[0] = Limit(rect[0], 0.0f, kAreaWidth - kSmallestSide);
  rect[1] = Limit(rect[1], kSmallestSide, kAreaHeight - kSmallestSide);
  rect[2] = Limit(rect[2], kSmallestSide, kAreaWidth);
  rect[3] = Limit(rect[3], kSmallestSide, kAreaHeight);
}

bool Framed(const float* w)
{
  return w[0] == 1.0f;
}
bool ShowsImage(const float* w)
{
  return w[13] == 1.0f;
}

}  // namespace

void NormalizeCompositionWindow(int composition, int window)
{
  float* w = CompositionEntries(g_windowCompositions, composition, window);
  // The image entries are corrected along with the frame even when entry 13 says no image is
  // shown. A bottom of 150 with a height of 200 becomes 200.
  if (w[0] != 1.0f) return;
  if (w[2] < 0.0f) w[2] = 0.0f;
  if (w[7] < 0.0f) w[7] = 0.0f;
  if (w[3] < w[5]) w[3] = w[5];
  if (w[8] < w[10]) w[8] = w[10];
}

int AddCompositionWindow(WindowComposition& table, int composition)
{
  for (int k = 0; k < kWindowsPerComposition; ++k) {
    float* w = CompositionEntries(table, composition, k);
    if (Framed(w)) continue;
    w[0] = 1.0f;
    w[13] = 1.0f;
    LimitAddedRect(w + 2);
    LimitAddedRect(w + 7);
    return k;
  }
  return -1;
}

void MakeCompositionSquare(WindowComposition& table, int composition)
{
  for (int k = 0; k < kWindowsPerComposition; ++k) {
    float* w = CompositionEntries(table, composition, k);
    if (Framed(w)) w[4] = w[5];
  }
}

void MakeCompositionEqualToFirst(WindowComposition& table, int composition)
{
  const float* first = CompositionEntries(table, composition, 0);
  if (!Framed(first)) return;
  // The reference sizes are copied before the loop, because it starts at index 0 and writes the
  // reference window too. Fractions are dropped there as well: a width of 400.7 becomes 400
  // everywhere.
  const float frameWidth = std::trunc(first[4]), frameHeight = std::trunc(first[5]);
  const bool image = ShowsImage(first);
  const float imageWidth = std::trunc(first[9]), imageHeight = std::trunc(first[10]);
  for (int k = 0; k < kWindowsPerComposition; ++k) {
    float* w = CompositionEntries(table, composition, k);
    if (Framed(w)) {
      w[4] = frameWidth;
      w[5] = frameHeight;
    }
    if (image && ShowsImage(w)) {
      w[9] = imageWidth;
      w[10] = imageHeight;
    }
  }
}

void AlignCompositionToFirst(WindowComposition& table, int composition, int gap)
{
  const float* first = CompositionEntries(table, composition, 0);
  if (Framed(first)) {
    const float x1 = first[2], y1 = first[3];
    // Ascending order matters: each window is placed from its predecessor's entries after that one
    // has been moved, so a column or row builds up step by step. With a predecessor at bottom 300,
    // height 200 and a gap of 10, the new bottom is 510.
    for (int k = 1; k < kWindowsPerComposition; ++k) {
      float* w = CompositionEntries(table, composition, k);
      if (!Framed(w)) continue;
      const float* before = CompositionEntries(table, composition, k - 1);
      if (std::fabs(w[2] - x1) < kSnapDistance) {
        w[2] = x1;
        w[3] = std::ceil(before[3] + before[5] + static_cast<float>(gap));
      } else if (std::fabs(w[3] - y1) < kSnapDistance) {
        w[3] = y1;
        w[2] = std::ceil(before[2] + before[4] + static_cast<float>(gap));
      }
    }
  }
  // In each pair the lower index wins, and only one coordinate is snapped, the left before the
  // bottom. A difference of 19.5 snaps, one of exactly 20 does not.
  for (int i = 0; i < kWindowsPerComposition; ++i) {
    const float* a = CompositionEntries(table, composition, i);
    if (!Framed(a)) continue;
    for (int j = i + 1; j < kWindowsPerComposition; ++j) {
      float* b = CompositionEntries(table, composition, j);
      if (!Framed(b)) continue;
      if (std::fabs(b[2] - a[2]) < kSnapDistance)
        b[2] = a[2];
      else if (std::fabs(b[3] - a[3]) < kSnapDistance)
        b[3] = a[3];
    }
  }
}

}  // namespace quorra
