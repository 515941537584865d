#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>

#include "platform/ui/tool_band.h"
#include "ui_test_env.h"

using namespace quorra;

namespace {

struct Bar {
  QMainWindow host;
  ToolBandBar bar{&host};
  std::vector<std::tuple<int, QString, QString>> clicks;
  std::vector<int> dropDowns;
  Bar()
  {
    QObject::connect(&bar, &ToolBandBar::ToolClick,
                     [this](int id, const QString& c, const QString& n) { clicks.emplace_back(id, c, n); });
    QObject::connect(&bar, &ToolBandBar::MenuDropDown, [this](int id) { dropDowns.push_back(id); });
    bar.AddBand("Menu", BandKind::MenuBar);
    bar.AddBand("MFL", BandKind::Menu);
    bar.AddBand("B1", BandKind::ToolBar, "Information");
    bar.AddTool("Menu", 120, "File", ToolKind::SubMenu, {}, "MFL");
    bar.AddTool("MFL", 124, "Exit Tarvix");
    bar.AddTool("B1", 90, "Info Field", ToolKind::Text);
    bar.AddTool("B1", 93, "Enable");
  }
};

}  // namespace

TEST(ToolBand, ClicksCarryIdCaptionAndNameAndLeaveCheckedStateToTheOwner)
{
  quorra_test::EnsureWidgetsApp();
  Bar b;
  b.bar.SetChecked("B1", 93, true);
  b.bar.Action("B1", 93)->trigger();
  b.bar.Action("MFL", 124)->trigger();
  b.bar.Action("B1", 90)->trigger();
  ASSERT_EQ(b.clicks.size(), 3u);
  EXPECT_EQ(b.clicks[0], std::make_tuple(93, QString("Enable"), QString()));
  EXPECT_EQ(b.clicks[1], std::make_tuple(124, QString("Exit Tarvix"), QString()));
  EXPECT_EQ(std::get<0>(b.clicks[2]), 90);
  EXPECT_TRUE(b.bar.IsChecked("B1", 93));
  EXPECT_TRUE(b.bar.Action("B1", 93)->isChecked());  // the click did not flip it

  Q_EMIT b.bar.Menu("MFL")->aboutToShow();
  EXPECT_EQ(b.dropDowns, std::vector<int>{120});
  EXPECT_EQ(b.bar.Menu("MFL")->title(), "File");
}

// A click on a text tool's box is a command only on a bar that says so (the main window's status
// field and clock); elsewhere it only puts the cursor into the box.
TEST(ToolBand, AClickOnATextBoxReachesTheOwnerOnlyWhereTextToolsAreCommands)
{
  quorra_test::EnsureWidgetsApp();
  Bar b;
  b.host.show();
  QCoreApplication::processEvents();
  QLineEdit* box = b.bar.TextBox("B1", 90);
  ASSERT_NE(box, nullptr);
  const auto click = [box](Qt::MouseButton button) {
    const QPointF at(box->width() / 2.0, box->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, box->mapToGlobal(at), button, button, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, box->mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &press);
    QCoreApplication::sendEvent(box, &release);
  };
  click(Qt::LeftButton);
  EXPECT_TRUE(b.clicks.empty());
  b.bar.SetTextToolClicks(true);
  click(Qt::RightButton);
  EXPECT_TRUE(b.clicks.empty()) << "the context menu's button";
  click(Qt::LeftButton);
  ASSERT_EQ(b.clicks.size(), 1u);
  EXPECT_EQ(b.clicks[0], std::make_tuple(90, QString("Info Field"), QString()));
}

// The information bar's clock writes a new time into its box every second while the program sits
// idle: each time shows in the box, but the window is not laid out again for it. An enabled state
// that changes still reaches the bar.
TEST(ToolBand, ANewTextInABoxLaysOutNothing)
{
  quorra_test::EnsureWidgetsApp();
  Bar b;
  b.bar.AddTool("B1", 92, "Time", ToolKind::Text);
  b.host.show();
  QCoreApplication::processEvents();
  QLineEdit* box = nullptr;
  for (QLineEdit* e : b.bar.ToolBar("B1")->findChildren<QLineEdit*>())
    if (e->accessibleName() == "Time") box = e;
  ASSERT_NE(box, nullptr);
  struct Layouts : QObject {
    bool eventFilter(QObject*, QEvent* event) override
    {
      count += event->type() == QEvent::LayoutRequest ? 1 : 0;
      return false;
    }
    int count = 0;
  } layouts;
  b.host.installEventFilter(&layouts);
  b.bar.ToolBar("B1")->installEventFilter(&layouts);
  for (const char* time : {"10:00:01", "10:00:02", "10:00:03", "10:00:04"}) {
    b.bar.SetText("B1", 92, time);
    QCoreApplication::processEvents();
    EXPECT_EQ(box->text(), time);
    EXPECT_EQ(b.bar.Action("B1", 92)->text(), time);
  }
  EXPECT_EQ(layouts.count, 0);
  b.bar.SetVisible("B1", 93, false);
  QCoreApplication::processEvents();
  EXPECT_GT(layouts.count, 0) << "a hidden tool lays the bar out";
}

TEST(ToolBand, StatesTextsAndToolsChangeAtRunTime)
{
  quorra_test::EnsureWidgetsApp();
  Bar b;
  // A text tool shows its text, a button its caption.
  b.bar.SetText("B1", 90, "Detecting Controller");
  EXPECT_EQ(b.bar.Action("B1", 90)->text(), "Detecting Controller");
  EXPECT_EQ(b.bar.Caption("B1", 90), "Info Field");
  // The operator types a text tool's value into its box, found by the tool's caption.
  QToolBar* band = b.bar.ToolBar("B1");
  ASSERT_NE(band, nullptr);
  QLineEdit* box = nullptr;
  for (QLineEdit* e : band->findChildren<QLineEdit*>())
    if (e->accessibleName() == "Info Field") box = e;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Detecting Controller");
  box->selectAll();
  for (const QChar c : QString("2.5")) {
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(box, &key);
  }
  EXPECT_EQ(b.bar.Text("B1", 90), "2.5");
  b.bar.SetEnabled("B1", 90, false);
  EXPECT_FALSE(box->isEnabled());
  b.bar.SetEnabled("B1", 90, true);
  b.bar.SetCaption("MFL", 124, "Quit");
  EXPECT_EQ(b.bar.Action("MFL", 124)->text(), "Quit");

  b.bar.SetEnabled("B1", 93, false);
  EXPECT_FALSE(b.bar.Action("B1", 93)->isEnabled());
  b.bar.SetVisible("MFL", 124, false);
  EXPECT_FALSE(b.bar.Action("MFL", 124)->isVisible());

  // Entries of a file list come and go with their names, separators with them.
  b.bar.AddTool("MFL", 20001, "default", ToolKind::Button, "ENV1", {}, true);
  b.bar.AddTool("MFL", 20002, "lab", ToolKind::Button, "ENV");
  EXPECT_EQ(b.bar.ToolIds("MFL"), (std::vector<int>{124, 20001, 20002}));
  EXPECT_EQ(b.bar.Menu("MFL")->actions().size(), 4);  // with the group's separator
  EXPECT_EQ(b.bar.Name("MFL", 20001), "ENV1");
  b.bar.Action("MFL", 20002)->trigger();
  EXPECT_EQ(b.clicks.back(), std::make_tuple(20002, QString("lab"), QString("ENV")));
  EXPECT_TRUE(b.bar.RemoveTool("MFL", 20001));
  EXPECT_FALSE(b.bar.RemoveTool("MFL", 20001));
  EXPECT_EQ(b.bar.Menu("MFL")->actions().size(), 2);
  b.bar.RemoveAllTools("MFL");
  EXPECT_TRUE(b.bar.ToolIds("MFL").empty());
  EXPECT_TRUE(b.bar.Menu("MFL")->actions().isEmpty());

  // The same id in two bands: "everywhere" reaches both, a band call only its own.
  b.bar.AddTool("MFL", 93, "Enable");
  b.bar.SetCheckedEverywhere(93, true);
  EXPECT_TRUE(b.bar.IsChecked("MFL", 93) && b.bar.IsChecked("B1", 93));
  b.bar.SetChecked("MFL", 93, false);
  EXPECT_TRUE(b.bar.IsChecked("B1", 93));

  // Unknown bands and tools are ignored.
  EXPECT_FALSE(b.bar.AddTool("NONE", 1, "x"));
  b.bar.SetChecked("NONE", 1, true);
  EXPECT_FALSE(b.bar.IsChecked("NONE", 1));
}
