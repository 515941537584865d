#include "analysis/polynomial_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorra {

namespace {

int TermCount(int xOrder, int yOrder, int lastTerm)
{
  return std::min({lastTerm + 1, (xOrder + 1) * (yOrder + 1), kMaxFitTerms});
}

double Binomial(int n, int k)
{
  double r = 1.0;
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

}  // namespace

double Power(double x, double e)
{
  if (e == 0.0) return 1.0;
  if (e == 1.0) return x;
  if (e == 2.0) return x * x;
  // A third or fourth power of a whole number up to 8192 is a whole number below 2^53: the
  // products are exact, and so is pow's result, so both give the same bits, and the products
  // spare a pow() per term and column of a rendered surface.
  if ((e == 3.0 || e == 4.0) && std::fabs(x) <= 8192.0 && x == std::trunc(x))
    return e == 3.0 ? x * x * x : (x * x) * (x * x);
  return std::pow(x, e);
}

void WriteFitExponents(int xOrder, int yOrder, FitTables& tables)
{
  tables = FitTables{};
  for (int i = 0; i <= xOrder; ++i)
    for (int j = 0; j <= yOrder; ++j) {
      const int k = i * (yOrder + 1) + j;
      if (k >= kMaxFitTerms) continue;
      tables.xExponent[k] = float(i);
      tables.yExponent[k] = float(j);
    }
}

std::vector<uint8_t> BuildFitPointMask(int32_t columns, int32_t rows, const FitPointSelection& sel)
{
  const int64_t count = int64_t(std::max(columns, 0)) * std::max(rows, 0);
  std::vector<uint8_t> mask(size_t(count), 0);
  const int64_t valid = sel.validCount < 0 ? count : std::min<int64_t>(sel.validCount, count);
  for (int32_t y = 0; y < rows; ++y) {
    if (!sel.lineByLine && y % 4 != 0) continue;
    for (int32_t x = 0; x < columns; x += 4) {
      const int64_t index = int64_t(y) * columns + x;
      const bool scanned = sel.lineByLine || (sel.scannedBackwards ? index >= count - valid : index < valid);
      mask[size_t(index)] = scanned ? 1 : 0;
    }
  }
  auto ordered = [](FitArea a) {
    if (a.x0 > a.x1) std::swap(a.x0, a.x1);
    if (a.y0 > a.y1) std::swap(a.y0, a.y1);
    return a;
  };
  if (sel.hasReference) {
    const FitArea r = ordered(sel.reference);
    if (r.x0 != r.x1 && r.y0 != r.y1) {
      for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x)
          if (x < r.x0 || x > r.x1 || y < r.y0 || y > r.y1) mask[size_t(int64_t(y) * columns + x)] = 0;
    }
  }
  for (const FitArea& area : sel.exclusions) {
    const FitArea r = ordered(area);
    for (int32_t y = 0; y < rows; ++y) {
      if (!(y > r.y0 && y < r.y1)) continue;
      for (int32_t x = 0; x < columns; ++x)
        if (x > r.x0 && x < r.x1) mask[size_t(int64_t(y) * columns + x)] = 0;
    }
  }
  return mask;
}

int PolynomialFit::Fit(const SampleGrid& grid, const uint8_t* mask, int line, int xOrder, int yOrder, int lastTerm)
{
  m_xOrder = std::clamp(xOrder, 0, 4);
  m_yOrder = std::clamp(yOrder, 0, 4);
  m_line = line;
  const int n = TermCount(m_xOrder, m_yOrder, lastTerm);
  m_lastTerm = n - 1;
  std::fill(std::begin(m_c), std::end(m_c), 0.0);
  if (n <= 0 || grid.Empty() || line >= grid.rows) return -1;
  m_cx = (grid.columns - 1) / 2.0;
  m_sx = std::max(m_cx, 1.0);
  if (m_u.size() != size_t(grid.columns)) {
    m_u.resize(size_t(grid.columns));
    for (int x = 0; x < grid.columns; ++x) m_u[size_t(x)] = (x - m_cx) / m_sx;
  }
  m_cy = (grid.rows - 1) / 2.0;
  m_sy = std::max(m_cy, 1.0);

  int xe[kMaxFitTerms], ye[kMaxFitTerms];
  for (int k = 0; k < n; ++k) {
    xe[k] = k / (m_yOrder + 1);
    ye[k] = k % (m_yOrder + 1);
  }
  double a[kMaxFitTerms][kMaxFitTerms] = {};
  double b[kMaxFitTerms] = {};
  const int yFirst = line >= 0 ? line : 0;
  const int yEnd = line >= 0 ? line + 1 : grid.rows;
  // Each row adds its moments of u (and of u times the sample) weighted by the powers of v, so
  // a point costs a few multiplications whatever the number of terms.
  const int xPowers = 2 * m_xOrder, yPowers = 2 * m_yOrder;
  for (int y = yFirst; y < yEnd; ++y) {
    const uint8_t* maskRow = mask + int64_t(y) * grid.columns;
    if (!std::memchr(maskRow, 1, size_t(grid.columns))) continue;
    const uint16_t* row = grid.samples + int64_t(y) * grid.columns;
    double su[9] = {}, tu[5] = {};
    for (int x = 0; x < grid.columns; ++x) {
      if (!maskRow[x]) continue;
      const double u = m_u[size_t(x)], sample = row[x];
      double power = 1.0;
      for (int p = 0; p <= xPowers; ++p) {
        su[p] += power;
        if (p <= m_xOrder) tu[p] += power * sample;
        power *= u;
      }
    }
    double vp[9];
    vp[0] = 1.0;
    for (int j = 1; j <= yPowers; ++j) vp[j] = vp[j - 1] * ((y - m_cy) / m_sy);
    for (int k = 0; k < n; ++k) {
      b[k] += tu[xe[k]] * vp[ye[k]];
      for (int j = 0; j <= k; ++j) a[k][j] += su[xe[k] + xe[j]] * vp[ye[k] + ye[j]];
    }
  }
  // Cholesky factor, lower triangle. A pivot that loses nearly all of its diagonal means the
  // points do not tell the terms apart.
  double f[kMaxFitTerms][kMaxFitTerms] = {};
  for (int k = 0; k < n; ++k)
    for (int j = 0; j <= k; ++j) {
      double s = a[k][j];
      for (int m = 0; m < j; ++m) s -= f[j][m] * f[k][m];
      if (j == k) {
        if (!(s > 1e-11 * a[k][k]) || a[k][k] <= 0.0) return -1;
        f[k][k] = std::sqrt(s);
      } else {
        f[k][j] = s / f[j][j];
      }
    }
  double z[kMaxFitTerms];
  for (int k = 0; k < n; ++k) {
    double s = b[k];
    for (int m = 0; m < k; ++m) s -= f[k][m] * z[m];
    z[k] = s / f[k][k];
  }
  double c[kMaxFitTerms];
  for (int k = n - 1; k >= 0; --k) {
    double s = z[k];
    for (int m = k + 1; m < n; ++m) s -= f[m][k] * c[m];
    c[k] = s / f[k][k];
  }
  for (int k = 0; k < n; ++k) m_c[xe[k] * 5 + ye[k]] = c[k];
  return 0;
}

double PolynomialFit::Evaluate(double x, double y) const
{
  const double u = (x - m_cx) / m_sx, v = (y - m_cy) / m_sy;
  double sum = 0.0;
  for (int i = m_xOrder; i >= 0; --i) {
    double p = 0.0;
    for (int j = m_yOrder; j >= 0; --j) p = p * v + m_c[i * 5 + j];
    sum = sum * u + p;
  }
  return sum;
}

void PolynomialFit::Subtract(const SampleGrid& grid) const
{
  if (grid.Empty() || m_lastTerm < 0) return;
  for (double c : m_c)
    if (!std::isfinite(c)) return;
  const int yFirst = m_line >= 0 ? m_line : 0;
  const int yEnd = m_line >= 0 ? std::min(m_line + 1, grid.rows) : grid.rows;
  if (m_u.size() != size_t(grid.columns)) return;
  const double* u = m_u.data();
  double xPoly[5] = {};
  for (int y = yFirst; y < yEnd; ++y) {
    const double v = (y - m_cy) / m_sy;
    for (int i = 0; i <= m_xOrder; ++i) {
      double p = 0.0;
      for (int j = m_yOrder; j >= 0; --j) p = p * v + m_c[i * 5 + j];
      xPoly[i] = p;
    }
    uint16_t* row = grid.samples + int64_t(y) * grid.columns;
    const double q0 = xPoly[0], q1 = xPoly[1], q2 = xPoly[2], q3 = xPoly[3], q4 = xPoly[4];
    auto residual = [&](int x) {
      const double t = u[x];
      return row[x] - ((((q4 * t + q3) * t + q2) * t + q1) * t + q0) + 32768.0;
    };
    // |u| <= 1, so the fitted values of the row stay within the sum of |q|: when that keeps
    // every residual within 32 bits, blocks of eight of a fixed length let the compiler use
    // the vector unit; otherwise residuals saturate at 32 bits before their low 16 bits are kept.
    const double bound = std::fabs(q0) + std::fabs(q1) + std::fabs(q2) + std::fabs(q3) + std::fabs(q4);
    int x = 0;
    if (bound < 1.0e9)
      for (; x + 8 <= grid.columns; x += 8) {
        int32_t block[8];
        for (int k = 0; k < 8; ++k) block[k] = static_cast<int32_t>(residual(x + k));
        for (int k = 0; k < 8; ++k) row[x + k] = static_cast<uint16_t>(block[k]);
      }
    for (; x < grid.columns; ++x)
      row[x] =
          static_cast<uint16_t>(static_cast<int32_t>(std::min(std::max(residual(x), -2147483648.0), 2147483647.0)));
  }
}

void PolynomialFit::StoreTables(FitTables& tables) const
{
  WriteFitExponents(m_xOrder, m_yOrder, tables);
  // Expands c_ij ((x - cx) / sx)^i ((y - cy) / sy)^j into powers of x and y.
  for (int k = 0; k <= m_lastTerm; ++k) {
    const int a = k / (m_yOrder + 1), bExp = k % (m_yOrder + 1);
    double raw = 0.0;
    for (int i = a; i <= m_xOrder; ++i)
      for (int j = bExp; j <= m_yOrder; ++j) {
        const double c = m_c[i * 5 + j];
        if (c == 0.0) continue;
        raw += c * Binomial(i, a) * std::pow(-m_cx, i - a) / std::pow(m_sx, i) * Binomial(j, bExp) *
               std::pow(-m_cy, j - bExp) / std::pow(m_sy, j);
      }
    tables.coefficient[k] = float(raw);
  }
}

int LevelSamples(const SampleGrid& grid, const uint8_t* mask, bool lineByLine, int xOrder, int yOrder, int lastTerm,
                 bool subtract, FitTables& tables)
{
  PolynomialFit fit;
  if (!lineByLine) {
    if (fit.Fit(grid, mask, -1, xOrder, yOrder, lastTerm) != 0) return -1;
    fit.StoreTables(tables);
    if (subtract) fit.Subtract(grid);
    return 0;
  }
  // The tables keep the last row fitted.
  for (int row = 0; row < grid.rows; ++row) {
    if (fit.Fit(grid, mask, row, xOrder, yOrder, lastTerm) != 0) {
      if (row > 0) fit.StoreTables(tables);
      return -1;
    }
    if (subtract) fit.Subtract(grid);
  }
  fit.StoreTables(tables);
  return 0;
}

}  // namespace quorra
