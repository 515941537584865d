#pragma once
// The "Data Rendering" window's 2-D pages, "Optimizing" and "Signal Levels": how the current
// buffer is turned into a picture (rendering mode, fit order, contrast, brightness, equalisation,
// automatic contrast) and its display window. The pages keep no copy: every refresh reads the
// current buffer's record.
class QTabWidget;

namespace quorra {

// Adds the two pages to the window's sheet ("Optimizing" first) and registers them.
void BuildRenderingSheet(QTabWidget* sheet);

// Refresh the pages from the current buffer (nothing for a page that does not exist).
void UpdateOptimizingPage();
void UpdateSignalLevelsPage();
// The "Signal Levels" page's histograms of a buffer and its peak read-out, while the page is
// visible.
void DrawSignalHistogram(int buffer);

}  // namespace quorra
