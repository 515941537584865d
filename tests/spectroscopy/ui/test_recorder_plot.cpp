// "x vs t" as the second input of a viewer's page: its second plot shows the viewer's recording,
// and with that plot selected the page's range buttons, cursor boxes, "Min."/"Max.", spin arrows,
// clicks and the read-outs between the cursors work on the recording.
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include "../../app/ui/ui_test_env.h"
#include "../../value_field_said.h"
#include "../file_fixture.h"
#include "control/controller_state.h"
#include "platform/message_service.h"
#include "platform/number_text.h"
#include "spectroscopy/plot_layout.h"
#include "spectroscopy/ui/spectroscopy_page_controls.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/spectroscopy_plot_area.h"
#include "spectroscopy/ui/viewer_frame.h"
#include "spectroscopy/ui/xt_recorder_window.h"

namespace quorra::test {
namespace {

// Ten samples of In1 at 0.2 s (20 s retained over 100 positions, all of them shown).
constexpr float kSamples[10] = {1, 3, -2, 5, 4, 0.0005f, -6, 2, 1, 3};

class RecorderPlotTest : public FileTest {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    FileTest::SetUp();
    ASSERT_EQ(CreateViewerSlot(8, 0, 1), 1);
    frame = ViewerFrame(8);
    ASSERT_NE(frame, nullptr);
    auto* recorder = qobject_cast<CxtSpectroscopy*>(frame->Sheet()->RecorderPage());
    ASSERT_NE(recorder, nullptr);
    XtRecorder& r = recorder->Recorder();
    rec = &r;
    r.capacity = 100;
    r.retainedSeconds = 20.0f;
    r.shownCount = 100.0f;
    r.firstShown = 0.0f;
    r.currentChannel = 0;
    r.selected[0] = 1;
    r.colors[0] = 0x0000FF;  // red
    std::snprintf(r.units[0], sizeof r.units[0], "V");
    r.unitLetters[0] = 'E';
    r.lowerLimit[0] = r.displayMin[0] = -10.0f;
    r.upperLimit[0] = 10.0f;
    r.displayRange[0] = 20.0f;
    for (int i = 0; i < 10; ++i) r.samples[0][i] = {kSamples[i], -1, 0, 1};
    r.sampleCount = 10;
    r.cursors[0] = r.cursors[1] = -1;
    SpectroscopyPage& shown = frame->Page();
    shown.store_aux = 1;
    shown.aux_input_id = 99;
    shown.split_plot_id = 1;
    shown.selectedPlot = 1;
    frame->resize(900, 700);
    frame->show();
    window = frame->PageWindow();
    window->OnRefresh();
    QApplication::processEvents();
  }
  void TearDown() override
  {
    delete ViewerFrame(8);
    FileTest::TearDown();
  }
  template <class W>
  W* Named(const QString& name)
  {
    for (W* w : window->findChildren<W*>())
      if (w->accessibleName() == name) return w;
    return nullptr;
  }
  QPushButton* Button(const QString& name)
  {
    for (QPushButton* b : window->findChildren<QPushButton*>())
      if (b->accessibleName() == name || (b->accessibleName().isEmpty() && b->text() == name)) return b;
    return nullptr;
  }
  CSpectroscopyPlotArea* SecondPlot()
  {
    for (CSpectroscopyPlotArea* area : window->findChildren<CSpectroscopyPlotArea*>())
      if (area->Channel() == 1) return area;
    return nullptr;
  }
  static QString Cursor(int which) { return which == 0 ? "Cursor (Left Button)" : "Cursor (Right Button)"; }
  void Type(int which, const char* text)
  {
    QLineEdit* box = Named<QLineEdit>(Cursor(which) + " x");
    ASSERT_NE(box, nullptr);
    box->setText(text);
    Q_EMIT box->returnPressed();
  }
  // The cursor's time box and value beside it.
  std::pair<QString, QString> Readout(int which)
  {
    return {Named<QLineEdit>(Cursor(which) + " x")->text(), Named<QLabel>(Cursor(which) + " y")->text()};
  }
  int ShadedPixels()
  {
    CSpectroscopyPlotArea* plot = SecondPlot();
    QImage image(plot->size(), QImage::Format_RGB32);
    plot->render(&image);
    int shaded = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) shaded += image.pixel(x, y) == qRgb(200, 255, 255);
    return shaded;
  }
  CIVFrameNew* frame = nullptr;
  CIVSpectroscopyXY* window = nullptr;
  XtRecorder* rec = nullptr;
};

TEST_F(RecorderPlotTest, CursorsOfTheRecordingFromTypedTimesExtremesArrowsAndClicks)
{
  using Texts = std::pair<QString, QString>;
  // A typed time t lands on trunc((t + 0.01) / 0.2); the box then shows index x 0.2 s.
  Type(0, "1.0");
  EXPECT_EQ(rec->cursors[0], 5);
  EXPECT_EQ(Readout(0), Texts("1.0", "0.000")) << "0.0005 reads as 0";
  Type(1, "0.6");
  EXPECT_EQ(rec->cursors[1], 3);
  EXPECT_EQ(Readout(1), Texts("0.6", "5.000"));
  // A time beyond a float is refused and said in the unit beside the box; the cursor and its box
  // stay as they were.
  messages.Clear();
  Type(1, "1e39");
  EXPECT_EQ(rec->cursors[1], 3);
  EXPECT_EQ(Readout(1), Texts("0.6", "5.000"));
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text,
            "\"1e39\" is refused (a number is within -3.40282e+38 to 3.40282e+38): the field keeps 0.6 sec.");
  Type(0, "30");
  EXPECT_EQ(rec->cursors[0], 100) << "beyond the ring: at its end";
  EXPECT_EQ(Readout(0), Texts("invalid", ""));
  // The left cursor was placed last: "Min." and "Max." move it to -6 at 1.2 s and 5 at 0.6 s.
  Button("Min.")->click();
  EXPECT_EQ(Readout(0), Texts("1.2", "-6.000"));
  Button("Max.")->click();
  EXPECT_EQ(Readout(0), Texts("0.6", "5.000"));
  Named<QToolButton>(Cursor(0) + " step on")->click();
  EXPECT_EQ(Readout(0), Texts("0.8", "4.000"));
  Named<QToolButton>(Cursor(0) + " step back")->click();
  Named<QToolButton>(Cursor(0) + " step back")->click();
  EXPECT_EQ(Readout(0), Texts("0.4", "-2.000"));
  EXPECT_EQ(Readout(1), Texts("0.6", "5.000")) << "the other cursor stays";

  // A right click on the trace: position = (x - 51) x 100 shown / (width - 51), here 8.5 positions in.
  CSpectroscopyPlotArea* plot = SecondPlot();
  ASSERT_NE(plot, nullptr);
  ASSERT_GT(plot->width(), 200);
  const QPointF at(51 + (plot->width() - 51) * 8.5 / 100, 20);
  QMouseEvent press(QEvent::MouseButtonPress, at, plot->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  QApplication::sendEvent(plot, &press);
  EXPECT_EQ(rec->cursors[1], 8);
  EXPECT_EQ(Readout(1), Texts("1.6", "1.000"));
  EXPECT_EQ(Readout(0), Texts("0.4", "-2.000"));
}

// A time typed into the focused cursor box and finished with Enter: the box then shows the time of
// the position the cursor went to, and a refused text is said in "sec" with the cursor's time shown
// again and the cursor left where it was.
TEST_F(RecorderPlotTest, ATimeTypedWithTheBoxFocusedShowsTheCursorsTimeAfterEnter)
{
  const std::string keeps = ": the field keeps 0.6 sec.";
  const struct {
    const char* typed;
    int cursor;
    const char* shown;
    std::string said;  // empty: nothing said
  } cases[] = {
      {"-1e39", 3, "0.6", "\"-1e39\" is refused (a number is within -3.40282e+38 to 3.40282e+38)" + keeps},
      {"abc", 3, "0.6", "\"abc\" is not a number" + keeps},
      {"", 3, "0.6", "\"\" is not a number" + keeps},
      {"0.95", 4, "0.8", ""},  // trunc((0.95 + 0.01) / 0.2) = 4, at 0.8 s
  };
  QLineEdit* box = Named<QLineEdit>(Cursor(1) + " x");
  ASSERT_NE(box, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.typed + "\"");
    box->clearFocus();
    Type(1, "0.6");
    ASSERT_EQ(rec->cursors[1], 3);
    ASSERT_TRUE(TypeOverFocusedField(frame, box, c.typed));
    messages.Clear();
    PressKey(box, Qt::Key_Return);
    EXPECT_EQ(rec->cursors[1], c.cursor);
    EXPECT_EQ(box->text().toStdString(), c.shown);
    std::vector<std::string> said;
    for (const MessageBoxRequest& shown : messages.Boxes()) said.push_back(shown.text);
    EXPECT_EQ(said, c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said});
  }
}

TEST_F(RecorderPlotTest, ReadOutsBetweenTheRecordingsCursorsAndTheirArea)
{
  Type(0, "1.0");  // position 5
  Type(1, "0.6");  // position 3
  const QString names[4] = {"Sum label", "Integral label", "Time between cursors", "Integral between cursors"};
  auto readouts = [&] {
    QStringList texts;
    for (const QString& name : names) texts << Named<QLabel>(name)->text();
    return texts;
  };
  EXPECT_EQ(readouts(), QStringList({"", "", "", ""}));
  EXPECT_EQ(ShadedPixels(), 0);
  Button("Integrate")->click();
  // |3 - 5| x 0.2 s; (|5| + |4| + |0.0005|) x 0.2 s = 1.8001 V s; the integral names unit letter E.
  EXPECT_EQ(readouts(), QStringList({QString::fromUtf8("\u2211time "), QString::fromUtf8("\u222B") + "Edt ",
                                     "0.40[sec]", "1.800[V*sec]"}));
  EXPECT_GT(ShadedPixels(), 20) << "the area between the cursors is shaded";
  Type(1, "1.8");  // position 9
  EXPECT_EQ(Named<QLabel>("Time between cursors")->text(), "0.80[sec]");
  // (0.0005 + 6 + 2 + 1 + 3) x 0.2 = 2.4001
  EXPECT_EQ(Named<QLabel>("Integral between cursors")->text(), "2.400[V*sec]");
  Button("Clear integral")->click();
  EXPECT_EQ(readouts(), QStringList({"", "", "", ""}));
  EXPECT_EQ(ShadedPixels(), 0);
}

TEST_F(RecorderPlotTest, RangeButtonsActOnTheRecordingsAxes)
{
  Type(0, "1.6");  // position 8, value 1
  const PlotRangeValues before = ChannelRangeValues(frame->Page(), 1);
  struct Case {
    const char* button;
    float displayMin, displayRange, firstShown, shownCount;
  } cases[] = {
      {"Zoom+ y", -4, 10, 0, 100},    // 1 +- 20 / 4 around the left cursor's value
      {"Zoom- y", -10, 20, 0, 100},   // back to the stored level
      {"Scale y", -6, 11, 0, 100},    // the recorded -6 .. 5
      {"Reset y", -10, 20, 0, 100},   // the limits
      {"Zoom + x", -10, 20, 0, 50},   // half the positions from 8 - 25, not below 0
      {"Zoom - x", -10, 20, 0, 100},  // twice, at most the capacity
      {"Scale x", -10, 20, 0, 10},    // the recorded positions
      {"Reset x", -10, 20, 0, 100},   // the whole ring
  };
  for (const Case& c : cases) {
    QPushButton* button = Named<QPushButton>(c.button);
    ASSERT_NE(button, nullptr) << c.button;
    button->click();
    EXPECT_FLOAT_EQ(rec->displayMin[0], c.displayMin) << c.button;
    EXPECT_FLOAT_EQ(rec->displayRange[0], c.displayRange) << c.button;
    EXPECT_FLOAT_EQ(rec->firstShown, c.firstShown) << c.button;
    EXPECT_FLOAT_EQ(rec->shownCount, c.shownCount) << c.button;
  }
  const PlotRangeValues after = ChannelRangeValues(frame->Page(), 1);
  EXPECT_EQ(std::tie(after.xLow, after.xHigh, after.yLow, after.yHigh),
            std::tie(before.xLow, before.xHigh, before.yLow, before.yHigh))
      << "the second channel's own ranges stay";
}

// With the recording in the selected second plot, the pan bar stands at 1000 x the window's first
// shown position / the samples recorded, and moving it moves that window over the recording; the
// channels' own x ranges are not the ones shown and stay, also with "Adj. All" on.
TEST_F(RecorderPlotTest, PanBarMovesTheRecordingsWindow)
{
  rec->sampleCount = 80;
  rec->shownCount = 20;
  rec->firstShown = 20;
  SpectroscopyPage& shown = frame->Page();
  shown.AdjXAllPlots = 1;
  const PlotRangeValues before = ChannelRangeValues(shown, 1), firstBefore = ChannelRangeValues(shown, 0);
  window->OnRefresh();
  QScrollBar* pan = Named<QScrollBar>("Pan");
  ASSERT_NE(pan, nullptr);
  EXPECT_EQ(pan->value(), 250) << "20 of 80 samples";
  pan->setSliderPosition(500);
  EXPECT_FLOAT_EQ(rec->firstShown, 40.0f);
  EXPECT_FLOAT_EQ(rec->shownCount, 20.0f) << "the window keeps its length";
  EXPECT_EQ(pan->value(), 500);
  pan->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_FLOAT_EQ(rec->firstShown, 0.0f);
  const PlotRangeValues after = ChannelRangeValues(shown, 1);
  EXPECT_EQ(std::tie(after.xLow, after.xHigh), std::tie(before.xLow, before.xHigh));
  const PlotRangeValues first = ChannelRangeValues(shown, 0);
  EXPECT_EQ(std::tie(first.xLow, first.xHigh), std::tie(firstBefore.xLow, firstBefore.xHigh))
      << "\"Adj. All\" leaves the curves' plots to their own windows";
}

TEST_F(RecorderPlotTest, SecondInputReadOutShowsTheRecordingsPresentValue)
{
  MeterState meter{};
  meter.values[2] = 6553.6f;  // In1: meter input 2 x 20 / 65,536 = 2 V
  PublishMeterState(meter);
  frame->Page().viewOnly = 0;
  window->findChild<CSpectroscopyPageControls*>()->OnTimer();
  frame->Page().viewOnly = 1;
  float two = 2.0f;
  char nice[kNumberTextSize];
  FormatNiceValue(&two, nice);
  QLabel* live = Named<QLabel>("Live second input");
  EXPECT_EQ(live->text(), QString(nice) + " V");
  live->ensurePolished();
  EXPECT_EQ(live->palette().color(QPalette::WindowText), QColor(255, 0, 0)) << "in the channel's colour";
  PublishMeterState(MeterState{});
}

}  // namespace
}  // namespace quorra::test
