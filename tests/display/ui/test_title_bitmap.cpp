// The start-up title drawn on the main window.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QWidget>

#include "display/ui/title_bitmap.h"
#include "widgets_app_support.h"

namespace quorra {
namespace {

TEST(TitleBitmap, CentredAcrossTheWindowAtY100AndHeldForASecond)
{
  test::EnsureWidgetsApplication();
  QWidget window;
  window.resize(1000, 700);
  window.show();
  const QImage picture = TitlePicture();
  ASSERT_FALSE(picture.isNull());
  QElapsedTimer clock;
  clock.start();
  DrawTitleBitmap(&window);
  EXPECT_GE(clock.elapsed(), 1000);
  auto* title = window.findChild<QLabel*>("TitleBitmap");
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->isVisible());
  EXPECT_EQ(title->geometry(), QRect((1000 - picture.width()) / 2, 100, picture.width(), picture.height()));
  EXPECT_EQ(title->pixmap().toImage().convertToFormat(picture.format()), picture);
  // Start-up over, the event loop takes the title away.
  QCoreApplication::sendPostedEvents(nullptr, 0);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window.findChild<QLabel*>("TitleBitmap"), nullptr);
}

}  // namespace
}  // namespace quorra
