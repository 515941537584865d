#include "display/ui/rendering_pages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "analysis/cross_section_plots.h"
#include "analysis/filter_engine.h"
#include "app/gdi_primitives.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/scan_settings.h"
#include "display/axis_drawing.h"
#include "display/buffer_window_commands.h"
#include "display/color_table.h"
#include "display/display_window.h"
#include "display/frame_tools.h"
#include "display/line_fit_matrix.h"
#include "display/mouse_tool_state.h"
#include "display/number_text.h"
#include "display/rendering.h"
#include "display/sample_values.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "display/ui/view3d_pages.h"
#include "platform/cformat.h"
#include "platform/ui/window_service_qt.h"
#include "platform/window_registry.h"
#include "platform/ui/edit_mark.h"

namespace quorra {

namespace {

BufferRecord& CurrentRecord() { return *g_bufferTable[g_currentBuffer]; }

// Id as object name and the tip as tool tip. A control with a caption is named by it and
// described by the tip (on one line); one without a caption is named by the tip.
template <typename W>
W* Named(W* w, int id, const char* tip)
{
  w->setObjectName(QString::number(id));
  const QString t = QString::fromLatin1(tip);
  w->setToolTip(t);
  const QString line = QString(t).replace(QLatin1Char('\n'), QLatin1Char(' '));
  const auto* button = qobject_cast<const QAbstractButton*>(w);
  if (button && !button->text().isEmpty()) {
    w->setAccessibleName(button->text());
    w->setAccessibleDescription(line);
  } else {
    w->setAccessibleName(line);
  }
  return w;
}

QSlider* MakeSlider(QWidget* parent, int id, const char* tip)
{
  auto* s = Named(new QSlider(Qt::Horizontal, parent), id, tip);
  s->setRange(0, 1000);
  s->setPageStep(0);
  return s;
}

QString ValueText(double value)
{
  char text[kNumberTextSize];
  float v = static_cast<float>(value);
  FormatValueText(&v, text);
  return QString::fromLatin1(text);
}

// The rendering change the pages make: the group renders afresh and the window is redrawn.
void RedrawAfterRenderingChange()
{
  MarkGroupRenderingChanged();
  RedrawBufferWindow(g_currentBuffer, 1, 1);
}

class OptimizingPage : public QWidget {
 public:
  explicit OptimizingPage(QWidget* parent) : QWidget(parent)
  {
    setObjectName(QStringLiteral("Optimizing"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_mode = Named(new QComboBox(this), 1479, "select type of rendering");
    m_mode->addItems({QStringLiteral("Raw"), QStringLiteral("Derivative"), QStringLiteral("Flattened"),
                      QStringLiteral("Tilted")});
    m_order = Named(new QComboBox(this), 1478, "select order of surface fit or flatten.");
    m_order->addItems({QStringLiteral("1st"), QStringLiteral("2nd"), QStringLiteral("3rd"), QStringLiteral("4th")});
    form->addRow(QStringLiteral("Mode"), m_mode);
    form->addRow(QStringLiteral("Order"), m_order);
    layout->addLayout(form);

    m_contrastBox = AddValueGroup(layout, "Z-Range", {212, "adjust Z-range of image"},
                                  {213, "enter value for Z-range of image"}, m_contrast, m_contrastEdit);
    m_brightnessBox = AddValueGroup(layout, "Z-Center Offset", {214, "adjust Z-offset of image"},
                                    {215, "enter value for\nZ-offset of image"}, m_brightness, m_brightnessEdit);

    auto* buttons = new QHBoxLayout;
    auto* adjust = Named(new QPushButton(QStringLiteral("Adjust"), this), 119, "Z-range coarse adjust");
    m_equalize = Named(new QCheckBox(QStringLiteral("Hist.Equal."), this), 1918,
                       "apply histogram equalization to processed image");
    m_group = Named(new QCheckBox(QStringLiteral("All Buffers in Group"), this), 1007, "adjust all data sets in group");
    m_screen = Named(new QCheckBox(QStringLiteral("All Buffers on Screen"), this), 1008,
                     "adjust all data sets displayed");
    buttons->addWidget(adjust);
    buttons->addWidget(m_equalize);
    layout->addLayout(buttons);
    layout->addWidget(m_group);
    layout->addWidget(m_screen);
    layout->addStretch(1);

    connect(m_mode, &QComboBox::activated, this, [this](int i) {
      const int mode = kModes[std::clamp(i, 0, 3)];
      if (mode == kDrawTiltedSurface) FitTiltedSurface();
      SetMode(mode);
    });
    connect(m_order, &QComboBox::activated, this, [this](int i) {
      CurrentRecord().linefit_order = std::clamp(i, 0, 3);
      FitTiltedSurface();
      Adjust();
    });
    connect(adjust, &QPushButton::clicked, this, [this] { Adjust(); });
    connect(m_equalize, &QCheckBox::toggled, this, [this](bool on) {
      CurrentRecord().hist_equal = on ? 1 : 0;
      RedrawAfterRenderingChange();
      Update();
    });
    connect(m_group, &QCheckBox::toggled, this, [](bool on) { g_scanSettings.adjust_group = on; });
    connect(m_screen, &QCheckBox::toggled, this, [](bool on) { g_scanSettings.adjust_screen = on; });
    connect(m_contrast, &QSlider::sliderMoved, this, [this](int p) {
      SetContrast(CurrentRecord(), WidthAtSliderPosition(CurrentRecord(), p));
      Update();
    });
    connect(m_contrastEdit, &QLineEdit::editingFinished, this, [this] {
      SetContrast(CurrentRecord(), LeadingDoubleC(m_contrastEdit->text().toLatin1().constData()));
      Update();
    });
    connect(m_brightness, &QSlider::sliderMoved, this, [this](int p) {
      const BufferRecord& r = CurrentRecord();
      SetBrightness(CurrentRecord(), r.z_full_min + p * (static_cast<double>(r.z_full_max) - r.z_full_min) * 0.001);
      Update();
    });
    connect(m_brightnessEdit, &QLineEdit::editingFinished, this, [this] {
      SetBrightness(CurrentRecord(), LeadingDoubleC(m_brightnessEdit->text().toLatin1().constData()));
      Update();
    });
  }

  // The page from the current buffer's record.
  void Update()
  {
    const BufferRecord& r = CurrentRecord();
    const QSignalBlocker b1(m_mode), b2(m_order), b3(m_equalize), b4(m_group), b5(m_screen), b6(m_contrast),
        b7(m_brightness);
    const int mode = r.drawmode == 3 ? 1 : r.drawmode == 4 ? 2 : r.drawmode == 7 ? 3 : 0;
    m_mode->setCurrentIndex(mode);
    m_mode->setEnabled(r.view3d_draw_mode < 1 && !r.fft_flag);
    m_order->setCurrentIndex(std::clamp<int>(r.linefit_order, 0, 3));
    m_order->setEnabled(mode >= 2);
    m_group->setChecked(g_scanSettings.adjust_group);
    m_screen->setChecked(g_scanSettings.adjust_screen);
    m_equalize->setChecked(r.hist_equal);
    const double width = static_cast<double>(r.co_window_hi) - r.co_window_lo;
    const double centre = (static_cast<double>(r.co_window_hi) + r.co_window_lo) / 2.0;
    m_contrast->setValue(WidthSliderPosition(r, width));
    m_contrastEdit->setText(ValueText(width));
    m_brightness->setValue(RangeScrollPosition(r, centre));
    m_brightnessEdit->setText(ValueText(centre));
    m_contrastBox->setEnabled(!r.hist_equal);
    m_brightnessBox->setEnabled(!r.hist_equal);
  }

 private:
  static constexpr int kModes[4] = {0, 3, 4, 7};

  struct ControlName {
    int id;
    const char* tip;
  };
  // A titled group of a slider and its value edit.
  QGroupBox* AddValueGroup(QVBoxLayout* layout, const char* title, ControlName slider, ControlName edit,
                           QSlider*& sliderOut, QLineEdit*& editOut)
  {
    auto* box = new QGroupBox(QString::fromLatin1(title), this);
    auto* row = new QHBoxLayout(box);
    sliderOut = MakeSlider(box, slider.id, slider.tip);
    editOut = Named(new QLineEdit(box), edit.id, edit.tip);
    row->addWidget(sliderOut, 1);
    row->addWidget(editOut);
    layout->addWidget(box);
    return box;
  }

  // The tilted rendering subtracts a polynomial surface fitted to the current buffer alone, of
  // the fit order's x and y degree plus one; the samples stay as they are.
  static void FitTiltedSurface()
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BufferRecord& r = CurrentRecord();
    PrepareFitMatrix(&r, 0, r.samples_x);
    const int n = std::clamp<int>(r.linefit_order, 0, 3) + 1;
    LevelRequest request;
    request.buffer = g_currentBuffer;
    request.scope = 1;
    request.mode = kLevelSurfaceMode;
    request.xOrder = request.yOrder = n;
    request.lastTerm = (n + 1) * (n + 1) - 1;
    request.subtract = false;
    LevelFlattenBuffers(request);
    QApplication::restoreOverrideCursor();
  }

  void SetMode(int mode)
  {
    BufferRecord& r = CurrentRecord();
    // The area tools and the reference areas belong to the tilted rendering's fit.
    if (r.drawmode == kDrawTiltedSurface) {
      if (g_mouseTool == 77 || g_mouseTool == 78 || g_mouseTool == 243) CancelMouseTool();
      g_frameModes.five = 0;
    }
    r.drawmode = mode;
    ComputeBufferZRange(r);
    Adjust();
    display().UpdateToolStates();
  }

  // The automatic contrast: the other buffers the checks name, then the current one.
  void Adjust()
  {
    MarkGroupRenderingChanged();
    bool others = false;
    const BufferRecord& current = CurrentRecord();
    for (int b = 0; b < LoadBufferCount() && b < MaxBuffers; ++b) {
      BufferRecord& r = *g_bufferTable[b];
      if (b == g_currentBuffer) continue;
      if ((g_scanSettings.adjust_screen && r.on_screen) ||
          (g_scanSettings.adjust_group && r.Group_id == current.Group_id)) {
        AutoAdjustDisplayWindow(r);
        others = true;
      }
    }
    AutoAdjustDisplayWindow(CurrentRecord());
    RedrawBufferWindow(g_currentBuffer, 1, others ? 1 : 0);
    Update();
  }

  QComboBox* m_mode;
  QComboBox* m_order;
  QSlider* m_contrast;
  QLineEdit* m_contrastEdit;
  QSlider* m_brightness;
  QLineEdit* m_brightnessEdit;
  QGroupBox* m_contrastBox;
  QGroupBox* m_brightnessBox;
  QCheckBox* m_equalize;
  QCheckBox* m_group;
  QCheckBox* m_screen;
};

class SignalLevelsPage : public QWidget {
 public:
  explicit SignalLevelsPage(QWidget* parent) : QWidget(parent)
  {
    setObjectName(QStringLiteral("Signal Levels"));
    auto* layout = new QFormLayout(this);
    m_low = Named(new QLineEdit(this), 209, "enter value for lower limit\nof display window(background) of image");
    m_lowBar = Named(new QScrollBar(Qt::Horizontal, this), 208,
                     "adjust lower limit\nof display window(background) of image");
    m_high = Named(new QLineEdit(this), 217, "enter value for upper limit\nof display window of image");
    m_highBar = Named(new QScrollBar(Qt::Horizontal, this), 216, "adjust upper limit of\ndisplay window of image");
    m_range = Named(new QLineEdit(this), 210, "enter value for\nZ-range of image");
    m_rangeSlider = MakeSlider(this, 211, "adjust Z-range\nof image");
    m_peak = Named(new QLineEdit(this), 1366, "maximum of distribution\nof all signal levels in image");
    m_peak->setReadOnly(true);
    for (QScrollBar* bar : {m_lowBar, m_highBar}) bar->setRange(0, 1000);
    layout->addRow(QStringLiteral("Low"), m_low);
    layout->addRow(QString(), m_lowBar);
    layout->addRow(QStringLiteral("High"), m_high);
    layout->addRow(QString(), m_highBar);
    layout->addRow(QStringLiteral("Z-Range"), m_range);
    layout->addRow(QString(), m_rangeSlider);
    layout->addRow(QStringLiteral("Peak"), m_peak);
    auto* distribution = new QGroupBox(QStringLiteral("Distribution of Signal Levels in Image"), this);
    auto* pictures = new QVBoxLayout(distribution);
    m_zoomed = Picture(distribution, 1267, "zoomed histogram\n(between lower and upper\nlimit of display window)", 60);
    m_ruler = Picture(distribution, 1268, nullptr, 30);
    m_full = Picture(distribution, 1266, "histogram of all signal\nlevels in selected image", 60);
    for (QWidget* picture : {m_zoomed, m_ruler, m_full}) pictures->addWidget(picture);
    layout->addRow(distribution);

    connect(m_low, &QLineEdit::editingFinished, this, [this] { Apply(SetLowLimit, m_low); });
    connect(m_high, &QLineEdit::editingFinished, this, [this] { Apply(SetHighLimit, m_high); });
    connect(m_range, &QLineEdit::editingFinished, this, [this] {
      SetZRange(CurrentRecord(), LeadingDoubleC(m_range->text().toLatin1().constData()));
      Update();
    });
    connect(m_rangeSlider, &QSlider::sliderMoved, this, [this](int p) {
      SetZRange(CurrentRecord(), WidthAtSliderPosition(CurrentRecord(), p));
      Update();
    });
    // The arrows move a limit by 1 % of the window width; the thumb places it in the range. Clicks
    // beside the thumb change nothing, so the bars move their thumbs only as the limits go.
    const struct {
      QScrollBar* bar;
      bool (*set)(BufferRecord&, double);
      float BufferRecord::*limit;
    } limits[] = {{m_lowBar, SetLowLimit, &BufferRecord::co_window_lo},
                  {m_highBar, SetHighLimit, &BufferRecord::co_window_hi}};
    for (const auto& l : limits) {
      l.bar->setSingleStep(0);
      l.bar->setPageStep(0);
      connect(l.bar, &QScrollBar::sliderMoved, this, [this, l](int p) {
        l.set(CurrentRecord(), BarValue(p));
        Update();
      });
      connect(l.bar, &QAbstractSlider::actionTriggered, this, [this, l](int action) {
        if (action != QAbstractSlider::SliderSingleStepAdd && action != QAbstractSlider::SliderSingleStepSub) return;
        BufferRecord& r = CurrentRecord();
        const double step = 0.01 * (static_cast<double>(r.co_window_hi) - r.co_window_lo);
        l.set(r, r.*l.limit + (action == QAbstractSlider::SliderSingleStepAdd ? step : -step));
        Update();
      });
    }
  }

  void Update()
  {
    DrawHistograms(g_currentBuffer);
    const BufferRecord& r = CurrentRecord();
    const QSignalBlocker b1(m_lowBar), b2(m_highBar), b3(m_rangeSlider);
    SetText(m_low, ValueText(r.co_window_lo));
    SetText(m_high, ValueText(r.co_window_hi));
    m_lowBar->setValue(RangeScrollPosition(r, r.co_window_lo));
    m_highBar->setValue(RangeScrollPosition(r, r.co_window_hi));
    const double width = static_cast<double>(r.co_window_hi) - r.co_window_lo;
    SetText(m_range, ValueText(width));
    m_rangeSlider->setValue(WidthSliderPosition(r, width));
    m_range->setEnabled(!r.hist_equal);
    m_rangeSlider->setEnabled(!r.hist_equal);
  }

  // The zoomed histogram (the display window's codes), the colour ruler under it, the histogram
  // of every code and the commonest value, which becomes the buffer's window peak.
  void DrawHistograms(int buffer)
  {
    if (!isVisible() || buffer < 0 || buffer >= MaxBuffers) return;
    BufferRecord& r = *g_bufferTable[buffer];
    const double zs = IsHeightData(r) ? r.z_unit_factor : 1.0;
    const int32_t low = ValueToRaw(r, static_cast<float>(r.co_window_lo * zs));
    const int32_t high = ValueToRaw(r, static_cast<float>(r.co_window_hi * zs));
    PlotInto(m_zoomed, buffer, low, high);
    DrawColorRuler(r);
    PlotInto(m_full, buffer, 0, 65535);
    // The full plot leaves the buffer's histogram in the accumulator; a buffer without samples
    // leaves none of its own there.
    const bool own = buffer < static_cast<int>(std::size(g_histogramCurrent)) && g_histogramCurrent[buffer] &&
                     r.samples;
    const int32_t* bins = g_lineAccumulator;
    const int32_t peak = static_cast<int32_t>(std::max_element(bins, bins + 65536) - bins);
    if (!own || bins[peak] <= 0) {
      SetText(m_peak, QStringLiteral("no data"));
      return;
    }
    float value = 0.0f;
    RawToValue(r, r.source_mode, peak, value, 1);
    r.display_offset = static_cast<float>(value / zs);
    SetText(m_peak, QString::fromLatin1(FormatC("%2.3f", static_cast<double>(r.display_offset)).c_str()));
  }

 protected:
  // Every repaint shows the current buffer as it is now: scripts, the automatic contrast and
  // processing change buffers without telling the page. Only what changed is redrawn, so the
  // refresh's own repaints end the round.
  void paintEvent(QPaintEvent* event) override
  {
    Update();
    QWidget::paintEvent(event);
  }

 private:
  static void SetText(QLineEdit* edit, const QString& text)
  {
    if (edit->text() != text) edit->setText(text);
  }

  PixelMapWidget* Picture(QWidget* parent, int id, const char* tip, int height)
  {
    auto* picture = new PixelMapWidget(parent);
    picture->setObjectName(QString::number(id));
    if (tip) picture->setToolTip(QString::fromLatin1(tip));
    picture->setFixedHeight(height);
    picture->setMinimumWidth(242);
    return picture;
  }

  // Draws a bare distribution plot into a picture, redrawn on screen only when it changed.
  static void PlotInto(PixelMapWidget* picture, int buffer, int32_t low, int32_t high)
  {
    PlotCanvas canvas;
    canvas.image = picture->Image().copy();
    PlotDistribution(canvas, buffer, low, high, false, false);
    ShowIfChanged(picture, canvas.image);
  }
  static void ShowIfChanged(PixelMapWidget* picture, const QImage& image)
  {
    if (image == picture->Image()) return;
    picture->Image() = image;
    picture->update();
  }

  // One line of each of the 242 colours at the top, and an axis of the window width below.
  void DrawColorRuler(const BufferRecord& r)
  {
    QImage image = m_ruler->Image().copy();
    const int width = image.width();
    image.fill(QColor(g_dialogColor));
    {
      QPainter dc(&image);
      int lastX = -1;
      for (int i = 0; i < 242; ++i) {
        const int x = (i + 1) * width / 242;
        if (x <= lastX || x >= width) continue;
        lastX = x;
        dc.setPen(QColor(ColorTableRgb(i + 1)));
        dc.drawLine(x, 0, x, 9);
      }
      const QFont labels = font();
      HorizontalAxis axis;
      axis.left = 0, axis.right = width, axis.top = 10, axis.bottom = image.height();
      axis.textFont = &labels;
      axis.startX = 0, axis.endX = width - 1, axis.axisY = 10, axis.farY = 10;
      axis.low = 0.0f;
      axis.high = r.co_window_hi - r.co_window_lo;
      axis.rightEnd = true;
      dc.setPen(QColor(0, 0, 0));
      DrawHorizontalAxis(dc, &labels, axis);
    }
    ShowIfChanged(m_ruler, image);
  }
  double BarValue(int position) const
  {
    const BufferRecord& r = CurrentRecord();
    return r.z_full_min + position * (static_cast<double>(r.z_full_max) - r.z_full_min) * 0.001;
  }
  void Apply(bool (*set)(BufferRecord&, double), QLineEdit* edit)
  {
    set(CurrentRecord(), LeadingDoubleC(edit->text().toLatin1().constData()));
    Update();  // a refused limit shows the stored one again
  }

  QLineEdit* m_low;
  QScrollBar* m_lowBar;
  QLineEdit* m_high;
  QScrollBar* m_highBar;
  QLineEdit* m_range;
  QSlider* m_rangeSlider;
  QLineEdit* m_peak;
  PixelMapWidget* m_zoomed;
  PixelMapWidget* m_ruler;
  PixelMapWidget* m_full;
};

QPointer<OptimizingPage> g_optimizing;
QPointer<SignalLevelsPage> g_signalLevels;

}  // namespace

void BuildRenderingSheet(QTabWidget* sheet)
{
  // The sheet fills its frame, which takes the sheet's size.
  QWidget* frame = sheet->parentWidget();
  if (frame && !frame->layout()) {
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sheet);
  }
  // Every page's tab stays in sight: the frame widens as the 3-D pages join instead of hiding
  // tabs behind scroll arrows.
  sheet->setUsesScrollButtons(false);
  g_optimizing = new OptimizingPage(sheet);
  g_signalLevels = new SignalLevelsPage(sheet);
  sheet->addTab(g_optimizing, QStringLiteral("Optimizing"));
  sheet->addTab(g_signalLevels, QStringLiteral("Signal Levels"));
  // Both pages block their controls' signals while they show the current buffer.
  WatchOperatorEdits(g_optimizing);
  WatchOperatorEdits(g_signalLevels);
  RegisterWindow(WindowId::OptimizingPage, g_optimizing);
  RegisterWindow(WindowId::SignalLevelsPage, g_signalLevels);
  // The 3-D pages join the sheet while a 3-D view is shown.
  Build3DViewPages(sheet);
}

void UpdateOptimizingPage()
{
  if (g_optimizing) g_optimizing->Update();
}

void UpdateSignalLevelsPage()
{
  if (g_signalLevels) g_signalLevels->Update();
}

void DrawSignalHistogram(int buffer)
{
  if (g_signalLevels) g_signalLevels->DrawHistograms(buffer);
}

}  // namespace quorra
