#pragma once
// What the other subsystems ask of the image display's windows: the Data Buffers window with its tool
// bar and menu, the Data Rendering frame and its pages, the 3-D view. The Data Buffers window
// registers the implementation at start-up; until a window exists its members reach the recording
// stand-in (platform/service_stand_in.h).
#include "platform/service_stand_in.h"

class QPainter;

namespace quorra {

// result, member, parameters, stand-in result, the window that serves it
#define QUORRA_DISPLAY_SERVICES(M)                                                                    \
  /* The Data Rendering frame's pages, by caption. */                                                 \
  M(bool, HasRenderingPage, (const char* caption), false, View3DPages)                                \
  M(void, AddRenderingPage, (const char* caption), , View3DPages)                                     \
  M(void, RemoveRenderingPage, (const char* caption), , View3DPages)                                  \
  M(void, ActivateRenderingPage, (int index), , RenderingFrame)                                       \
  /* Fills the caption strip above the current buffer's tile with the background. */                  \
  M(void, ClearTileCaptionStrip, (), , View3DPages)                                                   \
  /* Forgets the 3-D view's cached drawing state. */                                                  \
  M(void, Clear3DViewCache, (), , View3DPages)                                                        \
  /* "Signal Levels" and "Optimizing" refresh from the current buffer when shown. */                  \
  M(void, UpdateSignalLevelsPage, (), , SignalLevelsPage)                                             \
  M(void, UpdateOptimizingPage, (), , OptimizingPage)                                                 \
  /* The Data Buffers window's recent files, tool bar and menu commands. */                           \
  M(void, AddRecentFile, (const char* path), , DataBuffersToolBar)                                    \
  M(void, EnableToolBar, (bool enable), , DataBuffersToolBar)                                         \
  M(void, EnableMenuCommand, (const char* caption, bool enable), , DataBuffersToolBar)                \
  M(void, EnableRecentFiles, (bool enable), , DataBuffersToolBar)                                     \
  /* The Data Buffers window's bar layout of a preference set (which bands are shown). */             \
  M(void, SaveToolbarLayout, (const char* setName), , DataBuffersToolBar)                             \
  M(void, LoadToolbarLayout, (const char* setName), , DataBuffersToolBar)                             \
  /* Takes a command's item out of the Data Buffers window's menu for good. */                        \
  M(void, DeleteMenuCommand, (int command), , DataBuffersToolBar)                                     \
  /* Tool states of the Data Buffers tool bar (and the Filter Toolbox pages while shown). */          \
  M(void, UpdateToolStates, (), , DataBuffersToolBar)                                                 \
  /* Draws the lines that arrived since the last drawing into the tiles of the current group; */      \
  /* nothing, and no repaint, when no buffer of the group has a line waiting. */                      \
  M(void, DrawAcquiredLines, (), , DataBuffers)                                                       \
  /* The Color Editor: saves the colour table when it was changed; is visible; redraws. */            \
  M(void, SaveColors, (), , ColorEditor)                                                              \
  M(bool, IsColorEditorVisible, (), false, ColorEditor)                                               \
  M(void, RedrawColorEditor, (), , ColorEditor)                                                       \
  /* The Data Buffers window's grid-point mouse tool (1018): select it, end the current mouse */      \
  /* tool, ask whether it is selected; the markers the mouse tools drew are erased. */                \
  M(void, SelectGridPointTool, (), , DataBuffersToolBar)                                              \
  M(void, CancelMouseTool, (), , DataBuffersToolBar)                                                  \
  /* Another window's page selects a mouse tool of the Data Buffers window (the current one */        \
  /* ended first, the press count 0) with its instruction, or sets the instruction alone. */          \
  M(void, SelectMouseTool, (int tool, const char* prompt), , DataBuffersToolBar)                      \
  M(void, SetPromptText, (const char* text), , DataBuffersToolBar)                                    \
  /* The Layout Editor's buttons and previews after the layout tools changed the layout. */           \
  M(void, RefreshLayoutEditor, (), , LayoutEditor)                                                    \
  /* The id of the Data Buffers window's current mouse tool, 0 when none. */                          \
  M(int, CurrentMouseTool, (), 0, DataBuffersToolBar)                                                 \
  M(bool, IsGridPointToolSelected, (), false, DataBuffersToolBar)                                     \
  /* The Data Buffers window's open command (code 234) on the data file: its result. */               \
  M(int, OpenDataFile, (const char* path), -1, DataBuffers)                                           \
  /* Prints the Data Buffers window on the default printer. */                                        \
  M(void, PrintImage, (), , DataBuffers)                                                              \
  /* The picture of a copy or print command (32787 the window, 32788 the current image as shown, */   \
  /* 32789 without labels, 32831 1:1 (copy only), 101 the cut-out) to the clipboard and the Bitmap */ \
  /* View window, or printed; the copy returns 1 when a picture reached the clipboard. */             \
  M(int, CopyExportImage, (int command), 0, BitmapView)                                               \
  M(void, PrintBufferImages, (int command), , BitmapView)                                             \
  M(void, EraseAllMarkers, (), , DataBuffersToolBar)                                                  \
  /* The image window after a mode switch or a settings load: icon rectangles renewed, mouse */       \
  /* tool ended, markers erased, the tiles' cross sections forgotten. */                              \
  M(void, ResetImageWindow, (), , DataBuffers)                                                        \
  /* The same without renewing the icon rectangles: the marking frames stay where they are. */        \
  M(void, EndImageTools, (), , DataBuffers)                                                           \
  /* The Data Buffers window recomputes the aspect of its layout. */                                  \
  M(void, RecalcLayoutAspect, (), , DataBuffers)                                                      \
  /* "Signal Levels" takes a buffer's display-window high limit. */                                   \
  M(void, SetSignalLevelsHighLimit, (int buffer, float value), , SignalLevelsPage)                    \
  /* Overlays drawn over the tiles by the Data Buffers window's mouse tools: the stored */            \
  /* grid-spectroscopy points and point letters of a buffer, the current tool's figures, and the */   \
  /* scan-line cursors of composition windows (stored, marked not drawn, erased with the pixels */    \
  /* beneath restored). */                                                                            \
  M(void, DrawStoredPoints, (QPainter & dc, int buffer), , DataBuffersToolBar)                        \
  M(void, DrawSpectroscopyPointLetters, (QPainter & dc, int buffer), , DataBuffersToolBar)            \
  M(void, DrawToolOverlay, (QPainter & dc, int argument), , DataBuffersToolBar)                       \
  M(bool, HasLineCursor, (int window), false, DataBuffersToolBar)                                     \
  M(void, MarkLineCursorNotDrawn, (int window), , DataBuffersToolBar)                                 \
  M(void, RestoreMarkerLine, (QPainter & dc, int window), , DataBuffersToolBar)                       \
  /* Forgets the saved positions of the three position icons and the point icons. */                  \
  M(void, ForgetIconPositions, (), , DataBuffersToolBar)                                              \
  /* The spectrum position icon over the current buffer's picture at sample (x, y): the pixels */     \
  /* under the previous icon are put back, then with show the icon is drawn; -1 changes nothing. */   \
  M(void, ShowSpectrumPositionIcon, (int show, int x, int y), , DataBuffersToolBar)                   \
  /* The recorders' position icons, electrochemistry and point spectroscopy, left of the picture */   \
  /* of the buffer with the image id, at the row. */                                                  \
  M(void, ShowXtPositionIcon, (bool show, double imageId, int row), , DataBuffersToolBar)             \
  M(void, ShowXtPositionIconAlt, (bool show, double imageId, int row), , DataBuffersToolBar)          \
  /* The cross sections the mouse tools picked: the kind stored for a buffer (-1 none), its view */   \
  /* and line cursor on the buffer's tile, the empty profile frame of the tile, and the profile */    \
  /* of one row in the tile's profile area. */                                                        \
  M(int, CrossSectionKind, (int buffer), -1, DataBuffersToolBar)                                      \
  M(void, RedrawCrossSectionView, (QPainter & dc, int buffer), , DataBuffersToolBar)                  \
  M(void, DrawTileCrossSection, (QPainter & dc, int buffer), , DataBuffersToolBar)                    \
  M(void, DrawLineProfileView, (QPainter & dc, int buffer, int row), , DataBuffersToolBar)            \
  /* The 3-D buffer's tile drawn into the window's picture. */                                        \
  M(void, Render3DTile, (QPainter & dc, int buffer), , View3DPages)                                   \
  /* The "Optimizing" page's boxes "adjust all buffers on screen" (1008) and "adjust all buffers */   \
  /* in group" (1007): read, and the latter ticked. */                                                \
  M(bool, AdjustAllOnScreen, (), false, OptimizingPage)                                               \
  M(bool, AdjustAllInGroup, (), false, OptimizingPage)                                                \
  M(void, SetAdjustAllInGroup, (bool checked), , OptimizingPage)                                      \
  /* The "Signal Levels" page's histograms of the buffer, while the page is visible. */               \
  M(void, DrawSignalHistogram, (int buffer), , SignalLevelsPage)                                      \
  /* Repaints the Buffer Info window when it is visible. */                                           \
  M(void, RefreshBufferInfo, (), , BufferInfo)                                                        \
  /* The Layout Editor shows window composition n (0 .. 7) with its frames cropped. */                \
  M(void, SelectComposition, (int n), , LayoutEditor)                                                 \
  /* The Bitmap View's image control saves its picture (format, bits per pixel); its result. */       \
  M(int, SaveBitmapView, (int format, int bits, const char* path), -1, BitmapView)                    \
  /* The Bitmap View's "Open Bitmap..." command. */                                                   \
  M(void, OpenBitmapInView, (), , BitmapView)                                                         \
  /* The Bitmap View's picture copied to the clipboard. */                                            \
  M(void, CopyBitmapView, (), , BitmapView)                                                           \
  /* The Bitmap View loads a picture file (the current buffer as shown when it holds none). */        \
  M(void, LoadBitmapIntoView, (const char* path), , BitmapView)

QUORRA_DECLARE_SERVICES(DisplayServices, QUORRA_DISPLAY_SERVICES, display)

}  // namespace quorra
