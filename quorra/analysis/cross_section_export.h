#pragma once
// The shared table of plotted profile points and the cross-section text export: the layouts of a
// line profile, a power spectrum and a data distribution, numbers in the system's "%e" form.
#include <cstdint>
#include <string>
#include <vector>

namespace quorra {

struct ProfilePoint {
  float x = 0, y = 0, value = 0;                       // main profile
  float overlayX = 0, overlayY = 0, overlayValue = 0;  // overlay profile
  int32_t plotX = -1, plotY = 0;                       // plot x -1 ends the list
};
inline constexpr int kProfilePointCount = 65536;
// The process-wide table (65,536 points) that the plots fill and the cursors and export read.
std::vector<ProfilePoint>& ProfilePoints();

inline constexpr int kHorizontalProfile = 0, kVerticalProfile = 1, kFreeProfile = 2, kHorizontalSpectrum = 3,
                     kDistribution = 4, kVerticalSpectrum = 5;

struct CrossSectionExport {
  int kind = kHorizontalProfile;
  int buffer = 0;
  int32_t pointCount = 0;        // line profiles: the window's n
  float lineLength = 0;          // line profiles, in Angstrom
  int32_t startSample = 0;       // spectra: the row (kind 3) or column (kind 5) of the request
  const char* lineEnd = "\r\n";  // the file's; the clipboard takes "\n"
};
// The text of the shown profile, without an overlay section.
std::string CrossSectionExportText(const CrossSectionExport& request);
// The overlay section of a line profile's file: the overlay buffer's curve over the same points,
// in that buffer's scales and unit. Empty for other kinds and for buffers outside the live ones.
std::string CrossSectionOverlayText(const CrossSectionExport& request, int overlayBuffer, float overlayLineLength);

}  // namespace quorra

namespace quorra {

// The read-outs of one cursor standing on point `index` of the shown profile, the differences
// between the two cursors, and the integral (or sum) between them; every number as "%6.2f".
struct CursorReadout {
  bool valid = false;
  double x = 0, y = 0, z = 0;  // Angstrom or Hz, and the physical value, for the differences
  std::string xText, xUnit, yText, yUnit, zText, zUnit;
  bool marksImage = false;  // line profiles mark their sample on the image
  int32_t column = 0, row = 0;
};
CursorReadout ReadCursor(int kind, int buffer, int32_t index);

struct CursorDifferences {
  bool shown = false;
  std::string dx, dxUnit, dy, dyUnit, dz, dzUnit, length, lengthUnit;
  double lateral = 0;  // Angstrom between the cursors in the image plane
};
CursorDifferences DifferenceOfCursors(int kind, int buffer, const CursorReadout& first, const CursorReadout& second);

struct CursorIntegral {
  bool shown = false;
  std::string label, value, unit;
};
CursorIntegral IntegralBetweenCursors(int kind, int buffer, int32_t first, int32_t second, double lateral);

}  // namespace quorra
