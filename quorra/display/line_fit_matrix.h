#pragma once
// Least-squares polynomial fits along scan lines. Every line of a buffer has the same x positions,
// so the normal-equation matrix is built and LU-decomposed once per buffer and fit order and kept;
// a line then needs only its moments and one back-substitution.
#include <cstdint>

namespace quorra {

struct BufferRecord;

// Builds and decomposes the matrix of the record's buffer for degree linefit_order + 1 over
// x = firstX .. endX - 1 (callers pass 0 and the columns) and records the order in fit_line_cache.
// 0, -1 for a missing record (or one outside the live buffers) or a zero row, -2 for a zero pivot;
// on failure the prepared order keeps its old value.
int PrepareFitMatrix(BufferRecord* record, int firstX, int endX);

// Crout decomposition with implicit-scaling partial pivoting of matrix `index`, size n + 1.
int DecomposeFitMatrix(int index, int n);

// Solves the decomposed system of matrix `index` in place: b holds the n + 1 moments on entry and
// the coefficients c0 .. cn of fit(x) = sum cj x^j on return. Returns 0.
int SolveFitMatrix(int index, int n, float* b);

}  // namespace quorra
