/*
 * Checks that drawing functions which know only a window and control numbers reach real Qt widgets
 * through QtWindowService. The fixture builds a dialog with numbered controls inside a container,
 * and the tests then read text, ranges, positions and pixels back from the widgets. The dialog is
 * never shown, so the checks rest on widget state and images, not on the screen.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "../../app/ui/ui_test_env.h"
#include "app/gdi_primitives.h"
#include "app/value_scale.h"
#include "platform/ui/window_service_qt.h"

using namespace quorra;

namespace {

class QtWindowServiceTest : public ::testing::Test {
 protected:
  QtWindowServiceTest()
  {
    // Controls nested in a layout container, as forms built in code place them.
    auto* box = new QWidget(&dialog_);
    // The offset makes a position in the container differ from one in the dialog, so a lookup that
    // forgets the container fails.
    box->move(5, 7);
    edit_ = new QLineEdit(box);
    bar_ = new QScrollBar(Qt::Horizontal, box);
    scale_ = new PixelMapWidget(box);
    caption_ = new QLabel(box);
    edit_->setGeometry(0, 0, 60, 20);
    bar_->setGeometry(0, 30, 200, 16);
    scale_->setGeometry(10, 50, 200, 20);
    SetControlId(edit_, 209);
    SetControlId(bar_, 208);
    SetControlId(scale_, 147);
    SetControlId(caption_, 261);
    dialog_.resize(240, 120);
  }

  QApplication* app_ = quorra_test::EnsureWidgetsApp();  // before any widget
  QtWindowService service_;
  ScopedWindowService scope_{service_};
  PixelMapWidget dialog_;
  // These four belong to the container, which dialog_ deletes with itself.
  QLineEdit* edit_;
  QScrollBar* bar_;
  PixelMapWidget* scale_;
  QLabel* caption_;
};

TEST_F(QtWindowServiceTest, ValueScaleReachesTheWidgets)
{
  bar_->hide();
  int moved = 0;
  QObject::connect(bar_, &QScrollBar::valueChanged, [&moved] { ++moved; });
  const ControlGroup group{209, -1, 208, -1, 147, 261};
  DrawValueScale(&dialog_, nullptr, group, 0.0f, 10.0f, 2.5f, 0.0f, "Width \xB5m", 0);
  EXPECT_EQ(edit_->text(), QStringLiteral("2.500"));
  // isVisible would be false here in any case, since the dialog itself is not shown.
  EXPECT_FALSE(bar_->isHidden());
  EXPECT_EQ(bar_->minimum(), 0);
  EXPECT_EQ(bar_->maximum(), 1000);
  // 2.5 in the range 0 to 10 is a quarter of the bar's 1000 steps.
  EXPECT_EQ(bar_->value(), 250);
  EXPECT_EQ(moved, 0) << "positioning by the program is no operator move";

  BlankControlGroup(&dialog_, group, "Width \xB5m");
  EXPECT_EQ(caption_->text(), QString::fromUtf16(u"Width \u00B5m"));
  for (QWidget* w : {static_cast<QWidget*>(edit_), static_cast<QWidget*>(bar_), static_cast<QWidget*>(scale_),
                     static_cast<QWidget*>(caption_)})
    EXPECT_FALSE(w->isEnabled());
  EXPECT_EQ(service_.Control(&dialog_, 12345), nullptr);
}

TEST_F(QtWindowServiceTest, PixelMapsTakeTheDrawingAndControlsAreLocatedInTheDialog)
{
  FillWindowClient(scale_, qRgb(0, 0, 255));
  EXPECT_EQ(scale_->Image().size(), QSize(200, 20));
  EXPECT_EQ(scale_->Image().pixel(199, 19) & 0xFFFFFF, 0x0000FFu);
  // Container offset plus own position: 5 + 10 = 15 and 7 + 50 = 57.
  EXPECT_EQ(service_.Geometry(scale_), QRect(15, 57, 200, 20));
  EXPECT_EQ(service_.Surface(edit_), nullptr);  // a line edit shows no pixel map

  dialog_.Image().fill(Qt::white);
  DrawControlFrame(&dialog_, 209, true);
  // The edit covers rows 7 to 26 from column 5 on, so (4, 15) lies beside it; the mask drops the
  // alpha byte.
  EXPECT_EQ(dialog_.Image().pixel(4, 15) & 0xFFFFFF, 0xFF0000u) << "just left of the line edit at (5, 7)";
}

}  // namespace
