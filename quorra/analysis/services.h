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
#define QUORRA_ANALYSIS_SERVICES(M) \
    /* Refreshes the cross-section profile and repaints the tiles of the current group. */ \
    M(void, RedrawCrossSection, (), , CrossSection) \
    /* Levels a buffer's samples in place by a polynomial fit, after an undo backup: scope 1 the */ \
    /* buffer, 2 its group, 3 the buffers on screen, 4 all; then the nine option words (the mode */ \
    /* word 237 fits line by line, 73 the whole surface and fills the tilted-surface terms). */ \
    M(void, LevelFlatten, (int buffer, int scope, const std::array<int32_t, 9>& options), , FilterToolbox) \
    /* The Cross Section Analysis window: it is visible and holds a profile; it re-takes its */ \
    /* profile with the buffer's stored cross section; it takes the horizontal line of a row of the */ \
    /* buffer across all columns. Both re-takes refresh its cursors and read-outs. */ \
    M(bool, CrossSectionWindowHasProfile, (), false, CrossSection) \
    M(void, RetakeCrossSectionLine, (int buffer), , CrossSection) \
    M(void, TakeHorizontalCrossSection, (int buffer, int row), , CrossSection) \
    /* A cross section picked on the Data Buffers window (kind 0 row, 1 column, 2 free line, 3 and */ \
    /* 5 spectra; buffer; anchor and second point in window pixels) while the window is visible: */ \
    /* its profile, cursors and read-outs. */ \
    M(void, TakeCrossSectionRequest, (int kind, int buffer, int x0, int y0, int x1, int y1), , CrossSection) \
    /* Draws the cross-section window's read-out points on the image tiles while it shows them. */ \
    M(void, DrawCrossSectionReadoutPoints, (), , CrossSection) \
    /* The two cursor marks, drawn into a redraw of the Data Buffers window's picture; ending a */ \
    /* mouse tool takes them off the image. */ \
    M(void, DrawCrossSectionCursorMarks, (QPainter & dc), , CrossSection) \
    M(void, ForgetCrossSectionCursorMarks, (), , CrossSection)

QUORRA_DECLARE_SERVICES(AnalysisServices, QUORRA_ANALYSIS_SERVICES, analysis)

}  // namespace quorra
