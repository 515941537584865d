#include "display/ui/rendering_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include "analysis/cross_section_plots.h"
#include "analysis/filter_commands.h"
#include "analysis/filter_engine.h"
#include "analysis/services.h"
#include "app/gdi_primitives.h"
#include "app/services.h"
#include "app/value_scale.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/color_table.h"
#include "data/scan_settings.h"
#include "display/buffer_window_commands.h"
#include "display/display_window.h"
#include "display/frame_tools.h"
#include "display/line_fit_matrix.h"
#include "display/mouse_tool_state.h"
#include "display/rendering.h"
#include "display/sample_values.h"
#include "display/services.h"
#include "display/slider_scale.h"
#include "display/tile_drawing.h"
#include "display/ui/spin_button.h"
#include "display/ui/view3d_pages.h"
#include "platform/axis_drawing.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "platform/number_text.h"
#include "platform/ui/edit_mark.h"
#include "platform/ui/value_field.h"
#include "platform/ui/window_service_qt.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

BufferRecord& CurrentRecord()
{
  return *g_bufferTable[g_currentBuffer];
}

// Id as object name and the tip as tool tip. A control with a caption (its own text, or the label
// beside it) is named by it and described by the tip (on one line); one without is named by the
// tip.
template <typename W>
W* Named(W* w, int id, const char* tip, const char* caption = nullptr)
{
  w->setObjectName(QString::number(id));
  const QString t = QString::fromLatin1(tip);
  w->setToolTip(t);
  const QString line = QString(t).replace(QLatin1Char('\n'), QLatin1Char(' '));
  const auto* button = qobject_cast<const QAbstractButton*>(w);
  const QString name = caption ? QString::fromLatin1(caption) : button ? button->text() : QString();
  if (!name.isEmpty()) {
    w->setAccessibleName(name);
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

// The rendering change the pages make: the group renders afresh and the window is redrawn.
void RedrawAfterRenderingChange()
{
  MarkGroupRenderingChanged();
  RedrawBufferWindow(g_currentBuffer, 1, 1);
}

// The pages are refreshed by timers, other windows and (Signal Levels) every repaint: an edit the
// operator is typing in keeps the typed text until it is taken, when its handler clears the
// modified state first.
void ShowUntyped(QLineEdit* edit, const QString& text)
{
  if (!edit->isModified() && edit->text() != text) edit->setText(text);
}
// The texts of a tilt and of the sensitivity as the page shows them.
QString TiltText(float tilt)
{
  return QString::fromLatin1(FormatC("%0.2f", static_cast<double>(tilt)).c_str());
}
QString SensitivityText(const BufferRecord& r)
{
  return QString::fromLatin1(FormatC("%2.2f", static_cast<double>(r.histogr_thresh)).c_str());
}
// The control id for the scale helpers, or -1 (left alone) while the edit holds typed text.
int UntypedId(const QLineEdit* edit, int id)
{
  return edit->isModified() ? -1 : id;
}

// The current buffer's unit as the messages of the fields put it after a number (" nm"), from its
// unit label ("[nm]").
std::string UnitSuffix()
{
  char label[16] = {};
  int bipolar = 0;
  GetBufferUnitLabel(g_currentBuffer, label, bipolar);
  std::string unit = label;
  if (unit.size() >= 2 && unit.front() == '[' && unit.back() == ']') unit = unit.substr(1, unit.size() - 2);
  return unit.empty() ? unit : " " + unit;
}

// The current buffer's display window, its lower and upper limits: what a typed width, centre or
// limit changes.
std::pair<float, float> DisplayWindow()
{
  const BufferRecord& r = *g_bufferTable[g_currentBuffer];
  return {r.co_window_lo, r.co_window_hi};
}

// Says a typed window width that was held: raised to the least width, or narrowed so that the
// window stays within the display range; and what the width was set to when the window `changed`.
void SayWidthLimit(QLineEdit* edit, const QString& typed, WidthLimit limit, bool changed)
{
  const BufferRecord& r = *g_bufferTable[g_currentBuffer];
  const std::string unit = UnitSuffix();
  const std::string set = SetWords(changed, "the Z-range", edit->text(), unit.c_str());
  if (limit == WidthLimit::Least)
    SayFieldLimited(
        edit, typed,
        FormatC("the Z-range is at least %s%s", MessageNumberText(DisplayWidthScale(r).minWidth).c_str(), unit.c_str()),
        set, unit.c_str());
  else if (limit == WidthLimit::Range)
    SayFieldLimited(edit, typed,
                    FormatC("the display window stays within %s to %s%s", MessageNumberText(r.z_full_min).c_str(),
                            MessageNumberText(r.z_full_max).c_str(), unit.c_str()),
                    set, unit.c_str());
}

// The display font of the rulers' labels.
const QFont* RulerFont()
{
  if (!g_displayFont) CreateDisplayFont();
  return g_displayFont;
}

// The picture control of a ruler or a strip, as high as its labels need.
PixelMapWidget* RulerPicture(QWidget* parent, int id, int height)
{
  auto* ruler = new PixelMapWidget(parent);
  ruler->setObjectName(QString::number(id));
  ruler->setFixedHeight(height);
  return ruler;
}

// One value as slider, edit and spin under a ruler, in a group box whose caption is the scale's
// label.
struct SliderScaleGroup {
  QGroupBox* box;
  PixelMapWidget* ruler;
  QSlider* slider;
  QLineEdit* edit;
  SpinButton* spin;
};
struct PageControl {
  int id;
  const char* tip;
};
SliderScaleGroup AddSliderScaleGroup(QWidget* parent, QBoxLayout* layout, int boxId, int rulerId, PageControl slider,
                                     PageControl edit, PageControl spin)
{
  SliderScaleGroup g;
  g.box = new QGroupBox(parent);
  g.box->setObjectName(QString::number(boxId));
  auto* column = new QVBoxLayout(g.box);
  g.ruler = RulerPicture(g.box, rulerId, 20);
  column->addWidget(g.ruler);
  auto* row = new QHBoxLayout;
  g.slider = MakeSlider(g.box, slider.id, slider.tip);
  g.edit = Named(new QLineEdit(g.box), edit.id, edit.tip);
  g.edit->setMaximumWidth(80);
  g.spin = new SpinButton(g.box, spin.id, QString::fromLatin1(spin.tip));
  row->addWidget(g.slider, 1);
  row->addWidget(g.edit);
  row->addWidget(g.spin);
  column->addLayout(row);
  layout->addWidget(g.box);
  return g;
}

// The current buffer's unit label ("[nm]") and whether its data are bipolar.
std::string CurrentUnitLabel(bool& bipolar)
{
  char unit[16] = {};
  int flag = 0;
  GetBufferUnitLabel(g_currentBuffer, unit, flag);
  bipolar = flag != 0;
  return unit;
}

// A small picture for the bitmap buttons: the levelling (a tilted line and the level one) and the
// reference area (a dotted frame around a filled one).
QIcon ButtonPicture(bool level)
{
  QPixmap pixmap(20, 16);
  pixmap.fill(Qt::transparent);
  QPainter dc(&pixmap);
  dc.setPen(QPen(Qt::black, 1));
  if (level) {
    dc.drawLine(2, 12, 17, 4);
    dc.setPen(QPen(Qt::darkBlue, 2));
    dc.drawLine(2, 13, 17, 13);
  } else {
    dc.setPen(QPen(Qt::black, 1, Qt::DotLine));
    dc.drawRect(1, 1, 17, 13);
    dc.fillRect(6, 5, 8, 6, Qt::darkRed);
  }
  return QIcon(pixmap);
}

class OptimizingPage : public QWidget {
 public:
  explicit OptimizingPage(QWidget* parent) : QWidget(parent)
  {
    setObjectName(QStringLiteral("Optimizing"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_mode = Named(new QComboBox(this), 1479, "select type of rendering");
    m_mode->addItems(
        {QStringLiteral("Raw"), QStringLiteral("Derivative"), QStringLiteral("Flattened"), QStringLiteral("Tilted")});
    m_order = Named(new QComboBox(this), 1478, "select order of surface fit or flatten.");
    m_order->addItems({QStringLiteral("1st"), QStringLiteral("2nd"), QStringLiteral("3rd"), QStringLiteral("4th")});
    form->addRow(QStringLiteral("Mode"), m_mode);
    form->addRow(QStringLiteral("Order"), m_order);
    layout->addLayout(form);

    // The contrast and the brightness, disabled together while the histogram is equalised.
    m_window = new QGroupBox(this);
    m_window->setObjectName(QStringLiteral("1919"));
    auto* windowColumn = new QVBoxLayout(m_window);
    m_contrast =
        AddSliderScaleGroup(m_window, windowColumn, 1685, 149, {212, "adjust Z-range of image"},
                            {213, "enter value for Z-range of image"}, {1090, "increment/decrement\nZ-range of image"});
    m_brightness = AddSliderScaleGroup(m_window, windowColumn, 1684, 150, {214, "adjust Z-offset of image"},
                                       {215, "enter value for\nZ-offset of image"},
                                       {1092, "increment/decrement\nZ-offset of image"});
    layout->addWidget(m_window);

    auto* buttons = new QHBoxLayout;
    auto* adjust = Named(new QPushButton(QStringLiteral("Adjust"), this), 119, "Z-range coarse adjust");
    m_equalize = Named(new QCheckBox(QStringLiteral("Hist.Equal."), this), 1918,
                       "apply histogram equalization to processed image");
    m_sensitivity = Named(new QLineEdit(this), 1091,
                          "sensitivity of Z-range adjust\nlow=less contrast,high=more contrast\nminimum=0.01:all "
                          "levels displayed",
                          "% Sensitivity");
    m_sensitivity->setMaximumWidth(60);
    buttons->addWidget(adjust);
    buttons->addWidget(m_equalize);
    buttons->addWidget(new QLabel(QStringLiteral("% Sensitivity"), this));
    buttons->addWidget(m_sensitivity);
    layout->addLayout(buttons);

    auto* automatic = new QHBoxLayout;
    m_duringScan =
        Named(new QCheckBox(QStringLiteral("During Scan Every"), this), 169, "automatically perform Z-range adjust");
    m_period = Named(new QLineEdit(this), 125, "seconds between Z-range adjust");
    SetFieldUnit(m_period, " s");
    m_period->setMaximumWidth(50);
    automatic->addWidget(m_duringScan);
    automatic->addWidget(m_period);
    automatic->addStretch(1);
    layout->addLayout(automatic);
    m_group = Named(new QCheckBox(QStringLiteral("All Buffers in Group"), this), 1007, "adjust all data sets in group");
    m_screen =
        Named(new QCheckBox(QStringLiteral("All Buffers on Screen"), this), 1008, "adjust all data sets displayed");
    layout->addWidget(m_group);
    layout->addWidget(m_screen);
    AddTiltControls(layout);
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
    connect(m_duringScan, &QCheckBox::toggled, this, [this](bool on) {
      g_scanSettings.auto_adjust = on;
      ReadPeriod();
    });
    connect(m_period, &QLineEdit::editingFinished, this, [this] { ReadPeriod(); });
    connect(m_sensitivity, &QLineEdit::editingFinished, this, [this] {
      m_sensitivity->setModified(false);
      const std::optional<float> typed = TakeFieldNumber(m_sensitivity, [this] { Update(); });
      if (!typed) return;
      double value = *typed;
      if (value < 0.01) {
        ShowWarning(this, "Value below minimum.\nAdjusted to minimum of 0.01.");
        value = 0.01;
      }
      CurrentRecord().histogr_thresh = static_cast<float>(value);
      Adjust();
    });
    connect(m_contrast.slider, &QSlider::sliderMoved, this, [this](int p) {
      SetContrast(CurrentRecord(), WidthAtSliderPosition(CurrentRecord(), p));
      Update();
    });
    connect(m_contrast.edit, &QLineEdit::editingFinished, this, [this] {
      m_contrast.edit->setModified(false);
      const QString text = m_contrast.edit->text();
      const std::optional<float> typed = TakeFieldNumber(m_contrast.edit, [this] { Update(); });
      const auto old = DisplayWindow();
      const WidthLimit limit = typed ? SetContrast(CurrentRecord(), *typed) : WidthLimit::None;
      Update();
      SayWidthLimit(m_contrast.edit, text, limit, DisplayWindow() != old);
    });
    // The spins move by 1 % of the window width a click.
    m_contrast.spin->OnStep(this, [this](int delta) {
      const double width = WindowWidth();
      SetContrast(CurrentRecord(), width + std::fabs(width) * 0.01 * delta);
      Update();
    });
    connect(m_brightness.slider, &QSlider::sliderMoved, this, [this](int p) {
      const BufferRecord& r = CurrentRecord();
      SetBrightness(CurrentRecord(), r.z_full_min + p * (static_cast<double>(r.z_full_max) - r.z_full_min) * 0.001);
      Update();
    });
    connect(m_brightness.edit, &QLineEdit::editingFinished, this, [this] {
      m_brightness.edit->setModified(false);
      const QString text = m_brightness.edit->text();
      const std::optional<float> typed = TakeFieldNumber(m_brightness.edit, [this] { Update(); });
      if (!typed) return;
      // The window keeps its width inside the display range: its centre half a width from each end.
      const BufferRecord& r = CurrentRecord();
      const float half = static_cast<float>(WindowWidth() / 2.0);
      const float low = r.z_full_min + half, high = r.z_full_max - half;
      const auto old = DisplayWindow();
      SetBrightness(CurrentRecord(), *typed);
      Update();
      SayFieldBounded(m_brightness.edit, text, *typed, low, high, "the Z-center offset", UnitSuffix().c_str(),
                      DisplayWindow() != old);
    });
    m_brightness.spin->OnStep(this, [this](int delta) {
      const BufferRecord& r = CurrentRecord();
      const double centre = (static_cast<double>(r.co_window_hi) + r.co_window_lo) / 2.0;
      SetBrightness(CurrentRecord(), centre + std::fabs(WindowWidth()) * 0.01 * delta);
      Update();
    });
  }

  // The page from the current buffer's record.
  void Update()
  {
    ShowBufferSettings();
    const BufferRecord& r = CurrentRecord();
    bool bipolar = false;
    const std::string unit = CurrentUnitLabel(bipolar);
    SetFieldUnit(m_contrast.edit, UnitSuffix());
    SetFieldUnit(m_brightness.edit, UnitSuffix());
    const WidthScale scale = DisplayWidthScale(r);
    const double width = WindowWidth();
    const double centre = (static_cast<double>(r.co_window_hi) + r.co_window_lo) / 2.0;
    DrawSliderScale(this, nullptr, nullptr, m_contrast.slider, nullptr, RulerFont(),
                    {-1, UntypedId(m_contrast.edit, 213), -1, 212, 149, 1685}, static_cast<float>(scale.floor),
                    static_cast<float>(scale.ceiling), 0.0f, static_cast<float>(width), ("Z-Range" + unit).c_str(),
                    scale.ceiling - scale.floor, 0);
    // Unipolar data outside the derivative mode have no levels below 0 to offer.
    const float low = bipolar ? r.z_full_min : 0.0f;
    DrawSliderScale(this, nullptr, nullptr, m_brightness.slider, nullptr, RulerFont(),
                    {-1, UntypedId(m_brightness.edit, 215), -1, 214, 150, 1684}, low, r.z_full_max, 0.0f,
                    static_cast<float>(centre), ("Z-Center Offset" + unit).c_str(), 0, -1);
    const QSignalBlocker b(m_equalize);
    m_equalize->setChecked(r.hist_equal);
    m_window->setEnabled(!r.hist_equal);
  }

 private:
  static constexpr int kModes[4] = {0, 3, 4, 7};

  static double WindowWidth()
  {
    const BufferRecord& r = CurrentRecord();
    return static_cast<double>(r.co_window_hi) - r.co_window_lo;
  }

  // The display tilt of the tilted rendering of first order: an edit, a spin of 0.1 a click and a
  // "0" button for x and for y, the tilt taken from the image, and the reference areas of that fit.
  void AddTiltControls(QVBoxLayout* layout)
  {
    auto* grid = new QGridLayout;
    const struct {
      const char* axis;
      PageControl edit, spin, zero;
      float BufferRecord::*tilt;
      int coefficient;
    } rows[2] = {{"X",
                  {1389, "linear X term for fit"},
                  {1154, "linear X term for fit"},
                  {1114, "linear X term for fit to 0"},
                  &BufferRecord::DisplayTiltX,
                  2},
                 {"Y",
                  {1388, "linear Y term for fit"},
                  {1387, "linear Y term for fit"},
                  {1115, "linear Y term for fit to 0"},
                  &BufferRecord::DisplayTiltY,
                  1}};
    for (int i = 0; i < 2; ++i) {
      const auto& row = rows[i];
      Tilt& t = m_tilt[i];
      t.value = row.tilt;
      t.edit = Named(new QLineEdit(this), row.edit.id, row.edit.tip);
      t.edit->setMaximumWidth(70);
      t.spin = new SpinButton(this, row.spin.id, QString::fromLatin1(row.spin.tip));
      t.zero = Named(new QPushButton(QStringLiteral("0"), this), row.zero.id, row.zero.tip);
      t.zero->setMaximumWidth(28);
      grid->addWidget(new QLabel(QString::fromLatin1(row.axis), this), i, 0);
      grid->addWidget(t.edit, i, 1);
      grid->addWidget(t.spin, i, 2);
      grid->addWidget(t.zero, i, 3);
      connect(t.edit, &QLineEdit::editingFinished, this, [this, &t] {
        t.edit->setModified(false);
        const std::optional<float> typed = TakeFieldNumber(t.edit, [this] { Update(); });
        if (!typed) return;
        const double value = *typed;
        CurrentRecord().*t.value = static_cast<float>(value);
        t.spin->position = static_cast<int>(std::clamp(value, -1e9, 1e9));  // no wrap for a huge tilt
        RedrawAfterRenderingChange();
      });
      t.spin->OnStep(this, [&t](int delta) {
        float& tilt = CurrentRecord().*t.value;
        tilt = static_cast<float>(tilt + 0.1 * delta);
        t.edit->setText(TiltText(tilt));
        RedrawAfterRenderingChange();
        DrawSignalHistogram(g_currentBuffer);
      });
      const int coefficient = row.coefficient;
      connect(t.zero, &QPushButton::clicked, this, [this, &t, coefficient] {
        BufferRecord& r = CurrentRecord();
        r.*t.value = 0.0f;
        r.fit_coefficients[0] = 32767.0f;
        r.fit_coefficients[coefficient] = 0.0f;
        std::fill(std::begin(r.fit_coefficients) + 3, std::end(r.fit_coefficients), 0.0f);
        t.spin->position = 0;
        t.edit->setText(QStringLiteral("0.0"));
        AutoAdjustDisplayWindow(r);
        Update();
        RedrawAfterRenderingChange();
      });
    }
    m_level = Named(new QPushButton(this), 1392, "calculate XY tilt from image.\nReference area optional");
    m_level->setIcon(ButtonPicture(true));
    m_referenceArea = Named(new QPushButton(this), 1393, "activate reference and\nexclusion area(s) for image fit");
    m_referenceArea->setIcon(ButtonPicture(false));
    grid->addWidget(m_level, 0, 4);
    grid->addWidget(m_referenceArea, 1, 4);
    grid->setColumnStretch(5, 1);
    layout->addLayout(grid);
    connect(m_level, &QPushButton::clicked, this, [this] { LevelFromImage(); });
    connect(m_referenceArea, &QPushButton::clicked, this, [] {
      ToggleFrameMode(76);
      display().UpdateToolStates();
    });
  }

  // The fit of the tilted rendering's order taken from the image, with the scope and the areas
  // chosen on the Data Buffers window's tool bar; the first order's linear terms become the tilt.
  void LevelFromImage()
  {
    BufferRecord& r = CurrentRecord();
    const int n = std::clamp<int>(r.linefit_order, 0, 3) + 1;
    LevelFlattenCommand(g_currentBuffer, g_levelScope, {0, 0, 0, kLevelSurfaceMode, n, n, (n + 1) * (n + 1) - 1, 0, 1});
    if (r.linefit_order == 0) {
      r.DisplayTiltX = -r.fit_coefficients[2];
      r.DisplayTiltY = -r.fit_coefficients[1];
    }
    AutoAdjustDisplayWindow(r);
    Update();
    RedrawAfterRenderingChange();
  }

  void ReadPeriod()
  {
    m_period->setModified(false);
    const auto showPeriod = [this] { m_period->setText(QString::number(g_scanSettings.auto_adj_time)); };
    const QString text = m_period->text();
    const std::optional<float> typed = TakeFieldNumber(m_period, showPeriod);
    // Whole seconds, at least 5; a number too large for whole seconds is held at the largest, not
    // wrapped round to the least.
    constexpr float kLongest = 2147483520.0f;  // the largest float below 2^31
    const int32_t old = g_scanSettings.auto_adj_time;
    if (typed) g_scanSettings.auto_adj_time = static_cast<int32_t>(std::clamp(*typed, 5.0f, kLongest));
    showPeriod();
    if (typed)
      SayFieldBounded(m_period, text, *typed, 5.0f, kLongest, "a period", " s", g_scanSettings.auto_adj_time != old);
  }

  // The edits, checks and combos from the current buffer and the scan settings.
  void ShowBufferSettings()
  {
    const BufferRecord& r = CurrentRecord();
    const QSignalBlocker b1(m_mode), b2(m_order), b3(m_duringScan), b4(m_group), b5(m_screen);
    for (const Tilt& t : m_tilt) ShowUntyped(t.edit, TiltText(r.*t.value));
    ShowUntyped(m_sensitivity, SensitivityText(r));
    ShowUntyped(m_period, QString::number(g_scanSettings.auto_adj_time));
    m_duringScan->setChecked(g_scanSettings.auto_adjust);
    m_screen->setChecked(g_scanSettings.adjust_screen);
    m_group->setChecked(g_scanSettings.adjust_group);
    m_order->setCurrentIndex(std::clamp<int>(r.linefit_order, 0, 3));
    const int mode = r.drawmode == 3 ? 1 : r.drawmode == 4 ? 2 : r.drawmode == 7 ? 3 : 0;
    m_mode->setCurrentIndex(mode);
    m_mode->setEnabled(r.view3d_draw_mode < 1 && !r.fft_flag);
    m_order->setEnabled(mode >= 2);
    const bool tilted = mode == 3;
    for (const Tilt& t : m_tilt)
      for (QWidget* w : {static_cast<QWidget*>(t.edit), static_cast<QWidget*>(t.spin), static_cast<QWidget*>(t.zero)})
        w->setEnabled(tilted && r.linefit_order == 0);
    m_level->setEnabled(tilted);
    m_referenceArea->setEnabled(tilted);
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
    analysis().RedrawCrossSection();  // an open cross-section window shows the new window
    Update();
  }

  // Shown or resized: the rulers drawn across the page's width.
  void showEvent(QShowEvent* event) override
  {
    QWidget::showEvent(event);
    Update();
  }
  void resizeEvent(QResizeEvent* event) override
  {
    QWidget::resizeEvent(event);
    if (isVisible()) Update();
  }

  struct Tilt {
    float BufferRecord::*value = nullptr;
    QLineEdit* edit = nullptr;
    SpinButton* spin = nullptr;
    QPushButton* zero = nullptr;
  };

  QComboBox* m_mode;
  QComboBox* m_order;
  QGroupBox* m_window;
  SliderScaleGroup m_contrast;
  SliderScaleGroup m_brightness;
  QCheckBox* m_equalize;
  QLineEdit* m_sensitivity;
  QCheckBox* m_duringScan;
  QLineEdit* m_period;
  QCheckBox* m_group;
  QCheckBox* m_screen;
  Tilt m_tilt[2];
  QPushButton* m_level = nullptr;
  QPushButton* m_referenceArea = nullptr;
};

class SignalLevelsPage : public QWidget {
 public:
  explicit SignalLevelsPage(QWidget* parent) : QWidget(parent)
  {
    setObjectName(QStringLiteral("Signal Levels"));
    auto* layout = new QFormLayout(this);
    // The display window over the range: the caption and the strip of the value scale, then the
    // limits with their bars.
    m_scaleLabel = RulerPicture(this, 261, 14);
    m_scaleStrip = RulerPicture(this, 147, 20);
    layout->addRow(m_scaleLabel);
    layout->addRow(m_scaleStrip);
    m_low = Named(new QLineEdit(this), 209, "enter value for lower limit\nof display window(background) of image");
    m_lowBar =
        Named(new QScrollBar(Qt::Horizontal, this), 208, "adjust lower limit\nof display window(background) of image");
    m_high = Named(new QLineEdit(this), 217, "enter value for upper limit\nof display window of image");
    m_highBar = Named(new QScrollBar(Qt::Horizontal, this), 216, "adjust upper limit of\ndisplay window of image");
    m_peak = Named(new QLineEdit(this), 1366, "maximum of distribution\nof all signal levels in image");
    m_peak->setReadOnly(true);
    for (QScrollBar* bar : {m_lowBar, m_highBar}) bar->setRange(0, 1000);
    layout->addRow(QStringLiteral("Low"), m_low);
    layout->addRow(QString(), m_lowBar);
    layout->addRow(QStringLiteral("High"), m_high);
    layout->addRow(QString(), m_highBar);
    auto* zRange = new QVBoxLayout;
    m_zRange = AddSliderScaleGroup(this, zRange, 262, 148, {211, "adjust Z-range\nof image"},
                                   {210, "enter value for\nZ-range of image"},
                                   {1093, "increment/decrement\nZ-range of image"});
    m_range = m_zRange.edit;
    m_rangeSlider = m_zRange.slider;
    layout->addRow(zRange);
    layout->addRow(QStringLiteral("Peak"), m_peak);
    auto* distribution = new QGroupBox(QStringLiteral("Distribution of Signal Levels in Image"), this);
    auto* pictures = new QVBoxLayout(distribution);
    m_zoomed = Picture(distribution, 1267, "zoomed histogram\n(between lower and upper\nlimit of display window)", 60);
    m_ruler = Picture(distribution, 1268, nullptr, 30);
    m_full = Picture(distribution, 1266, "histogram of all signal\nlevels in selected image", 60);
    for (QWidget* picture : {m_zoomed, m_ruler, m_full}) pictures->addWidget(picture);
    layout->addRow(distribution);

    connect(m_low, &QLineEdit::editingFinished, this, [this] { ApplyLimit(false); });
    connect(m_high, &QLineEdit::editingFinished, this, [this] { ApplyLimit(true); });
    connect(m_range, &QLineEdit::editingFinished, this, [this] {
      m_range->setModified(false);  // taken: the refresh shows the stored width
      const QString text = m_range->text();
      const std::optional<float> typed = TakeFieldNumber(m_range, [this] { Update(); });
      const auto old = DisplayWindow();
      const WidthLimit limit = typed ? SetZRange(CurrentRecord(), *typed) : WidthLimit::None;
      Update();
      SayWidthLimit(m_range, text, limit, DisplayWindow() != old);
    });
    connect(m_rangeSlider, &QSlider::sliderMoved, this, [this](int p) {
      SetZRange(CurrentRecord(), WidthAtSliderPosition(CurrentRecord(), p));
      Update();
    });
    m_zRange.spin->OnStep(this, [this](int delta) {
      const BufferRecord& r = CurrentRecord();
      const double width = static_cast<double>(r.co_window_hi) - r.co_window_lo;
      SetZRange(CurrentRecord(), width + std::fabs(width) * 0.01 * delta);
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
    bool bipolar = false;
    const std::string unit = CurrentUnitLabel(bipolar);
    for (QLineEdit* edit : {m_low, m_high, m_range}) SetFieldUnit(edit, UnitSuffix());
    const QSignalBlocker b1(m_lowBar), b2(m_highBar), b3(m_rangeSlider);
    DrawValueScale(this, RulerFont(), {UntypedId(m_low, 209), UntypedId(m_high, 217), 208, 216, 147, 261}, r.z_full_min,
                   r.z_full_max, r.co_window_lo, r.co_window_hi, unit.c_str(), 0);
    const WidthScale scale = DisplayWidthScale(r);
    const double width = static_cast<double>(r.co_window_hi) - r.co_window_lo;
    DrawSliderScale(this, nullptr, nullptr, m_rangeSlider, nullptr, RulerFont(),
                    {-1, UntypedId(m_range, 210), -1, 211, 148, 262}, static_cast<float>(scale.floor),
                    static_cast<float>(scale.ceiling), 0.0f, static_cast<float>(width), ("Z-Range" + unit).c_str(),
                    scale.ceiling - scale.floor, 0);
    m_zRange.box->setEnabled(!r.hist_equal);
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
    const bool own =
        buffer < static_cast<int>(std::size(g_histogramCurrent)) && g_histogramCurrent[buffer] && r.samples;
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
  // A typed limit: held within the display range, and refused when it would not stay on its side
  // of the other limit (the field shows the stored one again).
  void ApplyLimit(bool high)
  {
    QLineEdit* edit = high ? m_high : m_low;
    edit->setModified(false);
    const QString text = edit->text();
    const auto showKept = [this] { Update(); };
    const std::optional<float> typed = TakeFieldNumber(edit, showKept);
    if (!typed) return;
    BufferRecord& r = CurrentRecord();
    const std::string unit = UnitSuffix();
    constexpr float kAny = std::numeric_limits<float>::max();
    const auto old = DisplayWindow();
    if (high) {
      const double least = r.co_window_lo + 0.005;
      if (!SetHighLimit(r, *typed)) {
        RefuseFieldNumber(
            edit, FormatC("the upper limit is above %s%s", MessageNumberText(least).c_str(), unit.c_str()).c_str(),
            showKept);
        return;
      }
      Update();
      SayFieldBounded(edit, text, *typed, -kAny, r.z_full_max, "the upper limit", unit.c_str(), DisplayWindow() != old);
    } else {
      const double most = r.co_window_hi;
      if (!SetLowLimit(r, *typed)) {
        RefuseFieldNumber(
            edit, FormatC("the lower limit is below %s%s", MessageNumberText(most).c_str(), unit.c_str()).c_str(),
            showKept);
        return;
      }
      Update();
      SayFieldBounded(edit, text, *typed, r.z_full_min, kAny, "the lower limit", unit.c_str(), DisplayWindow() != old);
    }
  }

  QLineEdit* m_low;
  QScrollBar* m_lowBar;
  QLineEdit* m_high;
  QScrollBar* m_highBar;
  PixelMapWidget* m_scaleLabel;
  PixelMapWidget* m_scaleStrip;
  SliderScaleGroup m_zRange;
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
