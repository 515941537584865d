// The Color Editor window: generated tables and "Undo ", lines drawn with the mouse in line mode,
// closing with changes answered No, and the graph's curves, axes and label.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

#include "../../data/buffer_test_support.h"
#include "../text_recording_device.h"
#include "widgets_app_support.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "display/color_editing.h"
#include "display/color_file.h"
#include "display/color_table.h"
#include "display/ui/color_editor.h"
#include "platform/message_service.h"
#include "platform/window_registry.h"

using namespace quorra;

namespace {


class ColorEditorTest : public test::BufferTest {
 protected:
  void SetUp() override
  {
    test::EnsureWidgetsApplication();
    BufferTest::SetUp();
    CopyField(g_programFolder, (folder_.path().toStdString() + "/").c_str());
    SetDefaultSettingsFileNames();
    InitDefaultColorTable();
    std::copy(std::begin(g_colorTable), std::end(g_colorTable), g_colorTableBackup);
    g_colorTableChanged = 0;
    editor_.reset(CreateColorEditor(nullptr));
    editor_->resize(800, 400);
    editor_->show();
  }
  void TearDown() override
  {
    editor_.reset();
    g_colorTableChanged = 0;
    BufferTest::TearDown();
  }
  template <typename W>
  W* Control(int id) const
  {
    return editor_->findChild<W*>(QString::number(id));
  }
  // A left click at a point of the graph's curve area (1 pixel margin, 16 pixels of colour strip).
  void ClickGraph(int x, int y)
  {
    QWidget* graph = editor_->findChild<QWidget*>(QStringLiteral("122"));
    const QPointF at(x + 1, y + 16);
    QMouseEvent press(QEvent::MouseButtonPress, at, graph->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, graph->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(graph, &press);
    QApplication::sendEvent(graph, &release);
  }

  QTemporaryDir folder_;
  std::unique_ptr<QWidget> editor_;
};

TEST_F(ColorEditorTest, RainbowThenUndoRestoresTheLoadedTable)
{
  EXPECT_EQ(RegisteredWindow(WindowId::ColorEditor), editor_.get());
  EXPECT_FALSE(Control<QPushButton>(1114)->isEnabled());
  Control<QPushButton>(118)->click();
  EXPECT_EQ(g_colorTable[2].green, 10);
  EXPECT_EQ(g_colorTableChanged, 1);
  ASSERT_TRUE(Control<QPushButton>(1114)->isEnabled());
  Control<QPushButton>(1114)->click();
  EXPECT_EQ(g_colorTable[2].green, g_colorTableBackup[2].green);
  EXPECT_EQ(g_colorTableChanged, 0);
  EXPECT_FALSE(Control<QPushButton>(1114)->isEnabled());
}

TEST_F(ColorEditorTest, LineModeJoinsThreeClicksWithTwoRamps)
{
  Control<QRadioButton>(125)->setChecked(true);
  Control<QPushButton>(115)->click();  // all channels
  QWidget* graph = editor_->findChild<QWidget*>(QStringLiteral("122"));
  const int w = graph->width() - 2, h = graph->height() - 17;
  // Entries at x = 0 and the middle and right end; values top, bottom, top.
  ClickGraph(0, 0);
  ClickGraph(w / 2, h - 1);
  ClickGraph(w - 1, 0);
  const int middle = GraphEntryAt(w / 2, w);
  EXPECT_EQ(g_colorTable[2].red, 255);
  EXPECT_EQ(g_colorTable[middle].blue, 0);
  EXPECT_EQ(g_colorTable[GraphEntryAt(w - 1, w)].green, 255);
  // Half way down the first ramp.
  const int quarter = (2 + middle) / 2;
  EXPECT_NEAR(g_colorTable[quarter].red, 128, 3);
}

TEST_F(ColorEditorTest, ClosingWithChangesAnsweredNoRestoresTheTable)
{
  TestMessageService boxes;
  ScopedMessageService scoped(boxes);
  boxes.QueueAnswer(7);
  Control<QPushButton>(113)->click();  // invert
  ASSERT_NE(g_colorTable[2].red, g_colorTableBackup[2].red);
  editor_->close();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Do you want to keep the changes you made ?");
  EXPECT_EQ(g_colorTable[2].red, g_colorTableBackup[2].red);
  EXPECT_EQ(g_colorTableChanged, 0);
  EXPECT_FALSE(editor_->isVisible());
}

TEST_F(ColorEditorTest, CurvesStepTwoPixelsAndLeaveOutTheSegmentsAtTheBorders)
{
  QWidget* graph = editor_->findChild<QWidget*>(QStringLiteral("122"));
  // Inner width 480 (w = 2 pixels per entry), curve height 256 (one pixel per value step).
  graph->setFixedSize(482, 273);
  for (int i = 2; i <= 242; ++i) g_colorTable[i] = {0, 0, 0};
  g_colorTable[100] = {200, 0, 0};
  for (int i = 238; i <= 242; ++i) g_colorTable[i] = {255, 0, 0};
  const QImage picture = graph->grab().toImage();
  const QColor red(ColorTableRgb(kDrawRed));
  // Entry 100: x = trunc(100 w + 1) = 201 to 203 at y = bottom (271) - 200.
  for (int x = 201; x <= 203; ++x) EXPECT_EQ(picture.pixelColor(x, 71), red) << x;
  EXPECT_NE(picture.pixelColor(199, 71), red);
  EXPECT_NE(picture.pixelColor(205, 71), red);
  // Value 255 lies at y = 271 - 255 = 16. Entry 238 ends at x = 479, short of the right border
  // (481); entry 239 would reach it, and 240 to 242 lie past it: none of them is drawn.
  EXPECT_EQ(picture.pixelColor(477, 16), red);
  EXPECT_EQ(picture.pixelColor(479, 16), red);
  EXPECT_NE(picture.pixelColor(480, 16), red);
  EXPECT_NE(picture.pixelColor(481, 16), red);
  for (int x = 0; x < 476; ++x) ASSERT_NE(picture.pixelColor(x, 16), red) << x;
}

TEST_F(ColorEditorTest, GraphAxesShowTheDisplayWindowAndTheLabelTheZUnit)
{
  BufferRecord& r = *g_bufferTable[g_currentBuffer];
  std::strcpy(r.z_unit, "nm");
  r.co_window_lo = 1000.0f;
  r.co_window_hi = 1500.0f;
  QWidget* panel = editor_->findChild<QWidget*>(QStringLiteral("122"))->parentWidget();
  test::TextRecordingDevice device(panel->width(), panel->height());
  panel->render(&device);
  const QStringList& texts = device.Texts();
  const std::string all = texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("Height of surface features(Z-window)[nm]"))) << all;
  // Up: 0 to 100 with "%"; across: 0 to the window's width 500, not its ends, without a unit.
  for (const char* label : {"%", "50", "0", "400"}) EXPECT_TRUE(texts.contains(QLatin1String(label))) << label << ": " << all;
  for (const char* label : {"1000", "1400", "1500"}) EXPECT_FALSE(texts.contains(QLatin1String(label))) << label << ": " << all;
  EXPECT_EQ(texts.count(QStringLiteral("%")), 1) << all;
  EXPECT_EQ(ColorGraphLabel("A"), "Height of surface features(Z-window)[A ]");
}

}  // namespace
