// The calibration factor tabulator's window on the offscreen platform, opened as a calibration
// script opens it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>

#include "../../app/ui/ui_test_env.h"
#include "../buffer_test_support.h"
#include "data/cal_factor_tabulator.h"
#include "data/services.h"
#include "data/setup_pages.h"
#include "data/ui/cal_factor_dlg.h"
#include "data/ui/setup_sheet.h"
#include "display/buffer_window_commands.h"
#include "display/mouse_tool_state.h"
#include "display/services.h"
#include "platform/window_registry.h"
#include "scripting/automation_object.h"

namespace quorra::test {
namespace {

// The tabulator on show, or null.
CCalFactorDlg* ShownTabulator()
{
  auto* window = qobject_cast<CCalFactorDlg*>(RegisteredWindow(WindowId::CalFactor));
  return window && window->isVisible() ? window : nullptr;
}

template <class Act>
void WhenTabulatorOpens(Act act)
{
  QTimer::singleShot(0, [act] {
    CCalFactorDlg* window = ShownTabulator();
    ASSERT_NE(window, nullptr);
    act(window);
  });
}

class CalFactorWindowTest : public BufferTest {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    BufferTest::SetUp();
    g_currentBuffer = 0;
    RegisterDisplayServices(&imageWindow_);
    g_calFactorTabulator = CalFactorTabulator{};
    // The data windows' services, as the main window installs them at start-up.
    InstallSetupSheetWindow();
  }
  void TearDown() override
  {
    ResetAllServices();
    BufferTest::TearDown();
  }
  // The image window's grid-point tool, counting its selections.
  struct ImageWindow : DisplayServicesStandIn {
    void SelectGridPointTool() override { ++selections; }
    int selections = 0;
  } imageWindow_;
  BufferRecord setup_{};
  int32_t changed_ = 0;
  const int& toolSelections_ = imageWindow_.selections;
};

TEST_F(CalFactorWindowTest, XSeriesOpensWithPlacementAndEndsWithSkip)
{
  Buffer(0).calibration.values[kCalXSens0] = 250.0f;
  g_calFactorTabulator.m_gridSpacing = 5.0f;
  g_calFactorTabulator.m_pointLines = {" 1     1.00     1.00        1        1        0"};
  bool checked = false;
  WhenTabulatorOpens([&](CCalFactorDlg* w) {
    EXPECT_TRUE(w->Button(kCalFactorSkip)->isVisibleTo(w));
    EXPECT_FALSE(w->Box(1383)->isEnabled());
    EXPECT_EQ(w->Box(1383)->text(), "250.0");
    EXPECT_EQ(w->Box(1021)->text(), "1000.000000");
    EXPECT_TRUE(w->findChild<QCheckBox*>("1007")->isChecked());
    EXPECT_FALSE(w->findChild<QCheckBox*>("1008")->isChecked());
    EXPECT_TRUE(w->findChild<QRadioButton*>("1010")->isChecked());
    EXPECT_EQ(w->findChild<QTextEdit*>()->toPlainText(), "Click the grid points along x");
    EXPECT_EQ(w->PointList()->count(), 0);  // placement starts afresh
    // Points placed by the image window show up in the list at once.
    PlaceCalibrationGridPoint(10.0f, 20.0f, 3, 4, 0);
    EXPECT_EQ(w->PointList()->count(), 1);
    checked = true;
    w->Button(kCalFactorSkip)->click();
  });
  EXPECT_EQ(RunCalFactorTabulator("Click the grid points along x", 'X', 2, kCalFactorSkip, setup_, &changed_),
            kCalFactorSkip);
  EXPECT_TRUE(checked);
  EXPECT_FLOAT_EQ(setup_.calibration.values[kCalXSens0], 250.0f);
  EXPECT_GE(toolSelections_, 1);
}

TEST_F(CalFactorWindowTest, ReviewKeepsTheRecordAndCancelReturnsTwo)
{
  setup_.calibration.values[kCalXSens0] = 42.0f;
  Buffer(0).calibration.values[kCalXSens0] = 7.0f;
  g_calFactorTabulator.m_gridSpacing = 5.0f;
  CCalFactorDlg* window = nullptr;
  WhenTabulatorOpens([&window](CCalFactorDlg* w) {
    window = w;
    EXPECT_FALSE(w->Button(kCalFactorSkip)->isVisibleTo(w));
    EXPECT_TRUE(w->Box(1383)->isEnabled());
    // Tabulator edits go straight into the record.
    w->Box(1384)->setText("3.5");
    Q_EMIT w->Box(1384)->editingFinished();
    w->Button(2)->click();
  });
  EXPECT_EQ(RunCalFactorTabulator("Review", 'R', 1, 0, setup_, &changed_), 2);
  EXPECT_FLOAT_EQ(setup_.calibration.values[kCalXSens0], 42.0f);
  EXPECT_FLOAT_EQ(setup_.calibration.values[kCalXSens1], 3.5f);
  EXPECT_FLOAT_EQ(g_calFactorTabulator.m_gridSpacing, 5.0f);
  EXPECT_EQ(changed_, 0);
  // The window lives on hidden; an edit that loses its focus afterwards leaves the record alone.
  ASSERT_NE(window, nullptr);
  window->Box(1384)->setText("9.0");
  Q_EMIT window->Box(1384)->editingFinished();
  EXPECT_FLOAT_EQ(setup_.calibration.values[kCalXSens1], 3.5f);
}

// The grid spacing and the factor boxes take a number when the operator leaves the box, not on
// every keystroke ("-" on the way to a number is no spacing of 0). Text that is no number is
// refused: the value stays, the box shows it again ("%f", the factors "%5.2f") and a message names
// the text and the kept value. A number is then taken.
TEST_F(CalFactorWindowTest, BoxesRefuseTextThatIsNoNumberWhenLeft)
{
  Buffer(0).calibration.values[kCalHysteresisX] = 1.5f;
  struct Case {
    int id;
    float* stored;
    const char* shown;
    const char* kept;  // as the message names it
  };
  bool checked = false;
  WhenTabulatorOpens([&](CCalFactorDlg* w) {
    const Case cases[] = {{1021, &g_calFactorTabulator.m_gridSpacing, "1000.000000", "1000.000000"},
                          {1093, &setup_.calibration.values[kCalHysteresisX], " 1.50", "1.50"}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      QLineEdit* box = w->Box(c.id);
      ASSERT_NE(box, nullptr);
      ASSERT_TRUE(box->isEnabled());
      const float before = *c.stored;
      boxes_.Clear();
      box->setText("-");
      Q_EMIT box->textEdited(box->text());
      EXPECT_EQ(*c.stored, before) << "nothing is taken while the operator types";
      box->setText("abc");
      Q_EMIT box->editingFinished();
      EXPECT_EQ(*c.stored, before);
      EXPECT_EQ(box->text(), c.shown);
      EXPECT_EQ(BoxTexts(),
                std::vector<std::string>{std::string("\"abc\" is not a number: the field keeps ") + c.kept + "."});
      boxes_.Clear();
      box->setText("2.5e0");
      Q_EMIT box->editingFinished();
      EXPECT_FLOAT_EQ(*c.stored, 2.5f);
      EXPECT_TRUE(boxes_.Boxes().empty());
    }
    checked = true;
    w->Button(2)->click();
  });
  RunCalFactorTabulator("Click the grid points along x", 'X', 1, 0, setup_, &changed_);
  EXPECT_TRUE(checked);
}

TEST_F(CalFactorWindowTest, EndingTheGridPointToolOffersToReactivatePlacement)
{
  bool checked = false;
  WhenTabulatorOpens([&](CCalFactorDlg* w) {
    // Placement reactivated: the button is off and the list takes points.
    w->Button(1480)->setEnabled(true);
    w->Button(1480)->click();
    ASSERT_FALSE(w->Button(1480)->isEnabled());
    // Another tool than the grid-point tool ends: the dialog stays as it is.
    g_mouseTool = 52;
    CancelMouseTool();
    EXPECT_FALSE(w->Button(1480)->isEnabled());
    EXPECT_TRUE(w->PointList()->isEnabled());
    g_mouseTool = 1018;
    CancelMouseTool();
    EXPECT_TRUE(w->Button(1480)->isEnabled());
    EXPECT_FALSE(w->PointList()->isEnabled());
    checked = true;
    w->Button(2)->click();
  });
  RunCalFactorTabulator("Click the grid points along x", 'X', 1, 0, setup_, &changed_);
  EXPECT_TRUE(checked);
}

// A calibration script's ShowCalibrationWindow keeps its instruction, series and Skip code for
// every mode, also when it hides the tabulator (0) or opens nothing (any other mode); an
// instruction of 500 characters or more leaves the kept one.
TEST_F(CalFactorWindowTest, ScriptKeepsItsInstructionSeriesAndSkipForEveryMode)
{
  automation::AutomationObject object;
  // Nothing opens: a window that did would be closed and reported.
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (QWidget* opened = ShownTabulator()) {
      ADD_FAILURE() << "the tabulator opened";
      opened->close();
    }
  });
  guard.start(10);
  const std::string tooLong(500, 'a');
  const struct {
    int mode;
    std::string text;
    int series, skip;
    const char* kept;
  } cases[] = {
      {0, "Hide the grid", 3, kCalFactorSkip, "Hide the grid"},
      {7, "Unknown mode", 4, 0, "Unknown mode"},
      {'X' + 256, "Not an x", 2, kCalFactorSkip, "Not an x"},
      {0, tooLong, 1, 0, "Not an x"},
  };
  for (const auto& c : cases) {
    std::vector<automation::Value> args{
        automation::Value::MakeString(QString::fromStdString(c.text)), automation::Value::MakeShort(int16_t(c.mode)),
        automation::Value::MakeShort(int16_t(c.series)), automation::Value::MakeShort(int16_t(c.skip))};
    const automation::Reply reply = object.Dispatch({automation::Kind::Call, 0, "ShowCalibrationWindow", args});
    EXPECT_EQ(reply.result, automation::Value::MakeShort(0)) << c.mode;
    EXPECT_EQ(g_calFactorTabulator.m_series, c.series) << c.mode;
    EXPECT_EQ(g_calFactorTabulator.m_skipCode, c.skip) << c.mode;
    EXPECT_STREQ(g_calFactorTabulator.m_instruction, c.kept) << c.mode;
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(toolSelections_, 0) << "no placement started";
}

// The tabulator limits what its boxes take as the setup sheet does and shows the value stored: a
// grid spacing of 0 nm would make every nominal position 0 and becomes 0.1 nm, 1e12 nm becomes
// 100,000 nm; a first order of 0 becomes 0.01 A/V and a second order of 1e12 becomes 100 A/V^2; a
// tabulated factor (CalFactor_C1, box 103; CalFactor_C2, box 106) of +-1e12 becomes +-100,000 and
// one of 0, its default, stays. Each limited number is said, naming the value by the caption beside
// its box (the grid spacing, or the calibration value's file key) and the end it was held to. A
// hysteresis above 10 % is not stored: the box shows the stored one again and a message says why.
TEST_F(CalFactorWindowTest, NumbersBeyondAValuesLimitsAreBroughtWithinThemAndShown)
{
  Buffer(0).calibration.values[kCalHysteresisX] = 1.5f;
  Buffer(0).calibration.values[28] = 2.0f;
  struct Case {
    int id;
    const char* typed;
    float* stored;
    float expected;
    const char* shown;
    std::vector<std::string> messages;
  };
  const auto check = [this](CCalFactorDlg* w, const Case& c) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
    QLineEdit* box = w->Box(c.id);
    ASSERT_NE(box, nullptr);
    boxes_.Clear();
    box->setText(QString::fromLatin1(c.typed));
    Q_EMIT box->editingFinished();
    EXPECT_FLOAT_EQ(*c.stored, c.expected);
    EXPECT_EQ(box->text(), c.shown);
    EXPECT_EQ(BoxTexts(), c.messages);
  };
  const std::string hysteresisRefused = "is refused (a hysteresis is at most 10 %): the field keeps 1.50.";
  const auto limited = [](const std::string& name, const char* typed, const char* end, const char* set,
                          const std::string& unit = "") {
    return "\"" + std::string(typed) + "\" is limited (" + name + " is at " + end + unit + "): " + name +
           " is set to " + set + unit + ".";
  };
  float* p = setup_.calibration.values;
  int checked = 0;
  WhenTabulatorOpens([&](CCalFactorDlg* w) {
    for (const Case& c :
         {Case{1021,
               "0",
               &g_calFactorTabulator.m_gridSpacing,
               0.1f,
               "0.100000",
               {limited("Grid spacing", "0", "least 0.1", "0.100000", " nm")}},
          Case{1021,
               "1e12",
               &g_calFactorTabulator.m_gridSpacing,
               100000.0f,
               "100000.000000",
               {limited("Grid spacing", "1e12", "most 100000", "100000.000000", " nm")}},
          Case{1093, "12", &p[kCalHysteresisX], 1.5f, " 1.50", {"\"12\" " + hysteresisRefused}},
          Case{1093, "1e12", &p[kCalHysteresisX], 1.5f, " 1.50", {"\"1e12\" " + hysteresisRefused}},
          Case{
              103, "1e12", &p[27], 100000.0f, "100000.0", {limited("CalFactor_C1", "1e12", "most 100000", "100000.0")}},
          Case{106,
               "-1e12",
               &p[28],
               -100000.0f,
               "-100000.0",
               {limited("CalFactor_C2", "-1e12", "least -100000", "-100000.0")}},
          Case{106, "0", &p[28], 0.0f, "0", {}}})
      check(w, c);
    ++checked;
    w->Button(2)->click();
  });
  RunCalFactorTabulator("Click the grid points along x", 'X', 1, 0, setup_, &changed_);
  WhenTabulatorOpens([&](CCalFactorDlg* w) {
    for (const Case& c :
         {Case{1383, "0", &p[kCalXSens0], 0.01f, "0.010000", {limited("x_v_to_angs_0", "0", "least 0.01", "0.010000")}},
          Case{1384, "1e12", &p[kCalXSens1], 100.0f, "100.0", {limited("x_v_to_angs_1", "1e12", "most 100", "100.0")}}})
      check(w, c);
    ++checked;
    w->Button(2)->click();
  });
  RunCalFactorTabulator("Review", 'R', 1, 0, setup_, &changed_);
  EXPECT_EQ(checked, 2);
}

}  // namespace
}  // namespace quorra::test
