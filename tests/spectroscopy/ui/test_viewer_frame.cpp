// Viewer frames on the offscreen platform: a new viewer's place and menus, closing, compact view
// and back, and the printed page of a viewer.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "../../app/ui/ui_test_env.h"
#include "../file_fixture.h"
#include "app/ui/print_helpers.h"
#include "platform/print_service.h"
#include "platform/service_stand_in.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/viewer_frame.h"

namespace quorra::test {
namespace {

class ViewerFrameTest : public FileTest {
 protected:
  void SetUp() override {
    quorra_test::EnsureWidgetsApp();
    FileTest::SetUp();
  }
  void TearDown() override {
    for (int slot = 2; slot < kSpectroscopySlots; ++slot) delete ViewerFrame(slot);
    g_printDlg = PrintDialogRecord{};
    ResetAllServices();
    FileTest::TearDown();
  }
  static QStringList MenuTitles(CIVFrameNew* frame) {
    QStringList titles;
    for (QAction* action : frame->menuBar()->actions()) titles << action->text();
    return titles;
  }
};

TEST_F(ViewerFrameTest, ANewViewerSitsByItsSlotAndShowsOnlyFileAndOptions) {
  ASSERT_EQ(CreateViewerSlot(6, 0, 1), 1);
  CIVFrameNew* frame = ViewerFrame(6);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->pos(), QPoint(42, 104));
  EXPECT_EQ(frame->windowTitle(), "Spectroscopy");
  EXPECT_EQ(MenuTitles(frame), (QStringList{"File", "Options"}));
  ASSERT_NE(frame->MenuItem(kCmdFilenameIncrement), nullptr);
  EXPECT_FALSE(frame->MenuItem(kCmdFilenameIncrement)->isEnabled());
  EXPECT_FALSE(frame->MenuItem(kCmdAutoSave)->isEnabled());
  EXPECT_EQ(frame->Page().viewerSlot, 6);
  EXPECT_EQ(frame->Page().viewOnly, 1);
  EXPECT_EQ(g_spectroscopyPages[6], &frame->Page());
  EXPECT_EQ(frame->Sheet()->count(), 3);
  EXPECT_EQ(frame->Sheet()->currentIndex(), 0) << "the spectroscopy page is shown";

  frame->show();
  frame->close();
  EXPECT_TRUE(frame->isHidden()) << "closing only hides a viewer";
  EXPECT_EQ(ViewerFrame(6), frame);
}

TEST_F(ViewerFrameTest, CompactViewKeepsOnlyFileAndRestoringBringsBackTheSlotsMenus) {
  ASSERT_EQ(CreateViewerSlot(5, 1, 1), 1);
  CIVFrameNew* frame = ViewerFrame(5);
  frame->OnCompactView();
  EXPECT_TRUE(frame->IsCompact());
  EXPECT_EQ(MenuTitles(frame), QStringList{"File"});
  EXPECT_EQ(frame->MenuItem(kCmdCompactView)->text(), "Restore View");
  EXPECT_EQ(frame->size(), QSize(270, 227));
  frame->OnCompactView();
  EXPECT_FALSE(frame->IsCompact());
  EXPECT_EQ(MenuTitles(frame), (QStringList{"File", "Options"}));
  EXPECT_EQ(frame->MenuItem(kCmdCompactView)->text(), "Compact View");
  EXPECT_EQ(frame->MenuItem(kCmdModifyProfile), nullptr);
}

TEST_F(ViewerFrameTest, PrintDataDrawsThePageOnThePrinterOfTheDialog) {
  ASSERT_EQ(CreateViewerSlot(2, 0, 1), 1);
  CIVFrameNew* frame = ViewerFrame(2);
  SpectroscopyPage& shown = frame->Page();
  std::strcpy(shown.fileNames[0], "curve007");
  for (int i = 0; i < shown.data_channels; ++i) shown.buffers[0].points[i] = {0.01f * i, 0.5f, 0, 0, {}, 1};
  TestPrintService printers;
  ScopedPrintService scoped(printers);
  TestPrinter printer;
  printer.name = "pages";
  printers.AddPrinter(printer);

  printers.QueueDialogAnswer(false);
  PrintData(*frame);
  EXPECT_TRUE(printers.log->pages.empty()) << "a cancelled dialog prints nothing";

  PrintData(*frame);
  ASSERT_EQ(printers.log->pages.size(), 1u);
  EXPECT_EQ(printers.log->documentsEnded, 1);
  const QImage& page = printers.log->pages[0];
  int dark = 0;
  for (int y = 0; y < page.height(); y += 2)
    for (int x = 0; x < page.width(); x += 2) dark += qGray(page.pixel(x, y)) < 128;
  EXPECT_GT(dark, 100) << "header, plot frame and cursor lines are drawn";
  // Nothing is drawn left of the logical origin x = 240 + 60 units of margin.
  int leftMargin = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width() * 50 / 660; ++x) leftMargin += qGray(page.pixel(x, y)) < 128;
  EXPECT_EQ(leftMargin, 0);
}

}  // namespace
}  // namespace quorra::test
