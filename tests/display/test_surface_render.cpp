// The 3-D surface renderer against values worked out by hand from the camera, the depth range and
// the shading rules, the sampling of the height grid, the clipping of tiles that reach past the
// window, and one golden frame.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "../allocation_failure_support.h"
#include "app/work_blocks.h"
#include "data/window_layout.h"
#include "display/surface_render.h"
#include "display/surface_tile.h"
#include "display/tile_drawing.h"
#include "platform/message_service.h"
#include "platform/ui_calls.h"
#include "rendering_test_support.h"

namespace quorra::test {
namespace {

// Notes for each box whether the window could have painted its picture while the box was up.
class PictureLockBoxes : public TestMessageService {
 public:
  int Show(const MessageBoxRequest& request) override
  {
    bool free = false;
    std::thread([&free] {
      free = g_screenBitmap.lock.try_lock();
      if (free) g_screenBitmap.lock.unlock();
    }).join();
    pictureFree.push_back(free);
    return TestMessageService::Show(request);
  }
  std::vector<bool> pictureFree;
};

class SurfaceRenderTest : public RenderingTest {
 protected:
  void SetUp() override
  {
    RenderingTest::SetUp();
    frame_.assign(static_cast<size_t>(kFrameWidth) * kFrameHeight, 0);
  }

  // A square buffer of data type 11 (value = code) whose display window is codes 1000 .. 1242,
  // so that one code is one colour step; 3-D view with its defaults.
  BufferRecord& Square(int size, uint16_t (*sample)(int row, int column))
  {
    std::vector<uint16_t> samples(static_cast<size_t>(size) * size);
    for (int row = 0; row < size; ++row)
      for (int c = 0; c < size; ++c) samples[row * size + c] = sample(row, c);
    BufferRecord& r = Buffer(0, size, samples, 1000.0f, 1242.0f);
    r.z_unit_factor = 1.0f;
    return r;
  }

  int CountPixels(const Viewport3D& port, uint8_t value) const
  {
    int n = 0;
    for (int y = port.top; y <= port.bottom; ++y)
      for (int x = port.left; x <= port.right; ++x) n += frame_[y * kFrameWidth + x] == value;
    return n;
  }

  std::vector<uint8_t> frame_;
};

const float kNoRotation[3] = {0, 0, 0};

// A quadrilateral given round its corners, and whether a pixel lies at least `margin` pixels inside
// all four of its sides.
struct QuadOutline {
  double x[4], y[4];

  bool Inside(int px, int py, double margin) const
  {
    double area = 0;
    for (int i = 0; i < 4; ++i) area += x[i] * y[(i + 1) % 4] - x[(i + 1) % 4] * y[i];
    for (int i = 0; i < 4; ++i) {
      const double ex = x[(i + 1) % 4] - x[i], ey = y[(i + 1) % 4] - y[i];
      const double cross = ex * (py - y[i]) - ey * (px - x[i]);
      if ((area > 0 ? cross : -cross) < margin * std::hypot(ex, ey)) return false;
    }
    return true;
  }
};

// Pixels more than a pixel inside the outline of the four corners, and how many of them the frame
// does not hold in the colour given.
struct InsideCount {
  int inside = 0, unpainted = 0;
};
InsideCount CountInside(const std::vector<uint8_t>& frame, const ShadedVertex* v, uint8_t colour)
{
  QuadOutline outline;
  for (int i = 0; i < 4; ++i) outline.x[i] = v[i].x, outline.y[i] = v[i].y;
  InsideCount n;
  for (int y = 0; y < 700; ++y) {
    for (int x = 0; x < 700; ++x) {
      if (!outline.Inside(x, y, 1.0)) continue;
      ++n.inside;
      n.unpainted += frame[y * kFrameWidth + x] != colour;
    }
  }
  return n;
}

TEST(SurfaceViewTest, ZeroRotationsPutTheOriginAtTheTileCentreWithTheHandDepthRange)
{
  const Frame3DRect rect{100, 600, 400, 400};
  SurfaceView view;
  view.Setup(rect, MakeViewport(rect), kNoRotation, kNoRotation, 1.0);
  view.ComputeDepthRange(130.56, 130.56, 128.0);
  // Forward (-0.48, -0.64, -0.6) over the box corners spans 1250 -+ 223.03: depths 13 and 236.
  EXPECT_EQ(view.DepthMin(), 13);
  EXPECT_EQ(view.DepthMax(), 236);
  EXPECT_DOUBLE_EQ(view.DepthOffset(), 1026.0);
  const ScreenPoint origin = view.Project(0, 0, 0);
  EXPECT_EQ(origin.x, 300);
  EXPECT_EQ(origin.y, 400);
  // (1250 - 1026) x 128 / 446 = 64.3: the origin's depth value is 255 - 64.
  EXPECT_EQ(origin.depth, 191);
  const double third = 1.0 / std::sqrt(3.0);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(view.Light()[k], third, 1e-12);
}

TEST(SurfaceViewTest, DoublingTheZoomDoublesThePictureAboutTheCentre)
{
  const Frame3DRect rect{0, 512, 512, 512};
  SurfaceView one, two;
  one.Setup(rect, MakeViewport(rect), kNoRotation, kNoRotation, 1.0);
  two.Setup(rect, MakeViewport(rect), kNoRotation, kNoRotation, 2.0);
  const double points[2][3] = {{100, 0, 0}, {0, -80, 20}};
  for (const double* p : points) {
    const ScreenPoint a = one.Project(p[0], p[1], p[2]);
    const ScreenPoint b = two.Project(p[0], p[1], p[2]);
    EXPECT_NEAR(b.x - 256, 2 * (a.x - 256), 2);
    EXPECT_NEAR(b.y - 256, 2 * (a.y - 256), 2);
  }
}

TEST(SurfaceViewTest, LightTurnsWithTheLightAnglesOnly)
{
  const Frame3DRect rect{0, 512, 512, 512};
  const float image[3] = {40, 10, 70};
  const float light[3] = {0, 0, 90};
  SurfaceView view;
  view.Setup(rect, MakeViewport(rect), image, light, 1.0);
  // Rz(90)^T (1, 1, 1) = (1, -1, 1), whatever the image rotation.
  const double third = 1.0 / std::sqrt(3.0);
  EXPECT_NEAR(view.Light()[0], third, 1e-9);
  EXPECT_NEAR(view.Light()[1], -third, 1e-9);
  EXPECT_NEAR(view.Light()[2], third, 1e-9);
}

TEST_F(SurfaceRenderTest, FlatBufferLitFromAboveColoursEverySurfacePixel23)
{
  BufferRecord& r = Square(256, [](int, int) -> uint16_t { return 1000; });
  r.view3d_color_mode = 2;
  r.view3d_lightfrac = 20.0f;
  r.scale_mode = 2;  // No Sphere
  const Frame3DRect rect{0, 600, 600, 600};
  const SurfaceRenderResult result = RenderSurfaceFrame(r, rect, 1, false, frame_.data());
  ASSERT_TRUE(result.rendered);
  EXPECT_FALSE(result.indicatorDrawn);
  // Normal (0, 0, 4) against (1, 1, 1)/sqrt(3): shade 40 x 0.577 = 23.09, height term 0.
  const int lit = CountPixels(result.viewport, 23);
  const int background = CountPixels(result.viewport, 0);
  EXPECT_GT(lit, 20000);
  EXPECT_EQ(lit + background,
            (result.viewport.right - result.viewport.left + 1) * (result.viewport.bottom - result.viewport.top + 1));
}

// One quad filled alone paints every pixel more than a pixel inside its sides, whichever corner
// comes first and however its corners share scanlines.
TEST(FillShadedQuadTest, PaintsTheWholeInsideOfTheQuad)
{
  struct Case {
    const char* what;
    ShadedVertex v[4];
  };
  const int c = 100 << 20;
  const Case cases[] = {
      {"square", {{100, 100, c}, {140, 100, c}, {140, 140, c}, {100, 140, c}}},
      // The upper-left corner lies above the upper-right one: its scanlines come first.
      {"parallelogram leaning right", {{170, 160, c}, {220, 180, c}, {240, 220, c}, {190, 200, c}}},
      {"parallelogram leaning left", {{300, 180, c}, {350, 160, c}, {330, 200, c}, {280, 220, c}}},
      // Left and right corners on one scanline, the bottom corner right of the right one: sorted
      // by height and then by x the corners would walk both diagonals.
      {"slanted diamond", {{100, 300, c}, {50, 350, c}, {160, 400, c}, {150, 350, c}}},
      {"slanted diamond mirrored", {{400, 300, c}, {450, 350, c}, {340, 400, c}, {350, 350, c}}},
      {"thin sliver", {{500, 500, c}, {600, 505, c}, {602, 512, c}, {502, 507, c}}},
  };
  const Viewport3D port{0, kFrameWidth - 1, 0, kFrameHeight - 1, false};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<uint8_t> frame(static_cast<size_t>(kFrameWidth) * kFrameHeight, 0);
    std::vector<uint8_t> depth(frame.size(), 0);
    FillShadedQuad(frame.data(), depth.data(), port, k.v[0], k.v[1], k.v[2], k.v[3], 100);
    const InsideCount n = CountInside(frame, k.v, 100);
    EXPECT_GT(n.inside, 100);
    EXPECT_EQ(n.unpainted, 0);
  }
}

// A cell is filled as the quad and then as the triangles (P0, P1, P3) and (P0, P1, P2), all at one
// depth. A convex cell whose two upper corners lie left of its two lower ones, as a steep slope
// seen from the side projects: sorted by height and then by x its corners walk two diagonals
// instead of the long side P1-P0, and so would both triangles; the fill must still cover it all.
TEST(FillShadedQuadTest, ACellFilledWithItsTwoTrianglesLeavesNoHole)
{
  const int c = 100 << 20;
  const ShadedVertex v[4] = {{220, 220, c}, {100, 100, c}, {180, 110, c}, {220, 120, c}};
  const Viewport3D port{0, kFrameWidth - 1, 0, kFrameHeight - 1, false};
  std::vector<uint8_t> frame(static_cast<size_t>(kFrameWidth) * kFrameHeight, 0);
  std::vector<uint8_t> depth(frame.size(), 0);
  FillShadedQuad(frame.data(), depth.data(), port, v[0], v[1], v[2], v[3], 100);
  FillShadedQuad(frame.data(), depth.data(), port, v[0], v[1], v[3], v[3], 100);
  FillShadedQuad(frame.data(), depth.data(), port, v[0], v[1], v[2], v[2], 100);
  const InsideCount n = CountInside(frame, v, 100);
  EXPECT_GT(n.inside, 3000);
  EXPECT_EQ(n.unpainted, 0);
  EXPECT_EQ(frame[150 * kFrameWidth + 160], 100);  // between the side P1-P0 and the line P2-P0
}

// A tilted plane, turned every way, covers its whole projected outline: every pixel more than two
// pixels inside the outline of its four corners is painted, with no single pixel left between the
// cells.
TEST_F(SurfaceRenderTest, TiltedPlaneLeavesNoUnpaintedPixelInsideItsOutline)
{
  BufferRecord& r =
      Square(256, [](int row, int c) -> uint16_t { return static_cast<uint16_t>(1000 + (3 * row + c) / 4); });
  r.scale_mode = 2;  // No Sphere: only the surface is drawn
  r.view3d_height = 40.0f;
  r.view3d_z_scaling = 2.5f;  // the plane stays inside the tile at every turn
  const Frame3DRect rect{0, 900, 900, 900};
  struct Case {
    float rotX, rotY, rotZ;
    int quality, resolution;
  };
  for (const Case& k :
       {Case{0, 0, 0, 1, 1}, Case{0, 0, 0, 1, 2}, Case{0, 0, 0, 0, 1}, Case{180, 0, 40, 1, 2}, Case{30, -20, 75, 1, 1},
        Case{-60, 10, 135, 1, 2}, Case{70, 0, -30, 0, 2}, Case{15, 45, -160, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << k.rotX << " " << k.rotY << " " << k.rotZ << " q" << k.quality);
    r.view3d_xyzrot[0] = k.rotX;
    r.view3d_xyzrot[1] = k.rotY;
    r.view3d_xyzrot[2] = k.rotZ;
    r.view3d_resolution = k.resolution;
    std::fill(frame_.begin(), frame_.end(), 0);
    const SurfaceRenderResult result = RenderSurfaceFrame(r, rect, k.quality, false, frame_.data());
    ASSERT_TRUE(result.rendered);
    // The outline: the four outer grid corners of the cells drawn, projected as the renderer does.
    SurfaceView view;
    view.Setup(rect, result.viewport, r.view3d_xyzrot, r.view3d_lightrot, r.view3d_z_scaling);
    view.ComputeDepthRange(130.56, 130.56, 128.0);
    const int last = 256 - SurfaceStep(r, k.quality);
    QuadOutline outline;
    const int grid[4][2] = {{0, 0}, {0, last}, {last, last}, {last, 0}};
    for (int i = 0; i < 4; ++i) {
      const int row = grid[i][0], column = grid[i][1];
      // The height the samples above hold, an integer quotient as theirs.
      // NOLINTNEXTLINE(bugprone-integer-division)
      const double h = (3 * row + column) / 4;
      const ScreenPoint p = view.Project(column - 128.0, row - 128.0, h * r.view3d_height * 0.005);
      outline.x[i] = p.x;
      outline.y[i] = p.y;
    }
    int inside = 0, holes = 0;
    for (int y = result.viewport.top; y <= result.viewport.bottom; ++y)
      for (int x = result.viewport.left; x <= result.viewport.right; ++x)
        if (outline.Inside(x, y, 2.0)) {
          ++inside;
          holes += frame_[y * kFrameWidth + x] == 0;
        }
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(holes, 0);
  }
}

TEST_F(SurfaceRenderTest, ColourModesWithoutARuleDrawAsHeightColours)
{
  BufferRecord& r = Square(64, [](int row, int c) -> uint16_t { return static_cast<uint16_t>(1000 + row + 2 * c); });
  const Frame3DRect rect{0, 400, 400, 400};
  r.view3d_color_mode = 0;
  RenderSurfaceFrame(r, rect, 0, false, frame_.data());
  const std::vector<uint8_t> heights = frame_;
  EXPECT_GT(CountPixels(MakeViewport(rect), 100), 0);  // a middle height colour is there
  std::fill(frame_.begin(), frame_.end(), 0);
  r.view3d_color_mode = 7;
  RenderSurfaceFrame(r, rect, 0, false, frame_.data());
  EXPECT_EQ(frame_, heights);
}

TEST_F(SurfaceRenderTest, GridSamplesEveryNthSampleOrRepeatsSamples)
{
  struct Case {
    int size;
    int rowOf, columnOf;  // grid (r, c) reads sample (r * size / 256, c * size / 256)
  };
  auto pattern = [](int row, int c) -> uint16_t { return static_cast<uint16_t>(row * 131 + c * 7); };
  for (const Case& k : {Case{512, 2, 2}, Case{256, 1, 1}, Case{128, 0, 0}}) {
    SCOPED_TRACE(k.size);
    BufferRecord& r = Square(k.size, pattern);
    std::vector<int32_t> grid(kSurfaceGrid * kSurfaceGrid);
    FillHeightGrid(r, 1000, grid.data());
    for (int row : {0, 1, 77, 255}) {
      for (int c : {0, 3, 128, 255}) {
        const int sr = k.size == 128 ? row / 2 : row * k.rowOf;
        const int sc = k.size == 128 ? c / 2 : c * k.columnOf;
        EXPECT_EQ(grid[row * kSurfaceGrid + c], pattern(sr, sc) - 1000) << row << "," << c;
      }
    }
  }
}

TEST_F(SurfaceRenderTest, NonSquareBufferGivesOnlyTheMessage)
{
  EnsureGuiApp();
  ASSERT_TRUE(g_frameBuffer || AllocateFrameBuffer());
  std::vector<uint16_t> samples(256 * 200, 1100);
  BufferRecord& r = Buffer(0, 256, samples, 1000.0f, 1242.0f);
  r.view3d_draw_mode = 2;
  EXPECT_FALSE(RenderSurfaceFrame(r, Frame3DRect{0, 400, 400, 400}, 1, false, frame_.data()).rendered);
  EXPECT_EQ(std::count(frame_.begin(), frame_.end(), 0), static_cast<long>(frame_.size()));

  // Drawn as the window draws its tiles: into its picture with the picture's lock held. The box may
  // only come up once that drawing is over, or the window's painting under the box waits forever.
  PictureLockBoxes boxes;
  ScopedMessageService scoped(boxes);
  DiscardUiCalls();
  ASSERT_TRUE(CreateScreenBitmap());
  g_screenBitmap.image.fill(Qt::black);
  const QImage before = g_screenBitmap.image.copy();
  PaintScreenBitmap([](QPainter& dc) { Render3DTile(dc, 0, 1, false); });
  EXPECT_TRUE(boxes.Boxes().empty());
  DrainUiCalls();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "3d only on square data arrays possible.");
  EXPECT_TRUE(boxes.pictureFree[0]);
  EXPECT_EQ(g_screenBitmap.image, before);
  FreeScreenBitmap();
  Redraw3DView(0, 1);
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].text, "3d only on square data arrays possible.");
}

// The overview inset of a square tile too large for its pixel block: the warning "FATAL: NO SPACE
// FOR PREPMAP HANDLE" once the drawing is over, and the render goes on without the inset.
TEST_F(SurfaceRenderTest, AnInsetWithoutItsPixelBlockIsReportedAndLeftOut)
{
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer's allocator ends the process instead of failing";
  EnsureGuiApp();
  ASSERT_TRUE(g_frameBuffer || AllocateFrameBuffer());
  BufferRecord& r = Square(16, [](int, int) -> uint16_t { return 1100; });
  r.view3d_draw_mode = 2;
  r.view3d_draw_ax = 0;
  r.view3d_birds_view = 1;
  r.valid_count = 0;  // no surface to sample: only the inset reads the samples
  r.samples_x = r.samples_y = 1 << 30;
  PictureLockBoxes boxes;
  ScopedMessageService scoped(boxes);
  DiscardUiCalls();
  ASSERT_TRUE(CreateScreenBitmap());
  PaintScreenBitmap([](QPainter& dc) { Render3DTile(dc, 0, 1, false); });
  EXPECT_TRUE(boxes.Boxes().empty());
  DrainUiCalls();
  r.samples_x = r.samples_y = 16;
  FreeScreenBitmap();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "FATAL: NO SPACE FOR PREPMAP HANDLE");
  EXPECT_TRUE(boxes.pictureFree[0]);
}

TEST_F(SurfaceRenderTest, TilesPastTheWindowStayInsideTheFrame)
{
  BufferRecord& r = Square(256, [](int row, int c) -> uint16_t { return static_cast<uint16_t>(900 + (row ^ c)); });
  r.view3d_z_scaling = 20.0f;
  r.view3d_height = 40.0f;
  r.view3d_draw_mode = 1;
  struct Case {
    Frame3DRect rect;
    bool clamped;
  };
  // Right of and below the surface, then left of and above it: the frame vector is exactly
  // 1280 x 1024, so AddressSanitizer reports any write beyond it (and beyond the depth buffer).
  for (const Case& k :
       {Case{{1100, 1300, 700, 700}, false}, Case{{-300, 500, 900, 900}, true}, Case{{1400, 2000, 200, 200}, false}}) {
    SCOPED_TRACE(k.rect.x);
    std::fill(frame_.begin(), frame_.end(), 0);
    const SurfaceRenderResult result = RenderSurfaceFrame(r, k.rect, 1, false, frame_.data());
    EXPECT_TRUE(result.rendered);
    EXPECT_EQ(result.viewport.clamped, k.clamped);
    EXPECT_EQ(result.indicatorDrawn, !k.clamped && !result.viewport.Empty());
    EXPECT_LE(result.viewport.right, kFrameWidth - 1);
    EXPECT_LE(result.viewport.bottom, kFrameHeight - 1);
  }
}

TEST_F(SurfaceRenderTest, DegenerateSettingsRenderWithoutDividingByZero)
{
  BufferRecord& r = Square(64, [](int row, int) -> uint16_t { return static_cast<uint16_t>(1000 + row); });
  r.co_window_hi = r.co_window_lo;  // one code at both ends of the display window
  EXPECT_DOUBLE_EQ(ComputeSurfaceCodes(r).scale, 242.0);
  r.view3d_height = 0.0f;
  const SurfaceRenderResult result = RenderSurfaceFrame(r, Frame3DRect{0, 300, 300, 300}, 1, false, frame_.data());
  ASSERT_TRUE(result.rendered);
  EXPECT_GT(CountPixels(result.viewport, 0), 0);
  EXPECT_LT(CountPixels(result.viewport, 0), 300 * 300);
}

TEST_F(SurfaceRenderTest, StepFollowsQualityResolutionAndMesh)
{
  BufferRecord& r = Square(16, [](int, int) -> uint16_t { return 1000; });
  struct Case {
    int drawMode, resolution, quality, step;
  };
  for (const Case& k :
       {Case{2, 1, 0, 4}, Case{2, 1, 1, 1}, Case{2, 2, 1, 2}, Case{1, 1, 1, 1}, Case{3, 1, 1, 8}, Case{3, 2, 0, 8}}) {
    r.view3d_draw_mode = k.drawMode;
    r.view3d_resolution = k.resolution;
    EXPECT_EQ(SurfaceStep(r, k.quality), k.step) << k.drawMode << " " << k.resolution << " " << k.quality;
  }
}

TEST_F(SurfaceRenderTest, MeshDrawsOnlyOutlinesInColourTen)
{
  BufferRecord& r = Square(256, [](int row, int c) -> uint16_t { return static_cast<uint16_t>(1000 + (row + c) / 4); });
  r.view3d_draw_mode = 3;
  r.scale_mode = 2;
  const SurfaceRenderResult result = RenderSurfaceFrame(r, Frame3DRect{0, 500, 500, 500}, 1, false, frame_.data());
  const int outline = CountPixels(result.viewport, 10);
  EXPECT_GT(outline, 1000);
  EXPECT_EQ(outline + CountPixels(result.viewport, 0),
            (result.viewport.right - result.viewport.left + 1) * (result.viewport.bottom - result.viewport.top + 1));
}

// The axes of the 3-D view count their ticks along the scan lengths and the z extent, turned by the
// view's rotation: a length or a rotation that is no finite number (NaN, or an infinity that a
// script's rotation increments summed up to) lets the drawing end. A drawing that never ends fails
// the test (and leaves its thread running into the fixture's tear-down).
TEST_F(SurfaceRenderTest, AxesOfLengthsOrRotationsThatAreNoNumbersEndTheirDrawing)
{
  EnsureGuiApp();
  ASSERT_TRUE(g_frameBuffer || AllocateFrameBuffer());
  ASSERT_TRUE(CreateScreenBitmap());
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    float length;
    float rotation[3];
  } cases[] = {
      {nan, {0, 0, 0}},       {nan, {nan, inf, nan}}, {100, {nan, inf, nan}},
      {100, {inf, inf, inf}}, {inf, {0, 0, 0}},       {-inf, {20, 0, 35}},
  };
  for (const auto& c : cases) {
    BufferRecord& r = Square(64, [](int row, int col) -> uint16_t { return static_cast<uint16_t>(1000 + row + col); });
    r.view3d_draw_mode = 1;
    r.view3d_draw_ax = 1;
    r.length_x = r.length_y = c.length;
    std::copy(c.rotation, c.rotation + 3, r.view3d_xyzrot);
    // Drawn beside the test, so that a drawing that never ends is seen as one.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([done] {
      PaintScreenBitmap([](QPainter& dc) { Render3DSurface(dc, 0, Frame3DRect{8, 400, 380, 380}, 0, false); });
      *done = true;
    }).detach();
    for (int waited = 0; waited < 10000 && !*done; waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(*done) << "length " << c.length << ", rotation " << c.rotation[0] << " " << c.rotation[1] << " "
                       << c.rotation[2];
  }
  FreeScreenBitmap();
}

// A dome with a ridge, turned and lit from the side: the whole frame region pinned byte for byte.
TEST_F(SurfaceRenderTest, GoldenFrameOfATurnedLitDome)
{
  BufferRecord& r = Square(128, [](int row, int c) -> uint16_t {
    const double dx = c - 64.0, dy = row - 64.0;
    const double dome = std::max(0.0, 3600.0 - dx * dx - dy * dy) / 20.0;
    return static_cast<uint16_t>(1000 + dome + (std::abs(c - row) < 4 ? 40 : 0));
  });
  r.view3d_xyzrot[0] = 20.0f;
  r.view3d_xyzrot[2] = 35.0f;
  r.view3d_lightrot[1] = 30.0f;
  r.view3d_height = 8.0f;
  r.view3d_z_scaling = 3.0f;
  r.view3d_resolution = 2;
  r.view3d_draw_ax = 0;
  r.view3d_birds_view = 0;
  const Frame3DRect rect{8, 264, 256, 256};
  const SurfaceRenderResult result = RenderSurfaceFrame(r, rect, 1, false, frame_.data());
  ASSERT_TRUE(result.rendered);
  std::vector<uint8_t> region;
  for (int y = 0; y < 272; ++y) region.insert(region.end(), &frame_[y * kFrameWidth], &frame_[y * kFrameWidth + 272]);
  const std::string path = std::string(QUORRA_TEST_DATA_DIR) + "/golden/surface_dome.pgm";
  const std::string header = "P5\n272 272\n255\n";
  if (std::getenv("QUORRA_WRITE_GOLDEN")) {
    std::ofstream out(path, std::ios::binary);
    out << header;
    out.write(reinterpret_cast<const char*>(region.data()), static_cast<std::streamsize>(region.size()));
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  const std::vector<char> golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(golden.size(), header.size() + region.size());
  EXPECT_TRUE(
      std::equal(region.begin(), region.end(), reinterpret_cast<const uint8_t*>(golden.data()) + header.size()));
}

}  // namespace
}  // namespace quorra::test
