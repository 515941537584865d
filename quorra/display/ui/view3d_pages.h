#pragma once
// The "3D Rotation" and "3D Scale" pages of the Data Rendering sheet: the current buffer's ten 3-D
// view parameters, draw type, resolution and switches. Each change is stored at once and drawn as
// a preview; the full picture follows when the user pauses (1 s, 100 ms after a combo choice).
class QTabWidget;
class QWidget;

namespace quorra {

// Makes both pages (outside the sheet until a 3-D view is shown) and registers them.
void Build3DViewPages(QTabWidget* sheet);

// The sheet's pages by caption; only the two 3-D pages come and go.
bool HasRenderingPage(const char* caption);
void AddRenderingPage(const char* caption);
void RemoveRenderingPage(const char* caption);

// Both pages show the current buffer's values.
void Update3DViewPages();

// Parameter k (0 .. 9) of the current buffer set to v as the page of that parameter sets it:
// rotations outside -180 .. 180 are ignored, scale values clamped. Returns the stored value.
float Set3DViewParameter(int k, float v);

}  // namespace quorra
