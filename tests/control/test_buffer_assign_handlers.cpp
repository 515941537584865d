// The Buffer Assignment window's group list and buffer tabs.
#include "control/buffer_assign_handlers.h"
#include "control_fixture.h"

namespace quorra::testing {
namespace {

// Groups of the fixture: buffers 0..3, then every buffer on its own.
class BufferAssignTest : public ControlTest {
 protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    StoreBufferCount(8);
  }
};

TEST_F(BufferAssignTest, GroupSelectionMakesItsFirstBufferCurrent)
{
  struct Case {
    int k, current;
    std::vector<std::string> tabs;
  };
  const Case cases[] = {{0, 0, {"#1", "#2", "#3", "#4"}}, {1, 4, {"#1"}}, {3, 6, {"#1"}}};
  for (const Case& c : cases) {
    EXPECT_EQ(OnGroupSelected(c.k), c.tabs) << c.k;
    EXPECT_EQ(g_currentBuffer, c.current) << c.k;
  }
  EXPECT_TRUE(OnGroupSelected(8).empty());
  EXPECT_TRUE(OnGroupSelected(-1).empty());
  EXPECT_EQ(g_currentBuffer, 6);
}

TEST_F(BufferAssignTest, TabSelectionWithinTheGroup)
{
  OnBufferTabSelected(0, 2);
  EXPECT_EQ(g_currentBuffer, 2);
  OnBufferTabSelected(9, 0);  // no such group entry
  EXPECT_EQ(g_currentBuffer, 2);
}

}  // namespace
}  // namespace quorra::testing
