// The 3-D pages: typed, dragged and stepped values land in the current buffer within their ranges,
// the pages come and go in the sheet, and the full picture follows one pause after the last edit.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>

#include "../../data/buffer_test_support.h"
#include "../../value_field_said.h"
#include "app/work_blocks.h"
#include "control/acquisition_timers.h"
#include "data/buffer_banks.h"
#include "data/window_layout.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "display/ui/rendering_pages.h"
#include "display/ui/view3d_pages.h"
#include "platform/window_registry.h"
#include "widgets_app_support.h"

using namespace quorra;

namespace {

// Counts the tiles the window draws in 3-D: the full redraws (the preview draws on its own).
class Counting3DServices : public DisplayServicesStandIn {
 public:
  void Render3DTile(QPainter&, int) override { ++tiles; }
  int tiles = 0;
};

class View3DPagesTest : public test::BufferTest {
 protected:
  void SetUp() override
  {
    test::EnsureWidgetsApplication();
    BufferTest::SetUp();
    ResetWindowLayout();
    std::memset(&g_windowCompositions, 0, sizeof g_windowCompositions);
    float* w = g_windowCompositions.windows[0];
    w[0] = 1.0f, w[2] = 10, w[3] = 310, w[4] = 300, w[5] = 300, w[6] = 0;
    g_currentBuffer = 0;
    BufferRecord& r = Buffer(0);
    r.samples_x = r.samples_y = 4;
    r.samples = samples_.data();
    r.source_mode = 11;
    StoreValidCount(r, 16);
    r.view3d_draw_mode = 2;
    MarkBuffersOnScreen(0, 0);
    ASSERT_TRUE(g_frameBuffer || AllocateFrameBuffer());
    ASSERT_TRUE(CreateScreenBitmap());
    frame_ = std::make_unique<QWidget>();
    sheet_ = new QTabWidget(frame_.get());
    BuildRenderingSheet(sheet_);
    AddRenderingPage("3D Rotation");
    AddRenderingPage("3D Scale");
  }
  void TearDown() override
  {
    RegisterDisplayServices(nullptr);
    frame_.reset();
    dataBuffers_.reset();
    FreeScreenBitmap();
    g_acquisitionTimers.displayActive = 0;
    Buffer(0).samples = nullptr;
    BufferTest::TearDown();
  }
  template <typename W>
  W* Control(int id) const
  {
    return sheet_->findChild<W*>(QString::number(id));
  }
  void Type(int edit, const char* text) { test::TypeIntoField(Control<QLineEdit>(edit), text); }
  static void RunEventsUntil(const QElapsedTimer& clock, int ms)
  {
    while (clock.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::msleep(2);
    }
  }

  std::vector<uint16_t> samples_ = std::vector<uint16_t>(16, 100);
  std::unique_ptr<QWidget> frame_;
  std::unique_ptr<QWidget> dataBuffers_;
  QTabWidget* sheet_ = nullptr;
};

TEST_F(View3DPagesTest, PagesJoinAfterTheTwoDimensionalPagesAndLeave)
{
  ASSERT_EQ(sheet_->count(), 4);
  EXPECT_EQ(sheet_->tabText(2), QStringLiteral("3D Rotation"));
  EXPECT_EQ(sheet_->tabText(3), QStringLiteral("3D Scale"));
  EXPECT_TRUE(HasRenderingPage("3D Scale"));
  RemoveRenderingPage("3D Rotation");
  EXPECT_FALSE(HasRenderingPage("3D Rotation"));
  AddRenderingPage("3D Rotation");
  EXPECT_EQ(sheet_->tabText(2), QStringLiteral("3D Rotation"));
  EXPECT_EQ(sheet_->count(), 4);
}

// The frame shown with the two 2-D pages widens when the 3-D pages join: every tab lies inside it.
TEST_F(View3DPagesTest, EveryTabStaysInsideTheFrameWhenThe3DPagesJoin)
{
  RemoveRenderingPage("3D Rotation");
  RemoveRenderingPage("3D Scale");
  frame_->show();
  QCoreApplication::processEvents();
  AddRenderingPage("3D Rotation");
  AddRenderingPage("3D Scale");
  QCoreApplication::processEvents();
  ASSERT_EQ(sheet_->count(), 4);
  QTabBar* tabs = sheet_->tabBar();
  for (int i = 0; i < sheet_->count(); ++i) {
    const QRect tab(tabs->mapTo(frame_.get(), tabs->tabRect(i).topLeft()), tabs->tabRect(i).size());
    EXPECT_TRUE(frame_->rect().contains(tab)) << sheet_->tabText(i).toStdString();
    EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << sheet_->tabText(i).toStdString();
  }
}

TEST_F(View3DPagesTest, InputsStayInRangeByTheirPagesRules)
{
  BufferRecord& r = Buffer(0);
  r.view3d_xyzrot[0] = 30.0f;
  Type(126, "200");  // image rotation x: outside -180 .. 180, ignored
  EXPECT_EQ(r.view3d_xyzrot[0], 30.0f);
  EXPECT_EQ(Control<QLineEdit>(126)->text().toDouble(), 30.0);  // the stored value shown again
  Type(124, "60");                                              // surface height: clamped to 40
  EXPECT_EQ(r.view3d_height, 40.0f);
  EXPECT_EQ(Control<QSlider>(140)->value(), 1000);

  struct Drag {
    int slider, position, parameter;
    float expected;
  };
  for (const Drag& d : {Drag{123, 750, 7, 90.0f}, Drag{132, 500, 4, 0.0f}, Drag{136, 250, 2, 50.0f}}) {
    QSlider* s = Control<QSlider>(d.slider);
    s->setSliderDown(true);
    s->setSliderPosition(d.position);  // thumb track
    s->setSliderDown(false);
    const float stored = d.parameter >= 7   ? r.view3d_xyzrot[d.parameter - 7]
                         : d.parameter >= 4 ? r.view3d_lightrot[d.parameter - 4]
                                            : r.view3d_lightfrac;
    EXPECT_FLOAT_EQ(stored, d.expected) << d.slider;
  }

  r.view3d_height = 1.0f;
  r.view3d_lightfrac = 20.0f;
  sheet_->findChild<QWidget*>(QStringLiteral("1155"))->findChildren<QToolButton*>()[0]->click();
  EXPECT_FLOAT_EQ(r.view3d_height, 1.2f);
  sheet_->findChild<QWidget*>(QStringLiteral("1156"))->findChildren<QToolButton*>()[0]->click();
  EXPECT_FLOAT_EQ(r.view3d_lightfrac, 21.0f);

  r.view3d_lightrot[1] = 45.0f;
  Control<QPushButton>(151)->click();  // "0"
  EXPECT_EQ(r.view3d_lightrot[1], 0.0f);
  EXPECT_EQ(Control<QSlider>(130)->value(), 500);
}

// A typed rotation outside -180 ... 180 degrees is refused and a scale parameter beyond its range
// held at the end it passed; either is said, with the value set (the field keeps a scale parameter
// already at that end, and a refused rotation). A refused field shows
// the kept value as the page shows it on every refresh ("%0.1f" from 2 up, "%0.3f" below 1), and
// keeps showing it when it is left again; a value taken is shown in the general number format.
TEST_F(View3DPagesTest, ARotationRefusedOrAScaleHeldIsSaid)
{
  BufferRecord& r = Buffer(0);
  const struct {
    int edit;
    float start;
    const char* typed;
    float* stored;
    float kept;
    const char* shown;          // the field's text afterwards
    const char* said;           // the message before ": the field keeps ...", or nullptr
    const char* set = nullptr;  // what was set, before the field's text; nullptr: the field keeps it
  } cases[] = {
      {126, 30.0f, "200", &r.view3d_xyzrot[0], 30.0f, "30.0",
       "\"200\" is refused (Image rotation X is within -180 to 180 degrees)"},
      {126, 30.0f, "-1e12", &r.view3d_xyzrot[0], 30.0f, "30.0",
       "\"-1e12\" is refused (Image rotation X is within -180 to 180 degrees)"},
      {112, 0.0f, "400", &r.view3d_xyzrot[2], 0.0f, "0.000",
       "\"400\" is refused (Image rotation Z is within -180 to 180 degrees)"},
      {126, 30.0f, "-90", &r.view3d_xyzrot[0], -90.0f, "-90.00", nullptr},
      {143, 30.0f, "181", &r.view3d_lightrot[0], 30.0f, "30.0",
       "\"181\" is refused (Light rotation X is within -180 to 180 degrees)"},
      {124, 30.0f, "60", &r.view3d_height, 40.0f, "40.00", "\"60\" is limited (Surface height is at most 40)",
       "Surface height is set to "},
      {124, 40.0f, "70", &r.view3d_height, 40.0f, "40.00", "\"70\" is limited (Surface height is at most 40)"},
      {124, 30.0f, "-5", &r.view3d_height, 0.0f, "0.0", "\"-5\" is limited (Surface height is at least 0)",
       "Surface height is set to "},
      {145, 30.0f, "1e12", &r.view3d_lightfrac, 200.0f, "200.00", "\"1e12\" is limited (%Light is at most 200)",
       "%Light is set to "},
      {146, 15.0f, "x", &r.view3d_z_scaling, 15.0f, "15.0", "\"x\" is not a number"},
      {120, 30.0f, "150", &r.view3d_heightfrac, 150.0f, "150.00", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.edit) + " " + c.typed);
    *c.stored = c.start;
    Update3DViewPages();
    const size_t before = BoxTexts().size();
    Type(c.edit, c.typed);
    EXPECT_FLOAT_EQ(*c.stored, c.kept);
    QLineEdit* edit = Control<QLineEdit>(c.edit);
    EXPECT_EQ(edit->text().toStdString(), c.shown);
    const std::vector<std::string> all = BoxTexts();
    const std::vector<std::string> said(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    test::ExpectFieldSaid(said, c.said, edit->text(), c.set);
    // Left again (the message box took the focus and gave it back): the field's own text changes
    // nothing and is shown as it is.
    Q_EMIT edit->editingFinished();
    EXPECT_FLOAT_EQ(*c.stored, c.kept);
    EXPECT_EQ(edit->text().toStdString(), c.shown) << "left again";
    EXPECT_EQ(BoxTexts().size(), all.size()) << "left again";
  }
}

TEST_F(View3DPagesTest, SwitchesAndCombosWriteTheRecord)
{
  BufferRecord& r = Buffer(0);
  r.scale_mode = 0;
  r.view3d_draw_ax = 5;
  Control<QCheckBox>(156)->click();
  EXPECT_EQ(r.scale_mode, 2);
  Control<QCheckBox>(149)->click();
  EXPECT_EQ(r.view3d_draw_ax, 0);
  QComboBox* type = Control<QComboBox>(135);
  Q_EMIT type->activated(2);
  EXPECT_EQ(r.view3d_draw_mode, 3);
  EXPECT_EQ(type->currentText(), QStringLiteral("Mesh"));
  Q_EMIT Control<QComboBox>(144)->activated(1);
  EXPECT_EQ(r.view3d_resolution, 1);
}

TEST_F(View3DPagesTest, EditsInQuickSuccessionGiveOneFullRedrawAfterThePause)
{
  dataBuffers_ = std::make_unique<QWidget>();
  RegisterWindow(WindowId::DataBuffers, dataBuffers_.get());
  g_acquisitionTimers.displayActive = 1;
  Counting3DServices counting;
  RegisterDisplayServices(&counting);
  QElapsedTimer clock;
  clock.start();
  Type(124, "2");
  RunEventsUntil(clock, 500);
  Type(124, "3");
  RunEventsUntil(clock, 900);
  // The pause runs from the last edit, whenever a loaded machine gets to it.
  const qint64 lastEdit = clock.elapsed();
  Type(124, "4");
  RunEventsUntil(clock, lastEdit + 900);
  EXPECT_EQ(counting.tiles, 0);
  QElapsedTimer guard;
  guard.start();
  while (counting.tiles == 0 && guard.elapsed() < 60000) RunEventsUntil(clock, clock.elapsed() + 10);
  EXPECT_EQ(counting.tiles, 1);
  RunEventsUntil(clock, clock.elapsed() + 1000);
  EXPECT_EQ(counting.tiles, 1);
  RegisterWindow(WindowId::DataBuffers, nullptr);
}

}  // namespace
