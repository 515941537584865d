#pragma once
// Operations on whole curve buffers of a spectroscopy page: clearing, undo, copying, the data
// test, the overlay set and the curve operations of the tool bar (smoothing, zero-current
// subtraction, arithmetic between buffers, range searches). All run on the UI thread.
#include <cstdint>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

inline bool IsSpectroscopyBuffer(int buffer)
{
  return buffer >= 0 && buffer < kSpectroscopyBuffers;
}

// The points per sweep held within 1..2048, so no operation indexes past a half.
int PointsPerSweep(const SpectroscopyPage& page);

// x, y and valid of both halves to 0; commanded value and direction stay.
void ClearBuffer(SpectroscopyPage& page, int buffer);
// Every buffer, then the information records (tip x -1, identifier 0, empty name).
void ClearAllBuffers(SpectroscopyPage& page);
void ClearBufferInfo(SpectroscopyBufferInfo& info);

// The undo copy of the buffer (and of its second and third channel as split_plot_id says).
void SaveUndo(SpectroscopyPage& page, int buffer);
// Restores once: the undo copy is marked spent afterwards, and the curves changed.
void RestoreFromUndo(SpectroscopyPage& page, int buffer);
bool UndoValid(const SpectroscopyPage& page, int buffer);

void CopyBuffer(SpectroscopyPage& page, int destination, int source);
// Buffer 0..77: any valid point among the first n of the shown half; -1: any raw point of any buffer.
bool HasData(const SpectroscopyPage& page, int buffer);
// Curves acquired or changed since the page's data were last saved or loaded: clearing them loses them.
bool HoldsUnsavedCurves(const SpectroscopyPage& page);
// Either live page (point spectroscopy, electrochemistry) holds unsaved curves.
bool LiveCurvesUnsaved();
// A viewer of a file holds curves a tool changed since the file was read or last saved: lost when
// the program ends.
bool ViewerCurvesUnsaved();
// The curves of both live pages (with their records, tags, current letter and saved state), put
// aside while the view-only state shows other data in the pages and given back when the live
// images come back. Keeping again replaces what was kept; giving back without a kept set, or
// after forgetting it, changes nothing and returns false.
void KeepLiveCurves();
bool RestoreLiveCurves();
void ForgetLiveCurves();
void MarkOverlayBuffers(SpectroscopyPage& page);
float GetOutput1Value(const SpectroscopyPage& page);
// The swept output: control 1, 5 or 8 (1 for any other sweep_index).
int SweptControl(const SpectroscopyPage& page);

// The curve the tool bar works on: the current buffer of the selected plot.
int SelectedCurveBuffer(const SpectroscopyPage& page);
void SmoothCurve(SpectroscopyPage& page);
// Returns false (after "no I[0]") when the sweep does not cross zero.
bool SubtractZeroCurrent(SpectroscopyPage& page);
void CombineBuffers(SpectroscopyPage& page, int a, int b, int destination, char operation);
void FindXRange(const SpectroscopyPage& page, int buffer, float& low, float& high, int half);
void FindYRange(const SpectroscopyPage& page, int buffer, float& low, float& high, int half, float plotLow,
                float plotHigh);

// The profile offers it (B4), the box is on and dz steps were asked for.
bool SweepAtDifferentZ(const SpectroscopyPage& page);

// Raw index of a point of the current phase: the points of the earlier phases come first.
// -1 when the index falls outside the raw half.
int RawPointIndex(const SpectroscopyPage& page, int phaseIndex);

}  // namespace quorra
