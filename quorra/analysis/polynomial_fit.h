#pragma once
// Least-squares polynomial levelling: one surface in x and y over the image, or one polynomial in
// x for every row. Points take part in the fit by a mask (every fourth column, and every fourth
// row for surfaces, cut by reference and exclusion rectangles). The fit is solved in centred,
// scaled coordinates so that fourth-order surfaces stay well conditioned; the tables the display
// evaluates are written in raw sample coordinates.
#include <cstdint>
#include <vector>

#include "analysis/sample_grid.h"

namespace quorra {

inline constexpr int kMaxFitTerms = 25;

// 1 for e == 0 (also for x == 0), x for 1, x * x for 2, else pow.
double Power(double x, double e);

// The three tables of a record: term k has x^xExponent[k] * y^yExponent[k] * coefficient[k].
struct FitTables {
  float xExponent[kMaxFitTerms] = {};
  float yExponent[kMaxFitTerms] = {};
  float coefficient[kMaxFitTerms] = {};
};

// Zeroes the tables and writes the exponent pairs of term k = i * (yOrder + 1) + j.
void WriteFitExponents(int xOrder, int yOrder, FitTables& tables);

// Sample coordinates of a rectangle drawn on the image (corners in any order).
struct FitArea {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct FitPointSelection {
  bool lineByLine = false;
  int32_t validCount = -1;        // scanned samples; -1 all
  bool scannedBackwards = false;  // valid samples count from the last sample
  bool hasReference = false;
  FitArea reference;                // points outside it leave the fit (edges stay in)
  std::vector<FitArea> exclusions;  // points strictly inside leave the fit
};

// One byte per sample, 1 where the sample takes part in the fit.
std::vector<uint8_t> BuildFitPointMask(int32_t columns, int32_t rows, const FitPointSelection& selection);

// The fitted polynomial of one surface or one row, ready to subtract and to store.
class PolynomialFit {
 public:
  // Fits terms 0 .. lastTerm over the masked points of row `line` (line >= 0) or of every row.
  // Returns 0, or -1 when the points do not determine the terms.
  int Fit(const SampleGrid& grid, const uint8_t* mask, int line, int xOrder, int yOrder, int lastTerm);
  // Replaces the samples of the fitted row (or of every row) by residual + 32768.
  void Subtract(const SampleGrid& grid) const;
  // The fitted value at a sample position.
  double Evaluate(double x, double y) const;
  // Raw-coordinate coefficients and exponents, as the display's fitted rendering reads them.
  void StoreTables(FitTables& tables) const;

 private:
  int m_xOrder = 0, m_yOrder = 0, m_lastTerm = -1, m_line = -1;
  double m_cx = 0, m_sx = 1, m_cy = 0, m_sy = 1;  // u = (x - cx) / sx, v = (y - cy) / sy
  double m_c[kMaxFitTerms] = {};                  // coefficients of u^i v^j
  std::vector<double> m_u;                        // u of every column, kept between rows
};

// Levels a whole image (lineByLine false) or each row; on a failed fit the rows already levelled
// stay so. Returns 0 or -1. With subtract false only the tables are computed.
int LevelSamples(const SampleGrid& grid, const uint8_t* mask, bool lineByLine, int xOrder, int yOrder, int lastTerm,
                 bool subtract, FitTables& tables);

}  // namespace quorra
