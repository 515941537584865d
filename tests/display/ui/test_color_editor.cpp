// The Color Editor window: generated tables and "Undo ", lines drawn with the mouse in line mode,
// and closing with changes answered No.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <memory>

#include "../../data/buffer_test_support.h"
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

}  // namespace
