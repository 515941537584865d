// The Buffer Info window: one grid column per buffer after the labels, the names and group
// numbers listed, and a chosen name makes its buffer current.
#include <cstring>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QTableView>
#include <QTableWidget>

#include "../../data/buffer_test_support.h"
#include "../tile_layout_support.h"
#include "data/buffer_banks.h"
#include "data/color_table.h"
#include "data/deferred_action.h"
#include "data/window_layout.h"
#include "display/ui/buffer_info_dlg.h"
#include "platform/window_registry.h"
#include "widgets_app_support.h"

using namespace quorra;

namespace {

class BufferInfoDlgTest : public test::BufferTest {
 protected:
  void SetUp() override
  {
    test::EnsureWidgetsApplication();
    BufferTest::SetUp();
    StoreBufferCount(3);
    for (int b = 0; b < 3; ++b) {
      std::strcpy(Buffer(b).buffername, b == 2 ? "current" : "other");
      Buffer(b).Group_id = b < 2 ? 0 : 2;
    }
    g_currentBuffer = 0;
    window_.reset(CreateBufferInfoWindow(nullptr));
    window_->show();
  }
  void TearDown() override
  {
    window_.reset();
    BufferTest::TearDown();
  }
  std::unique_ptr<QWidget> window_;
};

TEST_F(BufferInfoDlgTest, ListsEveryBufferAndChoosingANameMakesItCurrent)
{
  EXPECT_EQ(RegisteredWindow(WindowId::BufferInfo), window_.get());
  auto* grid = window_->findChild<QTableWidget*>(QStringLiteral("1193"));
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->columnCount(), 4);
  EXPECT_EQ(grid->rowCount(), 28);
  EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("Buffer #"));
  EXPECT_EQ(grid->item(1, 3)->text(), QStringLiteral("current"));
  auto* names = window_->findChild<QListWidget*>(QStringLiteral("145"));
  auto* numbers = window_->findChild<QListWidget*>(QStringLiteral("146"));
  ASSERT_EQ(numbers->count(), 3);
  EXPECT_EQ(numbers->item(1)->text(), QStringLiteral("2"));
  EXPECT_EQ(numbers->item(2)->text(), QStringLiteral("1"));
  names->setCurrentRow(2);
  EXPECT_EQ(g_currentBuffer, 2);
  EXPECT_EQ(names->currentRow(), 2);
}

// "Auto Size" fits the window to the tiles on screen (two here): (2 + 5) x 65 by 466, the grid
// 2 x 65 + 115 by 420, and the window keeps that size until it is unticked.
TEST_F(BufferInfoDlgTest, AutoSizeFitsWindowAndGridToTheTilesOnScreen)
{
  ResetWindowLayout();
  std::memset(&g_windowCompositions, 0, sizeof g_windowCompositions);
  test::ShowWindow(0, 0, 100, 100, 100);
  test::ShowWindow(1, 100, 100, 100, 100);
  QAction* autoSize = nullptr;
  for (QAction* a : window_->findChildren<QAction*>())
    if (a->text() == QStringLiteral("Auto Size")) autoSize = a;
  ASSERT_TRUE(autoSize);
  autoSize->trigger();
  EXPECT_TRUE(autoSize->isChecked());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(window_->size(), QSize(455, 466));
  EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
  EXPECT_EQ(window_->findChild<QTableWidget*>(QStringLiteral("1193"))->size(), QSize(245, 420));
  autoSize->trigger();
  EXPECT_FALSE(autoSize->isChecked());
  EXPECT_NE(window_->minimumSize(), window_->maximumSize());
  ResetWindowLayout();
}

// The strip beside the names scrolls with them: buffer 1's blue on-screen mark leaves the strip
// once the list shows later names at its top.
TEST_F(BufferInfoDlgTest, TheStripFollowsTheNameListsScrolling)
{
  ResetWindowLayout();
  std::memset(&g_windowCompositions, 0, sizeof g_windowCompositions);
  test::ShowWindow(0, 0, 100, 100, 100);
  g_firstShownBuffer = 0;
  StoreBufferCount(30);
  window_->resize(620, 300);
  RefreshBufferInfoWindow();
  QApplication::processEvents();
  auto* names = window_->findChild<QListWidget*>(QStringLiteral("145"));
  auto* strip = window_->findChild<QWidget*>(QStringLiteral("131"));
  auto blueRows = [strip] {
    const QImage picture = strip->grab().toImage();
    int n = 0;
    for (int y = 0; y < picture.height(); ++y) n += picture.pixel(7, y) == qRgb(0, 0, 255);
    return n;
  };
  EXPECT_GT(blueRows(), 0);
  names->scrollToItem(names->item(29), QAbstractItemView::PositionAtTop);
  QApplication::processEvents();
  ASSERT_GT(names->indexAt(QPoint(1, 1)).row(), 0);
  EXPECT_EQ(blueRows(), 0);
  StoreBufferCount(3);
  ResetWindowLayout();
}

// Every buffer's marks stand on its name's row, also the thirtieth: the current group's box
// covers the middle of the name's row and leaves its first and last pixel rows free.
TEST_F(BufferInfoDlgTest, EachBuffersMarkLiesOnItsNamesRow)
{
  StoreBufferCount(30);
  for (int b = 0; b < 30; ++b) {
    std::strcpy(Buffer(b).buffername, "name");
    Buffer(b).Group_id = 0;
  }
  g_currentBuffer = 0;
  SetFixedColors();
  window_->resize(620, 700);
  RefreshBufferInfoWindow();
  QApplication::processEvents();
  auto* names = window_->findChild<QListWidget*>(QStringLiteral("145"));
  auto* strip = window_->findChild<QWidget*>(QStringLiteral("131"));
  const QImage picture = strip->grab().toImage();
  const QRgb box = ColorTableRgb(GroupIsControllerEnabled(0) ? 254 : 253) | 0xFF000000u;
  ASSERT_NE(box, ColorTableRgb(250) | 0xFF000000u);
  int checked = 0;
  for (int b = 0; b < 30; ++b) {
    const QRect item = names->visualItemRect(names->item(b));
    if (!names->viewport()->rect().contains(item)) continue;
    const int top = strip->mapFrom(window_.get(), names->viewport()->mapTo(window_.get(), item.topLeft())).y();
    SCOPED_TRACE(b);
    auto at = [&](int y) { return picture.pixel(20, y) | 0xFF000000u; };
    EXPECT_EQ(at(top + item.height() / 2), box);
    EXPECT_NE(at(top), box);
    EXPECT_NE(at(top + item.height() - 1), box);
    ++checked;
  }
  EXPECT_EQ(checked, 30) << "the window shows every name";
  StoreBufferCount(3);
}

// The labels' column is half as wide again as a buffer's and stays in place; the grid scrolls so
// that the first buffer on screen is the first column after it. The Name and Image Filter rows
// are as many plain rows high as ten characters go into their longest text.
TEST_F(BufferInfoDlgTest, TheFirstBufferOnScreenStandsBesideTheFixedLabels)
{
  StoreBufferCount(12);
  for (int b = 0; b < 12; ++b) {
    std::strcpy(Buffer(b).buffername, "image");
    Buffer(b).Group_id = b;
  }
  std::strcpy(Buffer(5).buffername, "a name of twenty-five ch.");  // 25 characters: 3 rows
  const uint8_t codes[] = {64, 66, 10, 7};                         // "Co Sm Le Fl ", 12: 2 rows
  std::memcpy(Buffer(3).filter_history, codes, sizeof codes);
  Buffer(3).filter_history_index = 4;
  g_firstShownBuffer = 6;
  window_->resize(400, 466);
  RefreshBufferInfoWindow();
  QApplication::processEvents();

  auto* grid = window_->findChild<QTableWidget*>(QStringLiteral("1193"));
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->columnWidth(0), grid->columnWidth(1) * 3 / 2);
  EXPECT_EQ(grid->item(1, 6)->text(), QStringLiteral("a name of twenty-five ch."));
  EXPECT_EQ(grid->item(19, 4)->text(), QStringLiteral("Co Sm Le Fl "));
  EXPECT_EQ(grid->rowHeight(1), 3 * grid->rowHeight(2));
  EXPECT_EQ(grid->rowHeight(19), 2 * grid->rowHeight(2));
  EXPECT_EQ(grid->rowHeight(3), grid->rowHeight(2));

  // Right of the labels the first column shown is buffer 6's (column 7); the labels' column is
  // drawn over the scrolled grid where it stands unscrolled.
  EXPECT_EQ(grid->columnAt(grid->columnWidth(0) + 1), 7);
  auto* labels = grid->findChild<QTableView*>(QStringLiteral("1193 labels"));
  ASSERT_TRUE(labels);
  EXPECT_TRUE(labels->isVisible());
  EXPECT_EQ(labels->x(), grid->frameWidth());
  EXPECT_EQ(labels->width(), grid->columnWidth(0));
  EXPECT_EQ(labels->columnAt(1), 0);
  EXPECT_EQ(labels->model()->data(labels->model()->index(0, 0)).toString(), QStringLiteral("Buffer #"));
  for (int c = 1; c < grid->columnCount(); ++c) EXPECT_TRUE(labels->isColumnHidden(c)) << c;

  // With buffer 0 first on screen the grid goes back to its start.
  g_firstShownBuffer = 0;
  RefreshBufferInfoWindow();
  EXPECT_EQ(grid->columnAt(grid->columnWidth(0) + 1), 1);
  StoreBufferCount(3);
}

// Made active, the window brings the main window up behind it (the offscreen platform has no
// stacking order to look at: the main window is shown).
TEST_F(BufferInfoDlgTest, ActivatedItBringsTheMainWindowUpBehindIt)
{
  QWidget main;
  RegisterWindow(WindowId::MainFrame, &main);
  ASSERT_FALSE(main.isVisible());
  window_->activateWindow();
  QElapsedTimer waited;
  waited.start();
  while (!main.isVisible() && waited.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(main.isVisible());
  RegisterWindow(WindowId::MainFrame, nullptr);
}

}  // namespace

// Sized by hand (no "Auto Size"), the grid is the window's client width less 200 pixels wide,
// and the window can be made narrower again after it was widened.
TEST_F(BufferInfoDlgTest, ResizedByHandTheGridIsTheClientWidthLess200)
{
  auto* grid = window_->findChild<QTableWidget*>(QStringLiteral("1193"));
  for (const auto& [width, gridWidth] :
       {std::pair{620, 420}, std::pair{800, 600}, std::pair{1000, 800}, std::pair{620, 420}, std::pair{500, 300}}) {
    window_->resize(width, 466);
    QApplication::processEvents();
    EXPECT_EQ(window_->width(), width);
    EXPECT_EQ(grid->width(), gridWidth) << width;
  }
}
