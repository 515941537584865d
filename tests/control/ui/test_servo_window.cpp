// The Servo Control window driven offscreen as the operator uses it: typed text that is no number,
// "Servo Off" on a group, and the bias-target buttons.
#include <cmath>
#include <iomanip>
#include <limits>
#include <string>
#include <vector>

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "../../app/ui/ui_test_env.h"
#include "../../value_field_said.h"
#include "../command_log_controller.h"
#include "../control_fixture.h"
#include "../servo_fixture.h"
#include "app/gdi_primitives.h"
#include "control/buffer_assign_panel.h"
#include "control/services.h"
#include "control/servo_settings.h"
#include "control/ui/control_services.h"
#include "control/ui/servo_window.h"
#include "platform/dialog_service.h"
#include "platform/message_service.h"
#include "platform/ui/window_service_qt.h"
#include "platform/window_registry.h"
#include "scripting/automation_object.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_sweep_definition.h"

namespace quorra::testing {
namespace {

class ServoWindowTest : public ServoFixture {
 protected:
  void SetUp() override
  {
    ServoFixture::SetUp();
    CreateDisplayFont();
    for (int b = 0; b < 4; ++b) {
      BufferRecord& r = *g_bufferTable[b];
      r.i_servo_gain = 1.0f;
      r.p_servo_gain = 2.0f;
      r.tip_bias = 1.5f;
    }
    frame = new CServoControlFrame(nullptr);
    page = ServoPage();
    advanced = ServoAdvancedPage();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(advanced, nullptr);
    page->Refresh();
    advanced->UpdateControls();
    log.clear();
  }
  void TearDown() override
  {
    delete frame;
    ServoFixture::TearDown();
  }

  template <class W>
  W* Control(QWidget* dialog, int id)
  {
    return qobject_cast<W*>(CurrentWindowService().Control(dialog, id));
  }
  void Type(QWidget* dialog, int id, const char* text)
  {
    QLineEdit* edit = Control<QLineEdit>(dialog, id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(QString::fromLatin1(text));
    Q_EMIT edit->editingFinished();
  }
  std::string Text(QWidget* dialog, int id) { return Control<QLineEdit>(dialog, id)->text().toStdString(); }
  // With `message`, `boxes` holds that one message followed by ": " and what was set (`set`, the
  // field's text `field`, `unit`) or, without `set`, "the field keeps <field><unit>"; else nothing.
  static void ExpectLimitedSaid(const TestMessageService& boxes, const std::string& field, const std::string& message,
                                const char* set, const char* unit)
  {
    std::vector<std::string> shown;
    for (const MessageBoxRequest& box : boxes.Boxes()) shown.push_back(box.text);
    if (message.empty()) {
      EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0]);
      return;
    }
    const std::string tail = (set ? set : "the field keeps ") + field + unit;
    EXPECT_EQ(shown, std::vector<std::string>{message + ": " + tail + "."});
  }

  QApplication* app = quorra_test::EnsureWidgetsApp();
  QtWindowService windows;
  ScopedWindowService windowScope{windows};
  CServoControlFrame* frame = nullptr;
  CServoControlPage1* page = nullptr;
  CServoControlPage2* advanced = nullptr;
};

TEST_F(ServoWindowTest, TextThatIsNoNumberIsRefusedAndTheOldValueShownAgain)
{
  const float before[] = {1.0f, 2.0f, g_bufferTable[0]->setpoint, 1.5f, g_bufferTable[0]->servo_range};
  for (int id : {114, 115, 113, 141, 144}) {
    const std::string shown = Text(page, id);
    Type(page, id, "abc");
    EXPECT_EQ(Text(page, id), shown) << id;
  }
  const BufferRecord& r = *g_bufferTable[0];
  const float after[] = {r.i_servo_gain, r.p_servo_gain, r.setpoint, r.tip_bias, r.servo_range};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(after[i], before[i]) << i;
  EXPECT_TRUE(log.empty()) << "nothing reaches the controller, least of all a 0";

  for (int id : {142, 143, 120}) {
    const std::string shown = Text(advanced, id);
    Type(advanced, id, "1.5.0");
    EXPECT_EQ(Text(advanced, id), shown) << id;
  }

  Type(page, 114, "500");
  EXPECT_EQ(r.i_servo_gain, 100.0f);
  Type(page, 114, "0");
  EXPECT_EQ(r.i_servo_gain, 0.0f);
  EXPECT_EQ(Text(page, 114), "OFF");
  EXPECT_EQ(log, (std::vector<std::string>{"DefineFloatParameter(0, 'g', 100)", "DefineFloatParameter(0, 'g', 0)"}));
}

// A typed number beyond what a gain, the tip bias, a set-point or the servo range can be is limited
// at either end alike: the field shows the value kept and a message says why and what was set (or
// that the field keeps the value already at that end). A gain is 0.001 to 100 (0 is OFF); the tip
// bias is within the maximum bias of 10 V either side, 10^6 and then -99 ending at opposite ends;
// the current set-point of a converter of 100 at input gain 1 is 0.1 to 1000 nA; the force
// set-point of an STM buffer -10 to 10 V; the servo range 1 V to half the Z range of 20 V, shown at
// 50 A/V in nm: 5 to 50 nm (20 nm are 4 V), also for digits beyond a float's range. Typed key by key.
TEST_F(ServoWindowTest, NumbersBeyondTheirRangeAreLimitedAndSaid)
{
  TestMessageService boxes;
  ScopedMessageService scopedBoxes{boxes};
  ASSERT_EQ(g_bufferTable[0]->calibration.values[kCalMaxBias], 10.0f);
  struct Case {
    int id;
    const char* typed;
    float BufferRecord::*value;
    float kept;
    std::string message;  // "" for none; else the message up to what follows the colon
    const char* set;      // what the message says was set, before the field's text; nullptr: kept
    const char* unit;
  };
  const Case cases[] = {
      {114, "1e30", &BufferRecord::i_servo_gain, 100.0f, "\"1e30\" is limited (a gain is at most 100)",
       "the integral gain is set to ", ""},
      {114, "-3", &BufferRecord::i_servo_gain, 0.001f,
       "\"-3\" is limited (a gain is at least 0.001, and 0 switches the servo off)", "the integral gain is set to ",
       ""},
      {114, "0", &BufferRecord::i_servo_gain, 0.0f, "", nullptr, ""},
      {115, "5", &BufferRecord::p_servo_gain, 5.0f, "", nullptr, ""},
      {141, "1e6", &BufferRecord::tip_bias, 10.0f, "\"1e6\" is limited (a tip bias is at most +10 V)",
       "the tip bias is set to +", " V"},
      {141, "99999", &BufferRecord::tip_bias, 10.0f, "\"99999\" is limited (a tip bias is at most +10 V)", nullptr,
       " V"},
      {141, "-99", &BufferRecord::tip_bias, -10.0f, "\"-99\" is limited (a tip bias is at least -10 V)",
       "the tip bias is set to ", " V"},
      {141, "2.5", &BufferRecord::tip_bias, 2.5f, "", nullptr, ""},
      {113, "1e6", &BufferRecord::setpoint, 1000.0f, "\"1e6\" is limited (a set-point is at most 1000 nA)",
       "the set-point is set to ", " nA"},
      {113, "-5", &BufferRecord::setpoint, 0.1f, "\"-5\" is limited (a set-point is at least 0.1 nA)",
       "the set-point is set to ", " nA"},
      {113, "-9", &BufferRecord::setpoint, 0.1f, "\"-9\" is limited (a set-point is at least 0.1 nA)", nullptr, " nA"},
      {113, "50", &BufferRecord::setpoint, 50.0f, "", nullptr, ""},
      {142, "1e6", &BufferRecord::force_setpnt, 10.0f, "\"1e6\" is limited (a force set-point is at most +10 V)",
       "the force set-point is set to +", " V"},
      {142, "-99", &BufferRecord::force_setpnt, -10.0f, "\"-99\" is limited (a force set-point is at least -10 V)",
       "the force set-point is set to ", " V"},
      {144, "1e6", &BufferRecord::servo_range, 10.0f, "\"1e6\" is limited (a servo range is at most 50 nm)",
       "the servo range is set to ", " nm"},
      {144, "-3", &BufferRecord::servo_range, 1.0f, "\"-3\" is limited (a servo range is at least 5 nm)",
       "the servo range is set to ", " nm"},
      {144, "20", &BufferRecord::servo_range, 4.0f, "", nullptr, ""},
      // A number no float holds is refused before the range's own limits: the range stays.
      {144, "1e39", &BufferRecord::servo_range, 4.0f,
       "\"1e39\" is refused (a number is within -3.40282e+38 to 3.40282e+38)", nullptr, " nm"},
      {144, "1e12", &BufferRecord::servo_range, 10.0f, "\"1e12\" is limited (a servo range is at most 50 nm)",
       "the servo range is set to ", " nm"},
      {144, "1e13", &BufferRecord::servo_range, 10.0f, "\"1e13\" is limited (a servo range is at most 50 nm)", nullptr,
       " nm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes.Clear();
    test::TypeKeysIntoField(Control<QLineEdit>(page, c.id), c.typed);
    EXPECT_EQ(g_bufferTable[0]->*c.value, c.kept);
    ExpectLimitedSaid(boxes, Text(page, c.id), c.message, c.set, c.unit);
    if (!c.message.empty()) {
      EXPECT_NE(Text(page, c.id), c.typed);
    }
  }
}

// On the logarithmic set-point scale of a preamplifier of 10 nA/V the set-point runs from 0.01 to
// 100 nA, and the field shows "0.0" below 0.1 nA: a set-point typed below the least says the 0.01 nA
// set, not the field's "0.0". Typed key by key.
TEST_F(ServoWindowTest, ALogarithmicSetPointSaysTheValueSetWithItsUnit)
{
  TestMessageService boxes;
  ScopedMessageService scopedBoxes{boxes};
  for (int b = 0; b < 4; ++b) {
    g_bufferTable[b]->calibration.values[kCalConversion] = 10.0f;
    g_bufferTable[b]->stm_log_on = 1;
    g_bufferTable[b]->setpoint = 1.0f;
  }
  page->Refresh();
  const struct {
    const char* typed;
    float kept;
    const char* shown;
    const char* said;  // the whole message, or nullptr
  } cases[] = {
      {"0.005", 0.01f, "0.0",
       "\"0.005\" is limited (a set-point is at least 0.01 nA): the set-point is set to 0.01 nA."},
      {"-3", 0.01f, "0.0", "\"-3\" is limited (a set-point is at least 0.01 nA): the set-point is kept at 0.01 nA."},
      {"1e6", 100.0f, "100.00",
       "\"1e6\" is limited (a set-point is at most 100 nA): the set-point is set to 100.00 nA."},
      {"0.5", 0.5f, "0.500", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes.Clear();
    test::TypeKeysIntoField(Control<QLineEdit>(page, 113), c.typed);
    EXPECT_FLOAT_EQ(g_bufferTable[0]->setpoint, c.kept);
    EXPECT_EQ(Text(page, 113), c.shown);
    std::vector<std::string> said;
    for (const MessageBoxRequest& box : boxes.Boxes()) said.push_back(box.text);
    EXPECT_EQ(said, c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
  }
}

// The advanced page's pulse values typed beyond their range are limited at either end alike and
// said with what was set (or that the field keeps the value already at that end): the pulse bias
// within the maximum bias of 10 V, the duration within 0 to 65535, the lift within the Z range of
// 20 V x 50 A/V = 1000 A either side; the auto-optimize period (60 s) is at least one second.
// Typed key by key.
TEST_F(ServoWindowTest, PulseValuesBeyondTheirRangeAreLimitedAndSaid)
{
  TestMessageService boxes;
  ScopedMessageService scopedBoxes{boxes};
  struct Case {
    int id;
    const char* typed;
    float ScanSettings::*value;
    float kept;
    std::string message;  // "" for none; else the message up to what follows the colon
    const char* set;      // what the message says was set, before the field's text; nullptr: kept
    const char* unit;
  };
  const Case cases[] = {
      {142, "25", &ScanSettings::pulse_bias, 10.0f, "\"25\" is limited (a pulse bias is at most 10 V)",
       "the pulse bias is set to +", " V"},
      {142, "25", &ScanSettings::pulse_bias, 10.0f, "\"25\" is limited (a pulse bias is at most 10 V)", nullptr, " V"},
      {142, "-99", &ScanSettings::pulse_bias, -10.0f, "\"-99\" is limited (a pulse bias is at least -10 V)",
       "the pulse bias is set to ", " V"},
      {143, "-5", &ScanSettings::pulse_length, 0.0f, "\"-5\" is limited (a pulse duration is at least 0 \xB5s)",
       "the pulse duration is set to ", " \xB5s"},
      {143, "70000", &ScanSettings::pulse_length, 65535.0f,
       "\"70000\" is limited (a pulse duration is at most 65535 \xB5s)", "the pulse duration is set to ", " \xB5s"},
      {143, "100", &ScanSettings::pulse_length, 100.0f, "", nullptr, ""},
      {120, "5000", &ScanSettings::pulse_dz, 1000.0f,
       "\"5000\" is limited (a pulse lift is at most 1000 \xC5 within the Z range)", "the pulse lift is set to +",
       " \xC5"},
      {120, "-3000", &ScanSettings::pulse_dz, -1000.0f,
       "\"-3000\" is limited (a pulse lift is at least -1000 \xC5 within the Z range)", "the pulse lift is set to ",
       " \xC5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes.Clear();
    test::TypeKeysIntoField(Control<QLineEdit>(advanced, c.id), c.typed);
    EXPECT_EQ(g_scanSettings.*c.value, c.kept);
    ExpectLimitedSaid(boxes, Text(advanced, c.id), c.message, c.set, c.unit);
  }
  boxes.Clear();
  test::TypeKeysIntoField(Control<QLineEdit>(advanced, 1123), "-5");
  EXPECT_EQ(g_scanSettings.auto_optimize_period, 1);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "\"-5\" is limited (a period is at least 1 s): the period is set to 1 s.");
  boxes.Clear();
  Type(advanced, 1123, "1e12");
  EXPECT_EQ(g_scanSettings.auto_optimize_period, 1000000000) << "limited, not wrapped to the other end";
  ASSERT_EQ(boxes.Boxes().size(), 1u);
}

// A gain of 0 shows "OFF" in its field (a logarithmic scale shows "OFF" for a value of 0 or less).
// The field takes back its own text: "OFF" typed over it again, in any case or with blanks, or the
// field left unchanged, is no refusal: no message, the gain stays off and nothing is sent. "OFF" in
// the other gain's field, which shows 2.0, is text that is no number there and is refused.
TEST_F(ServoWindowTest, AGainFieldTakesBackTheOffItShows)
{
  TestMessageService boxes;
  ScopedMessageService scopedBoxes{boxes};
  g_bufferTable[0]->i_servo_gain = 0.0f;
  page->Refresh();
  ASSERT_EQ(Text(page, 114), "OFF");
  const std::string otherShown = Text(page, 115);
  struct Case {
    int id;
    const char* typed;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {114, "OFF", {}},
      {114, "off", {}},
      {114, " OFF ", {}},
      {115, "OFF", {"\"OFF\" is not a number: the field keeps " + otherShown + "."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes.Clear();
    Type(page, c.id, c.typed);
    std::vector<std::string> shown;
    for (const MessageBoxRequest& box : boxes.Boxes()) shown.push_back(box.text);
    EXPECT_EQ(shown, c.messages);
    EXPECT_EQ(Text(page, 114), "OFF");
    EXPECT_EQ(Text(page, 115), otherShown);
  }
  boxes.Clear();
  Q_EMIT Control<QLineEdit>(page, 114)->editingFinished();  // left unchanged
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(g_bufferTable[0]->i_servo_gain, 0.0f);
  EXPECT_EQ(g_bufferTable[0]->p_servo_gain, 2.0f);
  EXPECT_TRUE(log.empty());
}

// The Servo Offset value button asks INPUT REQUEST for the offset in the shown unit, preset with
// the one shown: 10 nm for a Z centre of 12 V (20 V range, 50 A/V, nm). A typed 30 nm goes out as
// 30 / 50 x 10 + 20 / 2 = 16 V; Cancel, an empty box and text that is no number send nothing and
// leave 10 nm shown, and the last two are refused with the message every value field gives; in the
// view-only state the button asks nothing. The controller answers with the offset in force, which
// it may hold within a range of its own: an offset held by the program or by the controller is
// said once the controller has answered, with the offset then shown (18 V is 40 nm), or with the
// one the field keeps when the answer is the offset shown before.
TEST_F(ServoWindowTest, TheOffsetButtonAsksForTheOffsetAndSendsOnlyATypedNumber)
{
  TestDialogService dialogs;
  ScopedDialogService dialogScope{dialogs};
  QPushButton* button = Control<QPushButton>(page, 140);
  ASSERT_NE(button, nullptr);
  // What the operator does in the box: the button that closes it and the text typed before.
  auto Reply = [](int result, const char* typed) {
    DialogReply reply;
    reply.result = result;
    reply.typed = typed;
    return reply;
  };
  // The offset of 0 to 20 V (the Z range) shows as -50 to 50 nm (5 nm a volt about the middle).
  const struct {
    const char* label;
    DialogReply reply;
    std::vector<std::string> sent;
    float zBias;
    std::vector<std::string> told;
    const char* shown;
    float answer = std::numeric_limits<float>::quiet_NaN();  // the offset the controller answers with
  } cases[] = {
      {"a number",
       Reply(1, "30"),
       {"DefineFloatParameter(0, 'z', 16)", "DefineDataSources()"},
       16.0f,
       {},
       "30.0",
       16.0f},
      {"Cancel after typing", Reply(27, "30"), {}, 12.0f, {}, "10.0"},
      {"closed after typing", Reply(2, "30"), {}, 12.0f, {}, "10.0"},
      {"an empty box", Reply(1, ""), {}, 12.0f, {"\"\" is not a number: the field keeps 10.0."}, "10.0"},
      {"no number", Reply(1, "abc"), {}, 12.0f, {"\"abc\" is not a number: the field keeps 10.0."}, "10.0"},
      {"a number with a slip", Reply(1, "30x"), {}, 12.0f, {"\"30x\" is not a number: the field keeps 10.0."}, "10.0"},
      {"beyond the range",
       Reply(1, "1e9"),
       {"DefineFloatParameter(0, 'z', 20)", "DefineDataSources()"},
       20.0f,
       {"\"1e9\" is limited (a servo offset is at most 50 nm): the servo offset is set to +50.0 nm."},
       "50.0",
       20.0f},
      {"beyond the controller's range",
       Reply(1, "1e9"),
       {"DefineFloatParameter(0, 'z', 20)", "DefineDataSources()"},
       18.0f,
       {"\"1e9\" is limited (a servo offset is at most 40 nm): the servo offset is set to +40.0 nm."},
       "40.0",
       18.0f},
      {"within the range, beyond the controller's",
       Reply(1, "48"),
       {"DefineFloatParameter(0, 'z', 19.6)", "DefineDataSources()"},
       18.0f,
       {"\"48\" is limited (a servo offset is at most 40 nm): the servo offset is set to +40.0 nm."},
       "40.0",
       18.0f},
      {"the controller keeps the offset",
       Reply(1, "1e9"),
       {"DefineFloatParameter(0, 'z', 20)", "DefineDataSources()"},
       12.0f,
       {"\"1e9\" is limited (a servo offset is at most 10 nm): the field keeps 10.0."},
       "10.0",
       12.0f},
      {"beyond a float",
       Reply(1, "-1e39"),
       {"DefineFloatParameter(0, 'z', 0)", "DefineDataSources()"},
       0.0f,
       {"\"-1e39\" is limited (a servo offset is at least -50 nm): the servo offset is set to -50.0 nm."},
       "-50.0",
       0.0f},
  };
  for (const auto& c : cases) {
    for (int b = 0; b < MaxBuffers; ++b) g_bufferTable[b]->z_bias = 12.0f;
    page->Refresh();
    log.clear();
    dialogs.dialogs.clear();
    boxes.Clear();
    dialogs.QueueReply(c.reply);
    button->click();
    ASSERT_EQ(dialogs.dialogs.size(), 1u) << c.label;
    EXPECT_EQ(dialogs.dialogs[0].kind, DialogKind::InputRequest) << c.label;
    EXPECT_EQ(dialogs.dialogs[0].title, "Tarvix") << c.label;
    EXPECT_EQ(dialogs.dialogs[0].text, "Please enter a new value for the Servo Offset.") << c.label;
    EXPECT_EQ(dialogs.dialogs[0].answer, "10.000000") << c.label;
    EXPECT_EQ(log, c.sent) << c.label;
    if (!std::isnan(c.answer)) {
      // Nothing is said of a typed number before the controller's answer, which comes as the
      // reply pump hands it over.
      EXPECT_TRUE(boxes.Boxes().empty()) << c.label;
      for (int b = 0; b < MaxBuffers; ++b) g_bufferTable[b]->z_bias = c.answer;
      page->ShowControllerServoOffset();
    }
    EXPECT_EQ(g_bufferTable[0]->z_bias, c.zBias) << c.label;
    EXPECT_EQ(button->text().toStdString(), c.shown) << c.label;
    std::vector<std::string> told;
    for (const MessageBoxRequest& box : boxes.Boxes()) told.push_back(box.text);
    EXPECT_EQ(told, c.told) << c.label;
  }

  g_viewOnly = 1;
  dialogs.dialogs.clear();
  log.clear();
  button->click();
  g_viewOnly = 0;
  EXPECT_TRUE(dialogs.dialogs.empty());
  EXPECT_TRUE(log.empty());
}

// "Auto Optimize Every:" refreshes the page before it reads the period: text put into the period
// field without leaving it (a script, an assistive tool) is not taken; the stored period goes out.
TEST_F(ServoWindowTest, AutoOptimizeReadsThePeriodTheRefreshShows)
{
  g_scanSettings.auto_optimize = 0;
  g_scanSettings.auto_optimize_period = 60;
  Control<QLineEdit>(advanced, 1123)->setText(QStringLiteral("5"));
  log.clear();
  Control<QCheckBox>(advanced, 167)->click();
  EXPECT_EQ(g_scanSettings.auto_optimize, 1);
  EXPECT_EQ(g_scanSettings.auto_optimize_period, 60);
  EXPECT_EQ(Text(advanced, 1123), "60");
  EXPECT_EQ(log, std::vector<std::string>{"SendBufferParameters(0)"});
  g_scanSettings.auto_optimize = 0;
}

TEST_F(ServoWindowTest, ClearingServoOffGivesEachGroupMemberItsOwnGains)
{
  for (int b = 0; b < 3; ++b) {
    g_bufferTable[b]->Group_id = 11;
    g_bufferTable[b]->i_servo_gain = 0.5f * (b + 1);
    g_bufferTable[b]->p_servo_gain = 3.0f + b;
  }
  g_bufferTable[3]->Group_id = 12;
  g_currentBuffer = 1;
  page->Refresh();
  QCheckBox* off = Control<QCheckBox>(page, 326);
  ASSERT_NE(off, nullptr);
  EXPECT_FALSE(off->isChecked());
  off->click();
  for (int b = 0; b < 3; ++b) EXPECT_EQ(g_bufferTable[b]->i_servo_gain + g_bufferTable[b]->p_servo_gain, 0.0f) << b;
  EXPECT_EQ(Text(page, 114), "OFF");
  off->click();
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(g_bufferTable[b]->i_servo_gain, 0.5f * (b + 1)) << b;
    EXPECT_EQ(g_bufferTable[b]->p_servo_gain, 3.0f + b) << b;
  }
  EXPECT_FALSE(off->isChecked());
}

// The Buffer Assignment panel keeps the box true to the current buffer's gains, and choosing the
// tunnel current as a data source while the box is set keeps the servo off.
TEST_F(ServoWindowTest, ServoOffFollowsTheBuffersGainsAndSurvivesAChosenSource)
{
  InstallControlServices();
  frame->show();
  page->show();
  QCheckBox* off = Control<QCheckBox>(page, 326);
  ASSERT_NE(off, nullptr);
  off->click();
  ASSERT_EQ(g_bufferTable[0]->i_servo_gain + g_bufferTable[0]->p_servo_gain, 0.0f);
  // Another part gives the buffer gains again: the box follows once the panel shows the buffer.
  g_bufferTable[0]->i_servo_gain = 1.0f;
  control().ShowServoOffBox();
  EXPECT_FALSE(off->isChecked());
  g_bufferTable[0]->i_servo_gain = 0.0f;
  control().ShowServoOffBox();
  EXPECT_TRUE(off->isChecked());
  // With the box set, gains that reappeared are cleared when the current is chosen as a source.
  g_bufferTable[0]->i_servo_gain = 1.0f;
  g_bufferTable[0]->p_servo_gain = 2.0f;
  OnDataSourceSelect(2);
  EXPECT_EQ(g_bufferTable[0]->source_mode, 2);
  EXPECT_EQ(g_bufferTable[0]->i_servo_gain + g_bufferTable[0]->p_servo_gain, 0.0f);
  // Another source leaves the gains alone.
  g_bufferTable[0]->i_servo_gain = 1.0f;
  OnDataSourceSelect(1);
  EXPECT_EQ(g_bufferTable[0]->i_servo_gain, 1.0f);
  RegisterControlServices(nullptr);
}

TEST_F(ServoWindowTest, SampleOrProbeReversesTheBiasOnlyOnARealChange)
{
  g_corvan2Electronics = 1;  // the microscope applies the bias to sample or probe
  advanced->UpdateControls();
  QRadioButton* probe = Control<QRadioButton>(advanced, 1894);
  QRadioButton* sample = Control<QRadioButton>(advanced, 1893);
  ASSERT_NE(probe, nullptr);
  probe->click();
  EXPECT_EQ(g_bufferTable[0]->BiasAppliedTo, 1);
  EXPECT_EQ(g_bufferTable[0]->tip_bias, -1.5f);
  probe->click();
  EXPECT_EQ(g_bufferTable[0]->tip_bias, -1.5f) << "the same choice again changes nothing";
  sample->click();
  EXPECT_EQ(g_bufferTable[0]->BiasAppliedTo, 0);
  EXPECT_EQ(g_bufferTable[0]->tip_bias, 1.5f);
}

// What the operator reads on the Advanced page, every caption of it, so that a rename of code names
// cannot reach the screen unnoticed.
TEST_F(ServoWindowTest, AdvancedPageCaptionsAreTheOperatorsWords)
{
  auto caption = [this](int id) -> QString {
    auto* w = qobject_cast<QWidget*>(CurrentWindowService().Control(advanced, id));
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* box = qobject_cast<QGroupBox*>(w)) return box->title();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    return QStringLiteral("<no control %1>").arg(id);
  };
  const struct {
    int id;
    const char* text;  // UTF-8
  } captions[] = {
      {1892, "Bias Applied To"},
      {1893, "Sample"},
      {1894, "Probe"},
      {1895, "Pulse"},
      {110, "_||_"},
      {1896, "Bias[V]    Period[µs]     dz[Å]"},
      {1198, "Smooth Bias Adjust"},
      {1746, "Low-Pass Filter:"},
      {116, "Log"},
      {1913, "Servo Offset"},
      {167, "Auto Optimize Every:"},
      {1912, "sec"},
      {1007, "Center Servo Range"},
      {1008, "Maximize Servo Range"},
  };
  g_corvan2Electronics = 1;  // the microscope applies the bias to sample or probe
  advanced->UpdateControls();
  for (const auto& c : captions) EXPECT_EQ(caption(c.id), QString::fromUtf8(c.text)) << c.id;
  QStringList boxes;
  for (QGroupBox* box : advanced->findChildren<QGroupBox*>()) boxes << box->title();
  EXPECT_TRUE(boxes.contains(QStringLiteral("Input Stage"))) << boxes.join(u'|').toStdString();
  EXPECT_TRUE(boxes.contains(QStringLiteral("At Program Start"))) << boxes.join(u'|').toStdString();
  const QStringList filters{"none", "2 kHz", "5 kHz", "10kHz", "20kHz"}, gains{"1", "2", "4", "8", "16"};
  for (const auto& [id, items] : {std::pair{121, filters}, std::pair{122, gains}}) {
    QComboBox* combo = Control<QComboBox>(advanced, id);
    ASSERT_NE(combo, nullptr) << id;
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
    EXPECT_EQ(shown, items) << id;
  }
  // Without the choice of electrode the sample button stands for the virtual tip.
  g_corvan2Electronics = 0;
  advanced->UpdateControls();
  EXPECT_EQ(caption(1893), QStringLiteral("Virtual Tip"));
  g_corvan2Electronics = 1;
  advanced->UpdateControls();
  EXPECT_EQ(caption(1893), QStringLiteral("Sample"));
}

// The live spectroscopy pages after a change of the bias electrode or the input gain: each page
// recomputes its scale factors, and one on screen is redrawn with them afterwards; after a new
// input gain their signal-versus-time recorders rescale too.
TEST_F(ServoWindowTest, ElectrodeAndInputGainRedrawTheShownSpectroscopyPages)
{
  struct Pages : SpectroscopyServicesStandIn {
    void UpdateScaleFactors(int slot) override { asked.push_back("scale " + std::to_string(slot)); }
    void RefreshPage(int slot) override { asked.push_back("redraw " + std::to_string(slot)); }
    void RescaleRecorder(int slot) override { asked.push_back("recorder " + std::to_string(slot)); }
    std::vector<std::string> asked;
  } pages;
  RegisterSpectroscopyServices(&pages);
  QWidget point, ec;
  RegisterWindow(WindowId::PointSpectroscopyPage, &point);
  RegisterWindow(WindowId::EcPage, &ec);
  point.show();  // the electrochemistry page exists but is not on screen
  g_corvan2Electronics = 1;
  advanced->UpdateControls();
  const std::vector<std::string> expected{"scale 0", "redraw 0", "scale 1"};
  Control<QRadioButton>(advanced, 1894)->click();
  EXPECT_EQ(pages.asked, expected) << "Probe";
  pages.asked.clear();
  QComboBox* gain = Control<QComboBox>(advanced, 122);
  ASSERT_NE(gain, nullptr);
  gain->setCurrentIndex(3);
  Q_EMIT gain->activated(3);
  EXPECT_EQ(g_bufferTable[0]->Prog_inp_gain, 3);
  // The recorders plot the input through the gain as well: they take new scales (and redraw
  // themselves when on screen).
  const std::vector<std::string> withRecorders{"scale 0", "redraw 0", "recorder 0", "scale 1", "recorder 1"};
  EXPECT_EQ(pages.asked, withRecorders) << "input gain 8";
  RegisterWindow(WindowId::PointSpectroscopyPage, nullptr);
  RegisterWindow(WindowId::EcPage, nullptr);
  RegisterSpectroscopyServices(nullptr);
}

TEST_F(ServoWindowTest, ScriptPulseValuesGoThroughThePulsePage)
{
  InstallControlServices();
  automation::AutomationObject object;
  auto put = [&](const char* member, float v) {
    return object.Dispatch({automation::Kind::Put, 0, member, {automation::Value::MakeSingle(v)}}).status;
  };
  ASSERT_EQ(put("PulseBias", 2.5f), automation::kOk);
  ASSERT_EQ(put("PulseDurationMS", 1.5f), automation::kOk);
  ASSERT_EQ(put("PulseDeltaZ", 0.75f), automation::kOk);
  EXPECT_EQ(g_scanSettings.pulse_bias, 2.5f);
  EXPECT_EQ(g_scanSettings.pulse_length, 1500.0f);  // microseconds
  EXPECT_EQ(g_scanSettings.pulse_dz, 0.75f);
  // The open page shows the new values.
  EXPECT_EQ(Text(advanced, 142), "2.50");
  EXPECT_EQ(Text(advanced, 143), "1500");
  EXPECT_EQ(Text(advanced, 120), "0.75");
  EXPECT_TRUE(advanced->m_edited->IsSet());
  // The bias is limited as the page limits a typed one.
  put("PulseBias", 25.0f);
  EXPECT_EQ(g_scanSettings.pulse_bias, 10.0f);
  EXPECT_EQ(Text(advanced, 142), "10.00");
  // The lift as a typed one: within the Z range, 20 V x 50 A/V = 1000 A.
  put("PulseDeltaZ", 5000.0f);
  EXPECT_EQ(g_scanSettings.pulse_dz, 1000.0f);
  EXPECT_EQ(Text(advanced, 120), "1000.00");

  // Without the page the bias and the duration are left alone; the lift is still limited.
  delete frame;
  frame = nullptr;
  put("PulseBias", 3.0f);
  put("PulseDurationMS", 2.0f);
  put("PulseDeltaZ", -3000.0f);
  EXPECT_EQ(g_scanSettings.pulse_bias, 10.0f);
  EXPECT_EQ(g_scanSettings.pulse_length, 1500.0f);
  EXPECT_EQ(g_scanSettings.pulse_dz, -1000.0f);
  ResetAllServices();
}

// A script that sets a value and compares it with what it reads back ("If t.PulseDurationMS = 3")
// finds the value it set, though the program keeps it in other units (microseconds, volts). The
// scanner has 50 A/V, so 6 nm of servo range are 1.2 V; its offset counts from 0 V.
TEST_F(ServoWindowTest, ScriptValuesReadBackAsTheyWereSet)
{
  InstallControlServices();
  for (int b = 0; b < 4; ++b) g_bufferTable[b]->calibration.values[kCalScanPercent] = 0.0f;
  automation::AutomationObject object;
  const struct {
    const char* member;
    float value;
  } cases[] = {
      {"PulseDurationMS", 3.0f}, {"PulseDurationMS", 1.5f}, {"PulseDurationMS", 0.35f}, {"PulseDurationMS", 12.345f},
      {"PulseBias", -0.1f},      {"PulseDeltaZ", 0.3f},     {"ServoRange", 6.0f},       {"ServoRange", 12.0f},
      {"ServoRange", 42.0f},     {"ServoOffset", 3.0f},     {"ServoOffset", 21.0f},     {"ServoOffset", 47.0f},
  };
  for (const auto& c : cases) {
    const automation::Reply set =
        object.Dispatch({automation::Kind::Put, 0, c.member, {automation::Value::MakeSingle(c.value)}});
    ASSERT_EQ(set.status, automation::kOk) << c.member;
    const automation::Reply got = object.Dispatch({automation::Kind::Get, 0, c.member, {}});
    ASSERT_EQ(got.status, automation::kOk) << c.member;
    EXPECT_EQ(got.result, automation::Value::MakeSingle(c.value))
        << c.member << " set to " << c.value << " reads " << std::setprecision(9) << got.result.number;
  }
  ResetAllServices();
}

// A bias or Z offset sent from a live spectroscopy output shows on the Servo page while the page is
// in sight; a hidden page keeps what it showed. Bias slider 1000 / (2 x 10) x (10 + bias), offset
// slider 1000 / 20 x offset (maximum bias 10 V, Z range 20 V).
TEST_F(ServoWindowTest, LiveOutputValuesShowOnTheServoPageOnlyWhileItIsVisible)
{
  InstallControlServices();
  auto slider = [&](int id) {
    auto* bar = Control<QAbstractSlider>(page, id);
    return bar ? bar->value() : -1;
  };
  for (bool visible : {true, false}) {
    SCOPED_TRACE(visible ? "shown" : "hidden");
    frame->setVisible(visible);
    for (int b = 0; b < 4; ++b) {
      g_bufferTable[b]->tip_bias = 1.5f;
      g_bufferTable[b]->z_bias = 5.0f;
    }
    page->Refresh();
    ASSERT_EQ(slider(102), 575);
    ASSERT_EQ(slider(108), 250);
    SpectroscopySweepDefinition bias{};
    bias.outputChannel = '1';
    bias.liveValue = 2.5f;
    EXPECT_TRUE(ApplyLiveParameterChange(bias));
    SpectroscopySweepDefinition offset{};
    offset.outputChannel = '2';
    offset.liveValue = 12.0f;
    EXPECT_TRUE(ApplyLiveParameterChange(offset));
    EXPECT_EQ(g_bufferTable[3]->tip_bias, 2.5f);
    EXPECT_EQ(g_bufferTable[3]->z_bias, 12.0f);
    EXPECT_EQ(slider(102), visible ? 625 : 575);
    EXPECT_EQ(slider(108), visible ? 600 : 250);
  }
}

}  // namespace
}  // namespace quorra::testing
