#include "display/composition_window.h"

#include "data/window_layout.h"

namespace quorra {

void NormalizeCompositionWindow(int composition, int window)
{
    float* w = g_windowCompositions.windows[composition * kWindowsPerComposition + window];
    if (w[0] != 1.0f)
        return;
    if (w[2] < 0.0f)
        w[2] = 0.0f;
    if (w[7] < 0.0f)
        w[7] = 0.0f;
    if (w[3] < w[5])
        w[3] = w[5];
    if (w[8] < w[10])
        w[8] = w[10];
}

}  // namespace quorra
