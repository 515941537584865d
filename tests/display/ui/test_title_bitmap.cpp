// The start-up title drawn on the main window.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "display/ui/title_bitmap.h"
#include "widgets_app_support.h"

namespace quorra {
namespace {

TEST(TitleBitmap, CentredAcrossTheWindowAtY100ForASecondWhileStartUpRuns)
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
  // Start-up goes on at once: the title holds nothing up (a wait for the title's second would take
  // the whole second).
  EXPECT_LT(clock.elapsed(), 900);
  auto* title = window.findChild<QLabel*>("TitleBitmap");
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->isVisible());
  EXPECT_EQ(title->geometry(), QRect((1000 - picture.width()) / 2, 100, picture.width(), picture.height()));
  EXPECT_EQ(title->pixmap().toImage().convertToFormat(picture.format()), picture);
  // The preference-set chooser disables the window during the title's second: the title keeps
  // its colours.
  window.setEnabled(false);
  EXPECT_EQ(title->grab().toImage().convertToFormat(picture.format()), picture);
  window.setEnabled(true);
  // The event loop running, the title stays for its second and then goes.
  QPointer<QLabel> shown(title);
  auto runUntil = [&](qint64 ms) {
    while (clock.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  };
  runUntil(900);
  EXPECT_FALSE(shown.isNull()) << "gone after " << clock.elapsed() << " ms";
  runUntil(1500);
  EXPECT_TRUE(shown.isNull());
}

}  // namespace
}  // namespace quorra
