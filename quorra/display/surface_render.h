#pragma once
// The 3-D surface renderer without the window: a buffer's heights sampled on a 256 x 256 grid,
// rotated, projected through a fixed camera and filled as Gouraud-shaded cells into the 1280 x 1024
// colour-index frame with an 8-bit depth buffer, plus the light-direction indicator. The window side
// (surface_labels.cpp) copies the frame into the tile and writes axes, legend, title and inset.
// Every pixel written lies inside the frame: the viewport is clipped to it.
#include <cstdint>

namespace quorra {

struct BufferRecord;

inline constexpr int kFrameWidth = 1280;
inline constexpr int kFrameHeight = 1024;
inline constexpr int kSurfaceGrid = 256;

// A tile's frame rectangle as the window composition stores it: left x, bottom y (the larger y),
// width and height, in window pixels.
struct Frame3DRect {
  float x = 0, bottom = 0, width = 0, height = 0;
};

// The pixel bounds a render may touch.
struct Viewport3D {
  int left = 0, right = 0, top = 0, bottom = 0;
  bool clamped = false;  // the tile began left of or above the window: labels are left out
  bool Empty() const { return right < left || bottom < top; }
};

// left/top raised to 0 (and reported), right/bottom held inside the frame.
Viewport3D MakeViewport(const Frame3DRect& rect);

struct ScreenPoint {
  int x = 0, y = 0;
  int depth = 0;  // 0 .. 254, larger is nearer
  bool clipped = false;
};

// The camera at (600, 800, 750) looking at the origin, the image and light rotations, the depth
// range and the screen mapping onto one tile.
class SurfaceView {
 public:
  // rotations[3] about x, y, z and lightRotations[3] in degrees; zoom scales about the centre.
  void Setup(const Frame3DRect& rect, const Viewport3D& viewport, const float* rotations, const float* lightRotations,
             double zoom);
  // The depth offset and scale from the eight corners of the box (+-a, +-b, +-c).
  void ComputeDepthRange(double a, double b, double c);
  // Shifts every projected point on the screen (the light indicator sits off the centre).
  void SetScreenOffset(int dx, int dy)
  {
    offsetX_ = dx;
    offsetY_ = dy;
  }

  ScreenPoint Project(double x, double y, double z) const;
  // Also pulls the point inside the viewport by one pixel and reports any clamping.
  ScreenPoint ProjectClipped(double x, double y, double z) const;

  const double* Light() const { return light_; }
  double DepthOffset() const { return depthOffset_; }
  double DepthScale() const { return depthScale_; }
  int DepthMin() const { return dmin_; }
  int DepthMax() const { return dmax_; }
  const Viewport3D& Port() const { return port_; }
  // Eye-space distance of a model point (smaller is nearer the camera).
  double EyeDistance(double x, double y, double z) const;

 private:
  ScreenPoint ProjectRaw(double x, double y, double z, bool& depthClamped) const;

  Frame3DRect rect_;
  Viewport3D port_;
  double m_[3][4] = {};
  double light_[3] = {};
  double depthOffset_ = 1000.0;
  double depthScale_ = 0.5;
  int dmin_ = 0, dmax_ = 0;
  int offsetX_ = 0, offsetY_ = 0;
};

// Display codes of the 3-D view: the display window with the Z gain factor applied whatever the
// data type; a window whose ends give one code scales by 242 as the 2-D picture does.
struct SurfaceCodes {
  int32_t low = 0;
  double scale = 242.0;
};
SurfaceCodes ComputeSurfaceCodes(const BufferRecord& record);

// True when the buffer can be shown in 3-D (samples, rows equal to columns).
bool IsSquareBuffer(const BufferRecord& record);

// The 256 x 256 height grid (codes minus the display low, plain codes for a Fourier buffer).
void FillHeightGrid(const BufferRecord& record, int32_t low, int32_t* grid);

// Grid step of a render: 4 for the preview, the buffer's resolution for the full picture, 8 for
// "Mesh".
int SurfaceStep(const BufferRecord& record, int quality);

// What the window side needs after a render.
struct SurfaceRenderResult {
  bool rendered = false;  // false: refused (not square) or out of memory; the frame is as before
  bool indicatorDrawn = false;
  Viewport3D viewport;
  int indicatorDx = 0, indicatorDy = 0;
};

// Renders the buffer into `frame` (kFrameWidth x kFrameHeight colour indexes). Quality 0 is the
// preview, 1 the full picture; `reuse` keeps the frame's surface and only draws the indicator over it.
// A non-square buffer is refused. Messages of failed allocations go through ShowWarning.
SurfaceRenderResult RenderSurfaceFrame(const BufferRecord& record, const Frame3DRect& rect, int quality, bool reuse,
                                       uint8_t* frame);

// Draws a Bresenham line into the frame; nothing when either x lies outside [left, right] or
// either y outside [top, bottom].
void DrawFrameLine(uint8_t* frame, const Viewport3D& port, int x1, int y1, int x2, int y2, uint8_t colour);

// Fills a quadrilateral of (x, y, colour << 20) vertices with Gouraud shading where the depth
// buffer holds less than `depth`; pixels outside the viewport are never written.
struct ShadedVertex {
  int x, y, colour;
};
void FillShadedQuad(uint8_t* frame, uint8_t* depthBuffer, const Viewport3D& port, ShadedVertex v0, ShadedVertex v1,
                    ShadedVertex v2, ShadedVertex v3, int depth);

}  // namespace quorra
