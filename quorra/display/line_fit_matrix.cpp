/*
 * Keeps one normal-equation matrix and its pivot rows per buffer index for polynomial line fits.
 * PrepareFitMatrix fills the matrix with power sums and has DecomposeFitMatrix replace it by its
 * LU factors. SolveFitMatrix then reads those factors and pivots, so it needs a preceding
 * decomposition that returned 0 for the same index and n.
 */
#include "display/line_fit_matrix.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "data/buffer_record.h"

namespace quorra {

namespace {

constexpr int kMatrixCount = 30;
constexpr int kSize = 5;

double g_fitMatrices[kMatrixCount][kSize][kSize];
int32_t g_fitPivots[kMatrixCount][kSize];

// n is the degree, and a matrix uses n + 1 rows, so degree 4 is the highest that fits.
bool ValidIndex(int index, int n)
{
  return index >= 0 && index < kMatrixCount && n >= 0 && n < kSize;
}

}  // namespace

int PrepareFitMatrix(BufferRecord* record, int firstX, int endX)
{
  if (!record) return -1;
  const int n = record->linefit_order + 1;
  const int index = record->buffer_index;
  if (!ValidIndex(index, n)) return -1;
  double(&m)[kSize][kSize] = g_fitMatrices[index];
  for (auto& row : m)
    for (double& e : row) e = 0.0;
  // The sum of x^0, equal to the number of positions when firstX is 0.
  m[0][0] = endX;
  for (int p = 1; p <= 2 * n; ++p) {
    double sum = 0.0;
    for (int x = firstX; x < endX; ++x) {
      const double xd = x;
      sum += p == 1 ? xd : p == 2 ? xd * xd : std::pow(xd, p);
    }
    // Cell (i, j) needs the sum of x^(i+j), so one sum fills a whole anti-diagonal: for n = 2 and
    // p = 2 these are (0,2), (1,1) and (2,0).
    for (int i = 0; i <= n; ++i) {
      const int j = p - i;
      if (j >= 0 && j <= n) m[i][j] = sum;
    }
  }
  const int result = DecomposeFitMatrix(index, n);
  if (result != 0) return result;
  record->fit_line_cache = record->linefit_order;
  return 0;
}

int DecomposeFitMatrix(int index, int n)
{
  if (!ValidIndex(index, n)) return -1;
  double(&m)[kSize][kSize] = g_fitMatrices[index];
  int32_t* pivot = g_fitPivots[index];
  double scale[kSize];
  for (int i = 0; i <= n; ++i) {
    double big = 0.0;
    for (int j = 0; j <= n; ++j) big = std::max(big, std::fabs(m[i][j]));
    if (big == 0.0) return -1;
    // Rows of high powers hold far larger numbers, so pivots are compared relative to each row's
    // largest entry.
    scale[i] = 1.0 / big;
  }
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i < j; ++i) {
      double sum = m[i][j];
      for (int k = 0; k < i; ++k) sum -= m[i][k] * m[k][j];
      m[i][j] = sum;
    }
    double big = 0.0;
    int row = j;
    for (int i = j; i <= n; ++i) {
      double sum = m[i][j];
      for (int k = 0; k < j; ++k) sum -= m[i][k] * m[k][j];
      m[i][j] = sum;
      const double weight = scale[i] * std::fabs(sum);
      if (weight >= big) {
        big = weight;
        row = i;
      }
    }
    if (row != j) {
      for (int k = 0; k <= n; ++k) std::swap(m[row][k], m[j][k]);
      std::swap(scale[row], scale[j]);
    }
    // SolveFitMatrix repeats these swaps on b in the same order.
    pivot[j] = row;
    if (m[j][j] == 0.0) return -2;
    if (j < n) {
      // The multipliers of L go below the diagonal; its unit diagonal is not stored.
      for (int i = j + 1; i <= n; ++i) m[i][j] /= m[j][j];
    }
  }
  return 0;
}

int SolveFitMatrix(int index, int n, float* b)
{
  if (!ValidIndex(index, n) || !b) return 0;
  const double(&m)[kSize][kSize] = g_fitMatrices[index];
  const int32_t* pivot = g_fitPivots[index];
  int first = -1;
  for (int i = 0; i <= n; ++i) {
    const int p = pivot[i];
    double sum = b[p];
    b[p] = b[i];
    // Leading zeros in b contribute nothing, so the sums start at the first nonzero entry.
    if (first >= 0) {
      for (int k = first; k < i; ++k) sum -= m[i][k] * b[k];
    } else if (sum != 0.0) {
      first = i;
    }
    b[i] = static_cast<float>(sum);
  }
  for (int i = n; i >= 0; --i) {
    double sum = b[i];
    for (int k = i + 1; k <= n; ++k) sum -= m[i][k] * b[k];
    b[i] = static_cast<float>(sum / m[i][i]);
  }
  return 0;
}

}  // namespace quorra
