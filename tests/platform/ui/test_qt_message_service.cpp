/*
 * Runs QtMessageService::Show against real message boxes, called from the UI thread and from a
 * worker. On the UI thread Show blocks until a button is pressed, so the tests there set their
 * OnModal handler first, and the handler checks the box and clicks. From a worker, a box with OK
 * alone returns at once and appears later, while a question holds the worker until it is answered.
 * In both worker tests the UI thread has to serve events through ServeUntil, or no box comes up.
 */
#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QEventLoop>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "modal_helpers.h"
#include "platform/ui/qt_message_service.h"

using namespace quorra;
using namespace std::chrono_literals;

namespace {

class QtMessageBoxes : public ::testing::Test {
 protected:
  // defaultButton counts from 0 through the buttons of the set: with YesNo, 0 makes Yes the
  // default and 1 makes No.
  static MessageBoxRequest Request(BoxButtons buttons, BoxIcon icon, int defaultButton, const char* text,
                                   WindowHandle owner)
  {
    MessageBoxRequest request;
    request.owner = owner;
    request.caption = "Tarvix";
    request.text = text;
    request.buttons = buttons;
    request.icon = icon;
    request.defaultButton = defaultButton;
    return request;
  }

  // Serves events until pred holds or the time is up.
  template <class Pred>
  static bool ServeUntil(Pred pred, std::chrono::milliseconds limit = 5000ms)
  {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so one that already holds passes without an event
    // being served.
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      // Returns as soon as no event is pending, so pred is polled over and over and also sees what
      // other threads change.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
  }

  QApplication* m_app = quorra_test::EnsureWidgetsApp();  // before any widget
  QtMessageService m_service;
  QMainWindow m_main;
};

// A box with a parent is still a window of its own, so topLevelWidgets lists it too. Null when no
// visible box has exactly this text.
QMessageBox* VisibleBox(const QString& text)
{
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible() && box->text() == text) return box;
  return nullptr;
}

}  // namespace

TEST_F(QtMessageBoxes, ShowsTheRequestedBoxAndMapsThePressedButton)
{
  struct Case {
    BoxButtons buttons;
    BoxIcon icon;
    int defaultButton;
    QMessageBox::StandardButtons shown;
    QMessageBox::Icon qtIcon;
    QMessageBox::StandardButton qtDefault;
    QMessageBox::StandardButton press;
    int result;
  };
  // Some rows press a button other than the default: YesNo with default 1 preselects No, Yes is
  // pressed and kIdYes must come back, so a result taken from the default would fail.
  const Case cases[] = {
      {BoxButtons::Ok, BoxIcon::Exclamation, 0, QMessageBox::Ok, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok,
       kIdOk},
      {BoxButtons::Ok, BoxIcon::Stop, 0, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok,
       kIdOk},
      {BoxButtons::YesNo, BoxIcon::Question, 0, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question,
       QMessageBox::Yes, QMessageBox::No, kIdNo},
      {BoxButtons::YesNo, BoxIcon::Question, 1, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question,
       QMessageBox::No, QMessageBox::Yes, kIdYes},
      {BoxButtons::YesNoCancel, BoxIcon::Question, 0, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
       QMessageBox::Question, QMessageBox::Yes, QMessageBox::Cancel, kIdCancel},
      {BoxButtons::OkCancel, BoxIcon::Question, 0, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Question,
       QMessageBox::Ok, QMessageBox::Ok, kIdOk},
  };
  for (const Case& c : cases) {
    // Markup and the 1252 degree sign must reach the operator as they are.
    const MessageBoxRequest request = Request(c.buttons, c.icon, c.defaultButton, "<b>Z</b> \xB0", &m_main);
    // Set in the handler, so a Show that returned without putting up a box fails the test.
    bool seen = false;
    quorra_test::OnModal<QMessageBox>([&](QMessageBox* box) {
      seen = true;
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Tarvix"));
      EXPECT_EQ(box->text(), QString::fromUtf8("<b>Z</b> \u00B0"));
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      EXPECT_EQ(box->standardButtons(), c.shown);
      EXPECT_EQ(box->icon(), c.qtIcon);
      EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(c.qtDefault));
      EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
      EXPECT_EQ(box->parentWidget(), &m_main);
      // Ends the box's modal loop, which lets the Show below return.
      box->button(c.press)->click();
    });
    EXPECT_EQ(m_service.Show(request), c.result);
    EXPECT_TRUE(seen);
  }
}

TEST_F(QtMessageBoxes, ABoxWithoutOwnerHasNoParentAndStaysOnTop)
{
  quorra_test::OnModal<QMessageBox>([](QMessageBox* box) {
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(m_service.Show(Request(BoxButtons::Ok, BoxIcon::Stop, 0, "early", nullptr)), kIdOk);
}

TEST_F(QtMessageBoxes, AnInformingBoxFromAnotherThreadDoesNotBlockIt)
{
  const MessageBoxRequest request =
      Request(BoxButtons::Ok, BoxIcon::Exclamation, 0, "Error communicating with controller", &m_main);
  // The UI thread serves no events while the worker asks: a blocking call could never return.
  auto worker = std::async(std::launch::async, [&] { return m_service.Show(request); });
  ASSERT_EQ(worker.wait_for(5s), std::future_status::ready);
  // The result is there before the box has been seen or pressed.
  EXPECT_EQ(worker.get(), kIdOk);

  QMessageBox* box = nullptr;
  ASSERT_TRUE(ServeUntil([&] { return (box = VisibleBox(request.text.c_str())) != nullptr; }));
  EXPECT_EQ(box->thread(), QCoreApplication::instance()->thread());
  EXPECT_EQ(box->parentWidget(), &m_main);
  EXPECT_EQ(box->icon(), QMessageBox::Warning);
  EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  box->button(QMessageBox::Ok)->click();
  // Looked up again by its text and not through the pointer, so the check holds whether the click
  // hid the box or deleted it.
  EXPECT_TRUE(ServeUntil([&] { return VisibleBox(request.text.c_str()) == nullptr; }));
}

TEST_F(QtMessageBoxes, AQuestionFromAnotherThreadWaitsForItsAnswer)
{
  const MessageBoxRequest request =
      Request(BoxButtons::YesNo, BoxIcon::Question, 1, "Store data of partial scan?", &m_main);
  QThread* askedOn = nullptr;
  // The worker may ask before the handler below is set: the box needs this thread's events, which
  // are served only from ServeUntil on.
  auto worker = std::async(std::launch::async, [&] { return m_service.Show(request); });
  bool answered = false;
  quorra_test::OnModal<QMessageBox>([&](QMessageBox* box) {
    askedOn = box->thread();
    // Still waiting while the box is up.
    EXPECT_EQ(worker.wait_for(50ms), std::future_status::timeout);
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
    box->button(QMessageBox::Yes)->click();
    answered = true;
  });
  // The click comes before the worker has its result, so both are awaited; a wait of 0s only polls
  // and lets events go on being served.
  ASSERT_TRUE(ServeUntil([&] { return answered && worker.wait_for(0s) == std::future_status::ready; }));
  EXPECT_EQ(worker.get(), kIdYes);
  EXPECT_EQ(askedOn, QCoreApplication::instance()->thread());
}
