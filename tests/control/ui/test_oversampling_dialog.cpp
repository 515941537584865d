// The oversampling dialog as the user meets it: the rows of factors greyed beyond the maximum with
// the current factors checked, the graph's marks in their colours, the figures, the scan lock, the
// printer selection and the copy commands, and OK and Cancel.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "../../app/ui/ui_test_env.h"
#include "app/services.h"
#include "control/oversampling.h"
#include "control/ui/oversampling_dlg.h"
#include "data/color_table.h"

namespace quorra {
namespace {

class PrintRecorder : public ShellServicesStandIn {
 public:
  int SchedulePrintWindow(QObject* window) override
  {
    windows.push_back(window);
    return 1;
  }
  std::vector<QObject*> windows;
};

class OversamplingDialog : public ::testing::Test {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    SetFixedColors();
    RegisterShellServices(&printer);
    g_oversampling = OversamplingValues{};
    // 1e6 / (1000 x 50) / 3 = 6.67: the maximum factor is 6.
    g_oversampling.count = 1000, g_oversampling.rate = 50.0f, g_oversampling.baseCount = 3;
    g_oversampling.inputFactor = 16, g_oversampling.outputFactor = 4;
    dialog = std::make_unique<COversamplingDlg>(nullptr);
    dialog->resize(520, 420);
    dialog->show();
    QApplication::processEvents();
  }
  void TearDown() override
  {
    dialog.reset();
    RegisterShellServices(nullptr);
    g_oversampling = OversamplingValues{};
  }
  template <typename W>
  W* Control(int id)
  {
    W* w = dialog->findChild<W*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
  QString Figure(int id) { return Control<QLineEdit>(id)->text(); }
  // How many pixels of the graph have the colour-table entry's colour.
  int GraphPixels(int colorIndex)
  {
    const QImage picture = Control<OversamplingGraph>(4200)->Picture();
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        n += (picture.pixel(x, y) & 0xFFFFFF) == (ColorTableRgb(colorIndex) & 0xFFFFFF);
    return n;
  }

  PrintRecorder printer;
  std::unique_ptr<COversamplingDlg> dialog;
};

TEST_F(OversamplingDialog, ShowsTheFactorsCutToTheMaximumWithTheirFigures)
{
  const bool enabled[7] = {true, true, true, false, false, false, true};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(Control<QRadioButton>(4109 + i)->isEnabled(), enabled[i]) << 4109 + i;
    EXPECT_EQ(Control<QRadioButton>(4130 + i)->isEnabled(), enabled[i]) << 4130 + i;
    // 16 is cut to the maximum 6, which its own button shows; the output keeps 4.
    EXPECT_EQ(Control<QRadioButton>(4109 + i)->isChecked(), i == 6) << 4109 + i;
    EXPECT_EQ(Control<QRadioButton>(4130 + i)->isChecked(), i == 2) << 4130 + i;
  }
  EXPECT_EQ(g_oversampling.inputFactor, 6);
  EXPECT_EQ(Figure(4125), "6");
  EXPECT_EQ(Figure(4122), "2.571429");  // 3 x 6 / 7
  EXPECT_EQ(Figure(4123), "3");
  EXPECT_EQ(Figure(4124), "2000");
  auto* input = Control<ColorTextLabel>(4116);
  auto* output = Control<ColorTextLabel>(4127);
  EXPECT_EQ(input->Text(), "INPUT");
  EXPECT_EQ(input->ColorIndex(), 246);
  EXPECT_EQ(output->Text(), "OUTPUT");
  EXPECT_EQ(output->ColorIndex(), 251);
  EXPECT_TRUE(Control<ColorTextLabel>(4126)->Text().isEmpty());
  // Six "x" marks in entry 251 (yellow) and four "|" marks in entry 246 (orange).
  const int xPixels = GraphPixels(251), barPixels = GraphPixels(246);
  EXPECT_GT(xPixels, 0);
  EXPECT_GT(barPixels, 0);

  // Choosing 2 as input: the figure follows (3 x 6 / 3), and the graph has fewer "x" marks.
  Control<QRadioButton>(4110)->click();
  EXPECT_EQ(g_oversampling.inputFactor, 2);
  EXPECT_TRUE(Control<QRadioButton>(4110)->isChecked());
  EXPECT_FALSE(Control<QRadioButton>(4115)->isChecked());
  EXPECT_EQ(Figure(4122), "6");
  EXPECT_LT(GraphPixels(251), xPixels);
  EXPECT_EQ(GraphPixels(246), barPixels);
  Control<QRadioButton>(4130)->click();  // output 0: no "|" marks left
  EXPECT_EQ(g_oversampling.outputFactor, 0);
  EXPECT_EQ(GraphPixels(246), 0);

  // A larger count lowers the maximum at the next redraw: 1e6 / (2500 x 50) / 3 = 2.67 -> 2.
  g_oversampling.count = 2500;
  Control<QRadioButton>(4136)->click();
  EXPECT_EQ(Figure(4125), "2");
  EXPECT_EQ(Figure(4124), "5000");
  EXPECT_FALSE(Control<QRadioButton>(4111)->isEnabled());
  EXPECT_TRUE(Control<QRadioButton>(4110)->isEnabled());
}

TEST_F(OversamplingDialog, AScanLocksTheChoicesAndSaysSo)
{
  g_oversampling.scanning = 1;
  Control<QRadioButton>(4111)->click();
  Control<QRadioButton>(4130)->click();
  EXPECT_EQ(g_oversampling.inputFactor, 6);
  EXPECT_EQ(g_oversampling.outputFactor, 4);
  EXPECT_FALSE(Control<QRadioButton>(4111)->isChecked());
  EXPECT_FALSE(Control<QRadioButton>(4130)->isChecked());
  EXPECT_TRUE(Control<QRadioButton>(4115)->isChecked());
  EXPECT_TRUE(Control<QRadioButton>(4132)->isChecked());
  dialog->Redraw();
  EXPECT_EQ(Control<ColorTextLabel>(4126)->Text(), "NO MODIFICATIONS ALLOWED DURING SCAN");
  EXPECT_EQ(Control<ColorTextLabel>(4126)->ColorIndex(), 253);
  g_oversampling.scanning = 0;
  dialog->Redraw();
  EXPECT_TRUE(Control<ColorTextLabel>(4126)->Text().isEmpty());
}

TEST_F(OversamplingDialog, PrintCopyOkAndCancel)
{
  Control<QAction>(101)->trigger();
  ASSERT_EQ(printer.windows.size(), 1u);
  EXPECT_EQ(printer.windows[0], dialog.get());
  QApplication::clipboard()->setImage(QImage());
  Control<QAction>(102)->trigger();
  const QImage copied = QApplication::clipboard()->image();
  EXPECT_FALSE(copied.isNull());
  EXPECT_EQ(copied.size(), dialog->size() - QSize(1, 1));  // the client area from (1, 1)
  EXPECT_EQ(printer.windows.size(), 1u);

  auto* focus = Control<QPushButton>(105);
  QApplication::setActiveWindow(dialog.get());
  Control<QRadioButton>(4109)->setFocus();
  focus->click();
  EXPECT_EQ(QApplication::focusWidget(), focus);
  Control<QPushButton>(2)->click();
  EXPECT_EQ(dialog->result(), 27);
  EXPECT_FALSE(dialog->isVisible());
  dialog->show();
  Control<QPushButton>(1)->click();
  EXPECT_EQ(dialog->result(), 0);
}

}  // namespace
}  // namespace quorra
