#pragma once
// The mouse tools that the "Cover" page of the filter tool box selects on the Data Buffers
// window: the fill of an outlined area (303), the colour pick (317) and text placing (306), and the
// measurement of the area grown from a seed sample (1546). Marks are yellow pixels of the window's
// picture; the page measures them.
#include <cstdint>

namespace quorra {

// Mouse presses of the tools above; false when the current tool is none of them.
bool CoverageToolMouseDown(int x, int y);

// Tool 1546 on buffer `buffer` at sample (column, row): the samples whose codes lie within the
// page's edge height of the seed's grown into an area, painted yellow on the tile, and measured.
void MeasureGrownArea(int buffer, int column, int row);

}  // namespace quorra
