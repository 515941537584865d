#pragma once
// The scanner linearity correction of the Data Buffers window (tool 1), and the atom-tracking
// values of its tool bar sent to the controller.
#include <cstdint>
#include <vector>

namespace quorra {

// One axis of the correction: calibration a0 and a1 (the buffer's values times 0.0001) give the
// place p = (a1 x + a0) x s of source position x, s = 1 / (n a1 + a0) raised to 1. `fromEnd` reads
// from the far end and writes mirrored. False, and nothing written, when n a1 + a0 is zero or not a
// number.
struct LinearityAxis {
  double a0 = 0.0, a1 = 0.0;
  bool fromEnd = false;
};

// Corrects `columns` x `rows` samples in place: rows first, then columns, then each row's first
// and last samples copied from their neighbours. False when an axis is refused; the samples are
// then unchanged.
bool CorrectLinearity(uint16_t* samples, int columns, int rows, const LinearityAxis& x, const LinearityAxis& y);
// The same in a work block of 2 x columns x rows samples that the caller has taken.
bool CorrectLinearity(uint16_t* samples, int columns, int rows, const LinearityAxis& x, const LinearityAxis& y,
                      uint16_t* work);

// Tool 1 on every buffer of the current buffer's group; a calibration that cannot be used, or a
// work block that cannot be had ("No global handle for temporary data"), is refused with a
// message before anything changes.
void CorrectScannerLinearity();

// The atom-tracking radius and gains of the tool bar (null texts: the bar lacks them, and the
// radius 1000.0 and the gains 0.001 are used) sent to the controller; the radius in converter
// units of the current buffer's scanner x range. A zero range is refused with a message.
void SendAtomTrackingValues(const char* radiusText, const char* xGainText, const char* yGainText);

}  // namespace quorra
