// The Buffer Info window: one grid column per buffer after the labels, the names and group
// numbers listed, and a chosen name makes its buffer current.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTableWidget>

#include <cstring>
#include <memory>

#include "../../data/buffer_test_support.h"
#include "widgets_app_support.h"
#include "data/buffer_banks.h"
#include "display/ui/buffer_info_dlg.h"
#include "platform/window_registry.h"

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

}  // namespace
