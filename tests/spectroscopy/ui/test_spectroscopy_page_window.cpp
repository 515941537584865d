// The live point-spectroscopy page on the offscreen platform: a sweep from its START button,
// the pump's completion message drawn, and the close question while it sweeps; what its kind
// leaves out, the Swp and Fix buttons, the log axis controls, the pan bar, "dflt colors", the
// quick redraw of a plot and the signs of its axis labels.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

#include "../../app/ui/ui_test_env.h"
#include "../../display/text_recording_device.h"
#include "../../value_field_said.h"
#include "../file_fixture.h"
#include "commands/unsaved_work.h"
#include "control/controller_state.h"
#include "control/private_message.h"
#include "control/ui/ac_mode_window.h"
#include "control/ui/control_services.h"
#include "data/data_folder.h"
#include "data/view_only_state.h"
#include "platform/cformat.h"
#include "platform/file_dialog_service.h"
#include "platform/message_service.h"
#include "platform/number_text.h"
#include "platform/service_stand_in.h"
#include "platform/ui/window_service_qt.h"
#include "platform/ui/wrapping_band.h"
#include "platform/window_registry.h"
#include "platform/window_service.h"
#include "scripting/automation_object.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_files.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/page_tools.h"
#include "spectroscopy/parameter_controls.h"
#include "spectroscopy/plot_layout.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_data_file.h"
#include "spectroscopy/sweep_run.h"
#include "spectroscopy/ui/spectroscopy_mult_buffer.h"
#include "spectroscopy/ui/spectroscopy_page_controls.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/spectroscopy_parameter_panel.h"
#include "spectroscopy/ui/spectroscopy_plot_area.h"
#include "spectroscopy/ui/viewer_frame.h"

namespace quorra::test {
namespace {

class PageWindowTest : public FileTest {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    FileTest::SetUp();
    ASSERT_EQ(SaveProfile(DefaultIvProfile(), root + "Plots/STM IV.pro"), 0);
    page->profileName[0] = '\0';
    // The tests sweep -1 .. 1 V on the first channel alone and show it over -1 .. 1.
    page->output_low = page->out_dspl_low = -1;
    page->output_high = page->out_dspl_high = 1;
    page->store_aux = 0;
    page->aux_input_id = page->ch3_input_id = 99;
    g_viewMode.store(0);
    window = new CIVSpectroscopyXY(*page);
    window->show();
  }
  void TearDown() override
  {
    SetPrivateMessageHandler(PrivateMessageTarget::PointSpectroscopyPage, nullptr);
    g_viewOnly = 0;
    delete window;
    FileTest::TearDown();
  }
  QPushButton* Button(const char* text)
  {
    for (QPushButton* b : window->findChildren<QPushButton*>())
      if (b->text() == QLatin1String(text)) return b;
    return nullptr;
  }
  bool ShowsLabel(const QString& text)
  {
    for (QLabel* l : window->findChildren<QLabel*>())
      if (l->text() == text) return true;
    return false;
  }
  template <class W>
  W* Named(const QString& name)
  {
    for (W* w : window->findChildren<W*>())
      if (w->accessibleName() == name) return w;
    return nullptr;
  }
  // What the pump does with a fast curve of buffer A: it stores the curve (the page's curves are
  // now unsaved), marks it pending and posts.
  void DeliverCurve(float base = 0.0f)
  {
    for (int i = 0; i < page->data_channels; ++i) {
      page->buffers[0].points[i].y = base + 0.01f * i;
      page->buffers[0].points[i].valid = 1;
    }
    MarkCurvesChanged(*page);
    page->sweep.curvePending[0] = 1;
    PrivateMessage message;
    message.wParam = 0;
    message.lParam = 0;
    PostPrivateMessage(PrivateMessageTarget::PointSpectroscopyPage, message);
    QApplication::processEvents();
  }
  // Clicks the tool of the page's tool bar with this id (the one action that has a caption).
  void TriggerTool(int id)
  {
    int found = 0;
    for (WrappingBand* bar : window->findChildren<WrappingBand*>())
      for (QAction* action : bar->actions())
        if (action->data().toInt() == id && !action->text().isEmpty()) {
          action->trigger();
          ++found;
        }
    ASSERT_EQ(found, 1) << id;
  }
  CSpectroscopyPlotArea* PlotOf(int channel)
  {
    for (CSpectroscopyPlotArea* area : window->findChildren<CSpectroscopyPlotArea*>())
      if (area->Channel() == channel) return area;
    return nullptr;
  }
  // The program's one point-spectroscopy page is this one, with no electrochemistry page: what
  // Exit asks about unsaved curves is this page's.
  void MakeTheOnlySpectroscopyPage()
  {
    state.Keep(g_spectroscopyPages);
    g_spectroscopyPages[0] = page.get();
    g_spectroscopyPages[1] = nullptr;
  }
  const std::string terminate = "Terminate Program?";
  const std::string terminateUnsaved =
      "Terminate Program with unsaved data?\nThis will cause all unsaved data to be lost (SPS buffers, EC "
      "buffers, and image buffers)";
  CIVSpectroscopyXY* window = nullptr;
  QtWindowService windows_;
  ScopedWindowService scopedWindows_{windows_};
};

// The X range bar of the control groups: its title "X Axis: ..." in the bar's colour (index 254)
// above the scale of the allowed range, an axis in dark grey (48, 48, 48) from 20 pixels in to 20
// pixels before the right edge.
TEST_F(PageWindowTest, RangeBarsDrawTitleAndScaleByTheRangeSelector)
{
  QApplication::processEvents();
  QWidget* xBar = nullptr;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (w->accessibleName().startsWith(QLatin1String("X Axis: ")) && w->findChildren<PixelMapWidget*>().size() == 2)
      xBar = w;
  ASSERT_NE(xBar, nullptr);
  const QList<PixelMapWidget*> pictures = xBar->findChildren<PixelMapWidget*>();
  const QImage title = pictures[0]->Image(), scale = pictures[1]->Image();
  const uint32_t bgr = PlotIndexColor(254);
  const QRgb color = qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF) & 0xFFFFFF;
  int titlePixels = 0;
  for (int y = 0; y < title.height(); ++y)
    for (int x = 0; x < title.width(); ++x) titlePixels += (title.pixel(x, y) & 0xFFFFFF) == color;
  EXPECT_GT(titlePixels, 10);
  ASSERT_GT(scale.width(), 60);
  for (int x : {20, scale.width() / 2, scale.width() - 20}) EXPECT_EQ(scale.pixel(x, 0) & 0xFFFFFF, 0x303030u) << x;
  EXPECT_NE(scale.pixel(10, 0) & 0xFFFFFF, 0x303030u);
}

// A bias sweep's curve is named by the side its bias went to, in the X bar's title too.
TEST_F(PageWindowTest, XRangeBarNamesTheSideTheStoredCurvesBiasWentTo)
{
  page->buffers[0].points[0] = {0.5f, 1.0f, 0.5f, 0, {}, 1};
  struct Case {
    int target;
    const char* title;
  } cases[] = {{1, "X Axis: Probe Bias [V]"}, {0, "X Axis: Sample Bias [V]"}, {2, "X Axis: Bias [V]"}};
  for (const Case& c : cases) {
    page->bufferTags[0].biasTarget = c.target;
    window->OnRefresh();
    QApplication::processEvents();
    EXPECT_NE(Named<QWidget>(QString::fromLatin1(c.title)), nullptr) << c.title;
  }
}

TEST_F(PageWindowTest, ArithmeticOperatorIsAListOfItsThreeEntries)
{
  QComboBox* list = Named<QComboBox>("ArithOperator");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->itemText(0), "-");
  EXPECT_EQ(list->itemText(1), "+");
  EXPECT_EQ(list->itemText(2), "to");
  for (const auto& [op, item] : {std::pair{'-', 0}, std::pair{'+', 1}, std::pair{'t', 2}, std::pair{'x', 2}}) {
    page->arithOperator = op;
    window->OnRefresh();
    EXPECT_EQ(list->currentIndex(), item) << op;
  }
  list->setCurrentIndex(1);
  Q_EMIT list->activated(1);
  EXPECT_EQ(page->arithOperator, '+');
}

// "*" and "/" have no entry in the operator's list: they are typed. A to B into C and D, four
// points over a sweep of 0 to 4 (a step of 1) shown as slopes, so that the destination made current
// shows its own slope curve and the limits of slopes.
TEST_F(PageWindowTest, TypedOperatorsMultiplyAndDivideBuffersFromTheToolBar)
{
  QApplication::processEvents();
  QComboBox* list = Named<QComboBox>("ArithOperator");
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->lineEdit(), nullptr) << "the operator can be typed";
  auto type = [&](QWidget* into, const QString& text) {
    into->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(into)) edit->selectAll();
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(into, &press);
    }
  };
  auto arithmetic = [&] {
    for (WrappingBand* bar : window->findChildren<WrappingBand*>())
      for (QAction* action : bar->actions())
        if (action->text() == QLatin1String("Arithmetic")) action->trigger();
  };
  page->data_channels = 4;
  page->output_low = 0;
  page->output_high = 4;
  page->displayMode[0] = 1;
  const float a[4] = {1, 2, 3, 4}, b[4] = {2, 2, 2, 0};
  for (int i = 0; i < 4; ++i) {
    page->buffers[0].points[i] = {float(i), a[i], float(i), 0, {}, 1};
    page->buffers[1].points[i] = {float(i), b[i], float(i), 0, {}, 1};
    page->buffers[3].points[i].y = 7;  // what a division by 0 leaves
  }
  type(Named<QLineEdit>("ArithSource1"), "a");
  type(Named<QLineEdit>("ArithSource2"), "b");
  struct Case {
    const char* op;
    const char* destination;
    int buffer;
    float y[4], slope[4];
  } cases[] = {{"*", "c", 2, {2, 4, 6, 0}, {2, 2, -6, -6}},
               {"/", "d", 3, {0.5f, 1, 1.5f, 7}, {0.5f, 0.5f, 5.5f, 5.5f}}};
  for (const Case& c : cases) {
    type(Named<QLineEdit>("ArithDest"), c.destination);
    type(list->lineEdit(), c.op);
    EXPECT_EQ(list->currentText(), QString(c.op));
    page->yLimitLow[0] = -10;
    page->yLimitHigh[0] = 10;
    arithmetic();
    EXPECT_EQ(page->arithOperator, c.op[0]);
    EXPECT_EQ(page->currentBuffer, c.buffer) << c.op;
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(page->buffers[c.buffer].points[i].y, c.y[i]) << c.op << " " << i;
      EXPECT_FLOAT_EQ(page->buffers[c.buffer].points[kMaxSweepPoints + i].y, c.slope[i]) << c.op << " " << i;
    }
    EXPECT_EQ(page->yLimitLow[0], -1000.0f) << c.op;
    EXPECT_EQ(page->yLimitHigh[0], 1000.0f) << c.op;
    EXPECT_EQ(list->currentText(), QString(c.op)) << "what was typed stays while it is being typed";
  }
  // Chosen from the list again, an entry is the operator even when its text is already shown.
  list->setCurrentIndex(2);
  page->arithOperator = '*';
  Q_EMIT list->activated(2);
  EXPECT_EQ(page->arithOperator, 't');
}

// On the second plot each curve tool changes the second channel's curve of the current buffer
// (letter + 26), and "Undo" gives that curve back while the first channel keeps its newest curve,
// not the copy taken when the sweep started. Arithmetic makes its destination current: Undo gives
// the destination's second-channel curve back and leaves its first-channel curve alone.
TEST_F(PageWindowTest, UndoOnTheSecondPlotGivesBackWhatItsToolChanged)
{
  QApplication::processEvents();
  auto trigger = [&](int id) { TriggerTool(id); };
  // The tool bar's own text tools ("Limit" is also the input limit's field).
  auto edit = [&](const char* name, const char* text) {
    QLineEdit* field = nullptr;
    for (WrappingBand* bar : window->findChildren<WrappingBand*>())
      for (QLineEdit* e : bar->findChildren<QLineEdit*>())
        if (e->accessibleName() == QLatin1String(name)) field = e;
    ASSERT_NE(field, nullptr) << name;
    field->clear();
    field->setText(QString::fromLatin1(text));
  };
  QComboBox* operators = Named<QComboBox>("ArithOperator");
  ASSERT_NE(operators, nullptr);
  page->data_channels = 4;
  page->aux_input_id = 1;
  page->store_aux = 1;
  trigger(kToolSplitPlot);
  ASSERT_EQ(page->split_plot_id, 2);
  QApplication::processEvents();
  CSpectroscopyPlotArea* second = PlotOf(1);
  ASSERT_NE(second, nullptr);
  const float xs[4] = {-1.0f, -0.5f, 0.0f, 0.5f};
  const float secondCurve[4] = {1, 5, 2, 8}, destinationCurve[4] = {3, 3, 3, 3};
  auto lay = [&](int buffer, const float(&y)[4], SpectroscopyBuffer* into = nullptr) {
    SpectroscopyBuffer& b = into ? *into : page->buffers[buffer];
    for (int i = 0; i < 4; ++i) {
      b.points[i] = {xs[i], y[i], xs[i], 0, {}, 1};
      b.points[kMaxSweepPoints + i] = {xs[i], y[i], xs[i], 0, {}, 1};
    }
  };
  struct Case {
    const char* what;
    int tool;
    int letter;  // the buffer current after the tool
  } const cases[] = {
      {"SmoothXY", kToolSmooth, 0},       {"MedianXY", kToolMedian, 0}, {"Background", kToolBackground, 0},
      {"MirrorX", kToolMirrorX, 0},       {"MirrorY", kToolMirrorY, 0}, {"SetZero", kToolSetZero, 0},
      {"A + B -> C", kToolArithmetic, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The newest curves of A and C on the first channel, and the copies their sweeps' START took.
    const float newest[4] = {10, 20, 30, 40}, atStart[4] = {-1, -1, -1, -1};
    for (int letter : {0, 2}) {
      lay(letter, newest);
      lay(letter, atStart, &page->undo[letter]);
    }
    lay(26, secondCurve);
    lay(27, secondCurve);
    lay(28, destinationCurve);
    page->currentBuffer = 0;
    page->selectedPlot = 0;
    window->OnRefresh();
    QApplication::processEvents();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), second->mapToGlobal(QPointF(20, 20)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(second, &press);
    ASSERT_EQ(page->selectedPlot, 1) << "the second plot is selected";
    edit("Limit", "100");
    edit("ArithSource1", "A");
    edit("ArithSource2", "B");
    edit("ArithDest", "C");
    operators->setEditText(QStringLiteral("+"));
    const SpectroscopyBuffer changedBefore = page->buffers[26 + c.letter];
    trigger(c.tool);
    ASSERT_EQ(page->currentBuffer, c.letter);
    const SpectroscopyBuffer& changed = page->buffers[26 + c.letter];
    bool differs = false;
    for (int i = 0; i < 4; ++i)
      differs |= changed.points[i].x != changedBefore.points[i].x || changed.points[i].y != changedBefore.points[i].y;
    ASSERT_TRUE(differs) << "the tool changed the second channel's curve";
    QPushButton* undo = Button("Undo");
    ASSERT_NE(undo, nullptr);
    ASSERT_TRUE(undo->isEnabled());
    undo->click();
    const float(&expected)[4] = c.letter == 0 ? secondCurve : destinationCurve;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(page->buffers[26 + c.letter].points[i].y, expected[i]) << i;
      EXPECT_EQ(page->buffers[26 + c.letter].points[i].x, xs[i]) << i;
      EXPECT_EQ(page->buffers[c.letter].points[i].y, newest[i]) << "the first channel keeps its newest curve " << i;
    }
  }
}

// Saved curves (a Save As wrote them) that a curve tool or Undo then changes differ from their file:
// Exit, a switch of the microscope mode and a switch of the profile name them, and Clear All asks
// before it empties them, as it asks for curves a file holds; No keeps every curve.
TEST_F(PageWindowTest, CurvesAToolChangedAfterTheirSaveAreNamedAndClearAllAlwaysAsks)
{
  MakeTheOnlySpectroscopyPage();
  const std::string clearAll = "All data in all Spectr. buffers will be lost.\nDo you want to continue?";
  page->data_channels = 4;
  page->output_low = -1;  // the sweep crosses 0 V: Background finds the current there
  page->output_high = 1;
  struct Case {
    const char* what;
    int tool;  // 0: the "Undo" button
  } const cases[] = {
      {"SmoothXY", kToolSmooth}, {"MedianXY", kToolMedian}, {"Background", kToolBackground}, {"MirrorX", kToolMirrorX},
      {"MirrorY", kToolMirrorY}, {"SetZero", kToolSetZero}, {"A + B -> C", kToolArithmetic}, {"Undo", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.Clear();
    const float xs[4] = {-1.0f, -0.5f, 0.0f, 0.5f}, ys[4] = {1, 5, 2, 8};
    for (int b : {0, 1, 2})
      for (int i = 0; i < 4; ++i) {
        page->buffers[b].points[i] = {xs[i], ys[i] + b, xs[i], 0, {}, 1};
        page->buffers[b].points[kMaxSweepPoints + i] = page->buffers[b].points[i];
        page->undo[b].points[i] = {xs[i], -1, xs[i], 0, {}, 1};
      }
    page->currentBuffer = 0;
    page->selectedPlot = 0;
    page->zero_interval = 100;
    page->arithOperator = '+';
    page->arithSources[0] = 0;
    page->arithSources[1] = 1;
    page->arithDestination = 2;
    std::strcpy(page->fileNames[0], "iv001");
    // Save As: every curve of the page (A, B and C) is in the file.
    page->multiBufferCount = 3;
    ASSERT_EQ(SaveDataFile(*page, root + "iv001.ivs", true, 0, true), 0);
    window->OnRefresh();
    ASSERT_EQ(FindUnsavedWork(kModeSwitchLoses), 0u);
    ASSERT_EQ(CloseQuestion(), terminate);

    if (c.tool)
      TriggerTool(c.tool);
    else
      Button("Undo")->click();

    EXPECT_EQ(FindUnsavedWork(kModeSwitchLoses), unsigned(kUnsavedCurves)) << "a mode switch names the curves";
    EXPECT_EQ(CloseQuestion(), terminateUnsaved) << "Exit names them";
    messages.QueueAnswer(kIdCancel);
    EXPECT_EQ(SwitchPageProfile(*page, "iv", nullptr), -1);
    ASSERT_FALSE(messages.Boxes().empty());
    EXPECT_EQ(messages.Boxes().back().text,
              "Unsaved spectroscopy curves (SPS or EC buffers) will be lost.\nSwitch the profile anyway ?");
    EXPECT_STREQ(page->profileName, "STM IV") << "Cancel keeps the profile";
    std::vector<float> changed;  // x and y of the laid points of A, B and C as the tool left them
    for (int b : {0, 1, 2})
      for (int i = 0; i < 4; ++i)
        changed.insert(changed.end(), {page->buffers[b].points[i].x, page->buffers[b].points[i].y});
    messages.QueueAnswer(kIdNo);
    Button("Clear All")->click();
    EXPECT_EQ(messages.Boxes().back().text, clearAll);
    for (int b : {0, 1, 2})
      for (int i = 0; i < 4; ++i) {
        const SpectroscopyPoint& p = page->buffers[b].points[i];
        EXPECT_EQ(p.valid, 1u) << "No keeps the curves " << b << i;
        EXPECT_EQ(p.x, changed[size_t(8 * b + 2 * i)]) << b << i;
        EXPECT_EQ(p.y, changed[size_t(8 * b + 2 * i + 1)]) << b << i;
      }
    EXPECT_STREQ(page->fileNames[0], "iv001");
  }
  // Curves a file holds are asked about too; Yes empties every buffer and name.
  messages.Clear();
  ASSERT_EQ(SaveDataFile(*page, root + "iv001.ivs", true, 0, true), 0);
  messages.QueueAnswer(kIdYes);
  Button("Clear All")->click();
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text, clearAll);
  EXPECT_EQ(messages.Boxes()[0].buttons, BoxButtons::YesNo);
  EXPECT_FALSE(HasData(*page, -1));
  EXPECT_STREQ(page->fileNames[0], "");
}

// A file written with one buffer holds only that buffer's curve: a sweep into A stays unsaved after
// B alone is saved, so Exit and a mode switch still name it, until a file holding A is written.
TEST_F(PageWindowTest, SavingOneBufferLeavesTheOtherBuffersSweptCurvesUnsaved)
{
  MakeTheOnlySpectroscopyPage();
  page->data_channels = 4;
  for (int i = 0; i < 4; ++i) page->buffers[1].points[i] = {float(i), 2, float(i), 0, {}, 1};
  ASSERT_EQ(SaveDataFile(*page, root + "iv000.ivs", true, 1, false), 0);
  ASSERT_EQ(FindUnsavedWork(kModeSwitchLoses), 0u);
  page->sweepRunning = 1;
  for (int i = 0; i < 4; ++i) StorePoint(*page, 0, i, 0, float(i + 1), 0, 0);
  ASSERT_TRUE(HasData(*page, 0));
  struct Step {
    const char* what;
    int buffer;  // the buffer Save As writes
    bool unsaved;
  } const steps[] = {{"B alone is saved", 1, true}, {"A is saved", 0, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    page->currentBuffer = s.buffer;
    ASSERT_EQ(SaveDataFile(*page, root + "iv001.ivs", true, s.buffer, false), 0);
    EXPECT_EQ(FindUnsavedWork(kModeSwitchLoses), s.unsaved ? unsigned(kUnsavedCurves) : 0u);
    EXPECT_EQ(CloseQuestion(), s.unsaved ? terminateUnsaved : terminate);
  }
}

// A saved curve that the page itself then rewrites differs from its file: the gain combo scales
// the current curve's y by 1000 when the gain crosses 1000, and a slow page's sweep, defined anew
// when a value is typed, moves each point to its commanded x. Exit names such a curve; a gain
// change within one side of 1000 and a curve already at its commanded x leave it saved.
TEST_F(PageWindowTest, SavedCurvesTheGainOrASlowSweepRewritesAreNamedAsUnsaved)
{
  MakeTheOnlySpectroscopyPage();
  page->data_channels = 4;
  page->gainDependence = 1;
  page->profile.gainDependent[1] = 1;  // the swept output follows the gain
  page->sweep_index = 1;
  QComboBox* gain = Named<QComboBox>("Gain");
  QLineEdit* sweeps = Named<QLineEdit>("Sweeps");
  ASSERT_NE(gain, nullptr);
  ASSERT_NE(sweeps, nullptr);
  struct Case {
    const char* what;
    float gainBefore;
    int gainItem;          // -1: the Sweeps count is typed on a slow page instead
    float measuredOffset;  // x of each point minus its commanded x
    float y;               // the curve's first y afterwards (laid as 2)
    bool unsaved;
  } const cases[] = {
      {"gain 10 -> 1000 scales y by 1/1000", 10, 4, 0, 0.002f, true},
      {"gain 1000 -> 10 scales y by 1000", 1000, 2, 0, 2000, true},
      {"gain 100 -> 10 scales nothing", 100, 2, 0, 2, false},
      {"slow sweep moves x to the commanded x", 100, -1, 0.02f, 2, true},
      {"slow sweep with x at the commanded x", 100, -1, 0, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    page->y_gain = c.gainBefore;
    page->slowSweep = c.gainItem < 0 ? 1 : 0;
    page->currentBuffer = 0;
    const float commanded[4] = {-1.0f, -0.5f, 0.0f, 0.5f};
    for (int i = 0; i < 4; ++i) {
      page->buffers[0].points[i] = {commanded[i] + c.measuredOffset, 2.0f, commanded[i], 0, {}, 1};
      page->buffers[0].points[kMaxSweepPoints + i] = page->buffers[0].points[i];
    }
    std::strcpy(page->fileNames[0], "iv001");
    ASSERT_EQ(SaveDataFile(*page, root + "iv001.ivs", true, 0, false), 0);
    window->OnRefresh();
    ASSERT_EQ(CloseQuestion(), terminate);
    if (c.gainItem >= 0) {
      ASSERT_TRUE(gain->isEnabled());
      gain->setCurrentIndex(c.gainItem);
      Q_EMIT gain->activated(c.gainItem);
    } else {
      TypeKeysIntoField(sweeps, "3");
      EXPECT_EQ(page->cycle_preset, 3);
      EXPECT_EQ(page->buffers[0].points[1].x, -0.5f) << "the point is at its commanded x";
    }
    EXPECT_FLOAT_EQ(page->buffers[0].points[0].y, c.y);
    EXPECT_EQ(FindUnsavedWork(kModeSwitchLoses), c.unsaved ? unsigned(kUnsavedCurves) : 0u);
    EXPECT_EQ(CloseQuestion(), c.unsaved ? terminateUnsaved : terminate);
  }
}

// After a curve tool the page offers Undo at once, without waiting for a refresh, and Undo gives
// the curve back as it was before the tool.
TEST_F(PageWindowTest, ACurveToolOffersUndoAtOnce)
{
  page->data_channels = 4;
  page->zero_interval = 100;
  page->output_low = -1;
  page->output_high = 1;
  const int tools[] = {kToolSmooth, kToolMedian, kToolBackground, kToolMirrorX, kToolMirrorY, kToolSetZero};
  const float xs[4] = {-1.0f, -0.5f, 0.0f, 0.5f}, ys[4] = {1, 5, 2, 8};
  for (int tool : tools) {
    SCOPED_TRACE(tool);
    for (int i = 0; i < 4; ++i) {
      page->buffers[0].points[i] = {xs[i], ys[i], xs[i], 0, {}, 1};
      page->buffers[0].points[kMaxSweepPoints + i] = page->buffers[0].points[i];
      page->undo[0].points[i] = {};
    }
    page->currentBuffer = 0;
    page->selectedPlot = 0;
    window->OnRefresh();
    QPushButton* undo = Button("Undo");
    ASSERT_NE(undo, nullptr);
    ASSERT_FALSE(undo->isEnabled()) << "nothing to undo yet";
    TriggerTool(tool);
    ASSERT_TRUE(undo->isEnabled());
    undo->click();
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(page->buffers[0].points[i].x, xs[i]) << i;
      EXPECT_EQ(page->buffers[0].points[i].y, ys[i]) << i;
    }
  }
}

TEST_F(PageWindowTest, PointsComboOffersItsCountsWithTheShortOnesBlankEnded)
{
  QComboBox* points = Named<QComboBox>("Points per sweep");
  ASSERT_NE(points, nullptr);
  QStringList texts;
  for (int i = 0; i < points->count(); ++i) texts << points->itemText(i);
  const QStringList expected = g_controllerModel >= 200 ? QStringList{"200 ", "400 ", "1000", "2000", "user"}
                                                        : QStringList{"200 ", "400 ", "user"};
  EXPECT_EQ(texts, expected);
  points->setCurrentIndex(1);
  Q_EMIT points->activated(1);
  EXPECT_EQ(page->data_channels, 400) << "\"400 \" gives 400 points";
}

TEST_F(PageWindowTest, ParameterFieldsAreBoundedAndMoveTheirBars)
{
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

TEST_F(PageWindowTest, ANewPageHasItsCursorsApartAndNamesItsCurveAndUnits)
{
  EXPECT_EQ(page->cursors[0], 10);
  EXPECT_EQ(page->cursors[1], 20);
  EXPECT_EQ(Named<QLabel>("First channel")->text(), "Current");
  EXPECT_EQ(Named<QLabel>("Swept quantity")->text(), "Bias");
  EXPECT_EQ(Named<QLabel>("Cursor (Left Button) x unit")->text(), "V");
  EXPECT_EQ(Named<QLabel>("Cursor (Right Button) y unit")->text(), "nA");
}

TEST_F(PageWindowTest, SweepFromStartIsDrawnWhenTheCurveArrives)
{
  EXPECT_STREQ(page->profileName, "STM IV") << "a page without a profile takes the first listed";
  ASSERT_NE(Button("START"), nullptr);
  Button("START")->click();
  ASSERT_TRUE(controller.fast.has_value());
  EXPECT_EQ(controller.fast->command, 1);
  EXPECT_EQ(page->sweepRunning, 1);
  EXPECT_TRUE(ShowsLabel("Plot: no data"));

  DeliverCurve();
  EXPECT_EQ(page->sweepRunning, 0) << "a single sweep ends with its curve";
  EXPECT_EQ(page->sweep.sweepCounters[0], 2);
  EXPECT_TRUE(ShowsLabel("Current vs Bias plot. Bias sweep: -1.00 to 1.00 V"));
  EXPECT_TRUE(ShowsLabel("Sweeps: 2"));
}

// A finished sweep whose curve lies below the plot's y range (a tunnel current of about -38 nA under
// the default -10 .. 10 nA) would lie flat on the plot's bottom edge: the page says so above its
// plots, naming the button that shows it, until Y Scale fits the range to the curve. A curve
// within the range says nothing.
TEST_F(PageWindowTest, ACurveBeyondThePlotsYRangeIsSaidAboveThePlotsUntilScaleShowsIt)
{
  page->input_low = -10;
  page->input_high = 10;
  QLabel* notice = Named<QLabel>("Page notice");
  ASSERT_TRUE(notice && Button("START") && Named<QPushButton>("Scale y"));
  Button("START")->click();
  DeliverCurve();  // 0 .. 1.99 nA
  EXPECT_FALSE(notice->isVisibleTo(window));
  Button("START")->click();
  DeliverCurve(-38.0f);
  EXPECT_TRUE(notice->isVisibleTo(window));
  EXPECT_EQ(notice->text(), "The curve runs beyond the plot's Y range: Y Scale fits the range to it");
  EXPECT_LT(notice->mapTo(window, QPoint()).y(), PlotOf(0)->mapTo(window, QPoint()).y()) << "above the plots";
  Named<QPushButton>("Scale y")->click();
  EXPECT_FLOAT_EQ(page->input_low, -38.0f);
  EXPECT_FALSE(notice->isVisibleTo(window));
}

// A page in its view-only layout has no START: it says why and where sweeps are made. The live page
// comes back by File > Live; a viewer of a file never sweeps, the live window does, after File >
// Live while the program is view-only. Back in the sweep layout the notice goes.
TEST_F(PageWindowTest, AViewOnlyPageSaysWhyItHasNoStartAndWhereToSweep)
{
  QLabel* notice = Named<QLabel>("Page notice");
  ASSERT_TRUE(notice && Button("START"));
  const struct {
    const char* what;
    int slot;
    int programViewOnly;
    const char* text;
  } cases[] = {
      {"live page", 0, 1, "View only: File > Live to sweep"},
      {"viewer, program live", 2, 0, "View only: this window shows a file; sweeps are made in View > Spectroscopy"},
      {"viewer, program view-only", 2, 1,
       "View only: this window shows a file; to sweep, File > Live, then View > Spectroscopy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    page->viewOnly = 1;
    page->viewerSlot = c.slot;
    g_viewOnly = c.programViewOnly;
    window->OnRefresh();
    EXPECT_FALSE(Button("START")->isVisibleTo(window));
    EXPECT_TRUE(notice->isVisibleTo(window));
    EXPECT_EQ(notice->text(), c.text);
  }
  page->viewOnly = 0;
  page->viewerSlot = 0;
  g_viewOnly = 0;
  window->OnRefresh();
  EXPECT_TRUE(Button("START")->isVisibleTo(window));
  EXPECT_FALSE(notice->isVisibleTo(window));
}

// The time per point is bounded to the time axis's decades, 10^-2 to 10^4 ms in the delivered
// profile, at either end alike and said by the row's caption "Time per point [ms]": a typed 0 or -5 becomes 0.01 ms,
// shown "0.0100" with the bar at its start, and the sweep then asks the controller for 0.01 x 1000 = 10 us per point,
// never 0; 10^6 or 10^9 becomes 10^4, shown "10000.0" with the bar at its end; 10 ms stands three
// decades in, at 3 x 1000 / 6 = 500, without a word. Text that is no number keeps the time and
// says so.
TEST_F(PageWindowTest, ATimePerPointIsBoundedToTheTimeAxisAndShownAsStored)
{
  QLineEdit* edit = Named<QLineEdit>("Time per point");
  QScrollBar* bar = Named<QScrollBar>("Time per point bar");
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(bar, nullptr);
  const struct {
    const char* typed;
    float stored;
    const char* shown;
    int position;
    const char* said;
  } cases[] = {{"0", 0.01f, "0.0100", 0,
                "\"0\" is limited (Time per point [ms] is at least 0.01): Time per point [ms] is set to 0.0100."},
               {"10", 10.0f, "10.0000", 500, nullptr},
               {"-5", 0.01f, "0.0100", 0,
                "\"-5\" is limited (Time per point [ms] is at least 0.01): Time per point [ms] is set to 0.0100."},
               {"1e6", 10000.0f, "10000.0", 1000,
                "\"1e6\" is limited (Time per point [ms] is at most 10000): Time per point [ms] is set to 10000.0."},
               {"1e9", 10000.0f, "10000.0", 1000,
                "\"1e9\" is limited (Time per point [ms] is at most 10000): the field keeps 10000.0."},
               {"10", 10.0f, "10.0000", 500, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    messages.Clear();
    edit->setText(c.typed);
    Q_EMIT edit->editingFinished();
    EXPECT_FLOAT_EQ(page->dwell_time, c.stored);
    EXPECT_EQ(edit->text(), c.shown);
    EXPECT_EQ(bar->value(), c.position);
    const auto said = messages.Boxes();
    ASSERT_EQ(said.size(), c.said ? 1u : 0u);
    if (c.said) {
      EXPECT_EQ(said[0].text, c.said);
    }
  }
  messages.Clear();
  edit->setText("abc");
  Q_EMIT edit->editingFinished();
  EXPECT_FLOAT_EQ(page->dwell_time, 10.0f);
  EXPECT_EQ(edit->text(), "10.0000");
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text, "\"abc\" is not a number: the field keeps 10.0000.");

  edit->setText("0");
  Q_EMIT edit->editingFinished();
  messages.Clear();
  Button("START")->click();
  ASSERT_TRUE(controller.fast.has_value());
  EXPECT_EQ(controller.fast->command, 1);
  EXPECT_FLOAT_EQ(controller.fast->timePerPoint, 10.0f);
  Button("STOP")->click();
}

// The other parameters of the page are limited at either end alike and said, each as typed in turn:
// output 1, captioned "Tip Bias [V]", within its scroll range -10 .. 10 V (10^6 and then -99 end at opposite ends), the
// sweep start below the end of 1 V by a thousandth of it (0.999), the sweep end above the start of -1 V likewise
// (-0.999), the first plot's y range within its limits, here -10 .. 10 nA, the current its cursor read-outs show. A
// value within its range is taken without a word. The sweep range is said in the unit of its caption, the plot's ends
// in that of the cursor read-outs, also where the field keeps its value.
TEST_F(PageWindowTest, ParameterNumbersBeyondTheirRangeAreLimitedAtEitherEndAndSaid)
{
  page->yLimitLow[0] = -10.0f;
  page->yLimitHigh[0] = 10.0f;
  const struct {
    const char* field;
    int id;
    const char* typed;
    float kept;
    const char* shown;
    const char* reason;         // nullptr: nothing said
    const char* set = nullptr;  // what was set, before the field's text; nullptr: the field keeps it
    const char* unit = "";      // after what was set: the unit its caption or plot shows
  } cases[] = {
      {"Output 1", kParamOutput1, "1e6", 10.0f, "10.0000", "Tip Bias [V] is at most 10", "Tip Bias [V] is set to "},
      {"Output 1", kParamOutput1, "-99", -10.0f, "-10.0000", "Tip Bias [V] is at least -10", "Tip Bias [V] is set to "},
      {"Output 1", kParamOutput1, "-500", -10.0f, "-10.0000", "Tip Bias [V] is at least -10"},
      {"Output 1", kParamOutput1, "0.5", 0.5f, "0.5000", nullptr},
      {"From", kParamSweepStart, "5", 0.999f, "0.9990", "a sweep start is at most 0.999 V",
       "the sweep start is set to ", " V"},
      {"From", kParamSweepStart, "-1", -1.0f, "-1.0000", nullptr},
      {"To", kParamSweepEnd, "-5", -0.999f, "-0.9990", "a sweep end is at least -0.999 V", "the sweep end is set to ",
       " V"},
      {"To", kParamSweepEnd, "1", 1.0f, "1.0000", nullptr},
      // The plot shows its whole range -10 .. 10 already: the fields keep its ends.
      {"Y low", kParamYLow, "-99", -10.0f, "-10.0000", "the plot's Y low end is at least -10 nA", nullptr, " nA"},
      {"Y high", kParamYHigh, "1e6", 10.0f, "10.0000", "the plot's Y high end is at most 10 nA", nullptr, " nA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    QLineEdit* edit = Named<QLineEdit>(c.field);
    ASSERT_NE(edit, nullptr);
    messages.Clear();
    edit->setText(c.typed);
    Q_EMIT edit->editingFinished();
    EXPECT_NEAR(ParameterValue(*page, c.id), c.kept, 1e-5f);
    EXPECT_EQ(edit->text(), c.shown);
    const auto said = messages.Boxes();
    ASSERT_EQ(said.size(), c.reason ? 1u : 0u);
    if (c.reason) {
      EXPECT_EQ(said[0].text, FormatC("\"%s\" is limited (%s): %s%s%s.", c.typed, c.reason,
                                      c.set ? c.set : "the field keeps ", c.shown, c.unit));
    }
  }
}

// On the electrochemistry page output 1 (no caption of its own here) is limited at either end alike: 10^6 becomes
// 10 and -99 then -10, not left at +10. With output 2 fixed and output 1 swept, output 3 follows
// on Corvan1 electronics as output 2 - output 1 and may not leave its range -1 .. 1: output 1 of
// 0.9 leaves output 3 at 0.5 - 0.9 = -0.4 and is taken, -0.9 would need 1.4 and is refused, so
// output 1 keeps 0.9 and the line names output 3.
TEST_F(PageWindowTest, AnElectrochemistryOutputIsLimitedAtEitherEndOrRefusedAndSaid)
{
  auto ec = std::make_unique<SpectroscopyPage>();
  SetUpPageForKind(*ec, 1, 1);
  SetCode(*ec, 1, "U0");
  SetCode(*ec, 5, "U1");
  SetCode(*ec, 8, "U2");
  ec->profile.minimum[1] = -10.0f;
  ec->profile.maximum[1] = 10.0f;
  for (int control : {5, 8}) {
    ec->profile.minimum[control] = -1.0f;
    ec->profile.maximum[control] = 1.0f;
  }
  ec->controlValues[5] = 0.5f;
  ec->controlValues[8] = 0.0f;
  ASSERT_EQ(g_corvan2Electronics, 0);
  CIVSpectroscopyXY ecWindow(*ec);
  ecWindow.show();
  QLineEdit* edit = nullptr;
  for (QLineEdit* e : ecWindow.findChildren<QLineEdit*>())
    if (e->accessibleName() == QLatin1String("Output 1")) edit = e;
  ASSERT_NE(edit, nullptr);
  TestMessageService boxes;
  ScopedMessageService boxScope{boxes};
  const struct {
    int fixed, swept;
    const char* typed;
    float kept;
    const char* shown;
    const char* said;  // nullptr: nothing said
  } cases[] = {
      {0, 0, "1e6", 10.0f, "10.0000", "\"1e6\" is limited (output 1 is at most 10): output 1 is set to 10.0000."},
      {0, 0, "-99", -10.0f, "-10.0000", "\"-99\" is limited (output 1 is at least -10): output 1 is set to -10.0000."},
      {0, 0, "-200", -10.0f, "-10.0000", "\"-200\" is limited (output 1 is at least -10): the field keeps -10.0000."},
      {5, 1, "0.9", 0.9f, "0.9000", nullptr},
      {5, 1, "-0.9", 0.9f, "0.9000",
       "\"-0.9\" is refused (output 3 would have to leave its range): the field keeps 0.9000."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ec->fixed_index = c.fixed;
    ec->sweep_index = c.swept;
    boxes.Clear();
    edit->setText(QString::fromLatin1(c.typed));
    Q_EMIT edit->editingFinished();
    EXPECT_FLOAT_EQ(ec->controlValues[1], c.kept);
    EXPECT_EQ(edit->text(), QString(c.shown));
    const auto said = boxes.Boxes();
    ASSERT_EQ(said.size(), c.said ? 1u : 0u);
    if (c.said) {
      EXPECT_EQ(said[0].text, c.said);
    }
  }
  EXPECT_FLOAT_EQ(ec->controlValues[8], -0.4f) << "output 3 as the taken 0.9 left it";
}

// The page's counts and delays typed beyond what they can be are limited at either end alike and
// said: points per sweep 20 .. 2048, smoothing 1 .. 100, pre-sweep delay 0 .. 1000, at least one
// sweep, dz steps 1 .. 25, previous buffers 0 .. 26. A number as large as 10^12 is limited too,
// never taken as a whole number it cannot be.
TEST_F(PageWindowTest, CountsAndDelaysBeyondTheirRangeAreLimitedAtEitherEndAndSaid)
{
  const struct {
    const char* field;
    const char* typed;
    std::function<int()> stored;
    int kept;
    const char* reason;         // nullptr: nothing said
    const char* set = nullptr;  // what was set, before the field's text; nullptr: the field keeps it
  } cases[] = {
      {"Datapoints", "-5", [this] { return int(page->data_channels); }, 20,
       "a number of points per sweep is at least 20", "the number of points per sweep is set to "},
      {"Datapoints", "1e12", [this] { return int(page->data_channels); }, 2048,
       "a number of points per sweep is at most 2048", "the number of points per sweep is set to "},
      {"Datapoints", "1e13", [this] { return int(page->data_channels); }, 2048,
       "a number of points per sweep is at most 2048"},
      {"Datapoints", "600", [this] { return int(page->data_channels); }, 600, nullptr},
      {"Smoothing", "-3", [this] { return int(page->smooth_fctr); }, 1, "a smoothing factor is at least 1",
       "the smoothing factor is set to "},
      {"Smoothing", "1e12", [this] { return int(page->smooth_fctr); }, 100, "a smoothing factor is at most 100",
       "the smoothing factor is set to "},
      // A new page's delay is 0 already: the field keeps it.
      {"Pre-sweep delay", "-5", [this] { return int(page->sweep.pre_sweep_dly); }, 0,
       "a pre-sweep delay is at least 0"},
      {"Pre-sweep delay", "5000", [this] { return int(page->sweep.pre_sweep_dly); }, 1000,
       "a pre-sweep delay is at most 1000", "the pre-sweep delay is set to "},
      {"Pre-sweep delay", "250", [this] { return int(page->sweep.pre_sweep_dly); }, 250, nullptr},
      {"Sweeps", "-2", [this] { return int(page->cycle_preset); }, 1, "a number of sweeps is at least 1",
       "the number of sweeps is set to "},
      {"Sweeps", "7", [this] { return int(page->cycle_preset); }, 7, nullptr},
      {"dz steps", "0", [this] { return int(page->sweep_arg_2); }, 1, "a number of dz steps is at least 1",
       "the number of dz steps is set to "},
      {"dz steps", "1e12", [this] { return int(page->sweep_arg_2); }, 25, "a number of dz steps is at most 25",
       "the number of dz steps is set to "},
      {"Previous buffers", "-1", [this] { return int(page->nr_overlay_buf); }, 0,
       "a number of previous buffers is at least 0", "the number of previous buffers is set to "},
      {"Previous buffers", "99", [this] { return int(page->nr_overlay_buf); }, 26,
       "a number of previous buffers is at most 26", "the number of previous buffers is set to "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    QLineEdit* edit = Named<QLineEdit>(c.field);
    ASSERT_NE(edit, nullptr);
    messages.Clear();
    edit->setText(c.typed);
    Q_EMIT edit->editingFinished();
    EXPECT_EQ(c.stored(), c.kept);
    EXPECT_EQ(edit->text(), QString::number(c.kept));
    const auto said = messages.Boxes();
    ASSERT_EQ(said.size(), c.reason ? 1u : 0u);
    if (c.reason) {
      EXPECT_EQ(said[0].text, FormatC("\"%s\" is limited (%s): %s%d.", c.typed, c.reason,
                                      c.set ? c.set : "the field keeps ", c.kept));
    }
  }
}

// A number of points typed and started with START before the field was left is taken as leaving
// would take it: one beyond an int is held at the page's most points, never converted into an int
// it cannot be (which wrapped round to the least, 20).
TEST_F(PageWindowTest, PointsTypedAndStartedBeforeTheFieldIsLeftAreHeldNotWrapped)
{
  const struct {
    const char* typed;
    int points;
  } cases[] = {{"1e10", 2048}, {"1e39", 2048}, {"-1e10", 20}, {"600", 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    QLineEdit* points = Named<QLineEdit>("Datapoints");
    ASSERT_NE(points, nullptr);
    page->userPointsOn = 1;
    page->user_channels = page->data_channels = 100;
    points->setText(QString::fromLatin1(c.typed));
    ASSERT_NE(Button("START"), nullptr);
    Button("START")->click();
    Button("STOP")->click();
    EXPECT_EQ(int(page->user_channels), c.points);
  }
}

// START and STOP of a sweep hold the controller for a while: the sweep is defined under the wait
// cursor, and afterwards the cursor before is back on top, also when START in VIEW mode returns
// at once.
TEST_F(PageWindowTest, StartAndStopRunUnderTheWaitCursor)
{
  struct CursorNoting : SweepRecordingController {
    void DefineSpectroscopy(const SpectroscopySweepDefinition* d) override
    {
      const QCursor* shown = QGuiApplication::overrideCursor();
      cursors.push_back(shown ? int(shown->shape()) : -1);
      SweepRecordingController::DefineSpectroscopy(d);
    }
    std::vector<int> cursors;
  } noting;
  g_controller = &noting;
  QGuiApplication::setOverrideCursor(Qt::CrossCursor);
  const auto crossOnTop = [] {
    return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::CrossCursor;
  };
  Button("START")->click();
  EXPECT_TRUE(crossOnTop());
  EXPECT_EQ(page->sweepRunning, 1);
  Button("STOP")->click();
  EXPECT_TRUE(crossOnTop());
  EXPECT_EQ(page->sweepRunning, 0);
  EXPECT_EQ(noting.commands, (std::vector<int>{1, 0}));
  EXPECT_EQ(noting.cursors, (std::vector<int>{int(Qt::WaitCursor), int(Qt::WaitCursor)}));

  noting.cursors.clear();
  g_viewMode.store(1);
  Button("START")->click();
  g_viewMode.store(0);
  EXPECT_TRUE(noting.cursors.empty());
  EXPECT_TRUE(crossOnTop());
  QGuiApplication::restoreOverrideCursor();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  g_controller = &controller;
}

// START for a buffer whose group is not live on the controller does not pretend to acquire (the
// controller would drop the sweep and the page wait for ever): it asks, as the scan's START does.
// No leaves the page as it was; Yes makes the group live and the sweep goes out.
TEST_F(PageWindowTest, StartForAGroupThatIsNotLiveAsksBeforeItSweeps)
{
  // The program's buffer records, buffers 0 and 1 one group, as they are after start-up.
  BufferRecord* savedTable[kBufferRecordCount];
  std::memcpy(savedTable, g_bufferTable, sizeof savedTable);
  const int32_t savedCount = g_bufferCount;
  InitBufferRecords();
  g_bufferCount = 2;
  g_currentBuffer = 0;
  g_bufferTable[0]->Group_id = g_bufferTable[1]->Group_id = 7;
  for (const int answer : {kIdNo, kIdYes}) {
    SCOPED_TRACE(answer);
    Button("STOP")->click();
    controller.fast.reset();
    messages.Clear();
    ClearControllerEnabledFlags();
    messages.QueueAnswer(answer);
    Button("START")->click();
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "Do you want to enable the controller\nwith the current set of parameters ?");
    EXPECT_EQ(controller.fast.has_value(), answer == kIdYes);
    EXPECT_EQ(page->sweepRunning, answer == kIdYes ? 1 : 0);
    EXPECT_EQ(g_bufferTable[1]->controller_enabled != 0, answer == kIdYes) << "the whole group goes live";
  }
  Button("STOP")->click();
  std::memcpy(g_bufferTable, savedTable, sizeof g_bufferTable);
  g_bufferCount = savedCount;
}

// START leaves the plots' x range where the operator put it: only "Scale" ties it to the sweep
// range, and in VIEW mode START does nothing at all.
TEST_F(PageWindowTest, StartKeepsTheOperatorsXRange)
{
  struct Case {
    const char* name;
    int viewMode;
    int scale;
    int running;
  };
  for (const Case& c : {Case{"Scale off", 0, 0, 1}, Case{"VIEW mode", 1, 1, 0}}) {
    SCOPED_TRACE(c.name);
    Button("STOP")->click();
    g_viewMode.store(c.viewMode);
    page->simult_scale = c.scale;
    page->output_low = -1;
    page->output_high = 1;
    page->out_dspl_low = page->aux_displ_lo = page->ch3_displ_lo = -3;
    page->out_dspl_high = page->aux_displ_hi = page->ch3_displ_hi = 2;
    Button("START")->click();
    EXPECT_EQ(page->sweepRunning, c.running);
    for (float low : {page->out_dspl_low, page->aux_displ_lo, page->ch3_displ_lo}) EXPECT_EQ(low, -3.0f);
    for (float high : {page->out_dspl_high, page->aux_displ_hi, page->ch3_displ_hi}) EXPECT_EQ(high, 2.0f);
  }
  g_viewMode.store(0);
}

// With "Link" a typed "To" moves the whole sweep (width 2: "To" 1.5 puts "From" at -0.5), tells the
// controller of the new sweep and moves the plots' x range only while "Scale" is on.
TEST_F(PageWindowTest, ALinkedEndMovesTheSweepAndTheAxesOnlyWithScale)
{
  QCheckBox* link = nullptr;
  for (QCheckBox* box : window->findChildren<QCheckBox*>())
    if (box->text() == "Link") link = box;
  QLineEdit* to = Named<QLineEdit>("To");
  ASSERT_NE(link, nullptr);
  ASSERT_NE(to, nullptr);
  link->click();
  ASSERT_EQ(page->link_scale, 1);
  for (int scale : {0, 1}) {
    SCOPED_TRACE(scale);
    page->simult_scale = scale;
    page->output_low = -1;
    page->output_high = 1;
    page->out_dspl_low = -3;
    page->out_dspl_high = 2;
    controller.fast.reset();
    to->setText("1.5");
    Q_EMIT to->editingFinished();
    EXPECT_FLOAT_EQ(page->output_low, -0.5f);
    EXPECT_FLOAT_EQ(page->output_high, 1.5f);
    ASSERT_TRUE(controller.fast.has_value()) << "the moved sweep is sent";
    EXPECT_EQ(controller.fast->command, static_cast<uint8_t>(-1));
    EXPECT_FLOAT_EQ(page->out_dspl_low, scale ? -0.5f : -3.0f);
    EXPECT_FLOAT_EQ(page->out_dspl_high, scale ? 1.5f : 2.0f);
  }
}

// A sweep at different Z started from buffer C with two dz steps fills C, D and E: START clears D
// and E of the curves they held and lays C's planned axis into them; F keeps its curve.
TEST_F(PageWindowTest, ASweepAtDifferentZFromAnotherBufferClearsTheBuffersItWillFill)
{
  const int n = page->data_channels;
  ASSERT_EQ(n, 200);
  for (int b = 0; b < 26; ++b)
    for (int half : {0, kMaxSweepPoints})
      for (int i = 0; i < n; ++i) {
        const float planned = -1.0f + 2.0f * i / (n - 1);
        page->buffers[b].points[half + i] = {planned, 7.0f, planned, 0, {}, 1};
      }
  page->currentBuffer = 2;
  page->profile.options[3] = 1;  // "Sweep Z"
  page->sweep_arg_0 = 1.0f;      // "Sweep at different Z" on
  page->sweep_arg_2 = 2;         // two dz steps
  Button("START")->click();
  ASSERT_EQ(page->sweepRunning, 1);
  for (int b : {3, 4})
    for (int half : {0, kMaxSweepPoints})
      for (int i : {0, 57, n - 1}) {
        const SpectroscopyPoint& p = page->buffers[b].points[half + i];
        EXPECT_EQ(p.valid, 0u) << b << " " << half << " " << i;
        EXPECT_EQ(p.y, 0.0f) << b << " " << half << " " << i;
        EXPECT_NEAR(p.x, -1.0f + 2.0f * i / (n - 1), 1e-6f) << b << " " << half << " " << i;
      }
  EXPECT_EQ(page->buffers[5].points[57].valid, 1u) << "F lies beyond the dz steps";
  EXPECT_EQ(page->buffers[5].points[57].y, 7.0f);
}

TEST_F(PageWindowTest, ClosingWhileSweepingAsksAndKeepsTheSweepOnNo)
{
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

// One point of a slow sweep as the pump sends it to the page: buffer, index and measured counts.
void SendSlowPoint(int32_t buffer, int32_t index, int32_t measured)
{
  PrivateMessage message;
  message.wParam = 1;
  const int32_t words[6] = {buffer, index, 0, measured, 0, 0};
  std::memcpy(message.slowPoint, words, sizeof words);
  SendPrivateMessage(PrivateMessageTarget::PointSpectroscopyPage, message);
}

QString EditText(QWidget* window, const char* name)
{
  for (QLineEdit* e : window->findChildren<QLineEdit*>())
    if (e->accessibleName() == QLatin1String(name)) return e->text();
  return "(no edit)";
}

// Counts the events of one type that reach the objects it watches.
struct EventCounter : QObject {
  explicit EventCounter(QEvent::Type counted) : type(counted) {}
  bool eventFilter(QObject*, QEvent* event) override
  {
    count += event->type() == type ? 1 : 0;
    return false;
  }
  QEvent::Type type;
  int count = 0;
};

TEST_F(PageWindowTest, PointsInsideAPhaseDrawWithoutRebuildingThePageAndItsEndRefreshesIt)
{
  Button("START")->click();
  ASSERT_EQ(page->sweepRunning, 1);
  const int n = page->data_channels;
  ASSERT_EQ(n, 200);
  int rebuilt = 0;
  for (const char* name : {"Sweep direction", "Display mode"})
    QObject::connect(Named<QComboBox>(name)->model(), &QAbstractItemModel::rowsRemoved, window,
                     [&rebuilt] { ++rebuilt; });
  auto arrive = [](int index) { SendSlowPoint(0, index, 3277); };
  EventCounter restyled(QEvent::StyleChange);
  for (QLabel* label : window->findChildren<QLabel*>()) label->installEventFilter(&restyled);
  for (int i = 0; i < n - 1; ++i) arrive(i);
  EXPECT_EQ(rebuilt, 0);
  EXPECT_EQ(restyled.count, 0) << "the texts keep their colours without being styled again";
  EXPECT_EQ(page->sweepRunning, 1);
  // The swept bias follows the sweep: point 198 of -1 .. 1 V over 200 points.
  EXPECT_NEAR(EditText(window, "Output 1").toFloat(), -1.0f + 2.0f * 198 / 199, 1e-3f);
  EXPECT_TRUE(ShowsLabel("Current vs Bias plot. Bias sweep: -1.00 to 1.00 V"));
  arrive(n - 1);
  EXPECT_EQ(page->sweepRunning, 0) << "a single sweep ends with its last point";
  EXPECT_GT(rebuilt, 0) << "the end of the sweep refreshes the page";
}

// The pass a multiple sweep saves automatically, when its file cannot be written or its name is
// cancelled, is the only copy of that pass: the next pass would empty the buffer and its undo copy
// take the next curve. The multiple sweep ends instead, the pass stays in its buffer, the undo copy
// keeps the curve before it, and the page says so. Fast and slow roads alike.
class WritingViewer : public SpectroscopyServicesStandIn {
 public:
  bool SaveData(int, int buffer, bool askName) override
  {
    return SavePageData(*page, buffer, askName, nullptr) == SaveOutcome::Written;
  }
  SpectroscopyPage* page = nullptr;
};

TEST_F(PageWindowTest, AMultipleSweepWhosePassIsNotSavedEndsWithThePassAndItsUndoCopyKept)
{
  WritingViewer viewer;
  viewer.page = page.get();
  RegisterSpectroscopyServices(&viewer);
  state.Keep(g_spectroscopyLastFolder);
  WriteBytes(root + "pass001.ivs", "an earlier file");
  struct Case {
    const char* what;
    bool slow;
    const char* folder;
    bool refuseOverwrite;  // the file exists: No to overwriting, No to Auto Save off, then the name dialog is cancelled
    const char* errorBox;  // the save's own box before the page's, nullptr for none
  } const cases[] = {
      {"fast, Auto Save into a missing folder", false, "missing/", false, "The file could not be saved: "},
      {"slow, Auto Save into a missing folder", true, "missing/", false, "The file could not be saved: "},
      {"fast, overwrite refused and the name cancelled", false, "", true, nullptr},
      {"slow, overwrite refused and the name cancelled", true, "", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.Clear();
    controller.commands.clear();
    std::snprintf(g_spectroscopyLastFolder[0], kLastFolderSize, "%s", (root + c.folder).c_str());
    std::strcpy(page->fileNames[0], "pass001");
    page->currentBuffer = 0;
    page->mult_sweep = 1;
    page->auto_save = 1;
    page->slowSweep = c.slow ? 1 : 0;
    // The curve before this sweep: START takes it as the undo copy.
    for (int i = 0; i < page->data_channels; ++i) page->buffers[0].points[i] = {0, 7, 0, 0, {}, 1};
    if (c.refuseOverwrite) {
      messages.QueueAnswer(kIdNo);  // overwrite pass001.ivs?
      messages.QueueAnswer(kIdNo);  // turn Auto Save off?
    }
    Button("START")->click();
    ASSERT_EQ(page->sweepRunning, 1);
    if (c.slow) {
      for (int i = 0; i < page->data_channels; ++i) SendSlowPoint(0, i, 3277);
    } else {
      DeliverCurve(5.0f);
    }
    QApplication::processEvents();

    EXPECT_EQ(page->sweepRunning, 0) << "the multiple sweep has ended";
    EXPECT_EQ(page->sweepDone, 1);
    EXPECT_EQ(std::count(controller.commands.begin(), controller.commands.end(), 1), 1) << "no next pass started";
    int kept = 0;
    for (int i = 0; i < page->data_channels; ++i) kept += page->buffers[0].points[i].valid ? 1 : 0;
    EXPECT_EQ(kept, page->data_channels) << "the pass stays in buffer A";
    if (!c.slow) {
      EXPECT_FLOAT_EQ(page->buffers[0].points[10].y, 5.1f) << "the curve the pump delivered";
    }
    EXPECT_FLOAT_EQ(page->undo[0].points[10].y, 7.0f) << "the undo copy is the curve before the sweep";
    EXPECT_EQ(page->dataSaved[0], 0) << "the pass is unsaved work";
    ASSERT_FALSE(messages.Boxes().empty());
    EXPECT_EQ(messages.Boxes().back().text,
              "The multiple sweep has ended: its last pass was not saved.\nThe pass stays in buffer A.");
    if (c.errorBox) {
      ASSERT_GE(messages.Boxes().size(), 2u);
      EXPECT_EQ(messages.Boxes()[messages.Boxes().size() - 2].text.rfind(c.errorBox, 0), 0u);
      // The failure switched Auto Save off, and the name counts up only while it is on.
      EXPECT_EQ(page->auto_save, 0);
      EXPECT_STREQ(page->fileNames[0], "pass001") << "the name does not count up";
    }
    EXPECT_EQ(ReadBytes(root + "pass001.ivs"), "an earlier file");
  }
  RegisterSpectroscopyServices(nullptr);
}

// An electrochemistry sweep leaves its output where its last point put it (the page sends that
// value again when the sweep ends): the page says so under its status while the output stands
// there. A "Cycle Up" comes back to where it started and says nothing; a point-spectroscopy page
// says nothing either. STOP leaves the output where the last point stored put it: a multiple
// "Cycle Up" over -1 .. 1 V in 200 points from 0 V steps 2 V / 100 = 0.02 V, so its point 18
// stands at 0.36 V; a STOP before the first point leaves the output where it was.
TEST_F(PageWindowTest, AnElectrochemistrySweepSaysWhereItLeftItsOutput)
{
  struct Case {
    int kind, direction, multiple;
    int stopAfter;  // points sent before STOP, -1 for a sweep run to its end
    const char* said;
    float left;
  } cases[] = {
      {1, kSweepUp, 0, -1, "Sweep ended: Tip Bias [V] left at 1.000", 1.0f},
      {1, kSweepCycleUp, 0, -1, nullptr, 0},
      {0, kSweepUp, 0, -1, nullptr, 0},
      {1, kSweepCycleUp, 1, 19, "Sweep ended: Tip Bias [V] left at 0.360", 0.36f},
      {1, kSweepCycleUp, 1, 0, nullptr, 0},
      {0, kSweepCycleUp, 1, 19, nullptr, 0},
  };
  const QString anySaid = "Sweep ended: Tip Bias [V] left at ";
  auto saysAny = [&] {
    for (QLabel* label : window->findChildren<QLabel*>())
      if (!label->isHidden() && label->text().startsWith(anySaid)) return true;
    return false;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << " " << c.direction << " " << c.stopAfter);
    page->pageKind = c.kind;
    page->slowSweep = 1;
    page->sweep_dir = c.direction;
    page->mult_sweep = c.multiple;
    page->sweep_index = 1;
    page->fixed_index = -1;
    page->controlValues[1] = 0.0f;  // the sweep starts from 0 V
    Button("START")->click();
    ASSERT_EQ(page->sweepRunning, 1);
    EXPECT_FALSE(saysAny()) << "nothing said while the sweep runs";
    if (c.stopAfter >= 0) {
      for (int i = 0; i < c.stopAfter; ++i) SendSlowPoint(0, i, 3277);
      Button("STOP")->click();
    } else {
      for (int phase = 0; phase < 3 && page->sweepRunning; ++phase) {
        const int n = page->phases[page->currentPhase].points;
        for (int i = 0; i < n; ++i) SendSlowPoint(0, i, 3277);
      }
    }
    ASSERT_EQ(page->sweepRunning, 0);
    EXPECT_EQ(saysAny(), c.said != nullptr);
    if (!c.said) continue;
    EXPECT_TRUE(ShowsLabel(c.said));
    EXPECT_NEAR(page->controlValues[1], c.left, 1e-5f);
    EXPECT_NEAR(EditText(window, "Output 1").toFloat(), c.left, 1e-5f);
    // CONTINUE runs the sweep again: nothing is said while it runs.
    if (c.stopAfter >= 0) {
      Button("CONTINUE")->click();
      ASSERT_EQ(page->sweepRunning, 1);
      EXPECT_FALSE(saysAny());
      Button("STOP")->click();
      EXPECT_TRUE(ShowsLabel(c.said));
    }
    // The bias typed anew: the page no longer says where the sweep left it.
    ApplyParameter(*page, kParamOutput1, 0, 0, 0.5f, false);
    window->OnRefresh();
    EXPECT_FALSE(saysAny());
  }
}

// Points of a slow sweep with the second and third channels on and neither given an input (99):
// the second channel's points are ignored, the third channel's are stored, at the first
// channel's x, with nothing measured.
TEST_F(PageWindowTest, OnlyTheSecondChannelIgnoresPointsWithoutAnInput)
{
  page->store_aux = 1;
  page->aux_input_id = 99;
  page->ch3_enabled = 1;
  page->ch3_input_id = 99;
  Button("START")->click();
  ASSERT_EQ(page->sweepRunning, 1);
  for (int i = 0; i < 3; ++i) SendSlowPoint(0, i, 3277);
  for (int i = 0; i < 3; ++i) {
    const SpectroscopyPoint& first = page->buffers[0].points[i];
    const SpectroscopyPoint& third = page->buffers[52].points[i];
    ASSERT_EQ(first.valid, 1u) << i;
    EXPECT_EQ(third.valid, 1u) << i;
    EXPECT_EQ(third.x, first.x) << i;
    EXPECT_EQ(third.y, 0.0f) << i;
    EXPECT_EQ(page->buffers[26].points[i].valid, 0u) << i;
  }
}

TEST_F(PageWindowTest, EachStoredPointRedrawsTheShownBufferMatrix)
{
  CSpectMultBuffer matrix(page->viewerSlot);
  matrix.resize(matrix.minimumSize());
  matrix.show();
  Button("START")->click();
  ASSERT_EQ(page->sweepRunning, 1);
  QApplication::processEvents();
  EventCounter painted(QEvent::Paint);
  matrix.installEventFilter(&painted);
  for (int i = 0; i < 3; ++i) {
    painted.count = 0;
    SendSlowPoint(0, i, 3277);
    QApplication::processEvents();
    EXPECT_GT(painted.count, 0) << "point " << i;
  }
  EXPECT_EQ(page->sweepRunning, 1) << "the points lie inside the sweep";
}

TEST_F(PageWindowTest, AnOutputThatFollowsTheSweepOutOfItsRangeShowsLimit)
{
  // Output 5 swept with output 1 fixed: output 8 follows as value 5 - value 1 and may not pass 1.
  page->pageKind = 1;
  std::strcpy(page->profile.labels[5], "E2");
  std::strcpy(page->profile.labels[8], "E3");
  for (int control : {1, 5, 8}) {
    page->profile.minimum[control] = -1;
    page->profile.maximum[control] = 1;
  }
  page->controlValues[1] = -0.5f;
  page->sweep_index = 5;
  page->fixed_index = 1;
  page->phases[0].points = 4;
  page->phaseCount = 1;
  page->currentPhase = 0;
  page->sweepRunning = 1;
  page->buffers[0].points[0].commanded = 0.25f;
  page->buffers[0].points[1].commanded = 0.75f;
  auto arrive = [](int index) { SendSlowPoint(0, index, 100); };
  arrive(0);
  EXPECT_EQ(EditText(window, "Output 3").toFloat(), 0.75f);
  EXPECT_EQ(page->sweepRunning, 1);
  arrive(1);
  EXPECT_EQ(EditText(window, "Output 3"), "LIMIT");
  EXPECT_EQ(page->sweepRunning, 0);
}

// Output 2 typed on the page with output 1 computed by formula 1 or 2: output 1 (0.5 V on DAC 0,
// digit "3") is sent again after output 2 (2 V on DAC 9, digit "7"), also when output 2 itself
// cannot be sent (digit "9"); without a formula only output 2 goes out.
TEST_F(PageWindowTest, TypingOutput2SendsOutput1AgainWhenItIsComputed)
{
  struct Case {
    const char* code5;
    int16_t formula1;
    std::vector<std::pair<int32_t, float>> sent;
  } cases[] = {{"U7", 1, {{9, 2.0f}, {0, 0.5f}}}, {"U9", 2, {{0, 0.5f}}}, {"U7", 0, {{9, 2.0f}}}};
  ScopedImageBuffer image;  // the live values go to the current image buffer's controller
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code5) + " formula " + std::to_string(c.formula1));
    std::strcpy(page->profile.labels[5], "Output 2");
    std::strcpy(page->profile.units[5], "V");
    SetCode(*page, 1, "U3");
    SetCode(*page, 5, c.code5);
    page->profile.formulaKind[1] = c.formula1;
    page->profile.formulaKind[5] = 0;
    page->fixed_index = -1;
    page->controlValues[1] = 0.5f;
    page->controlValues[5] = 0.0f;
    UpdateScaleFactors(*page);
    window->OnRefresh();
    QLineEdit* output2 = Named<QLineEdit>("Output 2");
    ASSERT_NE(output2, nullptr);
    ASSERT_TRUE(output2->isVisibleTo(window));
    controller.dacs.clear();
    output2->setText("2");
    Q_EMIT output2->editingFinished();
    EXPECT_FLOAT_EQ(page->controlValues[5], 2.0f);
    EXPECT_EQ(controller.dacs, c.sent);
  }
}

void ClickAt(CSpectroscopyPlotArea* plot, float x, Qt::MouseButton button)
{
  const CSpectroscopyPlotArea::Drawn& d = plot->LastDrawn();
  const int px = d.area.left() + 1 + int((x - d.xLow) * (d.area.width() - 1) / (d.xHigh - d.xLow));
  const QPointF at(px, d.area.center().y());
  QMouseEvent press(QEvent::MouseButtonPress, at, plot->mapToGlobal(at), button, button, Qt::NoModifier);
  QApplication::sendEvent(plot, &press);
}

TEST_F(PageWindowTest, ClicksOnTheCurvePlaceTheCursorsWithTheirReadoutsAndLine)
{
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

// A cursor's x typed into its box and finished with Enter moves the cursor to the point at that x,
// and the box then shows that point's x. A text that is no number, or a number no float holds, is
// refused as every field refuses it: the cursor stays, the box shows the cursor's x again and the
// message names it in the unit beside the box, on either page kind.
TEST_F(PageWindowTest, ATypedCursorXMovesTheCursorOrIsRefusedWithTheCursorsXShownAgain)
{
  // 21 points from x -1 to 1 V in steps of 0.1 V; the left cursor stands on point 15 (x 0.5).
  page->data_channels = 21;
  for (int i = 0; i < 21; ++i) page->buffers[0].points[i] = {0.1f * float(i) - 1.0f, float(i), 0, 0, {}, 1};
  const std::string keeps = ": the field keeps 0.500 V.";
  const std::string beyond = " is refused (a number is within -3.40282e+38 to 3.40282e+38)" + keeps;
  const struct {
    int kind;
    const char* typed;
    int cursor;
    const char* shown;
    std::string said;  // empty: nothing said
  } cases[] = {
      {0, "1e39", 15, "0.500", "\"1e39\"" + beyond},
      {0, "-1e39", 15, "0.500", "\"-1e39\"" + beyond},
      {0, "abc", 15, "0.500", "\"abc\" is not a number" + keeps},
      {0, "", 15, "0.500", "\"\" is not a number" + keeps},
      {0, "-0.3", 7, "-0.300", ""},
      {0, "0.26", 13, "0.300", ""},  // between 0.2 and 0.3, nearer 0.3
      {0, "3e38", 20, "1.000", ""},  // beyond the curve: its last point
      {1, "1e39", 15, "0.500", "\"1e39\"" + beyond},
      {1, "abc", 15, "0.500", "\"abc\" is not a number" + keeps},
      {1, "", 15, "0.500", "\"\" is not a number" + keeps},
      {1, "-0.3", 7, "-0.300", ""},
  };
  QLineEdit* box = Named<QLineEdit>("Cursor (Left Button) x");
  ASSERT_NE(box, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " \"" + c.typed + "\"");
    box->clearFocus();
    page->pageKind = c.kind;
    page->cursors[0] = 15;
    window->OnRefresh();
    ASSERT_EQ(box->text(), "0.500");
    // Typed as the operator types it: the box has the focus, the text goes key by key.
    ASSERT_TRUE(TypeOverFocusedField(window, box, c.typed));
    messages.Clear();
    PressKey(box, Qt::Key_Return);
    EXPECT_EQ(page->cursors[0], c.cursor);
    EXPECT_EQ(box->text(), c.shown);
    std::vector<std::string> said;
    for (const MessageBoxRequest& shown : messages.Boxes()) said.push_back(shown.text);
    EXPECT_EQ(said, c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said});
  }
}

// The cursors' y read-outs and the live input read-outs are blue (fixed colour 252), the live
// output read-out green (254), all on the read-outs' grey (230, 230, 230).
TEST_F(PageWindowTest, ReadoutsAreBlueAndTheLiveOutputGreenOnTheReadoutGrey)
{
  page->data_channels = 20;
  for (int i = 0; i < 20; ++i) page->buffers[0].points[i] = {0.1f * i - 1, -8.0f, 0, 0, {}, 1};
  page->cursors[0] = 3;
  page->cursors[1] = 12;
  page->store_aux = 1;
  page->aux_input_id = 5;
  page->ch3_enabled = 1;
  page->ch3_input_id = 5;
  window->OnRefresh();
  const char* const blue[] = {"Cursor (Left Button) y", "Cursor (Right Button) y", "Live y", "Live second input",
                              "Live third input"};
  QElapsedTimer waited;
  waited.start();
  auto blank = [&](const char* name) { return Named<QLabel>(name)->text().trimmed().isEmpty(); };
  while ((blank("Live y") || blank("Live second input") || blank("Live third input")) && waited.elapsed() < 60000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  // The darkest pixel of a label is its text's ink; its corner is the background.
  auto ink = [](QLabel* label) {
    const QImage image = label->grab().toImage();
    QColor darkest(255, 255, 255);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() + c.green() + c.blue() < darkest.red() + darkest.green() + darkest.blue()) darkest = c;
      }
    return darkest;
  };
  for (const char* name : blue) {
    QLabel* label = Named<QLabel>(name);
    ASSERT_NE(label, nullptr) << name;
    ASSERT_FALSE(label->text().trimmed().isEmpty()) << name;
    const QColor c = ink(label);
    EXPECT_TRUE(c.blue() > 150 && c.red() < 90 && c.green() < 90) << name << " " << c.name().toStdString();
    EXPECT_EQ(label->grab().toImage().pixelColor(0, 0), QColor(230, 230, 230)) << name;
  }
  QLabel* x = Named<QLabel>("Live x");
  ASSERT_FALSE(x->text().trimmed().isEmpty());
  const QColor c = ink(x);
  EXPECT_TRUE(c.green() > 150 && c.red() < 90 && c.blue() < 90) << c.name().toStdString();
  EXPECT_EQ(x->grab().toImage().pixelColor(0, 0), QColor(230, 230, 230));
  // The live read-outs in the read-out font: bold, 18 pixels, fixed-width (a stand-in family where
  // the named one is not installed).
  for (const char* name : {"Live x", "Live y", "Live second input", "Live third input"}) {
    const QFont font = Named<QLabel>(name)->font();
    EXPECT_EQ(font.family(), "Courier New") << name;
    EXPECT_EQ(font.pixelSize(), 18) << name;
    EXPECT_EQ(font.weight(), QFont::Bold) << name;
    EXPECT_TRUE(QFontInfo(font).fixedPitch()) << name << " drawn in " << QFontInfo(font).family().toStdString();
  }
}

TEST_F(PageWindowTest, TheCursorsRightArrowStepsToTheNextPointOnTheRightOfEitherBranch)
{
  // A loop: points 0 .. 9 rise from x 0 to 9, points 10 .. 19 fall back from 9 to 0.
  page->data_channels = 20;
  for (int i = 0; i < 20; ++i) {
    SpectroscopyPoint& p = page->buffers[0].points[i];
    p.x = static_cast<float>(i < 10 ? i : 19 - i);
    p.direction = i < 10 ? 0 : 1;
    p.valid = 1;
  }
  QToolButton* on = nullptr;
  QToolButton* back = nullptr;
  for (QToolButton* b : window->findChildren<QToolButton*>()) {
    if (b->accessibleName() == "Cursor (Left Button) step on") on = b;
    if (b->accessibleName() == "Cursor (Left Button) step back") back = b;
  }
  ASSERT_NE(on, nullptr);
  ASSERT_NE(back, nullptr);
  struct Case {
    int from;
    QToolButton* arrow;
    int to;
  } cases[] = {{4, on, 5}, {4, back, 3}, {14, on, 13}, {14, back, 15}};
  for (const Case& c : cases) {
    page->cursors[0] = c.from;
    c.arrow->click();
    EXPECT_EQ(page->cursors[0], c.to) << "from " << c.from << (c.arrow == on ? " on" : " back");
  }
}

TEST_F(PageWindowTest, YZoomIsWhatThePlotShows)
{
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

// "Zoom + x" centres the plot's x window on cursor 1's point, also when that point holds no
// measured value, with half the span; "Zoom - x" doubles the span about it and stops at the
// output scroll range (-10 .. 10 in the delivered profile).
TEST_F(PageWindowTest, XZoomButtonsCentreOnTheCursorsPointAndStopAtTheScrollRange)
{
  CSpectroscopyPlotArea* plot = PlotOf(0);
  ASSERT_NE(plot, nullptr);
  ASSERT_EQ(page->outputRangeLow, -10);
  ASSERT_EQ(page->outputRangeHigh, 10);
  page->buffers[0].points[0].x = 8;
  page->buffers[0].points[0].valid = 0;
  page->cursors[0] = 0;
  page->out_dspl_low = 1;
  page->out_dspl_high = 8;
  const struct {
    const char* button;
    float low, high;
  } steps[] = {{"Zoom + x", 6.25f, 9.75f},  // 8 -+ 7 / 4
               {"Zoom - x", 4.5f, 10}};     // 8 -+ 3.5, 11.5 bounded to 10
  for (const auto& step : steps) {
    ASSERT_NE(Named<QPushButton>(step.button), nullptr) << step.button;
    Named<QPushButton>(step.button)->click();
    EXPECT_EQ(page->out_dspl_low, step.low) << step.button;
    EXPECT_EQ(page->out_dspl_high, step.high) << step.button;
    plot->grab();
    EXPECT_EQ(plot->LastDrawn().xLow, step.low) << step.button;
    EXPECT_EQ(plot->LastDrawn().xHigh, step.high) << step.button;
  }
}

// "Find" asks for the folder to search (the data folder when cancelled) and takes the first
// ".STP" file there whose first five lines give the curve's image id after "image_id_ole  ";
// when none does it says so.
TEST_F(PageWindowTest, FindSearchesTheChosenFolderForTheCurvesImageAndSaysWhenThereIsNone)
{
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  state.Keep(g_dataFolder);
  g_dataFolder.drive[0] = '\0';
  std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%sdata/", root.c_str());
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "data")));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "chosen")));
  WriteBytes(root + "chosen/a.STP", "[Parameter]\nimage_id_ole  45000.5\n");
  WriteBytes(root + "chosen/scan7.STP", "[Parameter]\nimage_id_ole  45000.25\n");
  WriteBytes(root + "chosen/late.STP", "1\n2\n3\n4\n5\nimage_id_ole  45002\n");  // the sixth line
  WriteBytes(root + "data/kept.STP", "image_id_ole  45001\n");
  WriteBytes(root + "data/other.txt", "image_id_ole  45000.25\n");
  QPushButton* find = Named<QPushButton>("Find associated image");
  ASSERT_NE(find, nullptr);
  const struct {
    bool choose;
    double id;
    const char* found;
  } cases[] = {{true, 45000.25, "scan7.STP"}, {true, 45000.5, "a.STP"}, {true, 45001, ""}, {true, 45002, ""},
               {false, 45001, "kept.STP"},    {false, 45000.25, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.choose ? "chosen " : "cancelled ") + std::to_string(c.id));
    messages.Clear();
    dialogs.requests.clear();
    std::strcpy(page->bufferInfo[0].assoc_image_n, "before");
    page->bufferInfo[0].assoc_imid_ole = c.id;
    if (c.choose) dialogs.QueueAccept({root + "chosen"});
    find->click();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Select Folder to search for image file");
    EXPECT_TRUE(dialogs.requests[0].folderOnly);
    EXPECT_EQ(dialogs.requests[0].initialFolder, root + "data/");
    EXPECT_STREQ(page->bufferInfo[0].assoc_image_n, c.found);
    EXPECT_EQ(Named<QLineEdit>("Associated image file")->text().toStdString(), c.found);
    EXPECT_EQ(std::string(page->imageSearchFolder), root + (c.choose ? "chosen/" : "data/"));
    if (c.found[0]) {
      EXPECT_TRUE(messages.Boxes().empty());
    } else {
      ASSERT_EQ(messages.Boxes().size(), 1u);
      EXPECT_EQ(messages.Boxes()[0].text, "no associated image found");
    }
  }
}

// Each control that explains itself shows its tip when the pointer rests on it.
TEST_F(PageWindowTest, ControlsCarryTheirToolTips)
{
  const struct {
    const char* control;  // its caption or accessible name
    const char* tip;
  } tips[] = {
      {"Selected plot", "Click inside plot to select plot for adjustments."},
      {"Undo", "Undo last sweep or filter."},
      {"START", "Start sweep."},
      {"STOP", "Stop sweep."},
      {"CONTINUE", "Continue sweep."},
      {"Clear All", "Erase all data in all buffers."},
      {"active", "When moving Cursor update output at same time."},
      {"Scale sweep range", "Set x axis of plot to same values as this scale."},
      {"Link", "Link high and low value of this control."},
      {"Buffer and Filename", "Buffer and Filename (used for >Save file<)"},
      {"Baseline", "Reposition to Cursor positions\nand display Baseline."},
      {"Rel.Curs.", "Cursor y-data relative to Baseline"},
      {"Equation of fictional line between cursors", "Equation of fictional line between cursors"},
      {"Equation of Baseline", "Equation of Baseline"},
      {"dflt colors", "Load default colors."},
  };
  for (const auto& t : tips) {
    QList<QWidget*> found;
    for (QWidget* w : window->findChildren<QWidget*>()) {
      const auto* button = qobject_cast<QAbstractButton*>(w);
      if (w->accessibleName() == QLatin1String(t.control) || (button && button->text() == QLatin1String(t.control)))
        found.append(w);
    }
    ASSERT_EQ(found.size(), 1) << t.control;
    EXPECT_EQ(found[0]->toolTip().toStdString(), t.tip) << t.control;
  }
}

TEST_F(PageWindowTest, IntegrateShowsTheAreaBetweenTheCursorsWithItsSigns)
{
  page->data_channels = 200;
  for (int i = 0; i < 200; ++i) page->buffers[0].points[i] = {0.01f * float(i - 100), 2.0f, 0, 0, {}, 1};
  page->cursors[0] = 10;
  page->cursors[1] = 20;
  window->OnRefresh();
  EXPECT_EQ(Named<QLabel>("Integral between cursors")->text(), "") << "blank until Integrate";
  // A point-spectroscopy page offers no baseline and integrates down to zero at any time.
  ASSERT_TRUE(Button("Integrate")->isEnabled());
  Button("Integrate")->click();
  EXPECT_EQ(page->IntegrateOn, 1);
  EXPECT_EQ(Named<QLabel>("Sum label")->text(), QString::fromUtf8("\u2211time "));
  EXPECT_TRUE(Named<QLabel>("Integral label")->text().startsWith(QChar(0x222B)));
  // Eleven points of y 2 over 0.1 V: 22 x 0.1 / 10.
  EXPECT_TRUE(Named<QLabel>("Integral between cursors")->text().startsWith("0.220["));
  // The time and the area between the cursors: black on light cyan.
  for (const char* name : {"Time between cursors", "Integral between cursors"})
    EXPECT_EQ(Named<QLabel>(name)->grab().toImage().pixelColor(0, 0), QColor(200, 255, 255)) << name;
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

TEST_F(PageWindowTest, ViewOnlyLayoutKeepsPlotsCursorsAndBuffersAndMovesTheSweepInformation)
{
  QWidget* information = Named<QWidget>("Sweep information");
  ASSERT_NE(information, nullptr);
  QWidget* controlsColumn = information->parentWidget();
  // What defines a sweep, with its range bars (named by their titles) and the Swp and Fix choices,
  // and the controller's live readings are shown live only.
  std::strcpy(page->profile.labels[5], "Vtip");
  page->profile.sweepAllowed[5] = page->profile.fixAllowed[5] = 1;
  window->OnRefresh();
  const char* const sweepDefinition[] = {
      "Time per point [ms]", "Tip Bias [V]",  "Bias sweep [V]", "Swp output 1",   "Swp output 2",
      "Fix output 1",        "Fix None",      "Live x",         "Live y",         "Live second input",
      "Live third input",    "First channel", "Swept quantity", "Second channel", "Third channel"};
  for (const char* live : sweepDefinition) {
    ASSERT_NE(Named<QWidget>(live), nullptr) << live;
    EXPECT_TRUE(Named<QWidget>(live)->isVisibleTo(window)) << live;
  }
  page->viewOnly = 1;
  window->OnRefresh();
  for (const char* hidden : {"Time per point", "From", "Points per sweep", "Profile", "Smoothing", "active"})
    EXPECT_FALSE(Named<QWidget>(hidden)->isVisibleTo(window)) << hidden;
  for (const char* hidden : sweepDefinition) EXPECT_FALSE(Named<QWidget>(hidden)->isVisibleTo(window)) << hidden;
  // Nor does a choice that reaches them (an assistive tool, the keyboard) change the file's sweep.
  const int32_t swept = page->sweep_index, fixed = page->fixed_index;
  Named<QRadioButton>("Swp output 2")->click();
  Named<QRadioButton>("Fix output 1")->click();
  EXPECT_EQ(page->sweep_index, swept);
  EXPECT_EQ(page->fixed_index, fixed);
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
  for (const char* live : sweepDefinition) EXPECT_TRUE(Named<QWidget>(live)->isVisibleTo(window)) << live;
  EXPECT_EQ(information->parentWidget(), controlsColumn);
}

// After a sweep the page shows what defined it, one line for each setting that applied, in the
// order the information lists them. Each row changes the sweep's settings from a plain bias sweep
// (-1 .. 1 V, 2.5 ms per point, a pre-sweep delay of 25, the profile's options) and refreshes the page.
TEST_F(PageWindowTest, SweepInformationShowsEachLineOnlyUnderItsCondition)
{
  ScopedImageBuffer image;
  Button("START")->click();
  DeliverCurve();
  ASSERT_EQ(page->sweepRunning, 0);
  ASSERT_EQ(page->data_channels, 200);
  ASSERT_EQ(page->bufferTags[0].sweepControl, 1);
  QTextEdit* information = Named<QTextEdit>("Sweep information");
  ASSERT_NE(information, nullptr);
  const SpectroscopyProfile profile = page->profile;
  const struct Case {
    const char* name;
    const char* code0 = "C0";
    const char* label0 = "Time per point";
    const char* code1 = "S1";
    int option = -1;  // a profile option switched on (B1 is 0)
    int32_t slow = 0, dir = 0;
    float gain = 0;    // with gain dependence when not 0
    float zSweep = 0;  // 1: at different Z, 2.5 per step, 3 steps
    const char* unit3 = "nA";
    float maxOutput3 = 10, limit = 0, imageConversion = 100, pageConversion = 100;
    int32_t servo = 0;
    const char* lines;  // when it starts with "+": between the plain sweep's lines and its profile line
  } cases[] = {
      {.name = "plain", .lines = "+"},
      {.name = "time axis",
       .code1 = "T1",
       .lines = "Sweep parameters:\nSweep duration= 2.500 ms\nDatapoints= 200\nPre-sweep delay= 25\nProfile: STM IV"},
      {.name = "speed",
       .code0 = "U0",
       .label0 = "speed",
       .lines = "Sweep parameters:\nBias sweep sweep from -1.000 to 1.000 V\nSpeed= 2.500 V/ms\nDatapoints= 200\n"
                "Pre-sweep delay= 25\nProfile: STM IV"},
      {.name = "no timing label",
       .label0 = "-",
       .lines = "Sweep parameters:\nBias sweep sweep from -1.000 to 1.000 V\nDatapoints= 200\nPre-sweep delay= 25\n"
                "Profile: STM IV"},
      {.name = "gain",
       .gain = 100,
       .lines = "Sweep parameters:\nBias sweep sweep from -1.000 to 1.000 V\nTime per point= 2.500 ms\n"
                "Datapoints= 200\nGain= 100.00\nPre-sweep delay= 25\nProfile: STM IV"},
      {.name = "up by B7", .option = 6, .dir = 0, .lines = "+Sweep direction: Up\n"},
      {.name = "cycle up by B6", .option = 5, .dir = 3, .lines = "+Sweep direction: Cycle Up\n"},
      {.name = "cycle down in a slow sweep, which has no pre-sweep delay",
       .slow = 1,
       .dir = 4,
       .lines = "Sweep parameters:\nBias sweep sweep from -1.000 to 1.000 V\nTime per point= 2.500 ms\n"
                "Datapoints= 200\nSweep direction: Cycle Down\nProfile: STM IV"},
      {.name = "loop", .option = 6, .dir = 5, .lines = "+Sweep direction: Loop\n"},
      {.name = "down 1", .option = 6, .dir = 1, .lines = "+Sweep direction: Down\n"},
      {.name = "down 2", .option = 6, .dir = 2, .lines = "+Sweep direction: Down\n"},
      {.name = "down for another value", .option = 6, .dir = 9, .lines = "+Sweep direction: Down\n"},
      {.name = "direction without B6, B7 or a slow sweep", .dir = 5, .lines = "+"},
      {.name = "z sweep", .option = 3, .zSweep = 1, .lines = "+Simult. Z sweep: delta Z[nm] 2.5, #dz sweeps 3\n"},
      {.name = "z sweep off", .option = 3, .lines = "+"},
      // The measured input's limit: 50 nA are 50 x 3276.7 / 100 = 1638 codes with the image's
      // conversion of 100 and 163835 codes (the converter end: off) with the image's 1, whatever
      // the page's own copy of the factor says.
      {.name = "limit by the image's conversion",
       .code1 = "S6",
       .limit = 50,
       .pageConversion = 1,
       .lines = "+Limit [nA]: 50.000\n"},
      {.name = "limit off by the image's conversion",
       .code1 = "S6",
       .limit = 50,
       .imageConversion = 1,
       .lines = "+Limit: Off\n"},
      {.name = "limit off at the negative end",
       .code1 = "S6",
       .maxOutput3 = -10,
       .limit = -50,
       .imageConversion = 1,
       .lines = "+Limit: Off\n"},
      {.name = "negative limit with a positive max output",
       .code1 = "S6",
       .limit = -50,
       .imageConversion = 1,
       .pageConversion = 1,
       .lines = "+Limit [nA]: -50.000\n"},
      {.name = "limit in volts, not converted: 12 x 3276.7 = 39320",
       .code1 = "S6",
       .unit3 = "V",
       .limit = 12,
       .imageConversion = 1000,
       .pageConversion = 1000,
       .lines = "+Limit: Off\n"},
      {.name = "feedback on", .option = 2, .servo = 1, .lines = "+Feedback was ON during sweep.\n"},
      {.name = "feedback off", .option = 2, .servo = 0, .lines = "+Feedback was OFF during sweep.\n"},
      {.name = "feedback without B3", .servo = 1, .lines = "+"},
  };
  const char* const head =
      "Sweep parameters:\nBias sweep sweep from -1.000 to 1.000 V\nTime per point= 2.500 ms\n"
      "Datapoints= 200\nPre-sweep delay= 25\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page->profile = profile;
    SetCode(*page, 0, c.code0);
    std::strcpy(page->profile.labels[0], c.label0);
    SetCode(*page, 1, c.code1);
    if (c.option >= 0) page->profile.options[c.option] = 1;
    page->slowSweep = c.slow;
    page->sweep_dir = c.dir;
    page->gainDependence = c.gain != 0;
    page->y_gain = c.gain;
    page->sweep_arg_0 = c.zSweep;
    page->sweep_arg_1 = 2.5f;
    page->sweep_arg_2 = 3;
    std::strcpy(page->zUnitText, "nm");
    std::strcpy(page->profile.units[3], c.unit3);
    page->profile.maxOutput[3] = c.maxOutput3;
    page->input_limit = c.limit;
    image.image.calibration.values[kCalConversion] = c.imageConversion;
    page->convers_coeff = c.pageConversion;
    page->IVservo_on = c.servo;
    page->dwell_time = 2.5f;
    page->sweep.pre_sweep_dly = 25;
    Button("Refresh")->click();
    const std::string expected =
        c.lines[0] == '+' ? std::string(head) + (c.lines + 1) + "Profile: STM IV" : std::string(c.lines);
    EXPECT_EQ(information->toPlainText().toStdString(), expected);
  }
  page->profile = profile;
  // The profile line names the electronics from version 5.3 on by the file's microscope type.
  const struct {
    float version;
    int32_t corvan2;
    const char* last;
  } versions[] = {{5.1f, 1, "Profile: STM IV"},
                  {5.2f, 1, "Profile: STM IV"},
                  {5.15f, 0, "Profile: STM IV, Corvan1"},
                  {5.3f, 0, "Profile: STM IV, Corvan1"},
                  {5.3f, 1, "Profile: STM IV, Corvan2"}};
  for (const auto& v : versions) {
    page->softwareNumber = v.version;
    page->fileMicroscopeType = v.corvan2;
    Button("Refresh")->click();
    const QString text = information->toPlainText();
    EXPECT_EQ(text.mid(text.lastIndexOf('\n') + 1).toStdString(), v.last) << v.version << " " << v.corvan2;
  }
  // The LIMIT field bounds a typed limit by the same factor: 50 nA are 163835 codes with the
  // image's 1 (the converter end, 10 nA, shown "OFF"), 1638 codes with the page's own 100.
  SetCode(*page, 1, "S6");
  image.image.calibration.values[kCalConversion] = 1;
  page->convers_coeff = 100;
  QLineEdit* limit = Named<QLineEdit>("Limit");
  ASSERT_NE(limit, nullptr);
  limit->setText("50");
  Q_EMIT limit->editingFinished();
  EXPECT_EQ(page->input_limit, 10.0f);
  EXPECT_EQ(limit->text(), "OFF");
  EXPECT_TRUE(information->toPlainText().contains("\nLimit: Off\n"));
}

TEST_F(PageWindowTest, OverlayCountOnlyForPreviousBuffersAndScalePutsTheSweepOnTheAxis)
{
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

// The overlay mode is the id of its radio, in the page and in its files: 1867 "Previous" (a new
// page's), 1868 "Selection". A file holding either, or the 0 and 1 of older files, opens with that
// radio on and its overlay set.
TEST_F(PageWindowTest, TheOverlayModeIsItsRadiosIdInThePageAndItsFiles)
{
  auto radio = [&](const char* text) {
    for (QRadioButton* r : window->findChildren<QRadioButton*>())
      if (r->text() == QLatin1String(text)) return r;
    return static_cast<QRadioButton*>(nullptr);
  };
  auto savedMode = [&] {
    EXPECT_EQ(SaveDataFile(*page, root + "overlay.ivs", false, 3, false), 0);
    const std::string bytes = ReadBytes(root + "overlay.ivs");
    const size_t at = bytes.find("overlay_mode  ");
    return at == std::string::npos ? std::string() : bytes.substr(at + 14, bytes.find('\n', at) - at - 14);
  };
  std::strcpy(page->profileName, "STM IV");
  page->currentBuffer = 3;
  page->overlay = 1;  // the radios are offered with the overlay on
  window->OnRefresh();
  ASSERT_NE(radio("Previous"), nullptr);
  EXPECT_TRUE(radio("Previous")->isChecked()) << "a new page overlays the previous buffers";
  EXPECT_EQ(savedMode(), "1867");
  radio("Selection")->click();
  EXPECT_EQ(savedMode(), "1868");
  radio("Previous")->click();
  EXPECT_EQ(savedMode(), "1867");

  struct Case {
    const char* mode;
    bool previous;
  } cases[] = {{"1868", false}, {"1867", true}, {"1", false}, {"0", true}};  // older files: 0 and 1
  const std::string settings = ReadBytes(root + "overlay.ivs");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string bytes = settings;
    const size_t at = bytes.find("overlay_mode  ");
    bytes.replace(at, bytes.find('\n', at) - at, std::string("overlay_mode  ") + c.mode);
    WriteBytes(root + "mode.ivs", bytes);
    ASSERT_EQ(OpenPageDataFile(*page, -1, root + "mode.ivs", nullptr, nullptr), 0);
    window->OnRefresh();
    EXPECT_EQ(radio("Previous")->isChecked(), c.previous);
    EXPECT_EQ(radio("Selection")->isChecked(), !c.previous);
    // "Previous" with two previous buffers: D with C and B; a selection: D alone.
    EXPECT_EQ(page->overlayFlags[3], 1);
    EXPECT_EQ(page->overlayFlags[2], c.previous ? 1 : 0);
    EXPECT_EQ(page->overlayFlags[1], c.previous ? 1 : 0);
    EXPECT_EQ(page->overlayFlags[0], 0);
  }
}

TEST_F(PageWindowTest, ActiveSwitchedOnSetsOutputOneToTheCursorsPointAtOnce)
{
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

TEST_F(PageWindowTest, LeftClickOnTheColourColumnTogglesTheBufferOfTheCell)
{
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
  bool SaveData(int slot, int buffer, bool askName) override
  {
    calls.push_back(FormatC("save %d %d %d", slot, buffer, askName ? 1 : 0));
    return true;
  }
  void OpenDataCommand(int slot) override { calls.push_back(FormatC("open %d", slot)); }
  void PrintViewer(int slot, bool recorderPage, bool atOnce) override
  {
    calls.push_back(FormatC("print %d %d%s", slot, recorderPage ? 1 : 0, atOnce ? " now" : ""));
  }
  std::vector<std::string> calls;
};

TEST_F(PageWindowTest, FileToolsGoToThePagesViewerAndSaveAsksForANameOnlyWithoutOne)
{
  ViewerCommands viewer;
  RegisterSpectroscopyServices(&viewer);
  auto trigger = [&](const char* caption) {
    for (WrappingBand* bar : window->findChildren<WrappingBand*>())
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

// A control by its accessible name, or by its caption when it has none.
template <class W>
W* Find(QWidget* in, const char* name)
{
  for (W* w : in->findChildren<W*>())
    if (w->accessibleName() == QLatin1String(name) ||
        (w->accessibleName().isEmpty() && w->property("text").toString() == QLatin1String(name)))
      return w;
  return nullptr;
}

// The second-input read-out of input 1 ("Iec") is the electrochemistry current, meter value 1 over
// the live electrochemistry page's control-3 scale (here 100 / 4 = 25), on that page itself too.
TEST_F(PageWindowTest, SecondInputReadoutOfIecIsScaledOnTheElectrochemistryPage)
{
  auto ec = std::make_unique<SpectroscopyPage>();
  SetUpPageForKind(*ec, 1, 1);
  SpectroscopyPage* kept = g_spectroscopyPages[1];
  g_spectroscopyPages[1] = ec.get();
  ec->store_aux = 1;
  ec->aux_input_id = 1;
  std::strcpy(ec->inputChannels[1].unit, "nA");
  MeterState meter{};
  meter.values[1] = 100.0f;
  PublishMeterState(meter);
  {
    CIVSpectroscopyXY ecWindow(*ec);
    ec->scaleFactors[3] = 4.0f;  // as the profile gives it
    ecWindow.show();             // a live page's timer shows its read-outs when the page is shown
    QLabel* readout = nullptr;
    for (QLabel* l : ecWindow.findChildren<QLabel*>())
      if (l->accessibleName() == QLatin1String("Live second input")) readout = l;
    ASSERT_NE(readout, nullptr);
    float expected = 25.0f;
    char nice[kNumberTextSize];
    FormatNiceValue(&expected, nice);
    EXPECT_EQ(readout->text().toStdString(), std::string(nice) + " nA");
  }
  PublishMeterState(MeterState{});
  g_spectroscopyPages[1] = kept;
}

TEST_F(PageWindowTest, EachKindLeavesOutTheControlsItDoesNotOffer)
{
  auto ec = std::make_unique<SpectroscopyPage>();
  SetUpPageForKind(*ec, 1, 5);
  CIVSpectroscopyXY ecWindow(*ec);
  ecWindow.show();
  // Both profiles offer every option (smoothing, feedback, sweeps at different Z, the active
  // cursor, the pre-sweep delay); the electrochemistry page has its baseline.
  for (SpectroscopyPage* p : {page.get(), ec.get()})
    for (int b : {1, 3, 4, 9, 11}) p->profile.options[b - 1] = 1;
  ec->baseline_rel = 1;
  std::strcpy(ec->profile.labels[1], "Vec");
  page->split_plot_id = 2;  // "Adj. All" adjusts several plots
  window->OnRefresh();
  ecWindow.OnRefresh();
  struct Case {
    const char* name;
    bool pointSpectroscopy, electrochemistry;
  } cases[] = {
      {"Baseline", false, true},
      {"Rel.Curs.", false, true},
      {"Cursor (Left Button) direction", false, true},
      {"Equation of Baseline", false, true},
      {"Feedback", true, false},
      {"Adj. All", true, false},
      {"Smoothing", true, false},
      {"Pre-sweep delay", true, false},
      {"dz steps", true, false},
      {"Grid", true, true},
      {"CONTINUE", false, true},
      {"Single Sweep", true, true},
      {"active", true, false},
  };
  for (const Case& c : cases) {
    QWidget* points = Find<QWidget>(window, c.name);
    QWidget* cell = Find<QWidget>(&ecWindow, c.name);
    ASSERT_NE(points, nullptr) << c.name;
    ASSERT_NE(cell, nullptr) << c.name;
    EXPECT_EQ(points->isVisibleTo(window), c.pointSpectroscopy) << c.name;
    EXPECT_EQ(cell->isVisibleTo(&ecWindow), c.electrochemistry) << c.name;
  }
  for (QLabel* label : ecWindow.findChildren<QLabel*>())
    EXPECT_FALSE(label->text() == "Smooth Output Factor" && label->isVisibleTo(&ecWindow))
        << "the caption goes with its field";
  // The pulse duration is captioned with its range, on the electrochemistry page alone.
  for (const char* caption : {"Pulse Duration:", "sec(0.1 to 1000)"}) {
    QLabel* onCell = Find<QLabel>(&ecWindow, caption);
    ASSERT_NE(onCell, nullptr) << caption;
    EXPECT_TRUE(onCell->isVisibleTo(&ecWindow)) << caption;
    QLabel* onPoints = Find<QLabel>(window, caption);
    EXPECT_TRUE(!onPoints || !onPoints->isVisibleTo(window)) << caption;
  }
  // A profile without the options leaves their controls out on the point-spectroscopy page too.
  std::fill(std::begin(page->profile.options), std::end(page->profile.options), 0);
  window->OnRefresh();
  for (const char* name : {"Feedback", "Smoothing", "dz steps", "Pre-sweep delay", "active", "Sweep at different Z"})
    EXPECT_FALSE(Find<QWidget>(window, name)->isVisibleTo(window)) << name;
}

TEST_F(PageWindowTest, NamePPGoesWithTheViewOnlyLayoutAndStaysAwayAfterIt)
{
  QAction* namePP = nullptr;
  for (WrappingBand* bar : window->findChildren<WrappingBand*>())
    for (QAction* action : bar->actions())
      if (action->text() == QLatin1String("NamePP")) namePP = action;
  ASSERT_NE(namePP, nullptr);
  EXPECT_TRUE(namePP->isVisible());
  page->viewOnly = 1;
  window->OnRefresh();
  EXPECT_FALSE(namePP->isVisible());
  page->viewOnly = 0;
  window->OnRefresh();
  EXPECT_TRUE(Button("START")->isVisibleTo(window)) << "the page has left the view-only layout";
  EXPECT_FALSE(namePP->isVisible());
}

// A pulse height that is no number is refused as in every value field: the height stays, the field
// shows it again and a message says so. A number is limited to the output's range at either end,
// shown so and said; the pulse duration is limited to 0.1 .. 1000 s alike.
TEST_F(PageWindowTest, APulseHeightThatIsNoNumberIsRefusedAndANumberLimitedToTheOutputsRange)
{
  auto ec = std::make_unique<SpectroscopyPage>();
  SetUpPageForKind(*ec, 1, 1);
  CIVSpectroscopyXY ecWindow(*ec);
  ecWindow.show();
  QLineEdit* edit = Find<QLineEdit>(&ecWindow, "Pulse output 2");
  ASSERT_NE(edit, nullptr);
  TestMessageService boxes;
  ScopedMessageService boxScope{boxes};
  // Output 2 is control 5; 1.5 is shown "1.50" (two decimals from 1 up), 0.5 "0.500", and 2 "2"
  // (a trailing ".00" is dropped).
  const struct {
    float minimum, maximum;
    const char* typed;
    float value;
    const char* shown;
    const char* box;
  } cases[] = {
      {-2.0f, 2.0f, "abc", 1.5f, "1.50", "\"abc\" is not a number: the field keeps 1.50."},
      {0.5f, 2.0f, "abc", 1.5f, "1.50", "\"abc\" is not a number: the field keeps 1.50."},
      {0.5f, 2.0f, "5", 2.0f, "2", "\"5\" is limited (a pulse height is at most 2): the pulse height is set to 2."},
      {0.5f, 2.0f, "0", 0.5f, "0.500",
       "\"0\" is limited (a pulse height is at least 0.5): the pulse height is set to 0.500."},
      {0.5f, 2.0f, "1", 1.0f, "1", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ec->profile.minimum[5] = c.minimum;
    ec->profile.maximum[5] = c.maximum;
    ec->pulse_ampl2 = 1.5f;
    edit->setText(QStringLiteral("1.50"));
    boxes.Clear();
    edit->setText(QString::fromLatin1(c.typed));
    Q_EMIT edit->editingFinished();
    EXPECT_FLOAT_EQ(ec->pulse_ampl2, c.value);
    EXPECT_EQ(edit->text(), QString(c.shown));
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(shown[0].text, c.box);
    }
  }
  QLineEdit* duration = Find<QLineEdit>(&ecWindow, "Pulse duration");
  ASSERT_NE(duration, nullptr);
  const struct {
    const char* typed;
    float kept;
    const char* said;
    const char* unit = "";
  } durations[] = {
      {"-5", 0.1f, "\"-5\" is limited (a pulse duration is at least 0.1 s): the pulse duration is set to ", " s"},
      {"1e6", 1000.0f, "\"1e6\" is limited (a pulse duration is at most 1000 s): the pulse duration is set to ", " s"},
      {"2e6", 1000.0f, "\"2e6\" is limited (a pulse duration is at most 1000 s): the field keeps ", " s"},
      {"2", 2.0f, nullptr}};
  for (const auto& c : durations) {
    SCOPED_TRACE(c.typed);
    boxes.Clear();
    duration->setText(QString::fromLatin1(c.typed));
    Q_EMIT duration->editingFinished();
    EXPECT_FLOAT_EQ(ec->pulse_length_s, c.kept);
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), c.said ? 1u : 0u);
    if (c.said) {
      EXPECT_EQ(shown[0].text, c.said + duration->text().toStdString() + c.unit + ".");
    }
  }
}

TEST_F(PageWindowTest, ValueFieldsShowWhatTheyHoldAfterARefresh)
{
  // Values that arrive from a file or a script, not from the fields themselves.
  page->sweep_arg_1 = 1.5f;
  page->sweep_arg_2 = 3;
  page->cycle_preset = 7;
  page->smooth_fctr = 6;
  page->sweep.pre_sweep_dly = 250;
  window->OnRefresh();
  const struct {
    const char* name;
    const char* text;
  } cases[] = {{"dz", "1.5"}, {"dz steps", "3"}, {"Sweeps", "7"}, {"Smoothing", "6"}, {"Pre-sweep delay", "250"}};
  for (const auto& c : cases) {
    QLineEdit* edit = Named<QLineEdit>(c.name);
    ASSERT_NE(edit, nullptr) << c.name;
    EXPECT_EQ(edit->text(), QString(c.text)) << c.name;
  }
}

TEST_F(PageWindowTest, SweepOptionsTakeTheirClicks)
{
  page->mult_sweep = 1;
  window->OnRefresh();
  Find<QRadioButton>(window, "Single Sweep")->click();
  EXPECT_EQ(page->mult_sweep, 0);
  EXPECT_TRUE(Find<QRadioButton>(window, "Single Sweep")->isChecked());
  // Assistive tools toggle a box without clicking it.
  Find<QRadioButton>(window, "Multiple Sweeps")->toggle();
  EXPECT_EQ(page->mult_sweep, 1);
  EXPECT_FALSE(Find<QRadioButton>(window, "Single Sweep")->isChecked());
  Find<QCheckBox>(window, "Buffer ++")->click();
  EXPECT_EQ(page->buffer_incr, 1);
  EXPECT_TRUE(Find<QCheckBox>(window, "Buffer ++")->isChecked());
}

TEST_F(PageWindowTest, AssociatedImageFieldsNameTheCurrentCurvesImage)
{
  page->currentBuffer = 1;
  page->bufferInfo[1].assoc_imid_ole = 45351.57326388889;  // 29 February 2024, 13:45:30
  std::strcpy(page->bufferInfo[1].assoc_image_n, "surface7.STP");
  window->OnRefresh();
  EXPECT_EQ(Named<QLineEdit>("Associated image identifier")->text(), QString("02291345302024"));
  EXPECT_EQ(Named<QLineEdit>("Associated image file")->text(), QString("surface7.STP"));
  EXPECT_FALSE(Named<QPushButton>("Load associated image")->isEnabled()) << "a live page loads no image";
  page->currentBuffer = 0;  // a curve taken on no image
  window->OnRefresh();
  EXPECT_EQ(Named<QLineEdit>("Associated image identifier")->text(), QString());
  EXPECT_EQ(Named<QLineEdit>("Associated image file")->text(), QString());
}

TEST_F(PageWindowTest, SwpAndFixButtonsChooseTheSweptAndTheFixedOutput)
{
  std::strcpy(page->profile.labels[5], "Vtip");
  page->profile.sweepAllowed[5] = page->profile.fixAllowed[5] = 1;
  page->profile.minimum[5] = -3;
  page->profile.maximum[5] = 4;
  window->OnRefresh();
  QRadioButton* swp2 = Find<QRadioButton>(window, "Swp output 2");
  QRadioButton* fix1 = Find<QRadioButton>(window, "Fix output 1");
  ASSERT_TRUE(swp2 && fix1);
  EXPECT_TRUE(swp2->isVisibleTo(window));
  EXPECT_FALSE(Find<QRadioButton>(window, "Swp output 3")->isVisibleTo(window)) << "the profile has no output 3";
  EXPECT_TRUE(Find<QRadioButton>(window, "Swp output 1")->isChecked());
  swp2->click();
  EXPECT_EQ(page->sweep_index, 5);
  EXPECT_EQ(page->outputRangeLow, -3.0f);
  EXPECT_EQ(page->outputRangeHigh, 4.0f);
  EXPECT_TRUE(swp2->isChecked());
  fix1->click();
  EXPECT_EQ(page->fixed_index, 1);
  EXPECT_TRUE(fix1->isChecked());
  page->profile.sweepAllowed[5] = 0;
  window->OnRefresh();
  EXPECT_FALSE(swp2->isVisibleTo(window)) << "a profile that does not allow it hides the button";
}

TEST_F(PageWindowTest, AProfileSavedUnderANewNameIsListedAndShownAfterTheEditor)
{
  ASSERT_EQ(Named<QComboBox>("Profile")->currentText(), QString("STM IV"));
  SpectroscopyProfile slow = DefaultIvProfile();
  slow.optionFlags = 1;
  ASSERT_EQ(SaveProfile(slow, root + "Plots/STM IV slow.pro"), 0);
  std::strcpy(page->profileName, "STM IV slow");
  window->ReloadProfile();
  EXPECT_EQ(Named<QComboBox>("Profile")->currentText(), QString("STM IV slow")) << "only a listed name can be shown";
  EXPECT_EQ(page->slowSweep, 1) << "the page sweeps as the new profile says";
}

TEST_F(PageWindowTest, ALogAxisTradesTheYRangeRowsForTheDecadeCombos)
{
  QCheckBox* log = Find<QCheckBox>(window, "Log");
  QComboBox* low = Find<QComboBox>(window, "Log Scale Min");
  QComboBox* high = Find<QComboBox>(window, "Log Scale Max");
  ASSERT_TRUE(log && low && high);
  EXPECT_FALSE(log->isVisibleTo(window)) << "the profile offers no log axis";
  page->profile.options[11] = 1;
  page->input_low_log[0] = 0.01f;
  page->input_hi_log[0] = 1000;
  window->OnRefresh();
  EXPECT_TRUE(log->isVisibleTo(window));
  EXPECT_TRUE(Find<QLineEdit>(window, "Y low")->isVisibleTo(window));
  EXPECT_FALSE(low->isVisibleTo(window));
  log->click();
  EXPECT_EQ(page->ylogaxis[0], 1);
  EXPECT_FALSE(Find<QLineEdit>(window, "Y low")->isVisibleTo(window));
  EXPECT_TRUE(low->isVisibleTo(window) && high->isVisibleTo(window));
  EXPECT_EQ(low->currentText(), "0.01");
  EXPECT_EQ(high->currentText(), "1000");
  Q_EMIT low->textActivated("0.1");
  EXPECT_EQ(page->input_low_log[0], 0.1f);
  Q_EMIT high->textActivated("0.1");
  EXPECT_EQ(page->input_hi_log[0], 1000.0f) << "an upper limit must stay above the lower one";
  EXPECT_EQ(high->currentText(), "1000");
}

// A page that shows a file keeps "Log" and the decade combos: its (dlnY/dX)^2 curve is drawn on a
// logarithmic axis as the live page's is.
TEST_F(PageWindowTest, AViewOnlyPageShowsTheSquaredLogSlopeOnALogAxis)
{
  page->profile.displayModes[9] = 'Y';  // (dlnY/dX)^2
  page->input_low_log[0] = 0.01f;
  page->input_hi_log[0] = 1000;
  page->viewOnly = 1;
  window->OnRefresh();
  QComboBox* mode = Named<QComboBox>("Display mode");
  QCheckBox* log = Find<QCheckBox>(window, "Log");
  QComboBox* low = Find<QComboBox>(window, "Log Scale Min");
  QComboBox* high = Find<QComboBox>(window, "Log Scale Max");
  ASSERT_TRUE(mode && log && low && high);
  EXPECT_FALSE(log->isVisibleTo(window)) << "offered with the squared log slope only";
  const int item = mode->findData(9);
  ASSERT_GE(item, 0);
  mode->setCurrentIndex(item);
  Q_EMIT mode->activated(item);
  EXPECT_EQ(page->displayMode[0], 2);
  EXPECT_EQ(page->displaySubMode[0], 7);
  ASSERT_TRUE(log->isVisibleTo(window));
  log->click();
  EXPECT_EQ(page->ylogaxis[0], 1);
  EXPECT_TRUE(low->isVisibleTo(window) && high->isVisibleTo(window));
  EXPECT_FALSE(Find<QLineEdit>(window, "Y low")->isVisibleTo(window)) << "the decades stand for the range";
  Q_EMIT low->textActivated("0.1");
  EXPECT_EQ(page->input_low_log[0], 0.1f);
  Q_EMIT high->textActivated("100");
  EXPECT_EQ(page->input_hi_log[0], 100.0f);
  EXPECT_TRUE(low->isVisibleTo(window) && high->isVisibleTo(window)) << "after the refresh the choice made";
}

// A log limit typed into its combo is taken when it lies on the right side of the other limit,
// decade or not; the axis drawn with a limit that is no decade says "invalid" when it first shows
// that limit.
TEST_F(PageWindowTest, ATypedLogLimitIsTakenAndTheAxisReportsOneThatIsNoDecade)
{
  page->profile.options[11] = 1;
  page->ylogaxis[0] = 1;
  page->input_low_log[0] = 0.01f;
  page->input_hi_log[0] = 1000;
  window->OnRefresh();
  auto invalids = [&] {
    int count = 0;
    for (const auto& box : messages.Boxes()) count += box.text == "invalid";
    return count;
  };
  EXPECT_EQ(invalids(), 0) << "decades";
  QComboBox* low = Find<QComboBox>(window, "Log Scale Min");
  ASSERT_TRUE(low && low->isEditable());
  low->lineEdit()->setText("0.5");
  Q_EMIT low->lineEdit()->returnPressed();
  EXPECT_EQ(page->input_low_log[0], 0.5f);
  EXPECT_GE(invalids(), 1) << "the axis drawn over 0.5";
  EXPECT_EQ(int(messages.Boxes().size()), invalids());
  const int before = invalids();
  low->lineEdit()->setText("5000");
  Q_EMIT low->lineEdit()->returnPressed();
  EXPECT_EQ(page->input_low_log[0], 0.5f) << "a lower limit above the upper is refused";
  window->OnRefresh();
  EXPECT_EQ(invalids(), before) << "limits once reported are drawn without a box each time";
  low->lineEdit()->setText("0.001");
  Q_EMIT low->lineEdit()->returnPressed();
  EXPECT_EQ(page->input_low_log[0], 0.001f);
  EXPECT_EQ(invalids(), before) << "decades again";
  low->lineEdit()->setText("0.5");
  Q_EMIT low->lineEdit()->returnPressed();
  EXPECT_GT(invalids(), before) << "0.5 once more";
}

// Captions take a profile label that begins with "-" for no label: the sweep range is then
// captioned by the swept output's name ("Tip Bias" for a bias output 1 on other than Corvan2
// electronics). A group is hidden only by the lone "-": a label such as "-5V" keeps it shown.
TEST_F(PageWindowTest, AProfileLabelBeginningWithAMinusIsAbsentFromTheCaptionsButKeepsItsGroup)
{
  auto* panel = window->findChild<CSpectroscopyParameterPanel*>();
  ASSERT_NE(panel, nullptr);
  struct Case {
    const char* sweepLabel;
    const char* output2Label;
    const char* sweepCaption;
    bool output2Shown;
  };
  const Case cases[] = {
      {"-Bias sweep", "-E2", "Tip Bias [V]", true},
      {"-5V", "-5V", "Tip Bias [V]", true},
      {"-", "-", "Tip Bias [V]", false},
      {"Bias sweep", "E2", "Bias sweep [V]", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sweepLabel) + " / " + c.output2Label);
    std::strcpy(page->profile.labels[2], c.sweepLabel);
    std::strcpy(page->profile.labels[5], c.output2Label);
    std::strcpy(page->profile.units[5], "V");
    window->OnRefresh();
    QApplication::processEvents();
    EXPECT_TRUE(panel->GroupBar(kBarSweepRange).shown);
    EXPECT_EQ(panel->GroupBar(kBarSweepRange).caption, c.sweepCaption);
    EXPECT_EQ(panel->GroupBar(kBarOutput2).shown, c.output2Shown);
    if (std::strcmp(c.sweepLabel, "-Bias sweep") == 0) {
      EXPECT_EQ(Named<QWidget>("-Bias sweep [V]"), nullptr);
    }
  }
}

// The plot title is the text of tool 100 "Info" of the page's tool bar "BE", and shown nowhere
// else.
TEST_F(PageWindowTest, ThePlotTitleIsTheTextOfTheToolBarsInfoTool)
{
  WrappingBand* bar = Named<WrappingBand>("BE");
  ASSERT_NE(bar, nullptr);
  QLabel* info = nullptr;
  for (QAction* action : bar->actions())
    if (action->data().toInt() == kToolInfo) info = qobject_cast<QLabel*>(bar->WidgetFor(action));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->accessibleName(), "Info");
  EXPECT_EQ(info->toolTip(), "info");
  EXPECT_EQ(info->text(), "Plot: no data");
  for (int i = 0; i < 3; ++i) page->buffers[0].points[i] = {0.5f * i - 0.5f, 1.0f, 0.0f, 0, {}, 1};
  page->bufferTags[0].biasTarget = 2;  // the tip's bias: the curve is named by control 4's label
  window->OnRefresh();
  const QString title = "Current vs Bias plot. Bias sweep: -1.00 to 1.00 V";
  EXPECT_EQ(info->text(), title);
  int shown = 0;
  for (QLabel* label : window->findChildren<QLabel*>()) shown += label->text() == title;
  EXPECT_EQ(shown, 1) << "the tool alone shows the title";
}

// Every tool of the page's tool bar that the page offers is in view at any width the window
// takes, with a curve's long plot title among them: the tools wrap onto more rows instead of hiding
// behind an overflow button, and the rows stay above the plots. The title shows whole.
TEST_F(PageWindowTest, EveryOfferedToolOfTheToolBarIsInViewAtAnyWidth)
{
  const QWidget* bar = Named<QWidget>("BE");
  ASSERT_NE(bar, nullptr);
  for (int i = 0; i < 3; ++i) page->buffers[0].points[i] = {0.5f * i - 0.5f, 1.0f, 0.0f, 0, {}, 1};
  page->bufferTags[0].biasTarget = 2;
  window->OnRefresh();
  const QWidget* plot = PlotOf(0);
  ASSERT_NE(plot, nullptr);
  // What shows a tool: its button, or the box or title it is.
  const auto shownBy = [&](QAction* action) -> const QWidget* {
    if (auto* box = qobject_cast<QWidgetAction*>(action)) return box->defaultWidget();
    for (const QToolButton* button : bar->findChildren<QToolButton*>())
      if (button->defaultAction() == action) return button;
    return nullptr;
  };
  for (int width : {1600, 900, 600, 400}) {
    SCOPED_TRACE(width);
    window->resize(width, 1000);
    QApplication::processEvents();
    QStringList offered, hidden;
    for (QAction* action : bar->actions()) {
      if (!action->isVisible() || action->isSeparator()) continue;
      offered << action->text();
      const QWidget* shown = shownBy(action);
      const QRect onWindow = shown ? QRect(shown->mapTo(window, QPoint(0, 0)), shown->size()) : QRect();
      if (!shown || !shown->isVisibleTo(window) || !window->rect().contains(onWindow) ||
          onWindow.bottom() >= plot->mapTo(window, QPoint(0, 0)).y())
        hidden << (action->text().isEmpty() ? QString::number(action->data().toInt()) : action->text());
    }
    for (const char* tool :
         {"&Open", "&Save", "Save As", "Print...", "SmoothXY", "MirrorY", "Arithmetic", "Single Plot"})
      EXPECT_TRUE(offered.contains(QLatin1String(tool))) << tool;
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(", ").toStdString();
    const QLabel* title = Named<QLabel>("Info");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Current vs Bias plot. Bias sweep: -1.00 to 1.00 V");
    EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text()));
  }
}

TEST_F(PageWindowTest, PanBarShowsAndMovesTheSelectedPlotsXWindow)
{
  page->outputRangeLow = -10;
  page->outputRangeHigh = 10;
  page->out_dspl_low = -4;
  page->out_dspl_high = 0;
  window->OnRefresh();
  QScrollBar* pan = Find<QScrollBar>(window, "Pan");
  ASSERT_NE(pan, nullptr);
  EXPECT_EQ(pan->value(), 400) << "the window's centre -2 within -10 .. 10";
  pan->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(page->out_dspl_low, 8.0f) << "the window keeps its width";
  EXPECT_EQ(page->out_dspl_high, 12.0f);
  EXPECT_EQ(page->aux_displ_lo, -10.0f) << "without \"Adj. All\" the other plots keep theirs";
}

TEST_F(PageWindowTest, DefaultColorsComeBackWithTheOverlayOn)
{
  QPushButton* colors = Find<QPushButton>(window, "dflt colors");
  ASSERT_NE(colors, nullptr);
  EXPECT_EQ(colors->toolTip(), "Load default colors.");
  EXPECT_FALSE(colors->isEnabled());
  page->overlay = 1;
  page->overlayColors[1] = 0x123456;
  page->overlayColors[25] = 0;
  window->OnRefresh();
  ASSERT_TRUE(colors->isEnabled());
  colors->click();
  EXPECT_EQ(page->overlayColors[1], 0x0000FF) << "B red";
  EXPECT_EQ(page->overlayColors[25], 0xFAFAFA) << "Z grey 250";
}

// A straight curve across the plot: y = level at every point.
void FillLevel(SpectroscopyPage& page, float level)
{
  for (int i = 0; i < page.data_channels; ++i) {
    SpectroscopyPoint& p = page.buffers[0].points[i];
    p.x = -1.0f + 2.0f * i / (page.data_channels - 1);
    p.y = level;
    p.direction = 0;
    p.valid = 1;
  }
}

// 200 points at y = 5 across the x range -1 .. 1 of a plot over y -10 .. 10, with `count` points
// per sweep when it is drawn whole.
void DrawLevelCurve(SpectroscopyPage& page, CIVSpectroscopyXY& window, int count)
{
  page.data_channels = 200;
  page.out_dspl_low = -1;
  page.out_dspl_high = 1;
  page.input_low = -10;
  page.input_high = 10;
  FillLevel(page, 5);
  page.data_channels = count;
  window.DrawAllPlots(1);
}

// Where the first plot drew point i last.
QPoint PlottedPoint(const SpectroscopyPage& page, int i)
{
  return QPoint(page.plotPixels[0][i], page.plotPixels[0][kMaxSweepPoints + i]);
}

TEST_F(PageWindowTest, AQuickRedrawErasesTheLastCurveAlongItsPixels)
{
  DrawLevelCurve(*page, *window, 200);
  CSpectroscopyPlotArea* plot = PlotOf(0);
  ASSERT_NE(plot, nullptr);
  const int i = 100;
  const QPoint old = PlottedPoint(*page, i);
  ASSERT_NE(old.x(), kPixelNotDrawn);
  const QColor rising(0, 0, 255), background(230, 230, 230);
  EXPECT_EQ(plot->grab().toImage().pixelColor(old), rising);

  FillLevel(*page, -5);
  plot->DrawPlot(false);
  const QPoint now = PlottedPoint(*page, i);
  EXPECT_EQ(now.x(), old.x());
  EXPECT_GT(now.y(), old.y());
  const QImage picture = plot->grab().toImage();
  EXPECT_EQ(picture.pixelColor(old), background) << "the old curve is erased";
  EXPECT_EQ(picture.pixelColor(now), rising);

  // An overlaid buffer would be left behind by the quick way: the plot is drawn whole.
  page->overlay = 1;
  page->overlayFlags[3] = 1;
  FillLevel(*page, 0);
  plot->DrawPlot(false);
  EXPECT_EQ(plot->grab().toImage().pixelColor(now), background);
}

// The current buffer and the overlaid ones are drawn in letter order: where two curves run
// together the later letter is seen, whichever of them is current.
TEST_F(PageWindowTest, CurvesAreDrawnInLetterOrderWithTheCurrentOneAmongThem)
{
  DrawLevelCurve(*page, *window, 200);
  const QPoint at = PlottedPoint(*page, 100);
  ASSERT_NE(at.x(), kPixelNotDrawn);
  page->overlay = 1;
  page->overlayColors[1] = 0x0000FF00;  // B green
  const QColor rising(0, 0, 255), green(0, 255, 0);
  struct Case {
    int current;
    QColor seen;
  } cases[] = {{0, green}, {2, rising}};  // A under B; C over B
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    for (int b : {1, 2}) page->buffers[b] = page->buffers[0];
    page->currentBuffer = c.current;
    std::fill(std::begin(page->overlayFlags), std::end(page->overlayFlags), 0);
    page->overlayFlags[c.current] = page->overlayFlags[1] = 1;
    window->DrawAllPlots(1);
    ASSERT_EQ(PlottedPoint(*page, 100), at);
    EXPECT_EQ(PlotOf(0)->grab().toImage().pixelColor(at), c.seen);
  }
}

// A buffer keeps the points of a longer sweep when the count is lowered afterwards: the curve is
// drawn over all its points, and a quick redraw erases all of it, also the points past the count.
TEST_F(PageWindowTest, PointsPastTheCountAreDrawnAndErasedWithTheCurve)
{
  DrawLevelCurve(*page, *window, 100);
  CSpectroscopyPlotArea* plot = PlotOf(0);
  ASSERT_NE(plot, nullptr);
  const QPoint old = PlottedPoint(*page, 150);
  ASSERT_NE(old.x(), kPixelNotDrawn);
  const QColor rising(0, 0, 255), background(230, 230, 230);
  EXPECT_EQ(plot->grab().toImage().pixelColor(old), rising);

  for (int k = 0; k < 200; ++k) page->buffers[0].points[k].y = -5;
  plot->DrawPlot(false);
  const QPoint now = PlottedPoint(*page, 150);
  EXPECT_GT(now.y(), old.y());
  const QImage picture = plot->grab().toImage();
  EXPECT_EQ(picture.pixelColor(old), background) << "the old curve is erased past the count too";
  EXPECT_EQ(picture.pixelColor(now), rising);
}

TEST_F(PageWindowTest, AxisLabelsBelowZeroReadNegative)
{
  page->input_low = -10;
  page->input_high = 10;
  page->out_dspl_low = 200;  // x labels that cannot be taken for y labels
  page->out_dspl_high = 300;
  CSpectroscopyPlotArea* plot = PlotOf(0);
  ASSERT_NE(plot, nullptr);
  plot->resize(600, 430);  // 400 pixels of y: labels every whole unit
  plot->DrawPlot(true);
  TextRecordingDevice device(plot->width(), plot->height());
  QPainter painter(&device);
  plot->DrawPlotFrame(painter);
  painter.end();
  const QStringList& texts = device.Texts();
  for (const char* label : {"-10", "-5", "-1", "1", "5"})
    EXPECT_EQ(texts.count(label), 1) << label << ": " << texts.join(' ').toStdString();
}

// A logarithmic first plot labels its decades (10^-3 .. 10^5 are the decades the axis takes) once
// each; the heading names the curve against the swept quantity with the unit of control 4.
TEST_F(PageWindowTest, PlotFrameLabelsTheDecadesAndHeadsThePlotWithItsCurveAndUnit)
{
  page->out_dspl_low = 200;  // x labels that cannot be taken for decades
  page->out_dspl_high = 300;
  page->profile.options[11] = 1;
  page->ylogaxis[0] = 1;
  page->input_low_log[0] = 0.001f;
  page->input_hi_log[0] = 100000;
  CSpectroscopyPlotArea* plot = PlotOf(0);
  ASSERT_NE(plot, nullptr);
  plot->resize(600, 430);
  auto drawnTexts = [&] {
    plot->DrawPlot(true);
    TextRecordingDevice device(plot->width(), plot->height());
    QPainter painter(&device);
    plot->DrawPlotFrame(painter);
    painter.end();
    return device.Texts();
  };
  QStringList texts = drawnTexts();
  for (const char* label : {"1e-3", "0.01", "0.1", "1", "10", "100", "1000", "1e+4", "1e+5"})
    EXPECT_EQ(texts.count(label), 1) << label << ": " << texts.join(' ').toStdString();
  EXPECT_TRUE(messages.Boxes().empty());

  page->ylogaxis[0] = 0;
  const struct {
    int mode;
    const char* unit4;
    const char* heading;
  } headings[] = {{0, "V", "Current [nA] vs Bias [V]"},
                  {0, "mV", "Current [nA] vs Bias [mV]"},
                  {1, "V", "dCurrent/dBias [nA/ V] vs Bias [V]"}};
  for (const auto& h : headings) {
    page->displayMode[0] = h.mode;
    std::strcpy(page->profile.units[4], h.unit4);
    texts = drawnTexts();
    EXPECT_EQ(texts.count(h.heading), 1) << h.heading << ": " << texts.join('|').toStdString();
  }
}

// Every decade label of a logarithmic axis stands whole inside its plot, on a page that shows a file
// as on the live one and however low the plot is: the label of the top decade, whose line is the
// plot's top edge, stands below that edge rather than half above it, out of sight.
TEST_F(PageWindowTest, EveryDecadeLabelOfALogAxisStandsWholeInsideThePlot)
{
  page->out_dspl_low = 200;  // x labels that cannot be taken for decades
  page->out_dspl_high = 300;
  page->profile.options[11] = 1;
  page->ylogaxis[0] = 1;
  page->input_low_log[0] = 0.01f;
  page->input_hi_log[0] = 1000;
  CSpectroscopyPlotArea* plot = PlotOf(0);
  ASSERT_NE(plot, nullptr);
  const QFontMetrics metrics(plot->font());
  for (int viewOnly : {1, 0}) {
    page->viewOnly = viewOnly;
    window->OnRefresh();
    for (int height : {430, 160}) {
      SCOPED_TRACE(::testing::Message() << "view-only " << viewOnly << ", " << height << " pixels high");
      plot->resize(600, height);
      plot->DrawPlot(true);
      TextRecordingDevice device(plot->width(), plot->height());
      QPainter painter(&device);
      plot->DrawPlotFrame(painter);
      painter.end();
      int labels = 0;
      for (qsizetype i = 0; i < device.Texts().size(); ++i) {
        const QString& text = device.Texts()[i];
        if (!QStringList{"0.01", "0.1", "1", "10", "100", "1000"}.contains(text)) continue;
        const QRectF& place = device.TextPlaces()[i];
        if (place.x() >= 50) continue;  // a label of the x axis
        ++labels;
        EXPECT_GE(place.y() - metrics.ascent(), 0) << text.toStdString();
        EXPECT_LE(place.y() + metrics.descent(), height) << text.toStdString();
      }
      EXPECT_EQ(labels, 6);
    }
  }
}

// The legend under the plots: "up" in blue (fixed colour 252), "down" in the falling points' colour,
// red (253), or green (254) for a frequency display (control 4 lettered "F").
TEST_F(PageWindowTest, LegendNamesTheRisingAndFallingPointsInTheirColours)
{
  auto label = [this](const char* text) -> QLabel* {
    for (QLabel* l : window->findChildren<QLabel*>())
      if (l->text() == QLatin1String(text)) return l;
    return nullptr;
  };
  // The text's ink: the pixel farthest from the grey background.
  auto ink = [](QLabel* l) {
    const QImage image = l->grab().toImage();
    QColor best(230, 230, 230);
    int farthest = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        const int d = std::abs(c.red() - 230) + std::abs(c.green() - 230) + std::abs(c.blue() - 230);
        if (d > farthest) {
          farthest = d;
          best = c;
        }
      }
    return best;
  };
  auto near = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 12;
  };
  const struct {
    const char* code4;
    QColor down;
  } cases[] = {{"X1", QColor(255, 0, 0)}, {"F1", QColor(0, 200, 0)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code4);
    SetCode(*page, 4, c.code4);
    window->OnRefresh();
    QLabel* up = label("up");
    QLabel* down = label("down");
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    EXPECT_TRUE(up->isVisibleTo(window));
    EXPECT_TRUE(down->isVisibleTo(window));
    EXPECT_TRUE(near(ink(up), QColor(0, 0, 255))) << ink(up).name().toStdString();
    EXPECT_TRUE(near(ink(down), c.down)) << ink(down).name().toStdString();
  }
}

TEST_F(PageWindowTest, TheLivePagesDisplayTimerRunsOnlyWhileThePageIsShown)
{
  // The repeating timers that keep running: the live page's blink and read-outs while shown.
  auto running = [this] {
    int n = 0;
    for (QTimer* t : window->findChildren<QTimer*>())
      if (t->isActive() && !t->isSingleShot()) ++n;
    return n;
  };
  ASSERT_EQ(page->viewerSlot, 0);
  EXPECT_EQ(running(), 1);
  window->hide();
  EXPECT_EQ(running(), 0);
  // Hidden with the sheet that holds it: nothing runs either.
  QWidget sheet;
  window->setParent(&sheet);
  window->show();
  EXPECT_EQ(running(), 0);
  sheet.show();
  EXPECT_EQ(running(), 1);
  sheet.hide();
  EXPECT_EQ(running(), 0);
  window->setParent(nullptr);
  window->show();
  EXPECT_EQ(running(), 1);
}

}  // namespace
}  // namespace quorra::test

namespace quorra::test {
namespace {

TEST_F(PageWindowTest, TheBufferComboMakesTheBufferCurrentWithTheSelectedPlotsCurveAndLimits)
{
  // The second plot is selected and shows slopes: choosing buffer B derives B's second-channel
  // curve with that plot's mode, and the first plot's limits widen for slopes as a selection does.
  page->store_aux = 1;
  page->aux_input_id = 2;
  page->selectedPlot = 1;
  page->displayMode[1] = 1;
  page->output_low = -1;
  page->output_high = 1;
  const int n = page->data_channels;
  ASSERT_EQ(n, 200);
  for (int i = 0; i < n; ++i) page->buffers[1 + 26].points[i] = {0, 2.0f * float(i), 0, 0, {}, 1};
  QComboBox* buffer = Named<QComboBox>("Buffer");
  ASSERT_NE(buffer, nullptr);
  buffer->setCurrentIndex(1);
  Q_EMIT buffer->activated(1);
  EXPECT_EQ(page->currentBuffer, 1);
  // Slope of y = 2 i over the nominal step (1 - (-1)) / 200 = 0.01: 200 at every point.
  for (int i : {0, 100, n - 1}) EXPECT_FLOAT_EQ(page->buffers[1 + 26].points[kMaxSweepPoints + i].y, 200.0f) << i;
  EXPECT_EQ(page->shownHalf, 1);
  EXPECT_EQ(page->yLimitLow[0], -1000.0f);
  EXPECT_EQ(page->yLimitHigh[0], 1000.0f);
}

TEST_F(PageWindowTest, TheDisplayModeComboDerivesEveryChannelThatIsOnAndWidensTheFirstPlot)
{
  // Buffer C holds y = i on the first channel, 3 i on the second and i * i on the third; the
  // nominal step is (1 - (-1)) / 200 = 0.01.
  page->store_aux = 1;
  page->aux_input_id = 2;
  page->ch3_enabled = 1;
  page->ch3_input_id = 3;
  page->currentBuffer = 2;
  page->output_low = -1;
  page->output_high = 1;
  const int n = page->data_channels;
  ASSERT_EQ(n, 200);
  for (int i = 0; i < n; ++i) {
    page->buffers[2].points[i] = {0, float(i), 0, 0, {}, 1};
    page->buffers[2 + 26].points[i] = {0, 3.0f * float(i), 0, 0, {}, 1};
    page->buffers[2 + 52].points[i] = {0, float(i) * float(i), 0, 0, {}, 1};
  }
  window->OnRefresh();
  QComboBox* mode = Named<QComboBox>("Display mode");
  ASSERT_NE(mode, nullptr);
  struct Case {
    int code;
    float first, second, third;  // derived values at point 100
    float limit;                 // the first plot's limits are -limit ... limit
  };
  // dY/dX, forward differences: 1 / 0.01 = 100, 3 / 0.01 = 300, (101² - 100²) / 0.01 = 20100.
  // d²Y/dX² of i * i: (20300 - 20100) / 0.01 = 20000; of the straight lines 0.
  for (const Case& c : {Case{1, 100, 300, 20100, 1000}, Case{6, 0, 0, 20000, 5000}}) {
    const int item = mode->findData(c.code);
    ASSERT_GE(item, 0) << c.code;
    mode->setCurrentIndex(item);
    Q_EMIT mode->activated(item);
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(page->displayMode[ch], c.code == 1 ? 1 : 2) << ch;
    EXPECT_NEAR(page->buffers[2].points[kMaxSweepPoints + 100].y, c.first, 0.5f) << c.code;
    EXPECT_NEAR(page->buffers[2 + 26].points[kMaxSweepPoints + 100].y, c.second, 0.5f) << c.code;
    EXPECT_NEAR(page->buffers[2 + 52].points[kMaxSweepPoints + 100].y, c.third, 0.5f) << c.code;
    EXPECT_EQ(page->yLimitLow[0], -c.limit) << c.code;
    EXPECT_EQ(page->yLimitHigh[0], c.limit) << c.code;
  }
}

}  // namespace
}  // namespace quorra::test

namespace quorra::test {
namespace {

// The live electrochemistry page with a time sweep: 10 points of 10 ms per point, a sweep of
// 0.1 s; the measured current is the page's Y reading.
void MakeTimeSweepPage(SpectroscopyPage& pg)
{
  pg.pageKind = 1;
  pg.viewerSlot = 1;
  pg.profileName[0] = '\0';
  SpectroscopyProfile& p = pg.profile;
  const char* labels[5] = {"Time per point", "Time", "-", "Iec", "Time"};
  const char* codes[5] = {"C0", "T1", "", "I1", "X1"};
  for (int c = 0; c < 5; ++c) {
    std::strcpy(p.labels[c], labels[c]);
    SetCode(pg, c, codes[c]);
    p.maxOutput[c] = 0;  // scale factor 1
  }
  std::strcpy(p.units[0], "ms");
  std::strcpy(p.units[3], "nA");
  std::strcpy(p.units[4], "s");
  p.optionFlags = 1;
  pg.slowSweep = 1;
  pg.data_channels = pg.user_channels = 10;
  pg.dwell_time = 10;
  pg.sweep_index = 1;
  pg.fixed_index = -1;
  pg.mult_sweep = 0;
  UpdateScaleFactors(pg);  // as after the profile's load: the time axis spans the sweep
}

QPushButton* StartButton(QWidget* window)
{
  for (QPushButton* b : window->findChildren<QPushButton*>())
    if (b->text() == "START") return b;
  return nullptr;
}

// Ends a live page made by CreatePointSpectroscopyPage (slot 0) or CreateElectrochemistryPage
// (slot 1) with its viewer, and the windows and services they registered.
void CloseLivePage(int slot)
{
  delete ViewerFrame(slot);
  ResetWindowRegistry();
  ResetAllServices();
  SetPrivateMessageHandler(
      slot == 0 ? PrivateMessageTarget::PointSpectroscopyPage : PrivateMessageTarget::ElectrochemistryPage, nullptr);
  g_spectroscopyPages[slot] = nullptr;
}

// The events run until the page's sweep has ended, at most a minute (a guard only).
void WaitForSweepEnd(const SpectroscopyPage& pg)
{
  QElapsedTimer waited;
  waited.start();
  while (pg.sweepRunning && waited.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

TEST_F(FileTest, AnElectrochemistryTimeSweepFromStartIsRecordedByThePagesTimer)
{
  quorra_test::EnsureWidgetsApp();
  g_viewMode.store(0);
  MakeTimeSweepPage(*page);
  page->sweep.liveReadings[1] = 6.5f;
  auto* window = new CIVSpectroscopyXY(*page);
  window->show();
  QPushButton* start = StartButton(window);
  ASSERT_NE(start, nullptr);
  start->click();
  ASSERT_EQ(page->sweepRunning, 1);
  EXPECT_FLOAT_EQ(page->output_high, 0.1f) << "the sweep's length";
  WaitForSweepEnd(*page);
  EXPECT_EQ(page->sweepRunning, 0) << "the timer recorded the sweep to its end";
  EXPECT_EQ(controller.calls, 0) << "nothing was asked of the controller";
  for (int k = 0; k < 10; ++k) {
    const SpectroscopyPoint& point = page->buffers[0].points[k];
    EXPECT_EQ(point.valid, 1u) << k;
    EXPECT_NEAR(point.x, 0.1f * k / 9, 1e-6) << k;
    EXPECT_FLOAT_EQ(point.y, 6.5f) << k;
  }
  delete window;
  SetPrivateMessageHandler(PrivateMessageTarget::ElectrochemistryPage, nullptr);
}

// The X range bar of the electrochemistry page spans control 4's range as the page computes it:
// on a time sweep 0 to the sweep's length (10 points of 10 ms: 0.1 s) whatever the profile says,
// and on a gain-dependent control the profile's range times the gain.
TEST_F(FileTest, ElectrochemistryXRangeBarSpansControl4sComputedRange)
{
  quorra_test::EnsureWidgetsApp();
  g_viewMode.store(0);
  MakeTimeSweepPage(*page);
  page->profile.minimum[4] = 0;
  page->profile.maximum[4] = 5;
  auto window = std::make_unique<CIVSpectroscopyXY>(*page);
  window->show();
  window->OnRefresh();
  auto* panel = window->findChild<CSpectroscopyParameterPanel*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GroupBar(kBarXRange).low, 0.0f);
  EXPECT_FLOAT_EQ(panel->GroupBar(kBarXRange).high, 0.1f) << "the sweep's length";

  SetCode(*page, 1, "U1");  // a plain output: no time sweep
  page->profile.minimum[4] = -1;
  page->profile.maximum[4] = 2;
  page->profile.gainDependent[4] = 1;
  page->gainDependence = 1;
  page->y_gain = 10;
  window->OnRefresh();
  EXPECT_FLOAT_EQ(panel->GroupBar(kBarXRange).low, -10.0f);
  EXPECT_FLOAT_EQ(panel->GroupBar(kBarXRange).high, 20.0f);
  window.reset();
  SetPrivateMessageHandler(PrivateMessageTarget::ElectrochemistryPage, nullptr);
}

// A time sweep started while its page is hidden is recorded all the same: from START on a page that
// was shown and then hidden, and from the script member "SweepEC" on a page never shown. The
// hidden page's timer ends with the sweep.
TEST_F(FileTest, AnElectrochemistryTimeSweepStartedOnAHiddenPageIsRecorded)
{
  quorra_test::EnsureWidgetsApp();
  g_viewMode.store(0);
  for (const bool fromScript : {false, true}) {
    CIVSpectroscopyXY* window = CreateElectrochemistryPage(nullptr);
    SpectroscopyPage& live = *g_spectroscopyPages[1];
    MakeTimeSweepPage(live);
    live.sweep.liveReadings[1] = 6.5f;
    if (fromScript) {
      automation::AutomationObject object;
      object.Dispatch({automation::Kind::Put, 0, "SweepEC", {automation::Value::MakeBool(true)}});
    } else {
      window->show();
      window->hide();
      QPushButton* start = StartButton(window);
      ASSERT_NE(start, nullptr);
      start->click();
    }
    ASSERT_FALSE(window->isVisible()) << fromScript;
    ASSERT_EQ(live.sweepRunning, 1) << fromScript;
    WaitForSweepEnd(live);
    EXPECT_EQ(live.sweepRunning, 0) << fromScript;
    for (int k = 0; k < 10; ++k) {
      EXPECT_EQ(live.buffers[0].points[k].valid, 1u) << fromScript << " " << k;
      EXPECT_FLOAT_EQ(live.buffers[0].points[k].y, 6.5f) << fromScript << " " << k;
    }
    QTimer* timer = window->findChild<QTimer*>("liveTimer");
    ASSERT_NE(timer, nullptr);
    QElapsedTimer settle;
    settle.start();
    while (timer->isActive() && settle.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(timer->isActive()) << fromScript << ": the hidden page's timer ends with the sweep";
    CloseLivePage(1);
  }
}

// The setup sheet asks the electrochemistry page to show its sweep range again after its profile
// was reloaded: only a page whose "Scale" box is ticked changes its plots' x range, here to its
// sweep of output 1 from 2 to 7.
TEST_F(FileTest, TheElectrochemistrySweepRangeIsShownAgainOnlyWithScaleTicked)
{
  quorra_test::EnsureWidgetsApp();
  g_viewMode.store(0);
  CreateElectrochemistryPage(nullptr);
  SpectroscopyPage& live = *g_spectroscopyPages[1];
  MakeTimeSweepPage(live);
  SetCode(live, 1, "S1");
  live.output_low = 2.0f;
  live.output_high = 7.0f;
  live.out_dspl_low = -1.0f;
  live.out_dspl_high = 1.0f;
  live.simult_scale = 0;
  spectroscopy().ShowSweepRange(1);
  EXPECT_FLOAT_EQ(live.out_dspl_low, -1.0f);
  EXPECT_FLOAT_EQ(live.out_dspl_high, 1.0f);
  live.simult_scale = 1;
  spectroscopy().ShowSweepRange(1);
  EXPECT_FLOAT_EQ(live.out_dspl_low, 2.0f);
  EXPECT_FLOAT_EQ(live.out_dspl_high, 7.0f);
  CloseLivePage(1);
}

// Choosing a profile whose swept control is an AC-mode frequency ("M") on the live page, with the
// AC Mode Controls window open, takes the AC-mode controller's frequency limits (1 kHz to 500 kHz
// in the simulated controller) as the range of controls 1 and 4, and brings the sweep range and the
// plots' x range inside control 1's range. A view-only page, a closed AC-mode window or a profile
// without a frequency sweep keep the profile's ranges and the page's values.
TEST_F(FileTest, ChoosingAnAcModeProfileTakesTheControllersFrequencyLimitsOnThePage)
{
  quorra_test::EnsureWidgetsApp();
  g_viewMode.store(0);
  SpectroscopyProfile ac = DefaultIvProfile();
  for (int c : {1, 4, 5}) {
    std::strcpy(ac.units[c], "kHz");
    ac.minimum[c] = 0.0f;
    ac.maximum[c] = 1000.0f;
  }
  std::strcpy(ac.codes[1], "M1");
  ASSERT_EQ(SaveProfile(ac, root + "Plots/ac.pro"), 0);
  // The frequency on output 2, output 1 a plain output.
  std::strcpy(ac.codes[1], "U1");
  std::strcpy(ac.labels[5], "Frequency");
  std::strcpy(ac.codes[5], "M1");
  ac.sweepAllowed[5] = 1;
  ASSERT_EQ(SaveProfile(ac, root + "Plots/ac5.pro"), 0);
  struct Case {
    const char* profile;
    int swept;
    bool acWindow;
    int viewOnly;
    bool taken;
  } cases[] = {{"ac", 1, true, 0, true},
               {"ac5", 5, true, 0, true},
               {"ac", 1, true, 1, false},
               {"ac", 1, false, 0, false},
               {"iv", 1, true, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + (c.acWindow ? " window" : " no window") + (c.viewOnly ? " view-only" : ""));
    std::unique_ptr<CACModeDlg> acWindow(c.acWindow ? CreateAcModeWindow(nullptr) : nullptr);
    InstallControlServices();
    CIVSpectroscopyXY* window = CreatePointSpectroscopyPage(nullptr);
    SpectroscopyPage& live = *g_spectroscopyPages[0];
    std::strcpy(live.profileName, "iv");
    ViewerFrame(0)->show();
    ASSERT_TRUE(window->isVisible());
    live.sweep_index = c.swept;
    live.viewOnly = static_cast<uint8_t>(c.viewOnly);
    live.output_low = 0.5f;
    live.output_high = 800.0f;
    live.out_dspl_low = 0.2f;
    live.out_dspl_high = 900.0f;
    QComboBox* profiles = nullptr;
    for (QComboBox* box : window->findChildren<QComboBox*>())
      if (box->accessibleName() == "Profile") profiles = box;
    ASSERT_NE(profiles, nullptr);
    profiles->setCurrentText(c.profile);
    ASSERT_EQ(profiles->currentText(), QString(c.profile));
    Q_EMIT profiles->textActivated(c.profile);
    ASSERT_STREQ(live.profileName, c.profile);
    const float low = c.taken ? 1.0f : (c.profile == std::string("iv") ? -10.0f : 0.0f);
    const float high = c.taken ? 500.0f : (c.profile == std::string("iv") ? 10.0f : 1000.0f);
    for (int control : {1, 4}) {
      EXPECT_FLOAT_EQ(live.profile.minimum[control], low) << control;
      EXPECT_FLOAT_EQ(live.profile.maximum[control], high) << control;
    }
    if (c.swept == 5) {
      EXPECT_FLOAT_EQ(live.profile.minimum[5], 0.0f) << "the swept frequency keeps its profile's range";
      EXPECT_FLOAT_EQ(live.profile.maximum[5], 1000.0f);
    }
    EXPECT_FLOAT_EQ(live.output_low, c.taken ? 1.0f : 0.5f);
    EXPECT_FLOAT_EQ(live.output_high, c.taken ? 500.0f : 800.0f);
    EXPECT_FLOAT_EQ(live.out_dspl_low, c.taken ? 1.0f : 0.2f);
    EXPECT_FLOAT_EQ(live.out_dspl_high, c.taken ? 500.0f : 900.0f);
    acWindow.reset();
    CloseLivePage(0);
  }
}

// An AC-mode frequency sweep from 100 to 200 kHz in 10 points, started with START on the live page
// and run by the AC Mode Controls window: the live read-outs follow it, the y read-out with the
// first input's unit, the x read-out with the x display's unit; after the last point they show
// the controller's frequency, 200 kHz ("200 kHz": FormatNiceValue drops ".0" from "200.0"), and
// the last measured value. The sweep lamp carries no text.
TEST_F(FileTest, AnAcModeFrequencySweepShowsItsValuesInTheLiveReadouts)
{
  quorra_test::EnsureWidgetsApp();
  g_viewMode.store(0);
  SpectroscopyProfile ac = DefaultIvProfile();
  std::strcpy(ac.codes[1], "M1");
  std::strcpy(ac.labels[3], "Amplitude");
  std::strcpy(ac.units[3], "V");
  for (int c : {1, 4}) {
    std::strcpy(ac.units[c], "kHz");
    ac.minimum[c] = 0.0f;
    ac.maximum[c] = 1000.0f;
  }
  ASSERT_EQ(SaveProfile(ac, root + "Plots/ac.pro"), 0);
  std::unique_ptr<CACModeDlg> acWindow(CreateAcModeWindow(nullptr));
  InstallControlServices();
  acWindow->findChild<QPushButton*>(QStringLiteral("1114"))->click();
  QElapsedTimer waited;
  waited.start();
  while (!acWindow->Controller().Connected() && waited.elapsed() < 60000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(acWindow->Controller().Connected());
  CIVSpectroscopyXY* window = CreatePointSpectroscopyPage(nullptr);
  SpectroscopyPage& live = *g_spectroscopyPages[0];
  std::strcpy(live.profileName, "ac");
  ViewerFrame(0)->show();
  ASSERT_STREQ(live.profileName, "ac");
  // The page's own timer is held: the read-outs then show only what the sweep put there.
  window->findChild<QTimer*>("liveTimer")->stop();
  live.data_channels = 10;
  live.sweep_dir = 0;
  live.mult_sweep = 0;
  live.output_low = 100.0f;
  live.output_high = 200.0f;
  QPushButton* start = StartButton(window);
  ASSERT_NE(start, nullptr);
  start->click();
  ASSERT_EQ(live.sweepRunning, 1);
  QLabel* x = nullptr;
  QLabel* y = nullptr;
  QLabel* lamp = nullptr;
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (label->accessibleName() == "Live x") x = label;
    if (label->accessibleName() == "Live y") y = label;
    if (label->accessibleName() == "Acquiring Data") lamp = label;
  }
  ASSERT_TRUE(x && y && lamp);
  bool followed = false;  // a point inside the sweep showed its next frequency
  waited.restart();
  while (live.sweepRunning && waited.elapsed() < 60000) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    followed = followed || x->text() == "111.1 kHz";
  }
  ASSERT_EQ(live.sweepRunning, 0);
  EXPECT_TRUE(followed) << "the read-out of the second point's frequency, 100 + 100 / 9 kHz";
  EXPECT_EQ(x->text(), "200 kHz");
  const QString shown = y->text();
  ASSERT_TRUE(shown.endsWith(" V")) << shown.toStdString();
  const float last = live.buffers[0].points[9].y;
  ASSERT_EQ(live.buffers[0].points[9].valid, 1u);
  EXPECT_NEAR(shown.chopped(2).toFloat(), last, std::max(0.0005f, std::abs(last) * 0.005f)) << shown.toStdString();
  EXPECT_TRUE(lamp->text().isEmpty()) << lamp->text().toStdString();
  acWindow.reset();
  CloseLivePage(0);
}

// "Scale" on a time sweep puts every plot's x axis over the sweep's length: 10 points of 20 ms
// are 0 to 0.2 s, whatever range the sweep held before.
TEST_F(FileTest, ScaleOnATimeSweepSpansEveryPlotOverTheSweepsLength)
{
  quorra_test::EnsureWidgetsApp();
  g_viewMode.store(0);
  MakeTimeSweepPage(*page);
  page->dwell_time = 20;
  page->output_low = 0.05f;
  page->output_high = 0.5f;
  page->simult_scale = 0;
  auto* window = new CIVSpectroscopyXY(*page);
  window->show();
  QCheckBox* scale = nullptr;
  for (QCheckBox* box : window->findChildren<QCheckBox*>())
    if (box->accessibleName() == "Scale sweep range") scale = box;
  ASSERT_NE(scale, nullptr);
  scale->click();
  ASSERT_EQ(page->simult_scale, 1);
  for (int plot = 0; plot < 3; ++plot) {
    const PlotRangeValues r = ChannelRangeValues(*page, plot);
    EXPECT_FLOAT_EQ(r.xLow, 0.0f) << plot;
    EXPECT_FLOAT_EQ(r.xHigh, 0.2f) << plot;
  }
  delete window;
  SetPrivateMessageHandler(PrivateMessageTarget::ElectrochemistryPage, nullptr);
}

// The dz step is taken as typed, but a number beyond a float (which would be read as the largest
// float of its sign) is refused and the step kept, on either page kind.
TEST_F(PageWindowTest, ADzStepBeyondAFloatIsRefusedAndTheStepKept)
{
  const std::string refused = "is refused (a number is within -3.40282e+38 to 3.40282e+38): the field keeps 0.1.";
  const struct {
    int kind;
    const char* typed;
    float kept;
    std::string said;  // empty: nothing said
  } cases[] = {
      {0, "1e39", 0.1f, "\"1e39\" " + refused},
      {0, "-1e39", 0.1f, "\"-1e39\" " + refused},
      {1, "1e39", 0.1f, "\"1e39\" " + refused},
      {0, "3e38", 3e38f, ""},
      {0, "-2.5", -2.5f, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + c.typed);
    page->pageKind = c.kind;
    page->sweep_arg_1 = 0.1f;
    window->OnRefresh();
    QLineEdit* edit = Named<QLineEdit>("dz");
    ASSERT_NE(edit, nullptr);
    messages.Clear();
    edit->setText(c.typed);
    Q_EMIT edit->editingFinished();
    EXPECT_EQ(page->sweep_arg_1, c.kept);
    const auto said = messages.Boxes();
    ASSERT_EQ(said.size(), c.said.empty() ? 0u : 1u);
    if (!c.said.empty()) {
      EXPECT_EQ(said[0].text, c.said);
      EXPECT_EQ(edit->text(), "0.1");
    }
  }
}

// The log limits typed into their combos (named by their captions) refuse a number beyond a
// float, which would be read as the largest float, and keep the limit; others are taken as before.
TEST_F(PageWindowTest, ALogLimitBeyondAFloatIsRefusedAndTheLimitKept)
{
  page->profile.options[11] = 1;
  page->ylogaxis[0] = 1;
  page->input_low_log[0] = 0.1f;
  page->input_hi_log[0] = 100;
  window->OnRefresh();
  const std::string refused = "is refused (a number is within -3.40282e+38 to 3.40282e+38): the field keeps ";
  const struct {
    const char* name;
    const char* typed;
    float low, high;
    std::string said;  // empty: nothing said
  } cases[] = {
      {"Log Scale Max", "1e39", 0.1f, 100.0f, "\"1e39\" " + refused + "100."},
      {"Log Scale Min", "-1e39", 0.1f, 100.0f, "\"-1e39\" " + refused + "0.1."},
      {"Log Scale Max", "1000", 0.1f, 1000.0f, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.typed);
    QLineEdit* edit = Named<QLineEdit>(c.name);
    ASSERT_NE(edit, nullptr) << "the typed limit's box is named";
    messages.Clear();
    edit->setText(c.typed);
    Q_EMIT edit->returnPressed();
    EXPECT_EQ(page->input_low_log[0], c.low);
    EXPECT_EQ(page->input_hi_log[0], c.high);
    const auto said = messages.Boxes();
    ASSERT_EQ(said.size(), c.said.empty() ? 0u : 1u);
    if (!c.said.empty()) {
      EXPECT_EQ(said[0].text, c.said);
    }
  }
}

}  // namespace
}  // namespace quorra::test
