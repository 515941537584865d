// The signal monitor and the auxiliary input/output window as the user and the heartbeat drive
// them: typed and dragged outputs reach the controller limited, the inputs show only while the
// window is visible, the monitor's scale choices travel with the buffer parameters, its gauges
// follow the servo, and the pump's trace lands in the trace area.
#include <memory>
#include <string>
#include <vector>

#include <QAccessible>
#include <QComboBox>
#include <QLCDNumber>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include "../../app/ui/ui_test_env.h"
#include "../../program_state.h"
#include "../../value_field_said.h"
#include "../servo_fixture.h"
#include "control/acquisition_timers.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/monitor_logic.h"
#include "control/services.h"
#include "control/ui/aux_io_window.h"
#include "control/ui/control_services.h"
#include "control/ui/page_controls.h"
#include "control/ui/signal_monitor.h"
#include "data/buffer_window_utils.h"
#include "data/color_table.h"
#include "data/scan_settings.h"
#include "platform/ui/linear_gauge.h"
#include "platform/window_registry.h"

namespace quorra::testing {
namespace {

class MonitorWindowTest : public ServoFixture {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    ServoFixture::SetUp();
    InstallControlServices();
    g_controllerModel = 300;
    g_scopeTraceSelector = '1';
    PublishMeterState(MeterState{});
  }
  void TearDown() override
  {
    monitor.reset();
    aux.reset();
    ResetWindowRegistry();
    PublishMeterState(MeterState{});
    g_scanSettings = ScanSettings{};
    ServoFixture::TearDown();
  }
  // The monitor shown at 400 x 500 on a white grid; the area the pump draws its trace in.
  ScopeArea ShowMonitorOnAWhiteGrid()
  {
    g_colorTable[247] = {255, 255, 255};
    monitor.reset(CreateSignalMonitor(nullptr));
    monitor->resize(400, 500);
    monitor->show();
    ScopeArea area{};
    EXPECT_TRUE(control().GetScopeArea(area));
    return area;
  }
  // A level trace at y across the middle eight tenths of the area, clear of the vertical lines.
  static void LevelTrace(const ScopeArea& area, int y, ScopePoint (&points)[3])
  {
    const int xs[3] = {area.right / 10 + 2, area.right / 2, area.right * 9 / 10 - 2};
    for (int i = 0; i < 3; ++i) points[i][0] = xs[i], points[i][1] = y;
  }
  template <typename W>
  W* Control(QWidget* parent, const char* id)
  {
    W* w = parent->findChild<W*>(QString::fromLatin1(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }

  std::unique_ptr<CScopeDlg> monitor;
  std::unique_ptr<CAuxIODlg> aux;
};

TEST_F(MonitorWindowTest, AuxOutputsAreDrivenToZeroThenLimitedFromTheEditsTheSliderAndTheSpin)
{
  aux.reset(CreateAuxIoWindow(nullptr));
  EXPECT_EQ(log, (std::vector<std::string>{"SetDac(10, 0)", "SetDac(11, 0)"}));
  log.clear();
  auto* edit1 = Control<QLineEdit>(aux.get(), "1091");
  auto* edit2 = Control<QLineEdit>(aux.get(), "1092");
  auto* slider1 = Control<QSlider>(aux.get(), "1500");
  edit1->setText(QStringLiteral("12"));
  Q_EMIT edit1->editingFinished();
  EXPECT_EQ(edit1->text(), QStringLiteral("10.00"));
  EXPECT_EQ(slider1->value(), 1000);
  edit2->setText(QStringLiteral("-12"));
  Q_EMIT edit2->editingFinished();
  EXPECT_EQ(edit2->text(), QStringLiteral("-10.00"));
  EXPECT_EQ(log, (std::vector<std::string>{"SetDac(10, 524287)", "SetDac(11, -524287)"}));
  // Text without a number is refused: nothing is sent and the stored value is shown again.
  log.clear();
  edit1->setText(QStringLiteral("abc"));
  Q_EMIT edit1->editingFinished();
  EXPECT_EQ(edit1->text(), QStringLiteral("10.00"));
  EXPECT_FLOAT_EQ(g_auxOutputs[0], 10.0f);
  EXPECT_TRUE(log.empty());

  log.clear();
  slider1->setSliderPosition(750);  // dragging the thumb
  EXPECT_EQ(edit1->text(), QStringLiteral("5.00"));
  EXPECT_FLOAT_EQ(g_auxOutputs[0], 5.0f);
  slider1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(edit1->text(), QStringLiteral("5.10"));
  EXPECT_EQ(slider1->value(), 755);
  Control<PageSpin>(aux.get(), "1090")->Stepped(-1);
  EXPECT_EQ(edit1->text(), QStringLiteral("5.00"));
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "SetDac(10, 262144)");
}

// An aux output typed beyond -10 to 10 V is held at the nearer end, and a message says so and what
// was set, or that the field keeps the output already at that end.
TEST_F(MonitorWindowTest, AnAuxOutputTypedBeyondItsRangeIsLimitedAndSaid)
{
  aux.reset(CreateAuxIoWindow(nullptr));
  const struct {
    const char* id;
    int channel;
    const char* typed;
    float kept;
    const char* said;  // the whole message, or nullptr
  } cases[] = {
      {"1091", 0, "12", 10.0f, "\"12\" is limited (an aux output is at most 10 V): the aux output is set to 10.00 V."},
      {"1092", 1, "-12", -10.0f,
       "\"-12\" is limited (an aux output is at least -10 V): the aux output is set to -10.00 V."},
      {"1092", 1, "-50", -10.0f, "\"-50\" is limited (an aux output is at least -10 V): the field keeps -10.00 V."},
      {"1091", 0, "2.5", 2.5f, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.typed);
    auto* edit = Control<QLineEdit>(aux.get(), c.id);
    boxes.Clear();
    edit->setText(QString::fromLatin1(c.typed));
    Q_EMIT edit->editingFinished();
    EXPECT_FLOAT_EQ(g_auxOutputs[c.channel], c.kept);
    std::vector<std::string> said;
    for (const auto& box : boxes.Boxes()) said.push_back(box.text);
    EXPECT_EQ(said, c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
  }
}

// "Vpos" takes any number a float holds as the vertical position, typed key by key; digits beyond
// that range are refused, not kept as the largest float: the field shows the position kept, and
// a position whose "%0.1f" runs to 39 digits is shown and said readably, as its float reads.
TEST_F(MonitorWindowTest, AVerticalPositionBeyondAFloatIsRefusedAndTheKeptOneShown)
{
  monitor.reset(CreateSignalMonitor(nullptr));
  monitor->show();
  auto* offset = Control<QLineEdit>(monitor.get(), "1561");
  const struct {
    const char* typed;
    float kept;
    const char* shown;
    const char* said;  // the whole message, or nullptr
  } cases[] = {
      {"1.5", 1.5f, "1.5", nullptr},
      {"1e39", 1.5f, "1.5",
       "\"1e39\" is refused (a number is within -3.40282e+38 to 3.40282e+38): the field keeps 1.5 div."},
      {"-1e39", 1.5f, "1.5",
       "\"-1e39\" is refused (a number is within -3.40282e+38 to 3.40282e+38): the field keeps 1.5 div."},
      {"-1e12", -1e12f, "-1e12", nullptr},
      {"3e38", 3e38f, "3e38", nullptr},
      {"1e39", 3e38f, "3e+38",
       "\"1e39\" is refused (a number is within -3.40282e+38 to 3.40282e+38): the field keeps 3e+38 div."},
      {"-3e38", -3e38f, "-3e38", nullptr},
      {"-1e39", -3e38f, "-3e+38",
       "\"-1e39\" is refused (a number is within -3.40282e+38 to 3.40282e+38): the field keeps -3e+38 div."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes.Clear();
    test::TypeKeysIntoField(offset, c.typed);
    EXPECT_FLOAT_EQ(g_scanSettings.scope_offset, c.kept);
    EXPECT_EQ(offset->text(), QString::fromLatin1(c.shown));
    std::vector<std::string> said;
    for (const auto& box : boxes.Boxes()) said.push_back(box.text);
    EXPECT_EQ(said, c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
  }
}

TEST_F(MonitorWindowTest, InputDisplaysChangeOnlyWhileTheWindowIsVisible)
{
  aux.reset(CreateAuxIoWindow(nullptr));
  MeterState m{};
  for (int i = 0; i < 12; ++i) m.values[i] = 3276.8f * (i + 1);  // meter value i reads i + 1 volts
  PublishMeterState(m);
  g_acquisitionTimers.displayActive = 1;
  g_acquisitionTimers.OnTimer(kDisplayTimer);
  EXPECT_EQ(aux->Display(1488)->value(), 0.0);
  aux->show();
  g_acquisitionTimers.OnTimer(kDisplayTimer);
  // Displays 1488 .. 1499 show meter values 2, 1, 0, 3, 4, ... 11.
  const double expected[12] = {3, 2, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(aux->Display(1488 + i)->value(), expected[i], 1e-3) << 1488 + i;
}

TEST_F(MonitorWindowTest, ScaleChoicesAreShownByModeAndTravelWithTheBufferParameters)
{
  g_bufferTable[0]->calibration.values[kCalConversion] = 10.0f;
  g_scanSettings.scope_mult = 0.3f;
  g_scanSettings.scope_hrz_div = 4;
  monitor.reset(CreateSignalMonitor(nullptr));
  monitor->OnPaint();
  auto* vertical = Control<QComboBox>(monitor.get(), "1616");
  auto* horizontal = Control<QComboBox>(monitor.get(), "1617");
  EXPECT_EQ(monitor->windowTitle(), QStringLiteral("Tunnel Signal Monitor"));
  EXPECT_EQ(Control<QLineEdit>(monitor.get(), "1618")->text(), QStringLiteral("Vert[nA/div]"));
  ASSERT_EQ(vertical->count(), 10);
  EXPECT_EQ(vertical->itemText(0), QStringLiteral(".01"));
  EXPECT_EQ(vertical->currentText(), QStringLiteral("2"));  // 0.3 is no entry: entry 6 is taken
  EXPECT_FLOAT_EQ(g_scanSettings.scope_mult, 2.0f);
  EXPECT_EQ(horizontal->count(), 5);
  EXPECT_EQ(horizontal->currentText(), QStringLiteral("2.0"));

  vertical->activated(1);
  EXPECT_FLOAT_EQ(g_scanSettings.scope_mult, 0.05f);
  EXPECT_TRUE(log.empty());
  horizontal->activated(3);
  EXPECT_EQ(g_scanSettings.scope_hrz_div, 10);
  EXPECT_EQ(log, std::vector<std::string>{"SendBufferParameters(0)"});

  log.clear();
  Control<QRadioButton>(monitor.get(), "1203")->click();
  EXPECT_EQ(g_scopeTraceSelector, '2');
  EXPECT_EQ(log, std::vector<std::string>{"SendBufferParameters(0)"});
  EXPECT_EQ(Control<QLineEdit>(monitor.get(), "1618")->text(), QStringLiteral("Vert[V/div]"));
  EXPECT_EQ(vertical->itemText(0), QStringLiteral(".005"));

  g_controllerModel = 100;
  g_bufferTable[0]->op_mode = 'A';
  g_bufferTable[0]->sub_mode = 'M';
  control().RepaintMonitor();  // hidden: nothing until it is shown
  EXPECT_EQ(horizontal->count(), 5);
  monitor->show();
  EXPECT_EQ(monitor->windowTitle(), QStringLiteral("Amplitude  Monitor"));
  EXPECT_EQ(Control<QRadioButton>(monitor.get(), "1202")->text(), QStringLiteral("Amplitude"));
  ASSERT_EQ(horizontal->count(), 1);
  EXPECT_EQ(horizontal->itemText(0), QStringLiteral("1.0"));

  auto* offset = Control<QLineEdit>(monitor.get(), "1561");
  Control<PageSpin>(monitor.get(), "1090")->Stepped(1);
  EXPECT_EQ(offset->text(), QStringLiteral("0.1"));
  offset->setText(QStringLiteral("-2.5"));
  Q_EMIT offset->editingFinished();
  EXPECT_FLOAT_EQ(g_scanSettings.scope_offset, -2.5f);
}

// Each pair of options always has one chosen: clicking the chosen one or an assistive tool's toggle
// of it leaves it chosen and the gauge and trace showing; the tool's toggle of the other chooses it.
TEST_F(MonitorWindowTest, EachOptionPairKeepsOneChosenUnderClicksAndAssistiveToggles)
{
  g_bufferTable[0]->calibration.values[11] = 50.0f;
  monitor.reset(CreateSignalMonitor(nullptr));
  monitor->show();
  monitor->OnPaint();
  const struct {
    const char *first, *second;
  } pairs[] = {{"1115", "1116"}, {"1202", "1203"}};
  auto shown = [this] {
    return monitor->ZGauge()->Caption().toStdString() + " " + std::string(1, g_scopeTraceSelector);
  };
  ASSERT_EQ(shown(), "Vz [V] 1");
  for (const auto& p : pairs) {
    auto* first = Control<QRadioButton>(monitor.get(), p.first);
    auto* second = Control<QRadioButton>(monitor.get(), p.second);
    ASSERT_TRUE(first->isChecked()) << p.first;
    const std::string before = shown();
    first->click();
    EXPECT_TRUE(first->isChecked()) << p.first << " clicked again";
    ASSERT_TRUE(quorra_test::ToggleAsAssistiveTool(first));
    EXPECT_TRUE(first->isChecked()) << p.first << " toggled";
    EXPECT_FALSE(second->isChecked()) << p.second;
    EXPECT_EQ(shown(), before) << p.first;
    ASSERT_TRUE(quorra_test::ToggleAsAssistiveTool(second));
    EXPECT_TRUE(second->isChecked()) << p.second;
    EXPECT_FALSE(first->isChecked()) << p.first;
  }
  EXPECT_EQ(shown(), "Verr[V] 2") << "both toggles reached their handlers";
  // The window's own redraw puts both pairs back from the settings, each without the other.
  g_scopeTraceSelector = '1';
  monitor->OnPaint();
  EXPECT_TRUE(Control<QRadioButton>(monitor.get(), "1202")->isChecked());
  EXPECT_FALSE(Control<QRadioButton>(monitor.get(), "1203")->isChecked());
  EXPECT_TRUE(Control<QRadioButton>(monitor.get(), "1116")->isChecked());
}

TEST_F(MonitorWindowTest, GaugesFollowTheServoAndDimWhileItIsOff)
{
  BufferRecord& r = *g_bufferTable[0];
  r.calibration.values[11] = 50.0f;
  monitor.reset(CreateSignalMonitor(nullptr));
  monitor->OnPaint();
  LinearGauge* z = monitor->ZGauge();
  EXPECT_EQ(z->Lower(), -100.0);
  EXPECT_EQ(z->TickSpacing(), 25.0);
  EXPECT_EQ(monitor->InputGauge()->Caption(), QStringLiteral("Tunnel[nA]"));

  MeterState m{};
  m.servoSignal = 42.5f;
  m.servoInputVoltage = 0.425f;
  m.zVoltage = 0.005f;
  m.servoState = 0;
  PublishMeterState(m);
  control().UpdateSignalMonitor();
  EXPECT_FLOAT_EQ(monitor->InputGauge()->Value(), 42.5f);
  EXPECT_EQ(z->PointerColor(), QColor(160, 160, 160));  // dimmed
  EXPECT_EQ(z->Value(), 0.0);

  m.servoState = 1;
  PublishMeterState(m);
  g_highVoltageOn = 1;
  control().UpdateSignalMonitor();
  EXPECT_EQ(z->PointerColor(), QColor(Qt::black));
  EXPECT_FLOAT_EQ(z->Value(), GetZbias());  // "Vz" shows the Z offset
  Control<QRadioButton>(monitor.get(), "1116")->click();
  EXPECT_EQ(z->Caption(), QStringLiteral("Verr[V]"));
  m.zVoltage = -3.25f;
  PublishMeterState(m);
  control().UpdateSignalMonitor();
  EXPECT_FLOAT_EQ(z->Value(), -3.25f);
  m.zVoltage = 0.009f;  // below 10 mV reads as 0
  PublishMeterState(m);
  control().UpdateSignalMonitor();
  EXPECT_EQ(z->Value(), 0.0);

  r.op_mode = 'A';
  control().UpdateSignalMonitor();
  EXPECT_FLOAT_EQ(monitor->InputGauge()->Value(), 0.425f);

  // A scanner without its Z range: the Vz gauge spans nothing and must still paint (no endless ticks).
  r.op_mode = 'S';
  r.calibration.values[11] = 0.0f;
  Control<QRadioButton>(monitor.get(), "1115")->click();
  monitor->OnPaint();
  EXPECT_EQ(z->Caption(), QStringLiteral("Vz [V]"));
  EXPECT_EQ(z->TickSpacing(), 0.0);
  z->resize(80, 300);
  EXPECT_FALSE(z->grab().isNull());
}

// The servo window the Servo page draws reaches the Vz gauge: kept as its window and painted along the
// scale line in its colour.
TEST_F(MonitorWindowTest, ServoWindowIsMarkedOnTheZGauge)
{
  // The fixed colours as the program sets them at start-up, so the window's colour is not the
  // black of the scale line and its pointer.
  quorra_test::ProgramState state;
  state.Keep(g_colorTable);
  SetFixedColors();
  g_bufferTable[0]->calibration.values[11] = 50.0f;  // the Vz gauge spans -100 .. 100 V
  monitor.reset(CreateSignalMonitor(nullptr));
  monitor->OnPaint();
  LinearGauge* z = monitor->ZGauge();
  EXPECT_FALSE(z->HasWindow());
  control().ShowServoWindowOnGauge(-4.0f, 4.0f, 254);
  ASSERT_TRUE(z->HasWindow());
  EXPECT_EQ(z->WindowFrom(), -4.0);
  EXPECT_EQ(z->WindowTo(), 4.0);
  EXPECT_EQ(z->WindowColor(), QColor::fromRgb(ColorTableRgb(254)));
  const QImage picture = z->grab().toImage();
  const int scaleY = z->fontMetrics().height() + 10;
  const QRgb window = z->WindowColor().rgb();
  ASSERT_NE(window, QColor(Qt::white).rgb());
  ASSERT_NE(window, QColor(Qt::black).rgb());
  // The scale is symmetric about 0 V, which lies in the middle; the window covers the scale line and
  // the two pixels below it (above it stands the value's pointer).
  EXPECT_EQ(picture.pixel(picture.width() / 2, scaleY + 1), window) << "0 V lies in the window";
  EXPECT_NE(picture.pixel(picture.width() * 3 / 4, scaleY + 1), window) << "50 V does not";
}

TEST(LinearGaugeLabels, LabelsStepEvenlyAndReachBothEndsWhereTheyFit)
{
  struct Case {
    int intervals;
    double tickPixels;
    int widest;
    int stride;
  };
  const Case cases[] = {
      {8, 40.0, 26, 1},   // room for every label
      {8, 17.5, 26, 2},   // -100 -50 0 50 100, never -100 -50 0 25 50 75
      {8, 10.0, 26, 4},   // three would not reach the upper end: four does
      {10, 10.0, 26, 5},  // nor would three or four of ten
      {8, 2.0, 26, 8},    // only the two ends
      {0, 10.0, 26, 1},   // a scale without ticks
  };
  for (const Case& c : cases)
    EXPECT_EQ(GaugeLabelStride(c.intervals, c.tickPixels, c.widest), c.stride) << c.intervals << " " << c.tickPixels;
}

TEST_F(MonitorWindowTest, AHiddenMonitorDrawsNoGridForTheMeterRepliesAndShowsTheTraceWhenShown)
{
  const ScopeArea area = ShowMonitorOnAWhiteGrid();
  ASSERT_GT(area.right, 0);
  monitor->hide();
  ScopeTraceArea* trace = monitor->TraceArea();
  const qint64 before = trace->Picture().cacheKey();
  const int y = area.bottom / 2 + 3;  // clear of the grid lines
  ScopePoint points[3];
  LevelTrace(area, y, points);
  // Three meter replies, each erasing the last trace and drawing the next, as the pump does.
  for (int reply = 0; reply < 3; ++reply) {
    control().DrawScopeTrace(points, 3, true);
    control().DrawScopeTrace(points, 3, false);
  }
  EXPECT_EQ(trace->Picture().cacheKey(), before);  // the picture was not touched

  // Shown again, the monitor shows a clean grid; the next reply draws its trace on it.
  monitor->show();
  EXPECT_EQ(trace->Picture().pixelColor(area.right / 3, area.bottom / 2), QColor(200, 200, 200));
  control().DrawScopeTrace(points, 3, true);
  control().DrawScopeTrace(points, 3, false);
  EXPECT_EQ(trace->Picture().pixelColor(area.right / 3, y), QColor(Qt::blue));
  EXPECT_EQ(trace->Picture().pixelColor(area.right / 3, y - 5), QColor(Qt::white));
}

TEST_F(MonitorWindowTest, ThePumpsTraceIsDrawnOverTheGridAndTheGridForgetsIt)
{
  const ScopeArea area = ShowMonitorOnAWhiteGrid();
  ASSERT_GT(area.right, 0);
  ScopeTraceArea* trace = monitor->TraceArea();
  EXPECT_EQ(area.right, trace->width());
  EXPECT_EQ(area.bottom, trace->height());
  const int y = area.bottom / 2 + 3;  // clear of the grid lines
  ScopePoint points[3];
  LevelTrace(area, y, points);
  control().DrawScopeTrace(points, 3, false);
  const QImage& picture = trace->Picture();
  EXPECT_EQ(picture.pixelColor(area.right / 3, y), QColor(Qt::blue));
  EXPECT_EQ(picture.pixelColor(area.right / 3, y - 5), QColor(Qt::white));
  EXPECT_EQ(picture.pixelColor(area.right / 3, area.bottom / 2), QColor(200, 200, 200));  // middle line
  control().DrawScopeTrace(points, 3, true);
  EXPECT_EQ(trace->Picture().pixelColor(area.right / 3, y), QColor(Qt::white));

  g_scopeTrace.drawn = 1;
  trace->DrawScopeGrid();
  EXPECT_EQ(g_scopeTrace.drawn, 0);
  control().HideMonitorChoices();
  for (const char* id : {"1115", "1116", "1202", "1203"})
    EXPECT_TRUE(Control<QRadioButton>(monitor.get(), id)->isHidden()) << id;
}

TEST_F(MonitorWindowTest, TheScaleListsAreNamedByTheCaptionsBesideThemNotByTheirEntries)
{
  g_scanSettings.scope_hrz_div = 4;  // entry "2.0" of the five horizontal choices
  monitor.reset(CreateSignalMonitor(nullptr));
  struct Case {
    char channel;
    const char* verticalCaption;
  };
  for (const Case c : {Case{'1', "Vert[nA/div]"}, Case{'2', "Vert[V/div]"}}) {
    // The channel is a digit character.
    // NOLINTNEXTLINE(bugprone-signed-char-misuse)
    g_scopeTraceSelector = c.channel;
    monitor->OnPaint();
    const std::pair<const char*, const char*> boxes[] = {{"1616", c.verticalCaption}, {"1617", "Horiz[ms/div]"}};
    for (const auto& [id, caption] : boxes) {
      auto* box = Control<QComboBox>(monitor.get(), id);
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
      ASSERT_NE(a, nullptr) << id;
      EXPECT_EQ(a->role(), QAccessible::ComboBox) << id;
      EXPECT_EQ(a->text(QAccessible::Name), QString::fromLatin1(caption)) << c.channel << " " << id;
      EXPECT_FALSE(box->currentText().isEmpty()) << id;
      EXPECT_EQ(a->text(QAccessible::Value), box->currentText()) << id;
      EXPECT_EQ(a->childCount(), 1) << id;  // the popup list
    }
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(Control<QComboBox>(monitor.get(), "1617"))->text(QAccessible::Value),
        QStringLiteral("2.0"));
  }
}

}  // namespace
}  // namespace quorra::testing
