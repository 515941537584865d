#pragma once
// Small operations on the buffer records and the windows around them: tile placement in the
// current window composition, bipolar data and unit labels, the refresh of the scan-control
// windows, the 3-D pages of the Data Rendering frame and the Z offset as automation reports it.
#include <cstdint>

namespace quorra {

// Windows of the current composition whose frame flag (w0) is exactly 1.0.
int CountVisibleTiles();
// The pixel rectangle of the buffer's tile in window rows that grow downwards: `bottom` is its
// lower edge and `top` = bottom - height its upper one.
void GetBufferTileRect(int buffer, int& left, int& bottom, int& right, int& top, int& width, int& height);
void RedrawCurrentBuffer();
void UpdateScanControlWindow();
// Enables or disables every tool window at once, around modal file dialogs.
void EnableToolWindows(bool enable);
// The Data Buffers window's "Open Data...", "Import Raw Data..." and its four recent files.
void EnableDataFileMenu(bool enable);
void Add3DViewPages();
void Remove3DViewPages();
// The "Signal Levels" and "Optimizing" pages refresh from the current buffer (when shown).
void RefreshSignalPages();
int IsBipolarData(int buffer);
// label receives "[unit]" (at most 16 bytes with the terminator); bipolar -1 (true) or 0.
void GetBufferUnitLabel(int buffer, char* label, int& bipolar);
void RefreshZRangeViews();
float GetZbias();
void RoundToDecade(float& result, float value, float range);

}  // namespace quorra
