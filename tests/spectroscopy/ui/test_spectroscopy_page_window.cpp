// The live point-spectroscopy page on the offscreen platform: a sweep from its START button,
// the pump's completion message drawn, and the close question while it sweeps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

#include "../../app/ui/ui_test_env.h"
#include "../file_fixture.h"
#include "control/private_message.h"
#include "platform/cformat.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/services.h"
#include "spectroscopy/ui/spectroscopy_page_controls.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/spectroscopy_plot_area.h"

namespace quorra::test {
namespace {

class PageWindowTest : public FileTest {
 protected:
  void SetUp() override {
    quorra_test::EnsureWidgetsApp();
    FileTest::SetUp();
    ASSERT_EQ(SaveProfile(DefaultIvProfile(), root + "Plots/STM IV.pro"), 0);
    page->profileName[0] = '\0';
    g_viewMode.store(0);
    window = new CIVSpectroscopyXY(*page);
    window->show();
  }
  void TearDown() override {
    SetPrivateMessageHandler(PrivateMessageTarget::PointSpectroscopyPage, nullptr);
    delete window;
    FileTest::TearDown();
  }
  QPushButton* Button(const char* text) {
    for (QPushButton* b : window->findChildren<QPushButton*>())
      if (b->text() == QLatin1String(text)) return b;
    return nullptr;
  }
  bool ShowsLabel(const QString& text) {
    for (QLabel* l : window->findChildren<QLabel*>())
      if (l->text() == text) return true;
    return false;
  }
  template <class W>
  W* Named(const QString& name) {
    for (W* w : window->findChildren<W*>())
      if (w->accessibleName() == name) return w;
    return nullptr;
  }
  CSpectroscopyPlotArea* PlotOf(int channel) {
    // The plot area has no meta-object of its own, so it is told apart by its real type.
    for (QWidget* child : window->findChildren<QWidget*>())
      if (auto* area = dynamic_cast<CSpectroscopyPlotArea*>(child); area && area->Channel() == channel) return area;
    return nullptr;
  }
  CIVSpectroscopyXY* window = nullptr;
};

TEST_F(PageWindowTest, ParameterFieldsAreBoundedAndMoveTheirBars) {
  QLineEdit* from = Named<QLineEdit>("From");
  QScrollBar* fromBar = Named<QScrollBar>("From bar");
  ASSERT_NE(from, nullptr);
  ASSERT_NE(fromBar, nullptr);
  ASSERT_EQ(page->output_high, 1.0f);
  from->setText("5");
  Q_EMIT from->editingFinished();
  EXPECT_NEAR(page->output_low, 0.999f, 1e-6) << "kept below the end";
  EXPECT_NEAR(from->text().toFloat(), 0.999f, 1e-6);
  EXPECT_EQ(fromBar->value(), 549) << "0.999 within -10 .. 10";
  Q_EMIT fromBar->sliderMoved(0);  // the thumb dragged to the left end
  EXPECT_EQ(page->output_low, -10.0f);
  EXPECT_EQ(from->text().toFloat(), -10.0f);
  // An arrow moves by the fine step of the allowed span (20 V: 0.01); a page step moves nothing.
  fromBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_FLOAT_EQ(page->output_low, -9.99f);
  fromBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_FLOAT_EQ(page->output_low, -9.99f);
  EXPECT_EQ(fromBar->value(), 0) << "-9.99 within -10 .. 10";
  // The I-V profile has a single output: the other two rows are not offered.
  EXPECT_TRUE(Named<QLineEdit>("Output 1")->isVisibleTo(window));
  EXPECT_FALSE(Named<QLineEdit>("Output 2")->isVisibleTo(window));
  EXPECT_FALSE(Named<QLineEdit>("Output 3")->isVisibleTo(window));
}

TEST_F(PageWindowTest, SweepFromStartIsDrawnWhenTheCurveArrives) {
  EXPECT_STREQ(page->profileName, "STM IV") << "a page without a profile takes the first listed";
  ASSERT_NE(Button("START"), nullptr);
  Button("START")->click();
  ASSERT_TRUE(controller.fast.has_value());
  EXPECT_EQ(controller.fast->command, 1);
  EXPECT_EQ(page->sweepRunning, 1);
  EXPECT_TRUE(ShowsLabel("Plot: no data"));

  // What the pump does with a fast curve: it stores the curve, marks it pending and posts.
  for (int i = 0; i < page->data_channels; ++i) {
    page->buffers[0].points[i].y = 0.01f * i;
    page->buffers[0].points[i].valid = 1;
  }
  page->sweep.curvePending[0] = 1;
  PrivateMessage message;
  message.wParam = 0;
  message.lParam = 0;
  PostPrivateMessage(PrivateMessageTarget::PointSpectroscopyPage, message);
  QApplication::processEvents();
  EXPECT_EQ(page->sweepRunning, 0) << "a single sweep ends with its curve";
  EXPECT_EQ(page->sweep.sweepCounters[0], 2);
  EXPECT_TRUE(ShowsLabel("Current vs Bias plot. Bias sweep: -1.00 to 1.00 V"));
  EXPECT_TRUE(ShowsLabel("Sweeps: 2"));
}

TEST_F(PageWindowTest, ClosingWhileSweepingAsksAndKeepsTheSweepOnNo) {
  Button("START")->click();
  ASSERT_EQ(page->sweepRunning, 1);
  messages.QueueAnswer(kIdNo);
  window->close();
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text, "Do you want to stop sweeping ?");
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(page->sweepRunning, 1);
  window->show();
  messages.QueueAnswer(kIdYes);
  window->close();
  EXPECT_EQ(page->sweepRunning, 0);
  EXPECT_EQ(controller.fast->command, 0);
}

QString EditText(QWidget* window, const char* name) {
  for (QLineEdit* e : window->findChildren<QLineEdit*>())
    if (e->accessibleName() == QLatin1String(name)) return e->text();
  return "(no edit)";
}

void ClickAt(CSpectroscopyPlotArea* plot, float x, Qt::MouseButton button) {
  const CSpectroscopyPlotArea::Drawn& d = plot->LastDrawn();
  const int px = d.area.left() + 1 + int((x - d.xLow) * (d.area.width() - 1) / (d.xHigh - d.xLow));
  const QPointF at(px, d.area.center().y());
  QMouseEvent press(QEvent::MouseButtonPress, at, plot->mapToGlobal(at), button, button, Qt::NoModifier);
  QApplication::sendEvent(plot, &press);
}

TEST_F(PageWindowTest, ClicksOnTheCurvePlaceTheCursorsWithTheirReadoutsAndLine) {
  page->data_channels = 200;
  for (int i = 0; i < 200; ++i) {
    SpectroscopyPoint& p = page->buffers[0].points[i];
    p.x = 0.01f * static_cast<float>(i - 100);
    p.y = 0.5f * p.x + 1.0f;
    p.valid = 1;
  }
  window->OnRefresh();
  CSpectroscopyPlotArea* plot = nullptr;
  // The plot area has no meta-object of its own, so it is told apart by its real type.
  for (QWidget* child : window->findChildren<QWidget*>())
    if (auto* area = dynamic_cast<CSpectroscopyPlotArea*>(child); area && area->Channel() == 0) plot = area;
  ASSERT_NE(plot, nullptr);
  plot->grab();  // drawn once, so the click maps through the ranges shown
  ClickAt(plot, 0.5f, Qt::LeftButton);
  ClickAt(plot, -0.5f, Qt::RightButton);
  EXPECT_NEAR(page->cursors[0], 150, 1);
  EXPECT_NEAR(page->cursors[1], 50, 1);
  const SpectroscopyPoint& left = page->buffers[0].points[page->cursors[0]];
  EXPECT_EQ(EditText(window, "Cursor (Left Button) x").toStdString(), FormatC("%4.3f", double(left.x)));
  EXPECT_EQ(EditText(window, "Equation of fictional line between cursors"), "0.500x+1.00");

  page->first_channel = 0;
  for (QPushButton* b : window->findChildren<QPushButton*>())
    if (b->text() == "Max.") b->click();
  EXPECT_EQ(page->cursors[1], 199) << "the right cursor was placed last and goes to the largest y";
  EXPECT_EQ(EditText(window, "Cursor (Right Button) x"), "0.990");
}

TEST_F(PageWindowTest, YZoomIsWhatThePlotShows) {
  CSpectroscopyPlotArea* plot = PlotOf(0);
  ASSERT_NE(plot, nullptr);
  page->cursors[0] = -1;  // no cursor point: the range shrinks about its centre
  page->input_low = -10;
  page->input_high = 10;
  ASSERT_NE(Named<QPushButton>("Zoom+ y"), nullptr);
  Named<QPushButton>("Zoom+ y")->click();
  plot->grab();
  EXPECT_EQ(plot->LastDrawn().yLow, -5.0f);
  EXPECT_EQ(plot->LastDrawn().yHigh, 5.0f);
  Named<QPushButton>("Reset y")->click();
  plot->grab();
  EXPECT_EQ(plot->LastDrawn().yLow, page->yLimitLow[0]);
  EXPECT_EQ(plot->LastDrawn().yHigh, page->yLimitHigh[0]);
}

TEST_F(PageWindowTest, IntegrateShowsTheAreaBetweenTheCursorsWithItsSigns) {
  page->data_channels = 200;
  for (int i = 0; i < 200; ++i) page->buffers[0].points[i] = {0.01f * float(i - 100), 2.0f, 0, 0, {}, 1};
  page->cursors[0] = 10;
  page->cursors[1] = 20;
  window->OnRefresh();
  EXPECT_EQ(Named<QLabel>("Integral between cursors")->text(), "") << "blank until Integrate";
  QCheckBox* baseline = nullptr;
  for (QCheckBox* box : window->findChildren<QCheckBox*>())
    if (box->text() == "Baseline") baseline = box;
  ASSERT_NE(baseline, nullptr);
  baseline->toggle();  // as an assistive tool toggles it, without a click
  EXPECT_EQ(page->baseline_rel, 1);
  ASSERT_TRUE(Button("Integrate")->isEnabled());
  Button("Integrate")->click();
  EXPECT_EQ(page->IntegrateOn, 1);
  EXPECT_EQ(Named<QLabel>("Sum label")->text(), QString::fromUtf8("\u2211time "));
  EXPECT_TRUE(Named<QLabel>("Integral label")->text().startsWith(QChar(0x222B)));
  // Eleven points of y 2 over 0.1 V: 22 x 0.1 / 10.
  EXPECT_TRUE(Named<QLabel>("Integral between cursors")->text().startsWith("0.220["));
  // The area between the cursors and the zero line is shaded, outside it the plot is not.
  CSpectroscopyPlotArea* plot = PlotOf(0);
  const QImage picture = plot->grab().toImage();
  const CSpectroscopyPlotArea::Drawn& d = plot->LastDrawn();
  auto pixel = [&](float x, float y) {
    const int px = d.area.left() + 1 + int((x - d.xLow) * (d.area.width() - 1) / (d.xHigh - d.xLow));
    const int py = d.area.bottom() - int((y - d.yLow) * d.area.height() / (d.yHigh - d.yLow));
    return picture.pixelColor(px, py);
  };
  EXPECT_EQ(pixel(-0.85f, 1.0f), QColor(200, 255, 255));
  EXPECT_NE(pixel(-0.5f, 1.0f), QColor(200, 255, 255)) << "right of the right cursor";
  EXPECT_NE(pixel(-0.85f, 3.0f), QColor(200, 255, 255)) << "above the curve";
  Named<QPushButton>("Clear integral")->click();
  EXPECT_EQ(page->IntegrateOn, 0);
  EXPECT_EQ(Named<QLabel>("Integral between cursors")->text(), "");
}

TEST_F(PageWindowTest, ViewOnlyLayoutKeepsPlotsCursorsAndBuffersAndMovesTheSweepInformation) {
  QWidget* information = Named<QWidget>("Sweep information");
  ASSERT_NE(information, nullptr);
  QWidget* controlsColumn = information->parentWidget();
  page->viewOnly = 1;
  window->OnRefresh();
  for (const char* hidden : {"Time per point", "From", "Points per sweep", "Profile", "Smoothing", "active"})
    EXPECT_FALSE(Named<QWidget>(hidden)->isVisibleTo(window)) << hidden;
  EXPECT_FALSE(Button("START")->isVisibleTo(window));
  for (const char* kept : {"Y low", "X high", "Buffer", "Cursor (Left Button) x", "Load associated image",
                           "Find associated image", "Zoom+ y", "Previous buffers", "Sweep information"})
    EXPECT_TRUE(Named<QWidget>(kept)->isVisibleTo(window)) << kept;
  EXPECT_NE(information->parentWidget(), controlsColumn) << "under the plots";
  EXPECT_GT(information->mapTo(window, QPoint()).y(), PlotOf(0)->mapTo(window, QPoint()).y());

  page->viewOnly = 0;
  window->OnRefresh();
  EXPECT_TRUE(Button("START")->isVisibleTo(window));
  EXPECT_TRUE(Named<QWidget>("Time per point")->isVisibleTo(window));
  EXPECT_TRUE(Named<QWidget>("Profile")->isVisibleTo(window));
  EXPECT_EQ(information->parentWidget(), controlsColumn);
}

TEST_F(PageWindowTest, OverlayCountOnlyForPreviousBuffersAndScalePutsTheSweepOnTheAxis) {
  QLineEdit* count = Named<QLineEdit>("Previous buffers");
  ASSERT_NE(count, nullptr);
  EXPECT_FALSE(count->isEnabled()) << "no overlay";
  Button("Overlay")->click();
  EXPECT_TRUE(count->isEnabled());
  for (QRadioButton* radio : window->findChildren<QRadioButton*>())
    if (radio->text() == "Selection") radio->click();
  EXPECT_FALSE(count->isEnabled()) << "a selection of buffers is no count";

  page->output_low = -0.5f;
  page->output_high = 0.25f;
  page->out_dspl_low = -1;
  page->out_dspl_high = 1;
  Named<QCheckBox>("Scale sweep range")->toggle();
  EXPECT_EQ(page->simult_scale, 1);
  EXPECT_EQ(page->out_dspl_low, -0.5f);
  EXPECT_EQ(page->out_dspl_high, 0.25f);
}

TEST_F(PageWindowTest, ActiveSwitchedOnSetsOutputOneToTheCursorsPointAtOnce) {
  page->data_channels = 200;
  for (int i = 0; i < 200; ++i) page->buffers[0].points[i] = {0.01f * float(i - 100), 1.0f, 0, 0, {}, 1};
  page->cursors[0] = 150;  // x 0.5
  QCheckBox* active = Named<QCheckBox>("active");
  ASSERT_NE(active, nullptr);
  ASSERT_NE(GetOutput1Value(*page), 0.5f);
  active->toggle();
  EXPECT_EQ(page->active_cursor, 1);
  EXPECT_FLOAT_EQ(GetOutput1Value(*page), 0.5f);
  EXPECT_EQ(Named<QLineEdit>("Output 1")->text().toFloat(), 0.5f) << "the field shows the new value";
  page->cursors[0] = 50;
  active->toggle();  // switched off: the output stays
  EXPECT_FLOAT_EQ(GetOutput1Value(*page), 0.5f);
}

TEST_F(PageWindowTest, LeftClickOnTheColourColumnTogglesTheBufferOfTheCell) {
  CSpectroscopyPageControls* controls = window->findChild<CSpectroscopyPageControls*>();
  ASSERT_NE(controls, nullptr);
  QWidget column;
  column.resize(20, 400);
  controls->AttachColorColumn(&column);
  int refreshes = 0;
  QObject::connect(controls, &CSpectroscopyPageControls::refreshRequested, [&] { ++refreshes; });
  auto press = [&](int y, Qt::MouseButton button) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(10, y), column.mapToGlobal(QPointF(10, y)), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(&column, &event);
  };
  page->overlayFlags[1] = 0;
  press(6 + 13 + 5, Qt::LeftButton);  // in the cell of B
  EXPECT_EQ(page->overlayFlags[1], 1);
  EXPECT_EQ(refreshes, 1);
  press(6 + 13 + 5, Qt::RightButton);
  EXPECT_EQ(page->overlayFlags[1], 1) << "only the left button";
  press(3, Qt::LeftButton);
  EXPECT_EQ(refreshes, 1) << "above the first cell";
}

class ViewerCommands : public SpectroscopyServicesStandIn {
 public:
  void SaveData(int slot, int buffer, bool askName) override {
    calls.push_back(FormatC("save %d %d %d", slot, buffer, askName ? 1 : 0));
  }
  void OpenDataCommand(int slot) override { calls.push_back(FormatC("open %d", slot)); }
  void PrintViewer(int slot, bool recorderPage) override { calls.push_back(FormatC("print %d %d", slot, recorderPage ? 1 : 0)); }
  std::vector<std::string> calls;
};

TEST_F(PageWindowTest, FileToolsGoToThePagesViewerAndSaveAsksForANameOnlyWithoutOne) {
  ViewerCommands viewer;
  RegisterSpectroscopyServices(&viewer);
  auto trigger = [&](const char* caption) {
    for (QToolBar* bar : window->findChildren<QToolBar*>())
      for (QAction* action : bar->actions())
        if (action->text() == QLatin1String(caption)) action->trigger();
  };
  page->currentBuffer = 2;
  trigger("&Save");
  std::strcpy(page->fileNames[2], "iv002");
  trigger("&Save");
  trigger("Save As");
  trigger("&Open");
  trigger("Print...");
  RegisterSpectroscopyServices(nullptr);
  EXPECT_EQ(viewer.calls, (std::vector<std::string>{"save 0 2 1", "save 0 2 0", "save 0 2 1", "open 0", "print 0 0"}));
}

}  // namespace
}  // namespace quorra::test
