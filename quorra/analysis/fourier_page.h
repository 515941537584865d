#pragma once
// The commands of the toolbox's "FFT" page on the live buffers: the transform there and back of
// the current buffer, the shapes that filter it, and the same filter applied to other buffers.
#include <string>

#include "analysis/fourier_filter.h"

namespace quorra {

inline constexpr int kApplyToGroup = 330, kApplyToWindow = 331, kApplyToAll = 332;

struct FftPageState {
    FFTFilterSlots slots;
    int fftBuffer = 0;       // the buffer last transformed
    bool backedUp = false;   // a buffer was saved for undo before a transform
    bool applied = false;    // the filters went to other buffers since the last transform
    int applyScope = kApplyToGroup;
    std::string folder;      // of the ".FFT" dialogs
};
extern FftPageState g_fftPage;
void ResetFftPage();

// "FFT": the current buffer to its spectrum, or a spectrum back through the shapes' mask.
void ToggleTransform();
// "Group", "Window" or "All": forward and back through the same mask for every other buffer of
// the scope that holds an image.
void ApplySameFilter();
// "Remove All" empties the slots; both it and "Filter Mask" show the spectrum with the mask.
void RemoveAllFilters();
void ShowFilterMask();
// "&Open" and "&Save": a ".FFT" file chosen in the dialogs "Load FFT Filter File" and "Store FFT
// Filter File", in the folder of the last one, at first the preference set's.
void LoadFilters();
void SaveFilters();

}  // namespace quorra
