#pragma once
// What the other subsystems ask of image processing and analysis: the cross-section window, the filter
// tool box and the levelling commands of the Data Buffers window. The windows register the
// implementation at start-up.
// Until a window serves a member, the accessor's recording stand-in takes the call
// (platform/service_stand_in.h).
#include <array>
#include <cstdint>

#include "platform/service_stand_in.h"

class QPainter;

namespace quorra {

// result, member, parameters, stand-in result, the window that serves it
#define QUORRA_ANALYSIS_SERVICES(M)                                                                          \
  /* Refreshes the cross-section profile and repaints the tiles of the current group. */                     \
  M(void, RedrawCrossSection, (), , CrossSection)                                                            \
  /* Levels a buffer's samples in place by a polynomial fit, after an undo backup: scope 1 the */            \
  /* buffer, 2 its group, 3 the buffers on screen, 4 all; then the nine option words (the mode */            \
  /* word 237 fits line by line, 73 the whole surface and fills the tilted-surface terms). */                \
  M(void, LevelFlatten, (int buffer, int scope, const std::array<int32_t, 9>& options), , FilterToolbox)     \
  /* The Cross Section Analysis window: it is visible and holds a profile; it is visible; it re-takes its */ \
  /* profile with the buffer's stored cross section; it takes the horizontal line of a row of the */         \
  /* buffer across all columns. Both re-takes refresh its cursors and read-outs. */                          \
  M(bool, CrossSectionWindowHasProfile, (), false, CrossSection)                                             \
  M(bool, CrossSectionWindowShown, (), false, CrossSection)                                                  \
  M(void, RetakeCrossSectionLine, (int buffer), , CrossSection)                                              \
  M(void, TakeHorizontalCrossSection, (int buffer, int row), , CrossSection)                                 \
  /* A cross section picked on the Data Buffers window (kind 0 row, 1 column, 2 free line, 3 and */          \
  /* 5 spectra; buffer; anchor and second point in window pixels) while the window is visible: */            \
  /* its profile, cursors and read-outs. */                                                                  \
  M(void, TakeCrossSectionRequest, (int kind, int buffer, int x0, int y0, int x1, int y1), , CrossSection)   \
  /* Draws the cross-section window's read-out points on the image tiles while it shows them. */             \
  M(void, DrawCrossSectionReadoutPoints, (), , CrossSection)                                                 \
  /* The two cursor marks, drawn into a redraw of the Data Buffers window's picture; ending a */             \
  /* mouse tool takes them off the image. */                                                                 \
  M(void, DrawCrossSectionCursorMarks, (QPainter & dc), , CrossSection)                                      \
  M(void, ForgetCrossSectionCursorMarks, (), , CrossSection)                                                 \
  /* After a click on the Data Buffers window's bar: the window's "Show Markers on Image" box */             \
  /* is offered while no live scan-line profile runs. */                                                     \
  M(void, ShowCrossSectionMarkersBox, (bool shown), , CrossSection)                                          \
  /* The tool box's "FFT" page: a Fourier-filter shape placed with the mouse (tools 300 and 310 */           \
  /* rectangles x0, y0, x1, y1; 301 and 311 circles x, y, r; spectrum coordinates) while the */              \
  /* page is shown, or the shape under a window point removed (tool 105, values[0] the point */              \
  /* as y * 65536 + x); its tools refreshed while shown. */                                                  \
  M(void, ApplyFftMouseTool, (int tool, const std::array<int32_t, 4>& values), , FilterToolbox)              \
  M(void, RefreshFftPage, (), , FilterToolbox)                                                               \
  /* Once the tool box exists, its "FFT" page's shapes on a buffer's picture when it holds a */              \
  /* spectrum, whether the page is shown or not. */                                                          \
  M(void, DrawFftFilterShapes, (QPainter & dc, int buffer), , FilterToolbox)                                 \
  /* The tool box's pages refresh their tool states while it is shown (the image window's */                 \
  /* tool states changed). */                                                                                \
  M(void, UpdateToolboxTools, (), , FilterToolbox)                                                           \
  /* The tool box's parameter texts (percent, period, sharpen factor, arithmetic, and the */                 \
  /* Matrix page's percent, offset, multiplier and cells) taken into the filter settings: */                 \
  /* every filter run reads them afresh, whichever window started it. */                                     \
  M(void, ReadFilterParameters, (), , FilterToolbox)                                                         \
  /* The tool box's "Cover" page: it exists; its edge height (a value of the buffer's Z unit); */            \
  /* a click of its colour pick (317) or text placing (306) tool, the point as y * 65536 + x; */             \
  /* the buffer a fill marks; the coverage of the yellow marks on a buffer's tile; the results */            \
  /* of an area grown from a seed (count, percent, nm2), or "-" when it was too large. */                    \
  M(bool, HasCoveragePage, (), false, FilterToolbox)                                                         \
  M(float, CoverageTolerance, (), 0.0f, FilterToolbox)                                                       \
  M(void, CoveragePickColor, (int tool, int packedPoint), , FilterToolbox)                                   \
  M(void, SetCoverageBuffer, (int buffer), , FilterToolbox)                                                  \
  M(void, ComputeCoverage, (int buffer, int showResults), , FilterToolbox)                                   \
  M(void, ShowCoverageArea, (bool tooLarge, int64_t count, double percent, double areaNm2), , FilterToolbox)

QUORRA_DECLARE_SERVICES(AnalysisServices, QUORRA_ANALYSIS_SERVICES, analysis)

// The option words of a line-by-line levelling of one buffer (mode 237, first order, with undo).
inline constexpr std::array<int32_t, 9> kLineLevelOptions = {0, 1, 1, 237, 1, 0, 1, 1, 0};

}  // namespace quorra
