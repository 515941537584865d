// The signal-versus-time page on the offscreen platform: recording from its buttons with the
// published meter record, Delete's question, the time-base buttons and the names of its controls.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "../../app/ui/ui_test_env.h"
#include "../../file_write_failure.h"
#include "../../platform/ui/typed_file_dialog.h"
#include "../../platform/ui/typed_save_check.h"
#include "../file_fixture.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/color_table.h"
#include "data/data_folder.h"
#include "data/settings_names.h"
#include "display/services.h"
#include "platform/cformat.h"
#include "platform/file_dialog_service.h"
#include "platform/message_service.h"
#include "platform/ui/window_service_qt.h"
#include "platform/window_registry.h"
#include "platform/window_service.h"
#include "spectroscopy/page_files.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/services.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/xt_recorder_window.h"
#include "spectroscopy/xt_recorder.h"
#include "spectroscopy/xt_recorder_file.h"

namespace quorra::test {
namespace {

class RecorderWindowTest : public FileTest {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    FileTest::SetUp();
    g_viewMode.store(0);
    ResetControllerState();
    window = new CxtSpectroscopy(0, 0);
    window->show();
  }
  void TearDown() override
  {
    delete window;
    ResetControllerState();
    FileTest::TearDown();
  }
  QtWindowService windows_;
  ScopedWindowService scopedWindows_{windows_};

  // Limits -10 .. 10 with the window -5 .. 5; one sample a second over 1,000 s, 200 shown.
  void SetAxes()
  {
    XtRecorder& rec = window->Recorder();
    const int s = rec.currentChannel;
    rec.lowerLimit[s] = -10.0f;
    rec.upperLimit[s] = 10.0f;
    rec.displayMin[s] = -5.0f;
    rec.displayRange[s] = 10.0f;
    rec.capacity = 1000;
    rec.retainedSeconds = 1000.0f;
    rec.firstShown = 0.0f;
    rec.shownCount = 200.0f;
    window->Refresh();
  }

  template <typename T>
  T* Control(const char* text)
  {
    for (T* c : window->findChildren<T*>())
      if (c->text() == QLatin1String(text)) return c;
    return nullptr;
  }
  void PublishInput(float in1Volts)
  {
    MeterState m{};
    m.values[2] = in1Volts * 65536.0f / 20.0f;  // In1 records meter input 2 x 20 / 65,536
    PublishMeterState(m);
  }
  CxtSpectroscopy* window = nullptr;
};

TEST_F(RecorderWindowTest, ButtonsRecordTheMeterValuesTickByTick)
{
  XtRecorder& rec = window->Recorder();
  ASSERT_NE(Control<QPushButton>("START"), nullptr);
  Control<QPushButton>("START")->click();
  EXPECT_TRUE(window->TimerArmed());
  PublishInput(1.5f);
  window->OnTimer();
  PublishInput(-2.0f);
  window->OnTimer();
  EXPECT_EQ(rec.writeIndex, 2);
  EXPECT_FLOAT_EQ(ValueAt(rec, 0, 0), 1.5f);
  EXPECT_FLOAT_EQ(ValueAt(rec, 0, 1), -2.0f);
  EXPECT_FALSE(Control<QPushButton>("START")->isEnabled());
  EXPECT_TRUE(Control<QPushButton>("STOP")->isEnabled());

  Control<QPushButton>("STOP")->click();
  window->OnTimer();
  EXPECT_EQ(rec.writeIndex, 2);  // the timer runs on without recording
  EXPECT_TRUE(Control<QPushButton>("CONT.")->isEnabled());
  Control<QPushButton>("CONT.")->click();
  window->OnTimer();
  EXPECT_EQ(rec.writeIndex, 3);  // continued where it stopped

  // In VIEW mode the tick disables all three.
  g_viewMode.store(1);
  window->OnTimer();
  for (const char* b : {"START", "STOP", "CONT."}) EXPECT_FALSE(Control<QPushButton>(b)->isEnabled()) << b;
  g_viewMode.store(0);
}

// Counts the style sheets and texts set on a window's controls.
class ControlChanges : public QObject {
 public:
  int count = 0;
  explicit ControlChanges(QWidget* window)
  {
    for (QWidget* w : window->findChildren<QWidget*>()) w->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* e) override
  {
    if (e->type() == QEvent::StyleChange || e->type() == QEvent::EnabledChange) ++count;
    return QObject::eventFilter(object, e);
  }
};

TEST_F(RecorderWindowTest, HiddenRecorderRecordsAndShowsItsStateWhenShownAgain)
{
  XtRecorder& rec = window->Recorder();
  Control<QPushButton>("START")->click();
  PublishInput(1.5f);
  window->OnTimer();
  QLabel* elapsed = nullptr;
  for (QLabel* l : window->findChildren<QLabel*>())
    if (l->accessibleName() == QLatin1String("Elapsed Time")) elapsed = l;
  ASSERT_NE(elapsed, nullptr);
  const QString elapsedShown = elapsed->text();

  // Hidden: two more samples, then the sweeps stop; the controls are left as they were.
  window->hide();
  ControlChanges changes(window);
  PublishInput(-2.0f);
  window->OnTimer();
  PublishInput(-3.0f);
  window->OnTimer();
  window->StopRecording();
  window->OnTimer();
  EXPECT_EQ(rec.writeIndex, 3);
  EXPECT_FLOAT_EQ(ValueAt(rec, 0, 2), -3.0f);
  EXPECT_EQ(changes.count, 0);
  EXPECT_EQ(elapsed->text(), elapsedShown);

  // Shown again: stopped with data, three periods elapsed.
  window->show();
  EXPECT_TRUE(Control<QPushButton>("START")->isEnabled());
  EXPECT_FALSE(Control<QPushButton>("STOP")->isEnabled());
  EXPECT_TRUE(Control<QPushButton>("CONT.")->isEnabled());
  EXPECT_EQ(elapsed->text().toStdString(), FormatC("%5.1f sec", 3.0 * SamplePeriod(rec)));
}

// Delete asks its question, while recording or stopped, also about samples a file already holds:
// No keeps every sample, Yes empties the recorder (and a recording one records on).
TEST_F(RecorderWindowTest, DeleteAsksBeforeItRemovesDataAndNoKeepsIt)
{
  struct Case {
    const char* what;
    bool recording, saved;
    const char* question;  // null: none
  };
  const Case cases[] = {
      {"stopped, never saved", false, false, "This will remove all data.\nDo you want to proceed?"},
      {"recording", true, false, "This will remove all data and restart the sweep.\nDo you want to proceed?"},
      {"stopped, saved to a file", false, true, "This will remove all data.\nDo you want to proceed?"},
  };
  XtRecorder& rec = window->Recorder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.Clear();
    window->OnTimer();  // the idle recorder's tick enables START
    ASSERT_TRUE(Control<QPushButton>("START")->isEnabled());
    Control<QPushButton>("START")->click();
    PublishInput(1.5f);
    window->OnTimer();
    if (!c.recording) Control<QPushButton>("STOP")->click();
    if (c.saved) {
      ASSERT_EQ(window->SaveFile(root + "kept.xt1", true), 0);
    }
    ASSERT_TRUE(HasData(rec, -1));

    if (c.question) {
      messages.QueueAnswer(kIdNo);
      Control<QPushButton>("Delete")->click();
      ASSERT_EQ(messages.Boxes().size(), 1u);
      EXPECT_EQ(messages.Boxes()[0].text, c.question);
      EXPECT_TRUE(HasData(rec, -1));
      EXPECT_FLOAT_EQ(ValueAt(rec, 0, 0), 1.5f);
      EXPECT_EQ(rec.recording, c.recording ? 1 : 0);
      messages.QueueAnswer(kIdYes);
    }
    Control<QPushButton>("Delete")->click();
    EXPECT_EQ(messages.Boxes().size(), c.question ? 2u : 0u);
    EXPECT_FALSE(HasData(rec, -1));
    EXPECT_EQ(rec.recording, c.recording ? 1 : 0);
    if (rec.recording) Control<QPushButton>("STOP")->click();
  }
}

// A recorder whose timer never ran shows no live value and leaves its buttons as they are; either
// time-base button arms it, also the one of the base in force (1 s on a new recorder). The button
// of the base in force does the base's steps again: retained seconds from the capacity, the shown
// count scaled (x5 for 200 ms, x0.2 for 1 s) and the view back at the first sample.
TEST_F(RecorderWindowTest, TimeBaseButtonOfTheBaseInForceArmsTheTimer)
{
  XtRecorder& rec = window->Recorder();
  ASSERT_FALSE(window->TimerArmed());
  ASSERT_FLOAT_EQ(SamplePeriod(rec), 1.0f) << "a new recorder samples every second";
  struct Press {
    const char* button;
    float period, retained, shown;
  };
  const float capacity = static_cast<float>(rec.capacity);
  rec.shownCount = 100;
  const Press presses[] = {
      {"1 s", 1.0f, capacity, 20.0f},
      {"200 ms", 0.2f, capacity * 0.2f, 100.0f},
      {"200 ms", 0.2f, capacity * 0.2f, 500.0f},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(p.button);
    rec.firstShown = 7;
    Control<QRadioButton>(p.button)->click();
    EXPECT_TRUE(window->TimerArmed());
    EXPECT_FLOAT_EQ(rec.retainedSeconds, p.retained);
    EXPECT_FLOAT_EQ(SamplePeriod(rec), p.period);
    EXPECT_FLOAT_EQ(rec.shownCount, p.shown);
    EXPECT_FLOAT_EQ(rec.firstShown, 0.0f);
  }
}

// In5 of an electrochemistry recorder is scaled with the calibration of the live point-spectroscopy
// page: +-(conversion x 20 x 0.5) at gain 1, here +-30 from that page's 3, not +-1000 from the
// electrochemistry page's own 100.
TEST_F(RecorderWindowTest, ElectrochemistryRecorderScalesIn5WithThePointPagesCalibration)
{
  ScopedImageBuffer image;  // input-stage gain 1
  auto ec = std::make_unique<SpectroscopyPage>();
  SetUpPageForKind(*page, 0, 0);
  SetUpPageForKind(*ec, 1, 1);
  page->convers_coeff = 3.0f;
  ec->convers_coeff = 100.0f;
  SpectroscopyPage* kept[2] = {g_spectroscopyPages[0], g_spectroscopyPages[1]};
  g_spectroscopyPages[0] = page.get();
  g_spectroscopyPages[1] = ec.get();
  CxtSpectroscopy recorder(1, 3);
  recorder.show();
  const XtRecorder& rec = recorder.Recorder();
  ASSERT_NE(rec.units[4][0], 'V');
  for (QPushButton* b : recorder.findChildren<QPushButton*>())
    if (b->text() == QLatin1String("Acquisition Control")) b->click();
  EXPECT_FLOAT_EQ(rec.lowerLimit[4], -30.0f);
  EXPECT_FLOAT_EQ(rec.upperLimit[4], 30.0f);
  g_spectroscopyPages[0] = kept[0];
  g_spectroscopyPages[1] = kept[1];
}

// With "Adjust All Channels" a slot whose zoomed window would be narrower than its smallest range
// ends the zoom: no further slots and no redraw, so the value axis still shows the window it
// showed, although In1's window went on to its cursor's value +- 2.5 (a quarter of the range).
TEST_F(RecorderWindowTest, ValueZoomInStoppedByTheSmallestRangeIsNotRedrawn)
{
  XtRecorder& rec = window->Recorder();
  rec.currentChannel = 0;
  SetAxes();
  Control<QCheckBox>("Adjust All Channels ")->click();
  ASSERT_EQ(rec.adjustAll, 1);
  for (int s : {0, 1, 2}) {
    rec.lowerLimit[s] = -10.0f;
    rec.upperLimit[s] = 10.0f;  // the smallest range 20 x 0.0001 = 0.002
    rec.displayMin[s] = -5.0f;
    rec.displayRange[s] = 10.0f;
  }
  rec.displayMin[1] = -1.0f;
  rec.displayRange[1] = 0.003f;  // halved about the cursor: 0.0015
  rec.recording = 1;
  PublishInput(1.0f);
  window->OnTimer();
  rec.recording = 0;
  rec.cursors[0] = 0;
  window->Refresh();
  QLineEdit* low = nullptr;
  QLineEdit* high = nullptr;
  for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
    if (e->accessibleName() == QLatin1String("display minimum")) low = e;
    if (e->accessibleName() == QLatin1String("display maximum")) high = e;
  }
  ASSERT_TRUE(low && high);
  const QString shownLow = low->text(), shownHigh = high->text();
  ASSERT_EQ(shownLow.toFloat(), -5.0f);
  Control<QPushButton>("Zoom In")->click();
  EXPECT_FLOAT_EQ(rec.displayMin[0], -1.5f);
  EXPECT_FLOAT_EQ(rec.displayRange[0], 5.0f);
  EXPECT_FLOAT_EQ(rec.displayRange[1], 0.003f);
  EXPECT_EQ(rec.zoomDepth[2], 0) << "no slot after the one that stopped";
  EXPECT_EQ(low->text().toStdString(), shownLow.toStdString());
  EXPECT_EQ(high->text().toStdString(), shownHigh.toStdString());
}

TEST_F(RecorderWindowTest, ValueAxisLabelsStandWholeLeftOfTheAxis)
{
  // The value axis stands 50 pixels in; its labels end 6 pixels left of it. A label that runs
  // past the plot's left edge leaves pixels in the first two columns, where nothing else draws.
  struct Case {
    float low, range;
  };
  const Case cases[] = {{-38.11f, 0.04f}, {-12.3456f, 0.0008f}, {-99000.0f, 198000.0f}, {250.5f, 0.05f}};
  XtRecorder& rec = window->Recorder();
  rec.currentChannel = 4;
  rec.colors[4] = 0x000000FF;  // pure red
  const QRgb red = qRgb(255, 0, 0);
  // The leftmost label column; the first two columns are counted in edge.
  auto leftmostLabel = [&](float low, float range, int& edge) {
    rec.displayMin[4] = low;
    rec.displayRange[4] = range;
    QImage image(700, 600, QImage::Format_RGB32);
    image.fill(QColor(0xE6, 0xE6, 0xE6));
    {
      QPainter p(&image);
      window->PaintPlot(p, image.size(), false);
    }
    int leftmost = 44;
    edge = 0;
    for (int y = 0; y < 600 - 31; ++y)
      for (int x = 0; x < 44; ++x)
        if (image.pixel(x, y) == red) {
          edge += x < 2;
          leftmost = std::min(leftmost, x);
        }
    return leftmost;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.low);
    int edge = 0;
    EXPECT_LT(leftmostLabel(c.low, c.range, edge), 44) << "labels are drawn";
    EXPECT_EQ(edge, 0);
  }
  // Labels are right-aligned at the axis: the minus sign of values below 0 reaches further left.
  int edge = 0;
  EXPECT_LT(leftmostLabel(-38.11f, 0.04f, edge), leftmostLabel(38.07f, 0.04f, edge));
}

TEST_F(RecorderWindowTest, ValueAxisLabelAtThePlotsTopStandsWholeOrNotAtAll)
{
  // The value axis has no unit and reaches the plot's top edge, so that the tick at its top end
  // carries a label. Every label drawn is as tall as the others, and none begins in the top row.
  XtRecorder& rec = window->Recorder();
  rec.currentChannel = 4;
  rec.colors[4] = 0x000000FF;  // pure red
  const QRgb red = qRgb(255, 0, 0);
  const struct {
    float low, range;
  } cases[] = {{0.0f, 100.0f},   {0.0f, 100.2f}, {0.0f, 100.5f},    {0.0f, 101.0f},
               {-10.0f, 20.05f}, {0.0f, 1.005f}, {-500.0f, 1510.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    rec.displayMin[4] = c.low;
    rec.displayRange[4] = c.range;
    QImage image(700, 600, QImage::Format_RGB32);
    image.fill(QColor(0xE6, 0xE6, 0xE6));
    {
      QPainter p(&image);
      window->PaintPlot(p, image.size(), false);
    }
    // Rows holding label pixels, left of the ticks, grouped into one band per label.
    std::vector<std::pair<int, int>> bands;  // first row, height
    for (int y = 0; y < 600; ++y) {
      bool labelRow = false;
      for (int x = 0; x < 44 && !labelRow; ++x) labelRow = image.pixel(x, y) == red;
      if (!labelRow) continue;
      if (!bands.empty() && bands.back().first + bands.back().second == y)
        ++bands.back().second;
      else
        bands.push_back({y, 1});
    }
    ASSERT_GE(bands.size(), 2u) << "labels are drawn";
    EXPECT_GT(bands.front().first, 0) << "a label begins in the top row";
    const int height = bands[bands.size() / 2].second;
    for (const auto& band : bands) EXPECT_EQ(band.second, height) << "label at row " << band.first;
  }
}

// The axis panels are range bars: the display window's ends in the value fields by the field
// format with the bars over the limits (an end beyond them reads "Range" at the bar's end), the
// title in the slot's colour; the shown span of 200 s on four decades from 1 s at
// log10(200) x 250 = 575.
TEST_F(RecorderWindowTest, AxisPanelsAreRangeBars)
{
  XtRecorder& rec = window->Recorder();
  const int s = rec.currentChannel;
  rec.colors[s] = 0x0000C8;  // red, as 0x00BBGGRR
  SetAxes();
  auto field = [&](const char* name) {
    for (QLineEdit* e : window->findChildren<QLineEdit*>())
      if (e->accessibleName() == QLatin1String(name)) return e->text().toStdString();
    return std::string("(none)");
  };
  auto bar = [&](const char* name) {
    for (QAbstractSlider* b : window->findChildren<QAbstractSlider*>())
      if (b->accessibleName() == QLatin1String(name)) return b->value();
    return -1;
  };
  EXPECT_EQ(field("display minimum"), "-5.0000");
  EXPECT_EQ(field("display maximum"), "5.0000");
  EXPECT_EQ(bar("display minimum bar"), 250);
  EXPECT_EQ(bar("display maximum bar"), 750);
  EXPECT_EQ(field("shown time span"), "200.000");
  EXPECT_EQ(bar("shown time span bar"), 575);
  PixelMapWidget* title = nullptr;
  for (PixelMapWidget* p : window->findChildren<PixelMapWidget*>())
    if (p->accessibleName().startsWith(QLatin1String("Y Axis: ["))) title = p;
  ASSERT_NE(title, nullptr);
  const QImage image = title->Image();
  int red = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) red += (image.pixel(x, y) & 0xFFFFFF) == 0xC80000u;
  EXPECT_GT(red, 10);

  rec.displayMin[s] = 8.0f;  // the top at 18, past the upper limit
  window->Refresh();
  EXPECT_EQ(field("display minimum"), "8.0000");
  EXPECT_EQ(bar("display minimum bar"), 900);
  EXPECT_EQ(field("display maximum"), "Range");
  EXPECT_EQ(bar("display maximum bar"), 1000);
}

TEST_F(RecorderWindowTest, AxisScrollBarsStepByTheirArrowsAndKeys)
{
  // Limits -10 .. 10 (value step 0.5, a window of 10 steps by 0.05); one sample a second over
  // 1,000 s (time step 5 s); 200 samples shown (span step 2).
  XtRecorder& rec = window->Recorder();
  const int s = rec.currentChannel;
  auto reset = [&] { SetAxes(); };
  auto bar = [&](const char* name) {
    for (QAbstractSlider* b : window->findChildren<QAbstractSlider*>())
      if (b->accessibleName() == QLatin1String(name)) return b;
    return static_cast<QAbstractSlider*>(nullptr);
  };
  using A = QAbstractSlider::SliderAction;
  const struct {
    const char* bar;
    A action;
    float displayMin, displayRange, firstShown, shownCount;
  } cases[] = {
      {"display minimum bar", A::SliderSingleStepAdd, -4.5f, 9.5f, 0, 200},
      {"display minimum bar", A::SliderSingleStepSub, -5.5f, 10.5f, 0, 200},
      {"display minimum bar", A::SliderPageStepAdd, -5.0f, 10.0f, 0, 200},
      {"display maximum bar", A::SliderSingleStepSub, -5.0f, 9.5f, 0, 200},
      {"display maximum bar", A::SliderSingleStepAdd, -5.0f, 10.5f, 0, 200},
      {"display maximum bar", A::SliderPageStepSub, -5.0f, 10.0f, 0, 200},
      {"value axis position", A::SliderSingleStepSub, -4.95f, 10.0f, 0, 200},  // up
      {"value axis position", A::SliderSingleStepAdd, -5.05f, 10.0f, 0, 200},
      {"value axis position", A::SliderPageStepAdd, -5.0f, 10.0f, 0, 200},
      {"time axis position", A::SliderSingleStepAdd, -5.0f, 10.0f, 5, 200},
      {"time axis position", A::SliderPageStepAdd, -5.0f, 10.0f, 0, 200},
      {"shown time span bar", A::SliderSingleStepAdd, -5.0f, 10.0f, 0, 202},
      {"shown time span bar", A::SliderSingleStepSub, -5.0f, 10.0f, 0, 198},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bar) + " " + std::to_string(int(c.action)));
    reset();
    QAbstractSlider* b = bar(c.bar);
    ASSERT_NE(b, nullptr);
    b->triggerAction(c.action);
    EXPECT_FLOAT_EQ(rec.displayMin[s], c.displayMin);
    EXPECT_FLOAT_EQ(rec.displayRange[s], c.displayRange);
    EXPECT_FLOAT_EQ(rec.firstShown, c.firstShown);
    EXPECT_FLOAT_EQ(rec.shownCount, c.shownCount);
  }
  // The limit bars run 0 .. 1,000 over the limits and show where the window stands.
  reset();
  bar("display minimum bar")->triggerAction(A::SliderPageStepAdd);
  EXPECT_EQ(bar("display minimum bar")->value(), 250);
  bar("display minimum bar")->triggerAction(A::SliderSingleStepAdd);
  EXPECT_EQ(bar("display minimum bar")->value(), 275);
  // The thumb still moves the display minimum to its position.
  QAbstractSlider* minimum = bar("display minimum bar");
  minimum->setSliderDown(true);
  minimum->setSliderPosition(600);
  minimum->setSliderDown(false);
  EXPECT_FLOAT_EQ(rec.displayMin[s], 2.0f);
  EXPECT_FLOAT_EQ(rec.displayMin[s] + rec.displayRange[s], 5.0f);
}

// A number typed beyond what a field takes is held at the end it passed, the field shows the value
// kept and a message says why and what was set (or that the field keeps a value already at that
// end): the display window stays within the limits and at least the
// minimum range wide, the shown span within 1 s and the seconds retained, a cursor time within
// the recording at both ends. Before anything is recorded a cursor has nothing to point at: a time
// is refused and the field shows "invalid". Text that is no number is refused as in every field.
TEST_F(RecorderWindowTest, ANumberTypedBeyondAFieldsRangeIsHeldAndSaid)
{
  // Limits -10 .. 10 V, window -5 .. 5 V (minimum range 20 x 0.0001 = 0.002 V); one sample a
  // second over 1,000 s.
  XtRecorder& rec = window->Recorder();
  const int s = rec.currentChannel;
  const auto field = [this](const char* name) {
    for (QLineEdit* e : window->findChildren<QLineEdit*>())
      if (e->accessibleName() == QLatin1String(name)) return e;
    return static_cast<QLineEdit*>(nullptr);
  };
  const struct {
    const char* field;
    const char* typed;
    std::function<float()> stored;
    float kept;
    const char* said;             // the message before ": the field keeps ...", or nullptr
    bool recorded = true;         // slot s holds a sample at every position
    const char* shows = nullptr;  // a kept text that is no number
    const char* set = nullptr;    // what was set, before the field's text; nullptr: the field keeps it
    const char* unit = "";
    int cursorAt = 5;  // both cursors' positions before
  } cases[] = {
      {"display minimum", "-50", [&] { return rec.displayMin[s]; }, -10.0f,
       "\"-50\" is limited (the display minimum is at least -10 V)", true, nullptr, "the display minimum is set to ",
       " V"},
      {"display minimum", "1e12", [&] { return rec.displayMin[s]; }, 4.998f,
       "\"1e12\" is limited (the display minimum is at most 4.998 V)", true, nullptr, "the display minimum is set to ",
       " V"},
      {"display minimum", "-2", [&] { return rec.displayMin[s]; }, -2.0f, nullptr},
      {"display maximum", "1e12", [&] { return rec.displayMin[s] + rec.displayRange[s]; }, 10.0f,
       "\"1e12\" is limited (the display maximum is at most 10 V)", true, nullptr, "the display maximum is set to ",
       " V"},
      {"display maximum", "-7", [&] { return rec.displayMin[s] + rec.displayRange[s]; }, -4.998f,
       "\"-7\" is limited (the display maximum is at least -4.998 V)", true, nullptr, "the display maximum is set to ",
       " V"},
      {"display maximum", "ten", [&] { return rec.displayMin[s] + rec.displayRange[s]; }, 5.0f,
       "\"ten\" is not a number"},
      {"shown time span", "1e12", [&] { return rec.shownCount; }, 1000.0f,
       "\"1e12\" is limited (a shown span is at most 1000 s)", true, nullptr, "the shown span is set to ", " s"},
      {"shown time span", "0.25", [&] { return rec.shownCount; }, 1.0f,
       "\"0.25\" is limited (a shown span is at least 1 s)", true, nullptr, "the shown span is set to ", " s"},
      {"shown time span", "300", [&] { return rec.shownCount; }, 300.0f, nullptr},
      {"Cursor (Left Button)", "-5", [&] { return float(rec.cursors[0]); }, 0.0f,
       "\"-5\" is limited (a cursor time is at least 0 s)", true, nullptr, "the cursor time is set to ", " s"},
      {"Cursor (Left Button)", "-9", [&] { return float(rec.cursors[0]); }, 0.0f,
       "\"-9\" is limited (a cursor time is at least 0 s)", true, nullptr, nullptr, "", 0},
      {"Cursor (Left Button)", "1e12", [&] { return float(rec.cursors[0]); }, 999.0f,
       "\"1e12\" is limited (a cursor time is at most 999.0 s)", true, nullptr, "the cursor time is set to ", " s"},
      {"Cursor (Right Button)", "12.3", [&] { return float(rec.cursors[1]); }, 12.0f, nullptr},
      {"Cursor (Left Button)", "-5", [&] { return float(rec.cursors[0]); }, 1000.0f,
       "\"-5\" is refused (there is no recording yet)", false, "invalid"},
      {"Cursor (Left Button)", "1e12", [&] { return float(rec.cursors[0]); }, 1000.0f,
       "\"1e12\" is refused (there is no recording yet)", false, "invalid"},
      {"Cursor (Right Button)", "12.3", [&] { return float(rec.cursors[1]); }, 1000.0f,
       "\"12.3\" is refused (there is no recording yet)", false, "invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    SetAxes();
    std::snprintf(rec.units[s], sizeof rec.units[s], "V");
    ClearSamples(rec);
    for (int i = 0; i < rec.capacity; ++i) rec.samples[s][i] = XtSample{1.0f, -1, -1, c.recorded ? 1u : 0u};
    rec.cursors[0] = rec.cursors[1] = c.cursorAt;
    window->Refresh();
    QLineEdit* edit = field(c.field);
    ASSERT_NE(edit, nullptr);
    messages.Clear();
    edit->setText(QString::fromLatin1(c.typed));
    Q_EMIT edit->editingFinished();
    EXPECT_FLOAT_EQ(c.stored(), c.kept);
    std::vector<std::string> said;
    for (const auto& box : messages.Boxes()) said.push_back(box.text);
    if (c.shows) {
      EXPECT_EQ(edit->text().toStdString(), c.shows);
      EXPECT_EQ(said, std::vector<std::string>{std::string(c.said) + ": the field shows \"" + c.shows + "\"."});
    } else if (c.said) {
      EXPECT_NE(edit->text(), QString::fromLatin1(c.typed));
      const std::string shown = edit->text().trimmed().toStdString();
      const std::string tail = c.set ? c.set + shown + c.unit : "the field keeps " + shown;
      EXPECT_EQ(said, std::vector<std::string>{std::string(c.said) + ": " + tail + "."});
    } else {
      EXPECT_TRUE(said.empty()) << said.front();
    }
  }
}

TEST_F(RecorderWindowTest, IntegrateCaptionsItsReadOutsInTheirFixedColours)
{
  SetFixedColors();
  XtRecorder& rec = window->Recorder();
  const int s = rec.currentChannel;
  std::snprintf(rec.units[s], sizeof rec.units[s], "V");
  rec.unitLetters[s] = 'V';  // the integral names the slot's unit letter
  for (int i = 0; i < 10; ++i) {
    rec.samples[s][i].value = 1.0f;
    rec.samples[s][i].valid = 1;
  }
  rec.cursors[0] = 2;
  rec.cursors[1] = 6;
  auto shows = [&](const QString& text) {
    for (QLabel* label : window->findChildren<QLabel*>())
      if (label->text() == text && label->isVisibleTo(window)) return true;
    return false;
  };
  EXPECT_FALSE(shows(QStringLiteral("\u2211time ")));
  Control<QPushButton>("INTEGRATE")->click();
  EXPECT_TRUE(shows(QStringLiteral("\u2211time ")));
  EXPECT_TRUE(shows(QStringLiteral("\u222BVdt ")));
  // The time in fixed colour 243 on 250, the integral in 244 on 249.
  const struct {
    const char* name;
    int text, background;
  } readouts[] = {{"time between the cursors", 243, 250}, {"integral between the cursors", 244, 249}};
  for (const auto& r : readouts) {
    SCOPED_TRACE(r.name);
    QLabel* label = nullptr;
    for (QLabel* l : window->findChildren<QLabel*>())
      if (l->accessibleName() == QLatin1String(r.name)) label = l;
    ASSERT_NE(label, nullptr);
    ASSERT_FALSE(label->text().isEmpty());
    const QImage shot = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(QColor(shot.pixel(0, 0)), QColor(ColorTableRgb(r.background)));
    label->ensurePolished();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(ColorTableRgb(r.text)));
  }
}

TEST_F(RecorderWindowTest, LiveRecorderTakesItsLimitsWhenFirstOpenedNotWhenMade)
{
  // Start-up makes the live recorder before the calibration is known (conversion 0).
  SetUpPageForKind(*page, 0, 0);
  SpectroscopyPage* kept = g_spectroscopyPages[0];
  g_spectroscopyPages[0] = page.get();
  page->convers_coeff = 0.0f;
  CxtSpectroscopy live(0, 0);
  page->convers_coeff = 2.0f;
  live.show();
  const XtRecorder& rec = live.Recorder();
  ASSERT_NE(rec.units[4][0], 'V');
  // In5 in physical units: +-(conversion x 20 x 0.5) at gain 1, and the default window -10 .. 10 fits.
  EXPECT_FLOAT_EQ(rec.lowerLimit[4], -20.0f);
  EXPECT_FLOAT_EQ(rec.upperLimit[4], 20.0f);
  EXPECT_FLOAT_EQ(rec.displayMin[4], -10.0f);
  EXPECT_FLOAT_EQ(rec.displayRange[4], 20.0f);
  g_spectroscopyPages[0] = kept;
}

// The image window's position icons as the recorder asks for them.
class IconLog : public DisplayServicesStandIn {
 public:
  void ShowXtPositionIcon(bool show, double imageId, int row) override { Log("first", show, imageId, row); }
  void ShowXtPositionIconAlt(bool show, double imageId, int row) override { Log("second", show, imageId, row); }
  std::vector<std::string> calls;

 private:
  void Log(const char* icon, bool show, double imageId, int row)
  {
    calls.push_back(FormatC("%s %s %.2f %d", icon, show ? "show" : "hide", imageId, row));
  }
};

TEST_F(RecorderWindowTest, LeftCursorAndImageLinesShowTheRecordersIconOnTheImageWindow)
{
  IconLog icons;
  RegisterDisplayServices(&icons);
  InitBufferRecords();
  g_bufferTable[3]->image_id_ole = 45000.5;
  g_bufferTable[3]->image_id_alt = 0.0;
  struct Case {
    int kind;
    const char* action;  // "left", "right", "line 12", "line 40"
    std::vector<std::string> expected;
    int leftCursor;
  } cases[] = {
      {0, "left", {"second show 45000.50 20"}, 2},
      {1, "left", {"first show 45000.50 20"}, 2},
      {0, "right", {}, -2},
      {0, "line 15", {"second show 45000.50 15"}, 2},  // recorded between lines 10 and 20
      {0, "line 40", {"second hide 45000.50 40"}, -1},
      {1, "line 40", {"first show 45000.50 40"}, -1},
  };
  for (const Case& c : cases) {
    CxtSpectroscopy page(c.kind, 7);
    XtRecorder& rec = page.Recorder();
    rec.currentChannel = 0;
    rec.recording = 1;
    // Ticks during a scan of buffer 3's frame at lines 0, 10, 20 and 30.
    for (int line = 0; line <= 30; line += 10) {
      XtTickInput in;
      in.scanning = 1;
      in.frameTime = 45000.5;
      in.scanLine = line;
      RecordTick(rec, in);
    }
    rec.recording = 0;
    icons.calls.clear();
    const std::string action = c.action;
    if (action == "left")
      page.SetCursorIndex(0, 2);
    else if (action == "right")
      page.SetCursorIndex(1, 2);
    else
      page.MarkImageLineTime(3, std::stoi(action.substr(5)));
    EXPECT_EQ(icons.calls, c.expected) << c.kind << " " << c.action;
    if (c.leftCursor != -2) {
      EXPECT_EQ(rec.cursors[0], c.leftCursor) << c.kind << " " << c.action;
    }
  }
  RegisterDisplayServices(nullptr);
}

TEST_F(RecorderWindowTest, ControlsWithoutTextCarryAccessibleNames)
{
  std::vector<QWidget*> unnamed;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    const bool textless = qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSlider*>(w) ||
                          qobject_cast<QComboBox*>(w) ||
                          (qobject_cast<QAbstractButton*>(w) && qobject_cast<QAbstractButton*>(w)->text().isEmpty());
    if (textless && w->accessibleName().isEmpty()) unnamed.push_back(w);
  }
  EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " controls without a name, first "
                               << unnamed.front()->metaObject()->className();
}

// A recording that cannot be saved ("Save As") is said with the file and the system's reason;
// the recording stays unsaved and a file that was there stays byte for byte.
TEST_F(RecorderWindowTest, ARecordingThatCannotBeSavedIsSaidAndStaysUnsaved)
{
  const DataFolder keptFolder = g_dataFolder;
  CxtSpectroscopy* live = CreateLiveRecorder(0, nullptr);
  XtRecorder& rec = live->Recorder();
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  WriteBytes(root + "plain", "a file, not a folder");
  struct Case {
    const char* what;
    std::string path;
    bool oldFile;
    std::string reason;
  } cases[] = {
      {"a folder that is a file", root + "plain/run.xt1", false, "Not a directory"},
      {"a full disk", root + "run.xt1", true, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.Clear();
    rec.saved = 0;
    if (c.oldFile) WriteBytes(c.path, "old recording");
    dialogs.QueueAccept({c.path});
    {
      std::unique_ptr<FileSizeLimit> full = c.oldFile ? std::make_unique<FileSizeLimit>(16) : nullptr;
      live->OnSaveAs();
    }
    ASSERT_FALSE(messages.Boxes().empty());
    EXPECT_EQ(messages.Boxes().back().text, "Unable to save file.\nUnable to write " + c.path + ": " + c.reason);
    EXPECT_EQ(rec.saved, 0) << "the recording is not saved";
    if (c.oldFile) {
      EXPECT_EQ(ReadBytes(c.path), "old recording");
    }
  }
  delete live;
  ResetAllServices();
  g_dataFolder = keptFolder;
}

// Save As and Open take the recording a name stands for: the proposed name, one typed without
// ".xt1", and the file's name in another letter case with and without its suffix all reach
// rec1.XT1. Save As asks once, naming rec1.XT1, and Yes replaces it without a second file; Open
// reads it back without a word.
TEST_F(RecorderWindowTest, SaveAsAndOpenTakeTheRecordingANameStandsFor)
{
  const DataFolder keptFolder = g_dataFolder;
  std::snprintf(g_dataFolder.drive, sizeof g_dataFolder.drive, "%s", "");
  std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s", root.c_str());
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  XtRecorder& rec = window->Recorder();
  const auto files = [this] {
    return QDir(QString::fromStdString(root)).entryList({QStringLiteral("*.xt1")}, QDir::Files);
  };
  const char* const typedNames[] = {nullptr, "rec1", "REC1.xt1", "Rec1"};  // nullptr: the proposed name
  for (const char* typed : typedNames) {
    SCOPED_TRACE(typed ? typed : "the proposed name");
    WriteBytes(root + "rec1.XT1", "old recording");
    const auto queue = [&](std::vector<QMessageBox::StandardButton> answers) {
      std::snprintf(rec.fileName, sizeof rec.fileName, "%s", typed ? "other" : "rec1");
      if (typed)
        dialogs.QueueTyped(QString::fromLatin1(typed), std::move(answers));
      else
        dialogs.QueueProposed(std::move(answers));
    };
    messages.Clear();
    queue({QMessageBox::Yes});
    window->OnSaveAs();
    ASSERT_FALSE(dialogs.runs.empty());
    EXPECT_EQ(dialogs.runs.back().request.title, "Save SPS Signal vs Time File");
    EXPECT_EQ(dialogs.runs.back().boxes,
              std::vector<std::string>{"rec1.XT1 already exists.\nDo you want to replace it?"});
    EXPECT_TRUE(messages.Boxes().empty()) << messages.Boxes().front().text;
    EXPECT_NE(ReadBytes(root + "rec1.XT1"), "old recording");
    EXPECT_EQ(files(), QStringList{"rec1.XT1"});
    EXPECT_STREQ(rec.fileName, "rec1");

    queue({});
    window->OnOpen();
    EXPECT_EQ(dialogs.runs.back().request.title, "Open SPS Signal vs Time File");
    EXPECT_EQ(dialogs.runs.back().boxes, std::vector<std::string>{});
    EXPECT_EQ(dialogs.runs.back().result.paths, std::vector<std::string>{root + "rec1.XT1"});
    EXPECT_TRUE(messages.Boxes().empty()) << messages.Boxes().front().text;
    EXPECT_STREQ(rec.fileName, "rec1");
    EXPECT_EQ(files(), QStringList{"rec1.XT1"});
  }
  g_dataFolder = keptFolder;
}

// Save As asks about the file its write replaces, named as it stands, and Yes changes that file
// and no other: a name loses what follows its last "." and takes the recorder's own suffix (".xt1",
// ".xts" for the electrochemistry recorder), so "rec1.dat" and "tip3.01" replace rec1.xt1 and
// tip3.xt1; a name in the exact case of a file, or ending in the recorder's suffix, is that file
// even where another spelling stands beside it. No leaves every byte of both folders as it was.
TEST_F(RecorderWindowTest, SaveAsAsksAboutAndReplacesTheFileItWrites)
{
  const DataFolder keptFolder = g_dataFolder;
  const std::string shown = root + "data/";
  const QString other = QString::fromStdString(shown + "other");
  CxtSpectroscopy ec(1, 3);
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  struct Row {
    int kind;
    quorra_test::TypedSave save;
    std::vector<std::string> files;
  } const rows[] = {
      {0, {nullptr, {}, "rec1.xt1", true}, {"rec1.xt1"}},
      {0, {"rec1", {}, "rec1.xt1", true}, {"rec1.xt1"}},
      {0, {"rec1.dat", {}, "rec1.xt1", true}, {"rec1.xt1"}},
      {0, {"tip3.01", {}, "tip3.xt1", true}, {"tip3.xt1"}},
      {0, {"x.2024", {}, "x.xt1", true}, {"x.2024", "x.xt1"}},
      {0, {"run.XT1", {}, "run.xt1", true}, {"run.xt1"}},
      {0, {"RUN", {}, "run.xt1", true}, {"run.xt1"}},
      {0, {"REC2.XT1", {}, "REC2.XT1", true}, {"REC2.XT1", "REC2.xt1"}},
      {0, {"REC2", {}, "REC2.xt1", true}, {"REC2.XT1", "REC2.xt1"}},
      {0, {"mv.dat", other, "other/mv.xt1", true}, {"mv.xt1", "other/mv.xt1"}},
      {0, {"fresh.dat", {}, "fresh.xt1", false}, {"fresh.dat"}},
      {1, {"ec1.dat", {}, "ec1.xts", true}, {"ec1.xts"}},
      {1, {"EC2.XTS", {}, "EC2.XTS", true}, {"EC2.XTS", "EC2.xts"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.save.typed ? row.save.typed : "the proposed name");
    std::filesystem::remove_all(shown);
    ASSERT_TRUE(std::filesystem::create_directories(shown + "other"));
    for (const std::string& name : row.files) WriteBytes(shown + name, "old " + name);
    std::snprintf(g_dataFolder.drive, sizeof g_dataFolder.drive, "%s", "");
    std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s", shown.c_str());
    CxtSpectroscopy& recorder = row.kind == 1 ? ec : *window;
    std::snprintf(recorder.Recorder().fileName, sizeof recorder.Recorder().fileName, "%s", "rec1");
    recorder.Recorder().capacity = 2;  // a short file, readable where a row fails
    messages.Clear();

    quorra_test::CheckTypedSave(
        dialogs, [&] { recorder.OnSaveAs(); }, shown, row.save, "ZU RORA\n");

    EXPECT_TRUE(messages.Boxes().empty()) << messages.Boxes().front().text;
    const std::string name = std::filesystem::path(row.save.written).filename();
    EXPECT_EQ(recorder.Recorder().fileName, name.substr(0, name.rfind('.')));
  }
  std::filesystem::remove_all(shown);
  g_dataFolder = keptFolder;
}

// At the program's end the live page's epilog writes the page's and the recorder's settings into
// the preference set. A recorder settings file that cannot be written is said once: the epilog's
// words, then the file and the system's reason.
TEST_F(RecorderWindowTest, ARecorderSettingsFileThatCannotBeWrittenAtTheEndIsSaidOnce)
{
  char keptSet[sizeof g_settingsFileNames.preferenceSet];
  std::memcpy(keptSet, g_settingsFileNames.preferenceSet, sizeof keptSet);
  std::snprintf(g_settingsFileNames.preferenceSet, sizeof g_settingsFileNames.preferenceSet, "lab");
  CxtSpectroscopy* live = CreateLiveRecorder(0, nullptr);
  CreatePointSpectroscopyPage(nullptr);
  SpectroscopyPage& livePage = *g_spectroscopyPages[0];
  std::snprintf(livePage.profileName, sizeof livePage.profileName, "iv");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "Preferences/lab")));
  // A folder stands where the recorder's settings file goes.
  const std::string recorderFile = root + "Preferences/lab/iv.xt1";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(recorderFile)));
  messages.Clear();

  SavePageEpilog(livePage);

  std::vector<std::string> said;
  for (const MessageBoxRequest& box : messages.Boxes()) said.push_back(box.text);
  EXPECT_EQ(said, std::vector<std::string>{"SPS/EC Epilog: unable to save " + recorderFile + "\nUnable to write " +
                                           recorderFile + ": Is a directory"});
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(root + "Preferences/lab/iv.ivs"))) << "the page's settings";

  delete RegisteredWindow(WindowId::PointSpectroscopyViewer);
  delete RegisteredWindow(WindowId::PointSpectroscopyPage);
  g_spectroscopyPages[0] = nullptr;
  delete live;
  ResetAllServices();
  std::memcpy(g_settingsFileNames.preferenceSet, keptSet, sizeof keptSet);
}

TEST_F(RecorderWindowTest, LiveRecorderServesTheRecordingFiles)
{
  CxtSpectroscopy* live = CreateLiveRecorder(0, nullptr);
  ASSERT_EQ(LiveRecorder(0), live);
  EXPECT_TRUE(live->TimerArmed());
  CreatePointSpectroscopyPage(nullptr);
  XtRecorder& rec = live->Recorder();
  rec.selected[2] = 1;
  rec.colors[2] = 0x123456;
  spectroscopy().SaveRecorderFile(0, root + "live.xt1");
  rec.colors[2] = 0;
  rec.selected[2] = 0;
  spectroscopy().LoadRecorderFile(0, root + "live.xt1");
  EXPECT_EQ(rec.colors[2], 0x123456u);
  EXPECT_EQ(rec.selected[2], 1);

  rec.currentChannel = 2;
  rec.lowerLimit[2] = -4.0f;
  rec.upperLimit[2] = 6.0f;
  RecorderDisplayRange range;
  ASSERT_TRUE(spectroscopy().GetRecorderRange(0, range));
  EXPECT_FLOAT_EQ(range.lowerLimit, -4.0f);
  EXPECT_FLOAT_EQ(range.minimumRange, 0.001f);  // 10 x 0.0001 is raised to 0.001
  range.displayMinimum = -1.0f;
  range.displayRange = 3.0f;
  range.shownCount = 42.0f;
  spectroscopy().SetRecorderRange(0, range);
  EXPECT_FLOAT_EQ(rec.displayMin[2], -1.0f);
  EXPECT_FLOAT_EQ(rec.displayRange[2], 3.0f);
  EXPECT_FLOAT_EQ(rec.shownCount, 42.0f);

  rec.recording = 1;
  live->OnTimer();
  spectroscopy().StopSweeps();
  EXPECT_EQ(rec.recording, 0);
  ASSERT_EQ(SaveXtFile(rec, root + "data.xt1", true), 0);
  ClearSamples(rec);
  spectroscopy().LoadRecording(0, (root + "data.xt1").c_str());
  EXPECT_TRUE(HasData(rec, 2));
  EXPECT_TRUE(live->isVisible());
  // The live viewer goes with the page it holds: a viewer left behind without its page would be
  // found in the slot by the next test that makes one.
  delete RegisteredWindow(WindowId::PointSpectroscopyViewer);
  EXPECT_EQ(RegisteredWindow(WindowId::PointSpectroscopyPage), nullptr);
  g_spectroscopyPages[0] = nullptr;
  delete live;
  ResetAllServices();
}

}  // namespace
}  // namespace quorra::test
