#pragma once
// What the image data files need the live spectroscopy pages to do. Each page registers its
// actions in g_spectroscopyPageActions (slot 0 point spectroscopy, slot 1 electrochemistry, as
// g_spectroscopyPages); a null slot means the page does not exist.
#include <cstdint>

namespace quorra {

class SpectroscopyPageActions {
 public:
  virtual ~SpectroscopyPageActions() = default;
  // Saves (modes 1 and 4) or loads (mode 3) the page's own data beside an image data file;
  // 0 on success.
  virtual int TransferFile(const char* path, int mode) = 0;
  // Recomputes the per-control scale factors and redraws when visible.
  virtual void UpdateScaleFactors() = 0;
  // Takes the z calibration of the current image buffer.
  virtual void UpdateCalibration() = 0;
  // Codes per unit of the page's measured channel (the electrochemistry signal's scale).
  virtual float Scale() const = 0;
  // Points per sweep from a grid file; with `custom` also the custom point count.
  virtual void SetPointsPerSweep(int32_t points, bool custom) = 0;
  // Scales the x and y of the page's spectroscopy points after an image of another width loaded.
  virtual void ScalePoints(double ratio) = 0;
};

extern SpectroscopyPageActions* g_spectroscopyPageActions[2];

// Scale of the live electrochemistry page, 0 when it does not exist.
float ElectrochemistryPageScale();

// Hands a saved or loaded data file to the live electrochemistry page (when it exists), then to
// the live point-spectroscopy page, each with a private copy of at most 255 characters of the
// path (TransferPageFile). Returns the point-spectroscopy page's result, -1 when that page does
// not exist.
int TransferSpectroscopyFiles(const char* path, int mode);

}  // namespace quorra
