// The MsgBox member against the program's real message boxes: each style's buttons, icon and
// default button as the operator sees them, and the pressed button's number back in the script.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include "../../platform/ui/modal_helpers.h"
#include "../scripting_test_support.h"
#include "platform/ui/qt_message_service.h"

namespace quorra::test {
namespace {

using automation::Value;

// Runs script calls against the real Qt message service, so each test sees an actual QMessageBox
// instead of a recorded request.
class MessageMembers : public AutomationBuffers {
 protected:
  void SetUp() override
  {
    // Widgets need an application object, so it has to exist before a test opens a box.
    quorra_test::EnsureWidgetsApp();
    AutomationBuffers::SetUp();
  }
  QtMessageService service;
  // Declared after the service it refers to, so it is destroyed first and never outlives it.
  ScopedMessageService useService{service};
};

TEST_F(MessageMembers, EachStyleShowsItsButtonsIconAndDefaultAndAnswersWithThePressedButton)
{
  using B = QMessageBox;
  const struct {
    // The lowest hex digit picks the buttons and the second the icon: 0x35 is Retry and Cancel (5)
    // with the warning icon (3).
    int style;
    QMessageBox::StandardButtons shown;
    QMessageBox::Icon icon;
    QMessageBox::StandardButton byDefault;
    // Often not the default button, so the result must come from the click.
    QMessageBox::StandardButton press;
    int result;
  } cases[] = {
      {0x00, B::Ok, B::NoIcon, B::Ok, B::Ok, 1},
      {0x01, B::Ok | B::Cancel, B::NoIcon, B::Ok, B::Cancel, 2},
      {0x02, B::Abort | B::Retry | B::Ignore, B::NoIcon, B::Abort, B::Abort, 3},
      {0x12, B::Abort | B::Retry | B::Ignore, B::Critical, B::Abort, B::Retry, 4},
      {0x22, B::Abort | B::Retry | B::Ignore, B::Question, B::Abort, B::Ignore, 5},
      {0x33, B::Yes | B::No | B::Cancel, B::Warning, B::Yes, B::Yes, 6},
      {0x44, B::Yes | B::No, B::Information, B::Yes, B::No, 7},
      {0x05, B::Retry | B::Cancel, B::NoIcon, B::Retry, B::Retry, 4},
      {0x35, B::Retry | B::Cancel, B::Warning, B::Retry, B::Cancel, 2},
      {0x40, B::Ok, B::Information, B::Ok, B::Ok, 1},
      {0x30, B::Ok, B::Warning, B::Ok, B::Ok, 1},
      {0x10, B::Ok, B::Critical, B::Ok, B::Ok, 1},
      {0x20, B::Ok, B::Question, B::Ok, B::Ok, 1},
      // The third digit picks the default button: the second, the third.
      {0x105, B::Retry | B::Cancel, B::NoIcon, B::Cancel, B::Retry, 4},
      {0x202, B::Abort | B::Retry | B::Ignore, B::NoIcon, B::Ignore, B::Ignore, 5},
  };
  for (const auto& c : cases) {
    bool seen = false;
    // Queued before the call, because MsgBox does not return until its box is closed.
    quorra_test::OnModal<QMessageBox>([&](QMessageBox* box) {
      seen = true;
      // A failure prints the style in decimal: 0x105 appears as 261.
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Asking")) << c.style;
      EXPECT_EQ(box->text(), QStringLiteral("x")) << c.style;
      EXPECT_EQ(box->standardButtons(), c.shown) << c.style;
      EXPECT_EQ(box->icon(), c.icon) << c.style;
      EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(c.byDefault)) << c.style;
      // Closes the box, which lets the waiting MsgBox call return.
      box->button(c.press)->click();
    });
    std::vector<Value> args{Value::MakeString("x"), Value::MakeLong(c.style), Value::MakeString("Asking")};
    EXPECT_EQ(Call("MsgBox", args).result, Value::MakeLong(c.result)) << c.style;
    // Without this check, a box that never opened would skip the expectations in the callback
    // unnoticed.
    EXPECT_TRUE(seen) << c.style;
  }
}

}  // namespace
}  // namespace quorra::test
