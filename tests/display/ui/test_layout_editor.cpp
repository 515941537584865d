// The Layout Editor: Cancel and closing without keeping restore what was there at opening, a
// double click keeps the changes and writes the edited layout into the preference set, and the
// layout tools show in the status line and on their buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

#include "../../data/buffer_test_support.h"
#include "widgets_app_support.h"
#include "data/scan_settings.h"
#include "data/settings_names.h"
#include "data/window_layout.h"
#include "display/mouse_tool_state.h"
#include "display/ui/layout_editor.h"
#include "platform/window_registry.h"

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
