/*
 * Overwrites the frames and window values of a composition table with fixed start values, zeroing
 * each window's floats first so that the non-zero entries stand out afterwards.
 */
#include "app/startup_defaults.h"

#include "data/window_layout.h"

namespace quorra {

void SetDefaultCompositions(WindowComposition& table)
{
  for (CompositionRect& r : table.rects) r = {0, 0, 800, 600};
  for (auto& window : table.windows) {
    for (float& v : window) v = 0.0f;
    for (int i : {2, 3, 4, 5, 7, 9, 10, 11, 12}) window[i] = 100.0f;
    window[8] = 300.0f;
    window[16] = 46.0f;
    window[17] = -54.0f;
    window[18] = -74.0f;
    window[19] = -74.0f;
  }
}

}  // namespace quorra
