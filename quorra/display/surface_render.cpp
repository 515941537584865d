/*
 * Draws a square buffer as a shaded 3-D surface into an 8-bit frame, with a small indicator of the
 * light direction. RenderSurfaceFrame samples the buffer into a height grid, sets up a SurfaceView
 * from the record's angles and projects the grid row by row; each cell becomes an outline or quads
 * filled through a depth buffer made for that call. The view is then set up again, with its own
 * zoom and depth range, for the indicator. Setup has to come before the depth range and the screen
 * offset, because it resets both.
 */
#include "display/surface_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "app/gdi_primitives.h"
#include "data/buffer_record.h"
#include "display/sample_values.h"
#include "display/tile_drawing.h"
#include "platform/message_boxes.h"

namespace quorra {

namespace {

constexpr double kPi = 3.141592654;
constexpr double kLightDegree = 0.017453292522222223;
constexpr size_t kDepthBufferSize = static_cast<size_t>(kFrameWidth) * kFrameHeight;
// Longest edge a table can hold; a longer one is cut there. The tables are declared two entries
// larger, which leaves room for the end mark.
constexpr int kEdgeEntries = 1024;

// Surface box and light indicator box half extents.
constexpr double kBoxHalf = 130.56;
// Besides bounding the box, this is the number of depth codes the surface box is spread over, see
// ComputeDepthRange.
constexpr double kBoxHeight = 128.0;
constexpr double kIndicatorBox = 30.0;
constexpr double kIndicatorZoom = 5.5;

// A float to int conversion that cannot overflow: projections near the camera plane grow without
// bound, and a huge coordinate only has to stay outside the viewport.
int SafeTrunc(double v)
{
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -1.0e9, 1.0e9));
}

// Limits a colour to 2 .. 242, the range the surface shading uses; outlines and axes pass 10 and 1
// directly. The negated test also sends NaN to 2.
int ClampColour(double v)
{
  if (!(v >= 2.0)) return 2;
  if (v >= 242.0) return 242;
  return static_cast<int>(v);
}

using Matrix3 = double[3][3];

// The result is written while the inputs are still being read, so out must not be one of them.
void Multiply(const Matrix3 a, const Matrix3 b, Matrix3 out)
{
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

// Rz(z) * Ry(y) * Rx(x), angles in radians.
void RotationZYX(double x, double y, double z, Matrix3 out)
{
  const Matrix3 rx = {{1, 0, 0}, {0, std::cos(x), -std::sin(x)}, {0, std::sin(x), std::cos(x)}};
  const Matrix3 ry = {{std::cos(y), 0, std::sin(y)}, {0, 1, 0}, {-std::sin(y), 0, std::cos(y)}};
  const Matrix3 rz = {{std::cos(z), -std::sin(z), 0}, {std::sin(z), std::cos(z), 0}, {0, 0, 1}};
  Matrix3 zy;
  Multiply(rz, ry, zy);
  Multiply(zy, rx, out);
}

// Depth code before it is turned around: 1 .. 255, larger is farther.
int DepthCode(double w, double offset, double scale)
{
  const int d = SafeTrunc((w - offset) * scale);
  if (d < 2) return 1;
  if (d >= 255) return 255;
  return d;
}

struct EdgeEntry {
  int x, y, colour;
};

// One edge from its upper end, one entry per scanline when steep, else one per x step; the colour
// advances with y only. Ends with y = -1.
void TraceEdge(ShadedVertex a, ShadedVertex b, EdgeEntry* table)
{
  if (b.y < a.y) std::swap(a, b);
  const int dy = b.y - a.y;
  const int dx = std::abs(b.x - a.x);
  const int sx = b.x >= a.x ? 1 : -1;
  // Colours carry 20 fraction bits, so this integer division loses little. A level edge keeps the
  // colour of its first end throughout.
  const int colourStep = dy > 0 ? (b.colour - a.colour) / dy : 0;
  int n = 0;
  int x = a.x, y = a.y, colour = a.colour, err = 0;
  // The error term spreads the x steps evenly: from (0, 0) to (2, 4) the entries are (0, 0), (1,
  // 1), (1, 2), (2, 3) and (2, 4).
  if (dy > dx) {
    for (int i = 0; i <= dy && n < kEdgeEntries; ++i) {
      table[n++] = {x, y, colour};
      ++y;
      colour += colourStep;
      err += dx;
      if (2 * err >= dy) {
        x += sx;
        err -= dy;
      }
    }
  } else {
    // A flat edge leaves several entries on one scanline, and the fill takes the outermost of
    // them. With both ends in one place there is a single entry.
    for (int i = 0; i <= dx && n < kEdgeEntries; ++i) {
      table[n++] = {x, y, colour};
      x += sx;
      err += dy;
      if (dx > 0 && 2 * err >= dx) {
        ++y;
        colour += colourStep;
        err -= dx;
      }
    }
  }
  table[n] = {0, -1, 0};
}

bool SamePlace(const ShadedVertex& a, const ShadedVertex& b)
{
  return a.x == b.x && a.y == b.y;
}

// True when the walk 0-1-2-3-0 over `ordered` runs along every side of the quad `given`.
bool WalksEverySide(const ShadedVertex* ordered, const ShadedVertex* given)
{
  for (int i = 0; i < 4; ++i) {
    const ShadedVertex& a = given[i];
    const ShadedVertex& b = given[(i + 1) & 3];
    // A side without length, as in the quads that stand for triangles, needs no walk.
    if (SamePlace(a, b)) continue;
    bool walked = false;
    for (int e = 0; e < 4 && !walked; ++e) {
      const ShadedVertex& p = ordered[e];
      const ShadedVertex& q = ordered[(e + 1) & 3];
      walked = (SamePlace(p, a) && SamePlace(q, b)) || (SamePlace(p, b) && SamePlace(q, a));
    }
    if (!walked) return false;
  }
  return true;
}

// Upper right, upper left, lower left, lower right: sorted by y, then each pair by x. For a cell
// that projects as a slanted diamond with two corners on one scanline, or folds over on a steep
// slope, that order walks a diagonal instead of a side and the fill leaves pixels between the
// cells unpainted (the triangle fills that follow a cell's quad are sorted alike and miss the same
// side); the quad's own order (the callers give their corners round the cell) is then walked from
// its top corner instead.
void OrderQuad(ShadedVertex* v)
{
  const ShadedVertex given[4] = {v[0], v[1], v[2], v[3]};
  auto swapIf = [&](int i, int j, bool cond) {
    if (cond) std::swap(v[i], v[j]);
  };
  // Five exchanges sort four corners by y; the last two order the upper pair right to left and the
  // lower pair left to right. A square (0, 0), (4, 0), (4, 4), (0, 4) becomes (4, 0), (0, 0), (0,
  // 4), (4, 4).
  swapIf(0, 1, v[1].y < v[0].y);
  swapIf(2, 3, v[3].y < v[2].y);
  swapIf(0, 2, v[2].y < v[0].y);
  swapIf(1, 3, v[3].y < v[1].y);
  swapIf(1, 2, v[2].y < v[1].y);
  swapIf(0, 1, v[1].x > v[0].x);
  swapIf(2, 3, v[3].x < v[2].x);
  // The corners (10, 0), (11, 4), (0, 10), (3, 5) show the other case: sorting gives (11, 4), (10,
  // 0), (0, 10), (3, 5), which runs from (10, 0) to (0, 10) across the quad, so the given order is
  // used.
  if (WalksEverySide(v, given)) return;
  int top = 0;
  for (int i = 1; i < 4; ++i)
    if (given[i].y < given[top].y) top = i;
  for (int i = 0; i < 4; ++i) v[i] = given[(top + i) & 3];
}

}  // namespace

// Turns the tile's rectangle, whose y is given by its bottom edge, into whole pixel limits inside
// the frame. Only a cut at the left or top sets clamped, and RenderSurfaceFrame then leaves the
// light indicator out.
Viewport3D MakeViewport(const Frame3DRect& rect)
{
  Viewport3D p;
  p.left = SafeTrunc(rect.x);
  p.right = SafeTrunc(static_cast<double>(rect.x) + rect.width);
  p.bottom = SafeTrunc(rect.bottom);
  p.top = SafeTrunc(static_cast<double>(p.bottom) - rect.height);
  if (p.left < 0) {
    p.left = 0;
    p.clamped = true;
  }
  if (p.top < 0) {
    p.top = 0;
    p.clamped = true;
  }
  // The frame ends at 1279 x 1023; a tile past the window's surface is drawn up to that edge.
  p.right = std::min(p.right, kFrameWidth - 1);
  p.bottom = std::min(p.bottom, kFrameHeight - 1);
  return p;
}

// Folds rotation, fixed camera directions and zoom into one matrix, so that a projection is three
// dot products and two divisions. The angles are in degrees. Afterwards the screen offset is zero
// and the depth range provisional, so ComputeDepthRange and SetScreenOffset belong after this
// call.
void SurfaceView::Setup(const Frame3DRect& rect, const Viewport3D& viewport, const float* rotations,
                        const float* lightRotations, double zoom)
{
  rect_ = rect;
  port_ = viewport;
  offsetX_ = offsetY_ = 0;
  Matrix3 r;
  RotationZYX(rotations[0] * kPi / 180.0, rotations[1] * kPi / 180.0, rotations[2] * kPi / 180.0, r);
  static constexpr double kRight[3] = {-0.8, 0.6, 0.0};
  static constexpr double kUp[3] = {-0.36, -0.48, 0.8};
  static constexpr double kForward[3] = {-0.48, -0.64, -0.6};
  // X = s * right . (R^T p) = s * (R right) . p, likewise for up and forward.
  for (int j = 0; j < 3; ++j) {
    double right = 0, up = 0, forward = 0;
    for (int k = 0; k < 3; ++k) {
      right += r[j][k] * kRight[k];
      up += r[j][k] * kUp[k];
      forward += r[j][k] * kForward[k];
    }
    m_[0][j] = zoom * right;
    m_[1][j] = zoom * up;
    // Zoom enlarges the picture only; the forward row stays a unit vector, so eye distances and
    // depth codes do not depend on it.
    m_[2][j] = forward;
  }
  m_[0][3] = m_[1][3] = 0.0;
  // The centre of the box is 1250 units from the eye.
  m_[2][3] = 1250.0;

  Matrix3 l;
  RotationZYX(lightRotations[0] * kLightDegree, lightRotations[1] * kLightDegree, lightRotations[2] * kLightDegree, l);
  double length = 0;
  for (int j = 0; j < 3; ++j) {
    light_[j] = l[0][j] + l[1][j] + l[2][j];  // L^T (1, 1, 1)
    length += light_[j] * light_[j];
  }
  // A rotation keeps the length of (1, 1, 1), so this is about 1.73 for every set of angles and
  // the division cannot fail.
  length = std::sqrt(length);
  for (double& c : light_) c /= length;
  depthOffset_ = 1000.0;
  depthScale_ = 0.5;
}

double SurfaceView::EyeDistance(double x, double y, double z) const
{
  return m_[2][0] * x + m_[2][1] * y + m_[2][2] * z + m_[2][3];
}

// Fits the depth codes to a box with half extents a, b and c. The corners are first measured with
// the provisional offset and scale, then the nearest becomes the new offset and the span is
// stretched over c codes. The surface box reaches about 225 units from its centre, so its
// distances lie between 1025 and 1475 and give provisional codes from 12 to 237, none of them cut
// off.
void SurfaceView::ComputeDepthRange(double a, double b, double c)
{
  depthOffset_ = 1000.0;
  depthScale_ = 0.5;
  dmin_ = 256;
  dmax_ = 0;
  for (int corner = 0; corner < 8; ++corner) {
    const double w = EyeDistance(corner & 1 ? a : -a, corner & 2 ? b : -b, corner & 4 ? c : -c);
    const int d = w == 0.0 ? 0 : DepthCode(w, depthOffset_, depthScale_);
    dmin_ = std::min(dmin_, d);
    dmax_ = std::max(dmax_, d);
  }
  // Dividing by 0.5 turns codes back into distances: 50 and 200 give offset 1100 and a span of
  // 300, so with c = 128 the scale is about 0.43.
  depthOffset_ = dmin_ / 0.5 + 1000.0;
  // A box seen edge-on would give one depth: keep a finite scale.
  depthScale_ = dmax_ > dmin_ ? c / ((dmax_ - dmin_) / 0.5) : 1.0;
}

ScreenPoint SurfaceView::ProjectRaw(double x, double y, double z, bool& depthClamped) const
{
  ScreenPoint p;
  depthClamped = false;
  const double bigX = m_[0][0] * x + m_[0][1] * y + m_[0][2] * z + m_[0][3];
  const double bigY = m_[1][0] * x + m_[1][1] * y + m_[1][2] * z + m_[1][3];
  const double w = EyeDistance(x, y, z);
  if (w == 0.0) return p;
  // The perspective quotient is a fraction of the tile size measured from the tile's centre: 0.1
  // in a tile 400 wide is 40 pixels to the right. For y it is subtracted, since screen rows count
  // downwards.
  p.x = SafeTrunc(rect_.x + rect_.width / 2.0 + (bigX / w) * rect_.width) + offsetX_;
  p.y = SafeTrunc(rect_.bottom - rect_.height / 2.0 - (bigY / w) * rect_.height) + offsetY_;
  const int raw = SafeTrunc((w - depthOffset_) * depthScale_);
  const int d = DepthCode(w, depthOffset_, depthScale_);
  // Tells ProjectClipped that the point lay outside the depth codes and was moved to an end of
  // them.
  depthClamped = d != raw;
  p.depth = 255 - d;
  return p;
}

// Only y is limited; x may leave the viewport, where FillShadedQuad clamps its spans and
// DrawFrameLine drops the line. The inner maximum keeps the limits in order for an empty viewport,
// as std::clamp requires.
ScreenPoint SurfaceView::Project(double x, double y, double z) const
{
  bool depthClamped;
  ScreenPoint p = ProjectRaw(x, y, z, depthClamped);
  p.y = std::clamp(p.y, port_.top, std::max(port_.top, port_.bottom));
  return p;
}

// Moves the point inside the viewport by a small margin and reports in clipped whether place or
// depth had to change.
ScreenPoint SurfaceView::ProjectClipped(double x, double y, double z) const
{
  bool depthClamped;
  ScreenPoint p = ProjectRaw(x, y, z, depthClamped);
  const int x0 = std::clamp(p.x, port_.left + 1, std::max(port_.left + 1, port_.right - 2));
  const int y0 = std::clamp(p.y, port_.top + 1, std::max(port_.top + 1, port_.bottom - 2));
  p.clipped = depthClamped || x0 != p.x || y0 != p.y;
  p.x = x0;
  p.y = y0;
  return p;
}

// Maps the display window to colour steps: with raw limits 1000 and 3420 the scale is 0.1, so a
// sample 1210 above the low limit gets colour 121. Equal limits would divide by zero and use 242
// instead.
SurfaceCodes ComputeSurfaceCodes(const BufferRecord& r)
{
  SurfaceCodes codes;
  codes.low = ValueToRaw(r, r.co_window_lo * r.z_unit_factor);
  const int32_t high = ValueToRaw(r, r.co_window_hi * r.z_unit_factor);
  codes.scale = high == codes.low ? 242.0 : 242.0 / (static_cast<double>(high) - codes.low);
  return codes;
}

bool IsSquareBuffer(const BufferRecord& r)
{
  return r.samples_x > 0 && r.samples_x == r.samples_y;
}

// Picks samples without averaging, so a large buffer skips some and a small one repeats them. The
// column count also serves as the row count, so the buffer must be square, and r.samples must not
// be null. With fft_flag 1 the heights keep their raw level.
void FillHeightGrid(const BufferRecord& r, int32_t low, int32_t* grid)
{
  const int columns = r.samples_x;
  const int32_t subtract = r.fft_flag == 1 ? 0 : low;
  for (int row = 0; row < kSurfaceGrid; ++row) {
    const uint16_t* line = r.samples + static_cast<int64_t>(columns * row / kSurfaceGrid) * columns;
    int32_t* out = grid + row * kSurfaceGrid;
    for (int c = 0; c < kSurfaceGrid; ++c) out[c] = line[c * columns / kSurfaceGrid] - subtract;
  }
}

// Spacing of the grid points taken as cell corners; a larger step means fewer, coarser cells. The
// outline mode 3 ignores quality and resolution.
int SurfaceStep(const BufferRecord& r, int quality)
{
  if (r.view3d_draw_mode == 3) return 8;
  if (quality == 0) return 4;
  return r.view3d_resolution == 1 ? 1 : 2;
}

void DrawFrameLine(uint8_t* frame, const Viewport3D& port, int x1, int y1, int x2, int y2, uint8_t colour)
{
  auto inside = [&](int x, int y) { return x >= port.left && x <= port.right && y >= port.top && y <= port.bottom; };
  // A line with an end outside is dropped whole, not cut. Between two inside points it stays
  // within the rectangle, so the pixels need no further test. There is no depth test either.
  if (!inside(x1, y1) || !inside(x2, y2)) return;
  WalkLine(x1, y1, x2, y2, true, [&](int x, int y) { frame[y * kFrameWidth + x] = colour; });
}

// Fills the quad scanline by scanline between the outermost edge entries, blending the colours
// from edge to edge. The whole quad has one depth, and a pixel is written only where that is
// nearer than what is stored.
void FillShadedQuad(uint8_t* frame, uint8_t* depthBuffer, const Viewport3D& port, ShadedVertex v0, ShadedVertex v1,
                    ShadedVertex v2, ShadedVertex v3, int depth)
{
  if (port.Empty()) return;
  ShadedVertex v[4] = {v0, v1, v2, v3};
  OrderQuad(v);
  EdgeEntry tables[4][kEdgeEntries + 2];
  for (int e = 0; e < 4; ++e) TraceEdge(v[e], v[(e + 1) & 3], tables[e]);
  int cursor[4] = {0, 0, 0, 0};
  const uint8_t d = static_cast<uint8_t>(depth);
  // The x order of the upper pair can put the lower of the two first: start at the top corner.
  for (int y = std::min(v[0].y, v[1].y);; ++y) {
    int lowX = 0, lowColour = 0, highX = 0, highColour = 0;
    bool any = false, more = false;
    for (int e = 0; e < 4; ++e) {
      const EdgeEntry* t = tables[e];
      int& i = cursor[e];
      while (t[i].y != -1 && t[i].y < y) ++i;  // entries above the first scanline
      for (; t[i].y == y; ++i) {
        if (!any || t[i].x < lowX) lowX = t[i].x, lowColour = t[i].colour;
        if (!any || t[i].x > highX) highX = t[i].x, highColour = t[i].colour;
        any = true;
      }
      // Some edge still has entries below this scanline; once none has, the quad is finished.
      more = more || t[i].y != -1;
    }
    if (any && y >= port.top && y <= port.bottom) {
      const int start = std::clamp(lowX, port.left, port.right);
      const int end = std::clamp(highX, port.left, port.right);
      const int pixels = end - start + 1;
      // The blend runs over the clamped span: colours 10 and 20 across 11 pixels rise by one whole
      // step per pixel, held with 20 fraction bits.
      const int colourStep = pixels > 1 ? (highColour - lowColour) / (pixels - 1) : 0;
      int colour = lowColour;
      uint8_t* pixel = frame + y * kFrameWidth + start;
      uint8_t* z = depthBuffer + y * kFrameWidth + start;
      for (int x = 0; x < pixels; ++x, colour += colourStep) {
        // Strictly nearer: at equal depth the pixel painted first stays, which lets overlapping
        // fills of one cell close gaps without changing its shading.
        if (z[x] < d) {
          pixel[x] = static_cast<uint8_t>(colour >> 20);
          z[x] = d;
        }
      }
    }
    if (!more || y + 1 >= port.bottom) break;
  }
}

namespace {

struct GridCorner {
  ScreenPoint p;
  int32_t h;
};

// Multipliers for a grid height: kz turns it into a z coordinate and kc into colour; kl weights
// the light on a face.
struct SurfaceFactors {
  double kz, kc, kl;
};

void DrawQuadOutline(uint8_t* frame, const Viewport3D& port, const ShadedVertex* corners)
{
  ShadedVertex v[4] = {corners[0], corners[1], corners[2], corners[3]};
  OrderQuad(v);
  for (int e = 0; e < 4; ++e) {
    const ShadedVertex& a = v[e];
    const ShadedVertex& b = v[(e + 1) & 3];
    DrawFrameLine(frame, port, a.x, a.y, b.x, b.y, 10);
  }
}

// Walks the grid cell by cell with two rows of projected corners. There are n cells but n + 1
// corners in a row: a step of 4 on 256 points would give 63 cells and 64 corners.
void DrawSurfaceCells(const BufferRecord& r, const SurfaceView& view, const SurfaceCodes& codes,
                      const SurfaceFactors& f, const int32_t* grid, int step, uint8_t* frame, uint8_t* depth)
{
  const int n = kSurfaceGrid / step - 1;
  const Viewport3D& port = view.Port();
  const double* light = view.Light();
  // The corners of one grid row are projected once and shared by the cells above and below it.
  GridCorner upper[kSurfaceGrid + 1], lower[kSurfaceGrid + 1];
  auto projectRow = [&](int row, GridCorner* out) {
    for (int c = 0; c <= n; ++c) {
      const int column = c * step;
      const int32_t h = grid[row * kSurfaceGrid + column];
      out[c] = {view.Project(column - 128.0, row - 128.0, h * f.kz), h};
    }
  };
  projectRow(0, upper);
  for (int i = 0; i < n; ++i) {
    projectRow((i + 1) * step, lower);
    for (int j = 0; j < n; ++j) {
      // The corners go round the cell, as the fallback in OrderQuad needs; crossing the last two
      // would make it walk a diagonal.
      const GridCorner* corner[4] = {&upper[j], &upper[j + 1], &lower[j + 1], &lower[j]};
      int colour[4];
      switch (r.view3d_color_mode) {
        case 2: {
          const double z0 = corner[0]->h * f.kz, z1 = corner[1]->h * f.kz, z2 = corner[2]->h * f.kz;
          // The cross product of the cell's x and y sides. Its third part is the step squared, so
          // the length is never zero, and a level cell gives (0, 0, 1) after scaling.
          const double nx = -step * (z1 - z0), ny = -step * (z2 - z1), nz = static_cast<double>(step) * step;
          const double dot = (nx * light[0] + ny * light[1] + nz * light[2]) / std::sqrt(nx * nx + ny * ny + nz * nz);
          // A face turned away from the light gets no light, not a darkening. The shade is shared
          // by the cell, while the height part differs by corner.
          const double shade = f.kl * std::max(0.0, dot);
          for (int k = 0; k < 4; ++k) colour[k] = ClampColour(corner[k]->h * f.kc + shade);
          break;
        }
        case 3:
          for (int k = 0; k < 4; ++k) colour[k] = ClampColour((corner[k]->h - codes.low) * codes.scale);
          break;
        default:  // 0, and modes no control sets: the plain height colours
          for (int k = 0; k < 4; ++k) colour[k] = ClampColour(corner[k]->h * codes.scale);
          break;
      }
      ShadedVertex v[4];
      for (int k = 0; k < 4; ++k) v[k] = {corner[k]->p.x, corner[k]->p.y, colour[k] << 20};
      // Outlines ignore the depth buffer, so cells behind others show through.
      if (r.view3d_draw_mode == 3) {
        DrawQuadOutline(frame, port, v);
        continue;
      }
      const int d = corner[0]->p.depth;
      // The two further fills reduce the quad to triangles by repeating a corner. They have the
      // same depth, so they paint only pixels the first fill left open.
      FillShadedQuad(frame, depth, port, v[0], v[1], v[2], v[3], d);
      FillShadedQuad(frame, depth, port, v[0], v[1], v[3], v[3], d);
      FillShadedQuad(frame, depth, port, v[0], v[1], v[2], v[2], d);
    }
    // The lower corners become the upper ones of the next row, which is why projectRow fills only
    // lower inside the loop.
    std::swap(upper, lower);
  }
}

// Axes with arrow heads and a lit half sphere that show where the light comes from.
void DrawLightIndicator(const SurfaceView& view, const SurfaceFactors& f, double heightFraction, uint8_t* frame,
                        uint8_t* depth)
{
  const Viewport3D& port = view.Port();
  // Three axes from -20 to 20, then two short strokes for the arrow head at the positive end of
  // each.
  static constexpr double kSegments[9][6] = {
      {-20, 0, 0, 20, 0, 0}, {0, -20, 0, 0, 20, 0}, {0, 0, -20, 0, 0, 20}, {20, 0, 0, 15, -2, 0}, {20, 0, 0, 15, 2, 0},
      {0, 20, 0, -2, 15, 0}, {0, 20, 0, 2, 15, 0},  {0, 0, 20, 2, 0, 15},  {0, 0, 20, -2, 0, 15},
  };
  for (const auto& s : kSegments) {
    const ScreenPoint a = view.Project(s[0], s[1], s[2]);
    const ScreenPoint b = view.Project(s[3], s[4], s[5]);
    DrawFrameLine(frame, port, a.x, a.y, b.x, b.y, 1);
  }
  const double* light = view.Light();
  double point[11][11][3];
  // Points on a sphere of radius 12 in steps of 18 degrees. Both angles run over half a turn, so z
  // is never negative apart from rounding, and the first and last k meet at the poles on the y
  // axis.
  for (int m = 0; m <= 10; ++m) {
    const double turn = 18.0 * m * kPi / 180.0;
    for (int k = 0; k <= 10; ++k) {
      const double a = 18.0 * k * kPi / 180.0;
      const double x = 12.0 * std::sin(a);
      point[m][k][0] = x * std::cos(turn);
      point[m][k][1] = 12.0 * std::cos(a);
      point[m][k][2] = x * std::sin(turn);
    }
  }
  for (int m = 1; m <= 10; ++m) {
    for (int k = 0; k < 10; ++k) {
      const double* quad[4] = {point[m][k], point[m][k + 1], point[m - 1][k + 1], point[m - 1][k]};
      // Newell's normal of the triangle (newer k + 1, older k + 1, older k), turned outward.
      const double* tri[3] = {quad[1], quad[2], quad[3]};
      double normal[3] = {0, 0, 0};
      for (int t = 0; t < 3; ++t) {
        const double* a = tri[t];
        const double* b = tri[(t + 1) % 3];
        normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
        normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
        normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
      }
      // The sphere is centred on the origin, so a point's own position is its outward direction; a
      // negative product means the normal points inward.
      const double outward = normal[0] * tri[0][0] + normal[1] * tri[0][1] + normal[2] * tri[0][2];
      const double length2 = normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2];
      double scale = length2 > 0 ? 1.0 / std::sqrt(length2) : 1.0;
      if (outward < 0) scale = -scale;
      const double dot = (normal[0] * light[0] + normal[1] * light[1] + normal[2] * light[2]) * scale;
      const double shade = f.kl * std::max(0.0, dot);
      ShadedVertex v[4];
      int firstDepth = 0;
      for (int c = 0; c < 4; ++c) {
        const ScreenPoint p = view.Project(quad[c][0], quad[c][1], quad[c][2]);
        if (c == 0) firstDepth = p.depth;
        // A corner at z 12 with a height fraction of 50 gives 96 before the light is added.
        v[c] = {p.x, p.y, ClampColour(quad[c][2] * heightFraction * 0.16 + shade) << 20};
      }
      FillShadedQuad(frame, depth, port, v[0], v[1], v[2], v[3], firstDepth);
    }
  }
}

}  // namespace

// A null frame or a buffer that is not square returns an untouched result, and a failed allocation
// returns with only the viewport set. With reuse the caller's frame keeps its surface and only the
// indicator is drawn again.
SurfaceRenderResult RenderSurfaceFrame(const BufferRecord& r, const Frame3DRect& rect, int quality, bool reuse,
                                       uint8_t* frame)
{
  SurfaceRenderResult result;
  if (!frame || !IsSquareBuffer(r)) return result;
  const int step = SurfaceStep(r, quality);
  const Viewport3D port = MakeViewport(rect);
  result.viewport = port;
  std::unique_ptr<uint8_t[]> depth(new (std::nothrow) uint8_t[kDepthBufferSize]());
  if (!depth) {
    ShowWarningAfterDrawing("FATAL: NO Z BUFFER HANDLE");
    return result;
  }
  std::unique_ptr<int32_t[]> grid(new (std::nothrow) int32_t[kSurfaceGrid * kSurfaceGrid]());
  if (!grid) {
    ShowWarningAfterDrawing("FATAL: NO PREPMAP HANDLE");
    return result;
  }
  const SurfaceCodes codes = ComputeSurfaceCodes(r);
  // Without valid samples no surface is drawn, but the area is still cleared, the indicator may
  // appear and the result counts as rendered.
  const bool valid = r.samples && LoadValidCount(r) > 0;
  if (valid) FillHeightGrid(r, codes.low, grid.get());
  if (r.view3d_draw_mode == 1) {
    // "Solid": the border drops to height 0, a plinth under the surface.
    for (int row = 0; row < kSurfaceGrid; ++row) {
      int32_t* line = grid.get() + row * kSurfaceGrid;
      // The margin is as wide as a step, so it includes the outermost points the cells use: with
      // step 2 these are column 0 and the last column but one. Only the grid copy changes.
      if (row <= step || row >= kSurfaceGrid - step) {
        std::fill(line, line + kSurfaceGrid, 0);
      } else {
        std::fill(line, line + step, 0);
        std::fill(line + kSurfaceGrid - step, line + kSurfaceGrid, 0);
      }
    }
  }
  // The new depth buffer is already zero, so on reuse the indicator is not hidden by the surface
  // kept in the frame.
  if (!reuse && !port.Empty()) {
    const int x0 = port.left + 1, x1 = std::min(port.right + 2, kFrameWidth - 1);
    const int y1 = std::min(port.bottom + 2, kFrameHeight - 1);
    for (int y = port.top + 1; y <= y1 && x1 >= x0; ++y) {
      std::memset(frame + y * kFrameWidth + x0, 0, x1 - x0 + 1);
      std::memset(depth.get() + y * kFrameWidth + x0, 0, x1 - x0 + 1);
    }
  }
  SurfaceView view;
  view.Setup(rect, port, r.view3d_xyzrot, r.view3d_lightrot, r.view3d_z_scaling);
  view.ComputeDepthRange(kBoxHalf, kBoxHalf, kBoxHeight);
  SurfaceFactors f{r.view3d_height * 0.005, codes.scale * r.view3d_heightfrac * 0.01, 2.0 * r.view3d_lightfrac};
  // These heights were not reduced by the low limit in FillHeightGrid, and get a much smaller z
  // factor.
  if (r.fft_flag == 1) {
    f.kz *= 0.01;
    f.kc *= 2.0;
  }
  if (!reuse && valid && !port.Empty()) DrawSurfaceCells(r, view, codes, f, grid.get(), step, frame, depth.get());
  if (!(r.scale_mode & 2) && !port.clamped && !port.Empty()) {
    // The indicator shares the surface's angles but not its zoom. Its box of 30 spans 30 depth
    // codes, which puts its stored depths at about 225 and above, near the front.
    view.Setup(rect, port, r.view3d_xyzrot, r.view3d_lightrot, kIndicatorZoom);
    view.ComputeDepthRange(kIndicatorBox, kIndicatorBox, kIndicatorBox);
    // Moves the indicator from the tile's centre towards the upper right: a tile 700 wide and 560
    // high gives 250 and -200.
    result.indicatorDx = SafeTrunc(rect.width * 5.0 / 14.0);
    result.indicatorDy = SafeTrunc(-rect.height * 5.0 / 14.0);
    view.SetScreenOffset(result.indicatorDx, result.indicatorDy);
    DrawLightIndicator(view, f, r.view3d_heightfrac, frame, depth.get());
    result.indicatorDrawn = true;
  }
  result.rendered = true;
  return result;
}

}  // namespace quorra
