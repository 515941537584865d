// The Layout Editor: Cancel and closing without keeping restore what was there at opening, a
// double click keeps the changes and writes the edited layout into the preference set, and the
// layout tools show in the status line and on their buttons.
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPoint>
#include <QPushButton>
#include <QTemporaryDir>

#include "../../data/buffer_test_support.h"
#include "data/scan_settings.h"
#include "data/settings_names.h"
#include "data/window_layout.h"
#include "display/mouse_tool_state.h"
#include "display/ui/layout_editor.h"
#include "platform/window_registry.h"
#include "widgets_app_support.h"

using namespace quorra;

namespace {

void DoubleClick(QWidget* widget)
{
  const QPointF at(5, 5);
  QMouseEvent event(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

class LayoutEditorTest : public test::BufferTest {
 protected:
  void SetUp() override
  {
    test::EnsureWidgetsApplication();
    BufferTest::SetUp();
    ResetWindowLayout();
    ResetMouseToolState();
    float* w = Window(0, 0);
    w[0] = 1.0f, w[2] = 10, w[3] = 210, w[4] = 200, w[5] = 200;
    ASSERT_TRUE(folder_.isValid());
    const QByteArray root = (folder_.path() + "/").toLocal8Bit();
    std::snprintf(g_programFolder, sizeof g_programFolder, "%s", root.constData());
    std::snprintf(g_settingsFileNames.preferenceSet, sizeof g_settingsFileNames.preferenceSet, "%s", "set");
    QDir(folder_.path()).mkpath("Preferences/set");
    editor_.reset(CreateLayoutEditor(nullptr));
    editor_->show();
  }
  void TearDown() override
  {
    editor_.reset();
    ResetWindowLayout();
    ResetMouseToolState();
    g_programFolder[0] = 0;
    BufferTest::TearDown();
  }
  static float* Window(int c, int w) { return g_windowCompositions.windows[c * kWindowsPerComposition + w]; }
  QPushButton* Button(int id) { return editor_->findChild<QPushButton*>(QString::number(id)); }
  QString SavedLayout() const { return folder_.path() + "/Preferences/set/COMP.STA"; }

  QTemporaryDir folder_;
  std::unique_ptr<CLayoutEditorDlg> editor_;
};

TEST_F(LayoutEditorTest, CancelAndClosingWithoutKeepingRestoreTheOpeningState)
{
  EXPECT_EQ(RegisteredWindow(WindowId::LayoutEditor), editor_.get());
  for (bool byClosing : {false, true}) {
    SCOPED_TRACE(byClosing ? "closed, not kept" : "Cancel");
    Button(402)->click();
    Button(402)->click();
    EXPECT_EQ(Window(0, 1)[0], 1.0f);
    EXPECT_EQ(Window(0, 2)[0], 1.0f);
    Button(104)->click();
    EXPECT_EQ(g_scanSettings.comp_entry, 2);
    if (byClosing) {
      boxes_.QueueAnswer(7);
      editor_->close();
      ASSERT_EQ(BoxTexts().size(), 1u);
      EXPECT_EQ(BoxTexts()[0], "Do you want to keep the changes you made ?");
    } else {
      Button(2)->click();
    }
    EXPECT_FALSE(editor_->isVisible());
    EXPECT_EQ(g_scanSettings.comp_entry, 0);
    EXPECT_EQ(Window(0, 1)[0], 0.0f);
    EXPECT_EQ(Window(0, 2)[0], 0.0f);
    EXPECT_EQ(Window(0, 0)[4], 200.0f);
    boxes_.Clear();
    editor_->show();
  }
}

// "Add New Window" frames the first free window with the geometry it last had, each value brought
// within the screen: x 0 .. 1260, y 20 .. 1004, width 20 .. 1280, height 20 .. 1024, the image's
// values the same.
TEST_F(LayoutEditorTest, AddNewWindowBringsTheStoredGeometryWithinTheScreen)
{
  struct Case {
    const char* what;
    std::array<float, 4> frame, image;  // x, y, width, height as stored
    std::array<float, 4> frameAfter, imageAfter;
  };
  const Case cases[] = {
      {"past the right and the top",
       {1275, 10, 300, 2000},
       {1300, 3, 5, 10},
       {1260, 20, 300, 1024},
       {1260, 20, 20, 20}},
      {"past the left and the bottom",
       {-40, 1020, 1500, 15},
       {-1, 1100, 1281, 1025},
       {0, 1004, 1280, 20},
       {0, 1004, 1280, 1024}},
      {"inside", {100, 500, 200, 150}, {110, 490, 180, 130}, {100, 500, 200, 150}, {110, 490, 180, 130}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    float* w = Window(0, 1);
    std::memset(w, 0, kEntriesPerWindow * sizeof(float));
    for (int i = 0; i < 4; ++i) w[2 + i] = k.frame[i], w[7 + i] = k.image[i];
    Button(402)->click();
    EXPECT_EQ(w[0], 1.0f);
    EXPECT_EQ(w[13], 1.0f);
    EXPECT_EQ((std::array<float, 4>{w[2], w[3], w[4], w[5]}), k.frameAfter);
    EXPECT_EQ((std::array<float, 4>{w[7], w[8], w[9], w[10]}), k.imageAfter);
    w[0] = 0.0f;
  }
}

// Whether a field shows its whole text: with the caret at the start, its right edge is past the
// last character; with the caret at the end, its left edge is before the first. A text wider than
// the field scrolls, and one end or the other is out of view.
bool ShowsWhole(QLineEdit* field)
{
  const int size = static_cast<int>(field->text().size());
  field->setCursorPosition(0);
  const bool lastInView = field->cursorPositionAt(QPoint(field->width() - 1, field->height() / 2)) == size;
  field->setCursorPosition(size);
  const bool firstInView = field->cursorPositionAt(QPoint(1, field->height() / 2)) == 0;
  return lastInView && firstInView;
}

// "Align to #1" takes the gap as whole pixels: window 2, in window 1's column, goes to window 1's
// bottom (210 + 200) plus the gap. A gap beyond what a whole number holds is held at the nearer end
// (the window goes below, or above, not to the other side) and said; the field shows the gap taken,
// all its digits in view. Text that is no number aligns nothing.
TEST_F(LayoutEditorTest, AGapAlignTakesIsShownAndOneItLimitsIsSaid)
{
  auto* gapField = editor_->findChild<QLineEdit*>("1091");
  ASSERT_NE(gapField, nullptr);
  const struct {
    const char* typed;
    const char* shown;
    float x, lowest, highest;  // where window 2's x ends, and its y
    const char* said;          // the whole message, or nullptr
  } cases[] = {
      {"12", "12", 10, 422, 422, nullptr},
      {"2.5", "2", 10, 412, 412, nullptr},
      {"1e12", "2147483647", 10, 2.0e9f, 3.0e9f,
       "\"1e12\" is limited (a gap is at most 2147483647 pixels): the gap is set to 2147483647 pixels."},
      {"5e12", "2147483647", 10, 2.0e9f, 3.0e9f,
       "\"5e12\" is limited (a gap is at most 2147483647 pixels): the field keeps 2147483647 pixels."},
      {"-1e12", "-2147483648", 10, -3.0e9f, -2.0e9f,
       "\"-1e12\" is limited (a gap is at least -2147483648 pixels): the gap is set to -2147483648 pixels."},
      {"wide", "-2147483648", 15, 600, 600, "\"wide\" is not a number: the field keeps -2147483648 pixels."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    float* w = Window(0, 1);
    w[0] = 1.0f, w[2] = 15, w[3] = 600, w[4] = 100, w[5] = 100;
    boxes_.Clear();
    gapField->setText(QString::fromLatin1(c.typed));
    Button(114)->click();
    EXPECT_EQ(gapField->text(), c.shown);
    EXPECT_TRUE(ShowsWhole(gapField)) << gapField->width();
    EXPECT_EQ(w[2], c.x) << "10: in window 1's column";
    EXPECT_GE(w[3], c.lowest);
    EXPECT_LE(w[3], c.highest);
    EXPECT_EQ(BoxTexts(), c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
  }
}

TEST_F(LayoutEditorTest, DoubleClickKeepsAndWritesTheLayoutChangedByTheMouseTools)
{
  // Unchanged by the mouse tools, OK writes nothing.
  DoubleClick(Button(107));
  EXPECT_EQ(g_scanSettings.comp_entry, 5);
  EXPECT_FALSE(editor_->isVisible());
  EXPECT_FALSE(QFile::exists(SavedLayout()));

  editor_->show();
  Button(401)->click();
  EXPECT_EQ(g_mouseTool, 401);
  EXPECT_EQ(editor_->findChild<QLabel*>("101")->text(), "PICK WINDOW, BOUNDARY or CORNER");
  EXPECT_TRUE(Button(401)->styleSheet().contains("red"));
  Button(403)->click();
  EXPECT_EQ(g_mouseTool, 403);
  EXPECT_EQ(editor_->findChild<QLabel*>("101")->text(), "PICK WINDOW TO REMOVE");
  EXPECT_FALSE(Button(401)->styleSheet().contains("red"));

  g_layoutChanged = 1;  // as the tools set it
  DoubleClick(Button(102));
  EXPECT_EQ(g_scanSettings.comp_entry, 0);
  EXPECT_EQ(g_mouseTool, -1) << "the layout tool ends";
  EXPECT_TRUE(QFile::exists(SavedLayout()));
  EXPECT_EQ(g_layoutChanged, 0);
}

}  // namespace
