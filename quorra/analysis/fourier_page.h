#pragma once
// The commands of the toolbox's "FFT" page on the live buffers: the transform there and back of
// the current buffer, the shapes that filter it, and the same filter applied to other buffers.
#include <array>
#include <cstdint>
#include <string>

#include "analysis/fourier_filter.h"

class QPainter;

namespace quorra {

inline constexpr int kApplyToGroup = 330, kApplyToWindow = 331, kApplyToAll = 332;

struct FftPageState {
  FFTFilterSlots slots;
  int fftBuffer = 0;      // the buffer last transformed
  bool backedUp = false;  // a buffer was saved for undo before a transform
  bool applied = false;   // the filters went to other buffers since the last transform
  int applyScope = kApplyToGroup;
  std::string folder;  // of the ".FFT" dialogs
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

// The placing tools of the page (300 band-pass circle, 302 band-pass rectangle, 301 reject circle,
// 303 reject rectangle) and the Data Buffers window's mouse tools they select (301, 300, 311, 310);
// -1 for any other tool.
int FftShapeMouseTool(int pageTool);
// The room check: with every slot used it shows its message, ends the mouse tool, clears the
// prompt and gives false.
bool CheckFftRoom();
// A placing tool clicked: after the room check, its mouse tool with the prompt "place filter:
// click & drag to size". "Remove Filter" (310) selects mouse tool 105 with "click inside filter".
void SelectFftShapeTool(int pageTool);
// The shape a mouse action ended with (CToolboxFFT::ApplyMouseTool): 300 and 310 take the first
// free slot as a rectangle (kind 2, 3), 301 and 311 as a circle (kind 0, 1) in spectrum
// coordinates; 105 empties the shape under the window point values[0] (y * 65536 + x). Placing
// ends with the room check. Returns true when a slot changed.
bool ApplyFftMouseTool(int tool, const std::array<int32_t, 4>& values);
// The slot of the smallest shape whose box holds the spectrum point under the window point, or
// its mirror through the centre, on the FFT buffer's tile; -1 when none.
int FindFilterAt(int x, int y);
// The shapes on the buffer's tile while it holds a spectrum: a red cross at the centre and every
// shape as placed and mirrored, band-pass green and band-reject red.
void DrawFftFilters(QPainter& dc, int buffer);

}  // namespace quorra
