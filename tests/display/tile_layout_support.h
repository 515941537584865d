#pragma once
// Windows of composition 0 placed by hand, for tests that need tiles at known window pixels.
#include <cstring>

#include "data/window_layout.h"

namespace quorra::test {

inline float* Window(int w)
{
  return g_windowCompositions.windows[w];
}

// Window w of composition 0: frame (x, bottom, width, height) and the offsets to the picture.
inline void ShowWindow(int w, float x, float bottom, float width, float height, float dx = 0, float dy = 0,
                       float dw = 0, float dh = 0)
{
  float* e = Window(w);
  e[0] = 1.0f;
  e[2] = x;
  e[3] = bottom;
  e[4] = width;
  e[5] = height;
  e[16] = dx;
  e[17] = dy;
  e[18] = dw;
  e[19] = dh;
}

// The layout reset and composition 0 without any window shown.
inline void HideAllWindows()
{
  ResetWindowLayout();
  std::memset(&g_windowCompositions, 0, sizeof g_windowCompositions);
  for (int w = 0; w < kWindowsPerComposition; ++w) Window(w)[6] = -1.0f;
}

}  // namespace quorra::test
