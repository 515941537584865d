#pragma once
// The calibration factor tabulator's lists and fits: the operator clicks the points of a
// calibration grid on an image, and first- and second-order sensitivities are fitted to their
// measured positions, series by series, and the hysteresis derived from the first two points.
// The dialog (data/ui/cal_factor_dlg.h) shows this state; the image window's grid-point tool feeds
// it through PlaceCalibrationGridPoint.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QPoint>

#include "data/buffer_record.h"

class QPainter;

namespace quorra {

inline constexpr int kCalFactorSkip = 1114;
inline constexpr int kMinFitPoints = 4;
inline constexpr int kMaxFitPoints = 50;
// Hysteresis is a percentage of the scan size of at most 10 (negative values included); larger
// values are refused.
inline constexpr double kMaxHysteresis = 10.0;
inline bool IsAcceptedHysteresis(double value)
{
  return value <= kMaxHysteresis;
}
// Why a box refuses a larger hysteresis.
inline constexpr char kHysteresisRefusal[] = "a hysteresis is at most 10 %";

// Fits w = a + b*u + c*u^2 to the points sorted by measured position m [Angstrom], with
// u = m / firstOrder and the nominal w_i = i * spacing * 10 [Angstrom]. False (b and c untouched)
// unless 4 <= n <= 50.
bool FitSensitivity(std::vector<float> measured, float firstOrder, float spacingNm, double& b, double& c);

// "%2i %8.2f %8.2f %8i %8i %8i": number from 1, measured x and y, sample column and row, buffer.
struct GridPoint {
  int32_t number = 0;
  float x = 0, y = 0;
  int32_t column = 0, row = 0, buffer = 0;
};
std::string FormatGridPointLine(const GridPoint& point);
bool ParseGridPointLine(const std::string& line, GridPoint& point);

class CalFactorTabulator {
 public:
  // Members the scripting interface fills before the dialog opens.
  char m_instruction[500] = {};
  int32_t m_skipCode = 0;
  char m_axis = 'X';              // 'X', 'Y', 'H' or 'R'
  int32_t m_series = 1;           // 1 to 4
  float m_gridSpacing = 1000.0f;  // nm
  char m_text[256] = {};
  // The first- and second-order sensitivities of the last fit, read back by calibration scripts.
  double m_firstOrderResult = 0;
  double m_secondOrderResult = 0;

  // Check boxes and the series radio buttons of the dialog.
  bool m_xSeries = false;      // 1007
  bool m_ySeries = false;      // 1008
  bool m_hysteresis = false;   // 1422 "H"
  int32_t m_seriesChoice = 0;  // 1..4 for radio 1009..1012, 0 none

  std::vector<std::string> m_pointLines;   // list box 1019
  std::vector<std::string> m_seriesLines;  // list box 1020

  // The working record the fits write into and the flag a stored hysteresis raises.
  BufferRecord* m_record = nullptr;
  int32_t* m_changedScanner = nullptr;

  // The boxes and radio button as the axis letter and series number set them.
  void ApplyAxis();
  // Empties the point list and the placement state.
  void StartPlacement();

  // Draws every placed point (x index at least 0, y index above 0) with its number into the image
  // window's picture; `toTile` maps a sample to a picture pixel.
  void DrawPoints();
  // The same points drawn with a painter already on the image window's picture.
  void PaintPointsOnTiles(QPainter& painter) const;
  void PaintPoints(QPainter& painter, const std::function<QPoint(int buffer, int column, int row)>& toTile) const;

  void FitX();
  void FitY();
  void ComputeHysteresis();

  // "Clear List": no points, and the X and Y lines of the current series removed.
  void ClearList();
  // "Clear Point": deletes a point, renumbers the rest from 1, removes the current series' lines
  // and fits again. Nothing for an index outside the list.
  void ClearPoint(int index);
  // Appends the point's line numbered after the last one.
  void AppendPoint(float x, float y, int32_t column, int32_t row, int32_t buffer);

  // The series the fits write: the ticked radio button, else 4.
  int32_t ChosenSeries() const;

 private:
  void Fit(char axis);
  void RemoveLinesStarting(const std::string& prefix);
};

extern CalFactorTabulator g_calFactorTabulator;

// The image window's grid-point tool placed a point: appends its line, then draws the points, fits
// x and y and computes the hysteresis, in that order, and tells the dialog.
void PlaceCalibrationGridPoint(float x, float y, int32_t column, int32_t row, int32_t buffer);

}  // namespace quorra
