#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include <memory>
#include <vector>

#include "../../data/buffer_test_support.h"
#include "data/deferred_action.h"
#include "display/ui/rendering_pages.h"
#include "platform/window_registry.h"

using namespace quorra;

namespace {

void EnsureApplication()
{
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "rendering_pages_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

class RenderingPagesTest : public test::BufferTest {
 protected:
  void SetUp() override
  {
    EnsureApplication();
    BufferTest::SetUp();
    g_deferredAction = DeferredAction{};
    frame_ = std::make_unique<QWidget>();
    sheet_ = new QTabWidget(frame_.get());
    BuildRenderingSheet(sheet_);
    g_currentBuffer = 0;
    BufferRecord& r = Buffer(0);
    r.z_full_min = 0.0f, r.z_full_max = 10.0f, r.co_window_lo = 4.0f, r.co_window_hi = 6.0f;
    r.samples_x = r.samples_y = 2;
    r.samples = samples_.data();
    r.source_mode = 11;
    StoreValidCount(r, 4);
  }
  void TearDown() override
  {
    Buffer(0).samples = nullptr;
    frame_.reset();
    g_deferredAction = DeferredAction{};
    BufferTest::TearDown();
  }
  template <typename W>
  W* Control(const char* page, int id) const
  {
    return sheet_->findChild<QWidget*>(QString::fromLatin1(page))->findChild<W*>(QString::number(id));
  }

  std::vector<uint16_t> samples_{7, 9, 9, 3};
  std::unique_ptr<QWidget> frame_;
  QTabWidget* sheet_ = nullptr;
};

TEST_F(RenderingPagesTest, PagesComeInOrderAndShowTheCurrentBuffer)
{
  ASSERT_EQ(sheet_->count(), 2);
  EXPECT_EQ(sheet_->tabText(0), QStringLiteral("Optimizing"));
  EXPECT_EQ(sheet_->tabText(1), QStringLiteral("Signal Levels"));
  EXPECT_EQ(RegisteredWindow(WindowId::OptimizingPage), sheet_->widget(0));
  UpdateOptimizingPage();
  UpdateSignalLevelsPage();
  EXPECT_EQ(Control<QLineEdit>("Optimizing", 213)->text(), QStringLiteral("2.0000"));  // the width
  EXPECT_EQ(Control<QLineEdit>("Optimizing", 215)->text(), QStringLiteral("5.0000"));  // the centre
  EXPECT_EQ(Control<QLineEdit>("Signal Levels", 209)->text(), QStringLiteral("4.0000"));
  EXPECT_EQ(Control<QLineEdit>("Signal Levels", 1366)->text(), QStringLiteral("9.000"));  // the commonest code
}

TEST_F(RenderingPagesTest, TypedValuesSetTheDisplayWindowAndARefusedLimitShowsTheStoredOne)
{
  UpdateOptimizingPage();
  UpdateSignalLevelsPage();
  QLineEdit* contrast = Control<QLineEdit>("Optimizing", 213);
  contrast->setText(QStringLiteral("4"));
  Q_EMIT contrast->editingFinished();
  EXPECT_FLOAT_EQ(Buffer(0).co_window_lo, 3.0f);
  EXPECT_FLOAT_EQ(Buffer(0).co_window_hi, 7.0f);
  EXPECT_EQ(g_deferredAction.action, 8);

  QLineEdit* low = Control<QLineEdit>("Signal Levels", 209);
  low->setText(QStringLiteral("8"));  // above the high limit
  Q_EMIT low->editingFinished();
  EXPECT_FLOAT_EQ(Buffer(0).co_window_lo, 3.0f);
  EXPECT_EQ(low->text(), QStringLiteral("3.0000"));

  QComboBox* mode = Control<QComboBox>("Optimizing", 1479);
  Q_EMIT mode->activated(1);
  EXPECT_EQ(Buffer(0).drawmode, 3);
}

}  // namespace
