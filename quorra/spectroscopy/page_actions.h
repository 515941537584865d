#pragma once
// What the image data files and the buffer banks need of the live spectroscopy pages
// (g_spectroscopyPages slot 0 point spectroscopy, slot 1 electrochemistry). The page data are read
// and written here; what the page windows must redo goes through spectroscopy(). A missing page
// is left out.
#include <cstdint>

namespace quorra {

// Scale of the live electrochemistry page (its measured channel's scale factor), 0 when it does
// not exist.
float ElectrochemistryPageScale();

// Both live pages recompute their scale factors and redraw when visible.
void UpdatePagesScaleFactors();

// A grid file's points per spectrum become the live point-spectroscopy page's points per sweep,
// and its custom point count when not one of the combo's fixed counts.
void SetPagePointsPerSweep(int32_t points);

// The acquisition positions of the live point-spectroscopy page's 26 curves, scaled after an
// image of another width loaded; empty positions (-1) stay.
void ScalePageTipPositions(double ratio);

// Hands a saved or loaded data file to the live electrochemistry page (when it exists), then to
// the live point-spectroscopy page, each with a private copy of at most 255 characters of the
// path (TransferPageFile). Returns the point-spectroscopy page's result, -1 when that page does
// not exist.
int TransferSpectroscopyFiles(const char* path, int mode);

}  // namespace quorra
