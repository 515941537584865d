#include "spectroscopy/ui/spectroscopy_page_window.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/private_message.h"
#include "control/services.h"
#include "control/sps_grid_setup.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/microscope_file.h"
#include "data/settings_names.h"
#include "data/view_only_state.h"
#include "display/services.h"
#include "platform/ansi_text.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "platform/number_text.h"
#include "platform/ui/value_field.h"
#include "platform/ui/wrapping_band.h"
#include "platform/wait_cursor.h"
#include "platform/window_registry.h"
#include "spectroscopy/buffer_matrix.h"
#include "spectroscopy/derived_curves.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_controls.h"
#include "spectroscopy/page_cursors.h"
#include "spectroscopy/page_files.h"
#include "spectroscopy/page_refresh.h"
#include "spectroscopy/page_settings.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/page_tools.h"
#include "spectroscopy/parameter_controls.h"
#include "spectroscopy/plot_layout.h"
#include "spectroscopy/plot_texts.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_data_file.h"
#include "spectroscopy/spectroscopy_profile.h"
#include "spectroscopy/sweep_definition.h"
#include "spectroscopy/sweep_run.h"
#include "spectroscopy/ui/compact_overlay.h"
#include "spectroscopy/ui/profile_editor_dlg.h"
#include "spectroscopy/ui/spectroscopy_mult_buffer.h"
#include "spectroscopy/ui/spectroscopy_page_controls.h"
#include "spectroscopy/ui/spectroscopy_parameter_panel.h"
#include "spectroscopy/ui/spectroscopy_plot_area.h"
#include "spectroscopy/ui/spectroscopy_plot_frame.h"
#include "spectroscopy/ui/viewer_frame.h"
#include "spectroscopy/ui/viewer_services.h"
#include "spectroscopy/ui/xt_recorder_window.h"

namespace quorra {

namespace {

// A typed number of points per sweep as a whole number: held within what an int holds before it
// is taken as one, the page then limiting it.
int WholePoints(float typed)
{
  return static_cast<int>(std::clamp(typed, -1e9f, 1e9f));
}

// What a sweep's progress may change beyond its curve and its swept output: the page refreshes
// whole when any of it moved.
struct SweepShape {
  int32_t running, done, phase, buffer, direction, counter;
  bool operator==(const SweepShape&) const = default;
};

SweepShape ShapeOf(const SpectroscopyPage& page)
{
  const int b = std::clamp(page.currentBuffer, 0, 25);
  return {page.sweepRunning,  page.sweepDone, page.currentPhase,
          page.currentBuffer, page.sweep_dir, page.sweep.sweepCounters[b]};
}

QLineEdit* LabelledEdit(QGridLayout* grid, int row, const char* label, QWidget* parent)
{
  auto* text = new QLabel(QString::fromLatin1(label), parent);
  text->setObjectName(QString::fromLatin1(label) + "Label");
  auto* edit = new QLineEdit(parent);
  edit->setAccessibleName(QString::fromLatin1(label));
  text->setBuddy(edit);
  grid->addWidget(text, row, 0);
  grid->addWidget(edit, row, 1);
  return edit;
}

}  // namespace

CIVSpectroscopyXY::CIVSpectroscopyXY(SpectroscopyPage& page, QWidget* parent) : QWidget(parent, Qt::Tool), m_page(page)
{
  setWindowTitle("X vs. Y");
  ResetPlotMarks(page);
  auto* outer = new QVBoxLayout(this);
  // Narrow margins and close rows: the page fits below the main window's rows of a 768-pixel screen.
  outer->setContentsMargins(4, 4, 4, 4);
  auto* layout = new QHBoxLayout;
  outer->addLayout(layout);
  auto* left = new QVBoxLayout;
  // Above the plots the page says why it cannot sweep and when a curve runs off its plot.
  m_notice = new QLabel(this);
  m_notice->setAccessibleName("Page notice");
  m_notice->setWordWrap(true);
  m_notice->setStyleSheet(QStringLiteral("background: #fff3b0; color: black;"));
  m_notice->hide();
  left->addWidget(m_notice);
  // Top to bottom: third, second and first channel, as the layout shows them; the overlay colour
  // legend stands left of them.
  m_plotFrame = new CSpectroscopyPlotFrame(page, this);
  for (int channel : {2, 1, 0}) {
    m_plots[channel] = new CSpectroscopyPlotArea(page, channel, this);
    m_plotFrame->AddPlot(channel, m_plots[channel]);
  }
  auto* plotRow = new QHBoxLayout;
  plotRow->setSpacing(0);
  m_colorStrip = new CBufferColorStrip(page.overlayColors, this);
  plotRow->addWidget(m_colorStrip);
  plotRow->addWidget(m_plotFrame, 1);
  left->addLayout(plotRow, 1);
  m_compact = new CompactOverlay(this, m_plotFrame);
  m_pan = new QScrollBar(Qt::Horizontal, this);
  m_pan->setRange(0, 1000);
  m_pan->setAccessibleName("Pan");
  m_pan->setToolTip("Move the plot's x window over the sweep range");
  left->addWidget(m_pan);
  connect(m_pan, &QScrollBar::actionTriggered, this, [this](int action) {
    if (action == QAbstractSlider::SliderNoAction) return;
    CxtSpectroscopy* recorder = m_plots[1]->ShownRecorder();
    PanPlotWindow(m_page, m_pan->sliderPosition(), recorder ? &recorder->Recorder() : nullptr);
    // The recorder's own page shows the same window.
    if (recorder && RecorderPlotSelected(m_page) && recorder->isVisible()) recorder->Refresh();
    m_parameters->ShowValues();
    DrawAllPlots(1);
  });
  auto* legend = new QHBoxLayout;
  static const char* const kLegend[2] = {"up", "down"};
  for (int k = 0; k < 2; ++k) {
    m_legend[k] = new QLabel(kLegend[k], this);
    legend->addWidget(m_legend[k]);
  }
  static const char* const kPlotNames[4] = {"First channel", "Swept quantity", "Second channel", "Third channel"};
  for (int k = 0; k < 4; ++k) {
    m_plotNames[k] = new QLabel(this);
    m_plotNames[k]->setAccessibleName(kPlotNames[k]);
    legend->addWidget(m_plotNames[k]);
  }
  legend->addStretch(1);
  left->addLayout(legend);
  layout->addLayout(left, 1);
  m_plotColumn = left;

  auto* grid = new QGridLayout;
  grid->setVerticalSpacing(2);
  m_sweepGrid = grid;
  int row = 0;
  m_profiles = new QComboBox(this);
  m_profiles->setAccessibleName("Profile");
  grid->addWidget(new QLabel("Profile", this), row, 0);
  grid->addWidget(m_profiles, row++, 1);
  m_pointsChoice = new QComboBox(this);
  m_pointsChoice->setAccessibleName("Points per sweep");
  // The two short counts carry a trailing blank, as the combo has always shown them.
  for (int n : PointsPerSweepChoices(g_controllerModel))
    m_pointsChoice->addItem(n == 0 ? QString("user") : n < 1000 ? QString::number(n) + ' ' : QString::number(n), n);
  grid->addWidget(new QLabel("Points per sweep", this), row, 0);
  grid->addWidget(m_pointsChoice, row++, 1);
  m_points = LabelledEdit(grid, row++, "Datapoints", this);
  m_parameters = new CSpectroscopyParameterPanel(page, this);
  grid->addWidget(m_parameters, row++, 0, 1, 2);
  m_direction = new QComboBox(this);
  m_direction->setAccessibleName("Sweep direction");
  auto* directionLabel = new QLabel("Direction", this);
  directionLabel->setBuddy(m_direction);
  grid->addWidget(directionLabel, row, 0);
  grid->addWidget(m_direction, row++, 1);
  m_buffer = new QComboBox(this);
  m_buffer->setAccessibleName("Buffer");
  for (char letter = 'A'; letter <= 'Z'; ++letter) m_buffer->addItem(QString(QChar(letter)));
  grid->addWidget(new QLabel("Buffer", this), row, 0);
  grid->addWidget(m_buffer, row++, 1);
  m_displayMode = new QComboBox(this);
  m_displayMode->setAccessibleName("Display mode");
  grid->addWidget(new QLabel("Display", this), row, 0);
  grid->addWidget(m_displayMode, row++, 1);
  m_gain = new QComboBox(this);
  m_gain->setAccessibleName("Gain");
  m_gain->addItems({"0.1", "1", "10", "100", "1000", "10000"});
  auto* gainLabel = new QLabel("Gain", this);
  gainLabel->setBuddy(m_gain);
  grid->addWidget(gainLabel, row, 0);
  grid->addWidget(m_gain, row++, 1);
  m_log = new QCheckBox("Log", this);
  m_log->setToolTip("Logarithmic y axis of the selected plot");
  grid->addWidget(m_log, row++, 1);
  static const char* const kLogCaptions[2] = {"Log Scale Min", "Log Scale Max"};
  for (int k = 0; k < 2; ++k) {
    m_logLimits[k] = new QComboBox(this);
    m_logLimits[k]->setAccessibleName(kLogCaptions[k]);
    if (k == 0)
      for (const char* entry : kLogMinEntries) m_logLimits[k]->addItem(entry);
    else
      for (const char* entry : kLogMaxEntries) m_logLimits[k]->addItem(entry);
    auto* caption = new QLabel(kLogCaptions[k], this);
    caption->setBuddy(m_logLimits[k]);
    grid->addWidget(caption, row, 0);
    grid->addWidget(m_logLimits[k], row++, 1);
    // A limit is chosen from the decades or typed and taken with Enter; the list keeps its entries.
    m_logLimits[k]->setEditable(true);
    m_logLimits[k]->setInsertPolicy(QComboBox::NoInsert);
    const auto take = [this, k](const QString& text) {
      SetLogLimit(m_page, std::clamp(m_page.selectedPlot, 0, 2), k == 1, text.toLatin1().constData());
      OnRefresh();
    };
    connect(m_logLimits[k], &QComboBox::textActivated, this, take);
    // The typed limit's box carries the combo's name; a number beyond a float is refused.
    QLineEdit* typedLimit = m_logLimits[k]->lineEdit();
    typedLimit->setAccessibleName(kLogCaptions[k]);
    connect(typedLimit, &QLineEdit::returnPressed, this, [this, k, take, typedLimit] {
      const QString text = m_logLimits[k]->currentText();
      const std::optional<float> typed = ReadFieldNumber(QStringToAnsi(text).c_str());
      const int channel = std::clamp(m_page.selectedPlot, 0, 2);
      const float kept = k == 1 ? m_page.input_hi_log[channel] : m_page.input_low_log[channel];
      if (typed && RefuseBeyondFloatRange(typedLimit, *typed, QString::fromStdString(MessageNumberText(kept)))) return;
      take(text);
    });
  }
  connect(m_log, &QCheckBox::toggled, this, [this](bool on) {
    m_page.ylogaxis[std::clamp(m_page.selectedPlot, 0, 2)] = on ? 1 : 0;
    OnRefresh();
  });
  // Under the plots: the sweep buttons, the sweep options, the sweep state and the inputs of the
  // second and third plot, in sight beside the sweep definition on a 768-pixel screen too.
  auto* run = new QGridLayout;
  m_runGrid = run;
  int runRow = 0;
  m_start = new QPushButton("START", this);
  m_stop = new QPushButton("STOP", this);
  m_continue = new QPushButton("CONTINUE", this);
  run->addWidget(m_start, runRow, 0);
  run->addWidget(m_stop, runRow, 1);
  run->addWidget(m_continue, runRow++, 2);
  m_start->setToolTip("Start sweep.");
  m_stop->setToolTip("Stop sweep.");
  m_continue->setToolTip("Continue sweep.");
  // The sweep options: repeats, buffer steps, direction flips, averaging, the frequency shift of a
  // held Z and sweeps at different Z.
  auto* single = new QRadioButton("Single Sweep", this);
  auto* multiple = new QRadioButton("Multiple Sweeps", this);
  auto* bufferIncrement = new QCheckBox("Buffer ++", this);
  auto* toggle = new QCheckBox("Tgl", this);
  toggle->setToolTip("Sweep direction reversed after each sweep");
  run->addWidget(single, runRow, 0);
  run->addWidget(multiple, runRow, 1);
  run->addWidget(bufferIncrement, runRow, 2);
  run->addWidget(toggle, runRow++, 3);
  auto* average = new QCheckBox("Average", this);
  auto* deltaF = new QCheckBox("dF", this);
  auto* sweepAtZ = new QCheckBox("Sweep at different Z", this);
  run->addWidget(average, runRow, 0);
  run->addWidget(deltaF, runRow, 1);
  run->addWidget(sweepAtZ, runRow++, 2, 1, 2);
  const std::pair<QWidget*, int> ids[] = {{m_start, kCtlStart},           {m_stop, kCtlStop},
                                          {m_continue, kCtlContinue},     {single, kCtlSingleSweep},
                                          {multiple, kCtlMultipleSweeps}, {bufferIncrement, kCtlBufferIncrement},
                                          {toggle, kCtlToggle},           {average, kCtlAverage},
                                          {deltaF, kCtlDeltaF},           {sweepAtZ, kCtlSweepAtZ},
                                          {m_displayMode, kCtlDerivative}};
  for (const auto& [widget, id] : ids) widget->setProperty("controlId", id);
  // Each option takes its box's new state however it was toggled (mouse, keyboard, assistive
  // tools); the refresh shows the options it changed without toggling them again.
  const struct {
    QAbstractButton* button;
    void (*take)(SpectroscopyPage&, bool);
  } options[] = {
      {single,
       [](SpectroscopyPage& p, bool on) {
         if (on) p.mult_sweep = 0;
       }},
      {multiple,
       [](SpectroscopyPage& p, bool on) {
         if (on) p.mult_sweep = 1;
       }},
      {bufferIncrement, [](SpectroscopyPage& p, bool on) { p.buffer_incr = on ? 1 : 0; }},
      {toggle,
       [](SpectroscopyPage& p, bool on) {
         if (on != (p.toggle_sweep != 0)) ToggleDirectionFlip(p);
       }},
      {average, [](SpectroscopyPage& p, bool on) { SetAveraging(p, on); }},
      {deltaF, [](SpectroscopyPage& p, bool on) { p.deltaFenabled = on ? 1 : 0; }},
      {sweepAtZ,
       [](SpectroscopyPage& p, bool on) {
         if (on != (p.sweep_arg_0 == 1.0f)) ToggleSweepAtZ(p);
       }},
  };
  for (const auto& option : options) {
    connect(option.button, &QAbstractButton::toggled, this, [this, take = option.take](bool on) {
      take(m_page, on);
      OnRefresh();
    });
  }
  m_status = new QLabel(this);
  m_status->setFixedSize(16, 16);
  m_status->setAccessibleName("Acquiring Data");
  m_status->setProperty("controlId", kCtlLamp);
  run->addWidget(m_status, runRow, 0);
  run->addWidget(new QLabel("Acquiring Data", this), runRow, 1);
  m_counter = new QLabel(this);
  run->addWidget(m_counter, runRow++, 2, 1, 2);
  m_sweepEnd = new QLabel(this);
  m_sweepEnd->setStyleSheet("color: rgb(0,0,255)");
  m_sweepEnd->hide();
  run->addWidget(m_sweepEnd, runRow++, 0, 1, 5);
  static const char* const kChannelCaptions[2] = {"2nd Channel", "3rd Channel"};
  for (int k = 0; k < 2; ++k) {
    m_channelInputs[k] = new QComboBox(this);
    m_channelInputs[k]->setAccessibleName(kChannelCaptions[k]);
    run->addWidget(new QLabel(kChannelCaptions[k], this), runRow, 0);
    run->addWidget(m_channelInputs[k], runRow++, 1, 1, 2);
    connect(m_channelInputs[k], &QComboBox::activated, this,
            [this, k](int item) { OnChannelInput(k + 1, m_channelInputs[k]->itemData(item).toInt()); });
  }
  run->setColumnStretch(4, 1);
  left->addLayout(run);
  grid->setRowStretch(row, 1);
  layout->addLayout(grid);
  m_controls = new CSpectroscopyPageControls(page, this);
  outer->insertWidget(0, m_controls->ToolBar());
  for (CSpectroscopyPlotArea* plot : m_plots) m_controls->AttachPlot(plot);
  m_controls->AttachColorColumn(m_colorStrip);
  layout->addWidget(m_controls);
  connect(m_controls, &CSpectroscopyPageControls::refreshRequested, this, &CIVSpectroscopyXY::OnRefresh);

  connect(m_start, &QPushButton::clicked, this, &CIVSpectroscopyXY::OnStart);
  connect(m_stop, &QPushButton::clicked, this, &CIVSpectroscopyXY::OnStop);
  connect(m_continue, &QPushButton::clicked, this, &CIVSpectroscopyXY::OnContinue);
  connect(m_profiles, &QComboBox::textActivated, this, [this](const QString& name) { SelectProfile(name); });
  connect(m_buffer, &QComboBox::activated, this, [this](int index) {
    SelectBuffer(m_page, index);
    OnRefresh();
  });
  connect(m_displayMode, &QComboBox::activated, this, [this](int index) {
    // The mode applies to all three channels, so every channel that is on gets its curve derived
    // again, and the first plot's limits follow the new mode (slopes run far beyond the raw range).
    SetDisplayModeCode(m_page, m_displayMode->itemData(index).toInt());
    const int b = std::clamp(m_page.currentBuffer, 0, kSpectroscopyLetters - 1);
    ComputeDerivedCurve(m_page, b, 0);
    if (m_page.store_aux) ComputeDerivedCurve(m_page, b + kSpectroscopyLetters, 1);
    if (m_page.ch3_enabled) ComputeDerivedCurve(m_page, b + 2 * kSpectroscopyLetters, 2);
    UpdateScaleFactors(m_page);
    OnRefresh();
  });
  connect(m_direction, &QComboBox::textActivated, this, [this](const QString& text) {
    TakeDirectionText(m_page, text.toStdString());
    OnRefresh();
  });
  connect(m_gain, &QComboBox::activated, this, &CIVSpectroscopyXY::OnGainSelChange);
  connect(m_pointsChoice, &QComboBox::activated, this, [this](int item) {
    m_page.userPointsOn = SelectPointsPerSweep(m_page, item, g_controllerModel) ? 1 : 0;
    OnRefresh();
  });
  connect(m_points, &QLineEdit::editingFinished, this, [this] {
    const QString text = m_points->text();
    const std::optional<float> typed =
        TakeFieldNumber(m_points, [this] { m_points->setText(QString::number(m_page.user_channels)); });
    if (!typed) return;
    m_page.userPointsOn = 1;
    const auto old = m_page.user_channels;
    m_points->setText(QString::number(TakePointsPerSweep(m_page, WholePoints(*typed))));
    SayFieldBounded(m_points, text, *typed, 20.0f, float(kMaxSweepPoints), "a number of points per sweep", "",
                    m_page.user_channels != old);
    OnRefresh();
  });
  connect(m_parameters, &CSpectroscopyParameterPanel::ChoiceChanged, this, &CIVSpectroscopyXY::OnRefresh);
  connect(m_parameters, &CSpectroscopyParameterPanel::Applied, this, [this](bool redrawPlots) {
    if (redrawPlots) DrawAllPlots(1);
  });

  // The blink of the sweep lamp, the sweep buttons and the live read-outs: display alone, so the
  // timer runs only while the page is shown (showEvent starts it, hideEvent stops it), except
  // while it records a time sweep.
  m_timer = new QTimer(this);
  m_timer->setObjectName(QStringLiteral("liveTimer"));
  m_timer->setInterval(page.pageKind == 1 ? 200 : 500);
  connect(m_timer, &QTimer::timeout, this, &CIVSpectroscopyXY::OnLiveTimer);
  // Only the live pages (slots 0 and 1) sweep and hear from the pump; viewers of files do not.
  const bool live = page.viewerSlot == 0 || page.viewerSlot == 1;
  m_acModeStart = new QTimer(this);
  m_acModeStart->setSingleShot(true);
  connect(m_acModeStart, &QTimer::timeout, this, [this] {
    StartDueAcModeSweep(m_page);
    OnRefresh();
  });
  const PrivateMessageTarget target =
      page.pageKind == 1 ? PrivateMessageTarget::ElectrochemistryPage : PrivateMessageTarget::PointSpectroscopyPage;
  // A message that arrives after the page's window ended (at program end) is dropped.
  if (live) {
    SetPrivateMessageHandler(target, [self = QPointer<CIVSpectroscopyXY>(this)](const PrivateMessage& m) {
      if (self) self->OnPageMessage(m.wParam, m.lParam, m.slowPoint);
    });
  }
  OnRefresh();
}

void CIVSpectroscopyXY::showEvent(QShowEvent* event)
{
  // The profiles are listed when the page is shown: the program folder and the preference set
  // may have changed since.
  FillProfileCombo();
  if (m_page.viewerSlot == 0 || m_page.viewerSlot == 1) {
    OnLiveTimer();
    m_timer->start();
  }
  QWidget::showEvent(event);
}

void CIVSpectroscopyXY::hideEvent(QHideEvent* event)
{
  if (!IsTimeSweepRunning()) m_timer->stop();
  QWidget::hideEvent(event);
}

void CIVSpectroscopyXY::OnLiveTimer()
{
  RecordTimeSweep();
  // A time sweep records on while its page is hidden; nothing else of the timer runs then.
  if (!isVisible()) {
    if (!IsTimeSweepRunning()) m_timer->stop();
    return;
  }
  m_blink = !m_blink;
  if (!m_blink) EnableSweepButtons();
  UpdateSweepButtons();
  if (m_controls) m_controls->OnTimer();
}

void CIVSpectroscopyXY::FillProfileCombo()
{
  const QDir plots(QString::fromLocal8Bit(g_programFolder) + "Plots");
  const QStringList files = plots.entryList({QString("*") + ProfileExtension(m_page)}, QDir::Files, QDir::Name);
  m_profiles->clear();
  for (const QString& file : files) m_profiles->addItem(file.left(file.size() - 4));
  // The page's profile (the preference set names it) is loaded when first shown; a page without
  // one takes the first listed.
  QString name = QString::fromLatin1(m_page.profileName);
  if (name.isEmpty() && !files.isEmpty()) name = m_profiles->itemText(0);
  if (!name.isEmpty() && name != m_loadedProfile) SelectProfile(name);
  m_profiles->setCurrentText(QString::fromLatin1(m_page.profileName));
}

bool CIVSpectroscopyXY::SelectProfile(const QString& name)
{
  const QByteArray latin = name.toLatin1();
  if (LoadProfile(m_page, latin.constData()) < 0) return false;
  std::strncpy(m_page.profileName, latin.constData(), sizeof m_page.profileName - 1);
  m_loadedProfile = name;
  UpdateScaleFactors(m_page);
  OnRefresh();
  return true;
}

void CIVSpectroscopyXY::ReloadProfile()
{
  SelectProfile(QString::fromLatin1(m_page.profileName));
  // A profile saved under a new name is a new file: the box lists it and shows it as chosen.
  FillProfileCombo();
}

void CIVSpectroscopyXY::ApplyParameterValue(int id, float value)
{
  // Scripts and other windows set the parameter itself; "Link" belongs to the operator's typing.
  const bool redraw = ApplyParameter(m_page, id, 0, 0, value, true);
  m_parameters->ShowValues();
  if (redraw) DrawAllPlots(1);
}

void CIVSpectroscopyXY::DrawAllPlots(int full)
{
  for (CSpectroscopyPlotArea* plot : m_plots) plot->DrawPlot(full != 0);
  const SpectroscopyPage& page = m_page;
  if (!m_pan->isSliderDown()) {
    const QSignalBlocker quiet(m_pan);
    CxtSpectroscopy* recorder = m_plots[1]->ShownRecorder();
    m_pan->setValue(PanBarPosition(page, recorder ? &recorder->Recorder() : nullptr));
  }
  // The legend: rising points blue, falling ones in the curve colour.
  static const int kLegendColors[2] = {252, -1};
  for (int k = 0; k < 2; ++k)
    ShowPlotText(m_legend[k], {m_legend[k]->text().toStdString(),
                               PlotIndexColor(kLegendColors[k] < 0 ? page.curveColorIndex : kLegendColors[k])});
  // The names of what the plots show and the cursors' units; the recorder names the second channel
  // while it has no input.
  RecorderDisplayRange recorder;
  const bool haveRecorder =
      page.aux_input_id == 99 && page.store_aux && spectroscopy().GetRecorderRange(page.viewerSlot, recorder);
  const PlotTexts texts =
      ComputePlotTexts(page, LiveBiasTarget(), g_corvan2Electronics != 0, haveRecorder ? &recorder : nullptr);
  const PlotText* names[4] = {&texts.yName, &texts.xName, &texts.second, &texts.third};
  for (int k = 0; k < 4; ++k) {
    ShowPlotText(m_plotNames[k], *names[k]);
    // A page that shows a file gives the plots the room: the names are out of sight.
    m_plotNames[k]->setVisible(!page.viewOnly && !names[k]->text.empty());
  }
  if (m_controls) m_controls->ShowCursorUnits(texts.cursorX, texts.cursorY);
  const QString notice = QString::fromStdString(PageNoticeText(page, g_viewOnly != 0));
  m_notice->setText(notice);
  m_notice->setVisible(!notice.isEmpty());
}

void CIVSpectroscopyXY::UpdatePageControls()
{
  SpectroscopyPage& page = m_page;
  // Points per sweep: a standard count by its entry, any other under "user" with its edit.
  const int pointsItem = PointsComboSelection(page, g_controllerModel);
  m_pointsChoice->setCurrentIndex(pointsItem);
  m_points->setText(QString::number(page.user_channels));
  const bool user = m_pointsChoice->itemData(pointsItem).toInt() == 0;
  m_points->setVisible(user);
  if (QWidget* label = findChild<QLabel*>("DatapointsLabel")) label->setVisible(user);

  m_displayMode->clear();
  const int channel = std::clamp(page.selectedPlot, 0, 2);
  for (const DerivativeEntry& entry : DerivativeEntries(page, channel))
    m_displayMode->addItem(QString::fromLatin1(entry.text.c_str()), entry.code);
  m_displayMode->setCurrentIndex(std::max(0, m_displayMode->findData(SelectedDerivativeCode(page, channel))));

  m_direction->clear();
  for (const std::string& entry : DirectionEntries(page)) m_direction->addItem(QString::fromStdString(entry));
  // The electrochemistry page always offers its directions; the other page only those its
  // profile allows.
  m_direction->setVisible(page.pageKind == 1 || m_direction->count() > 0);
  m_direction->setCurrentText(QString::fromLatin1(DirectionText(page.sweep_dir)));

  m_gain->setCurrentIndex(GainComboItem(page.y_gain));
  m_gain->setVisible(page.gainDependence != 0);
  // A combo the profile does not offer takes its caption with it.
  for (QLabel* label : findChildren<QLabel*>())
    if (label->buddy() == m_direction || label->buddy() == m_gain) label->setVisible(label->buddy()->isVisibleTo(this));

  const ControlGroups groups = UpdateControlVisibility(page);
  m_parameters->SetRowVisible(kParamTimePerPoint, groups.timeAxis);
  m_parameters->SetRowVisible(kParamOutput1, groups.output1);
  m_parameters->SetRowVisible(kParamOutput2, groups.output2);
  m_parameters->SetRowVisible(kParamOutput3, groups.output3);
  m_parameters->SetRowVisible(kParamSweepStart, groups.sweepRange);
  m_parameters->SetRowVisible(kParamSweepEnd, groups.sweepRange);
  m_parameters->SetCaption(kParamTimePerPoint, QString::fromLatin1(TimeAxisCaption(page).c_str()));
  m_parameters->SetCaption(kParamOutput1, QString::fromLatin1(OutputCaption(page, 1).c_str()));
  m_parameters->SetCaption(kParamOutput2, QString::fromLatin1(OutputCaption(page, 5).c_str()));
  m_parameters->SetCaption(kParamOutput3, QString::fromLatin1(OutputCaption(page, 8).c_str()));
  const QString sweepCaption = QString::fromLatin1(SweepRangeCaption(page).c_str());
  m_parameters->SetCaption(kParamSweepStart, "From: " + sweepCaption);
  m_parameters->SetCaption(kParamSweepEnd, "To: " + sweepCaption);
  // The recorder's plot keeps its own time window and has no derived curves.
  const bool recorder = RecorderPlotSelected(page);
  m_parameters->SetRowVisible(kParamXLow, !recorder);
  m_displayMode->setVisible(!recorder);
  UpdateLogControls();
  m_parameters->ShowValues();
}

void CIVSpectroscopyXY::UpdateLogControls()
{
  const SpectroscopyPage& page = m_page;
  const int channel = std::clamp(page.selectedPlot, 0, 2);
  const bool log = IsLogAxis(page, channel);
  m_log->setVisible(LogCheckShown(page));
  {
    const QSignalBlocker quiet(m_log);  // showing the axis is no change of it
    m_log->setChecked(log);
  }
  m_parameters->SetRowVisible(kParamYLow, !log);
  m_parameters->SetRowVisible(kParamYHigh, !log);
  int items[2] = {-1, -1};
  LogComboSelection(page, channel, items[0], items[1]);
  for (int k = 0; k < 2; ++k) {
    m_logLimits[k]->setVisible(log);
    m_logLimits[k]->setEnabled(log);
    if (items[k] >= 0) m_logLimits[k]->setCurrentIndex(items[k]);
  }
  for (QLabel* label : findChildren<QLabel*>())
    if (label->buddy() == m_logLimits[0] || label->buddy() == m_logLimits[1]) label->setVisible(log);
}

QSize CIVSpectroscopyXY::PlotFrameSize()
{
  // Behind another page of the sheet this page is not laid out when the viewer changes size: it is
  // laid out for the size it will have when shown.
  if (!isVisible() && layout()) {
    if (QWidget* stack = parentWidget(); stack && size() != stack->size()) resize(stack->size());
    layout()->invalidate();
    layout()->activate();
  }
  return m_plotFrame->size();
}

void CIVSpectroscopyXY::UpdateFileTools()
{
  if (m_controls) m_controls->UpdateFileTools();
}

void CIVSpectroscopyXY::OnRefresh()
{
  if (!m_page.viewOnly) LeaveViewOnlyLayout();
  UpdatePageControls();
  RedrawBufferMatrix(m_page.viewerSlot);
  m_colorStrip->setVisible(m_page.overlay != 0);
  m_colorStrip->update();
  const SpectroscopyPage& page = m_page;
  m_buffer->setCurrentIndex(std::clamp(page.currentBuffer, 0, 25));
  for (int k = 0; k < 2; ++k) {
    // The inputs of the viewer's channel menus; the recorder entry ("x vs t") belongs to the viewer.
    QComboBox* combo = m_channelInputs[k];
    combo->clear();
    combo->addItem("none", 99);
    const bool board = g_hardwareInfo.interfaceBoard != 0;
    int current = 0;
    for (const ChannelMenuEntry& entry : ChannelMenuEntries(page, k + 1, board)) {
      if ((entry.input >= 16 && !board) || entry.input == 99) continue;
      combo->addItem(QString::fromLatin1(entry.text.c_str()), entry.input);
      if (entry.checked) current = combo->count() - 1;
    }
    const bool on = k == 0 ? page.store_aux != 0 : page.ch3_enabled != 0;
    combo->setCurrentIndex(on ? current : std::max(0, combo->findData(99)));
  }
  m_plotFrame->Arrange();
  ShowTitleAndCounter();
  UpdateSweepButtons();
  DrawAllPlots(1);
  if (m_controls) m_controls->Refresh();
  // The sweep block shows what the profile and the page's kind offer.
  const PageControlStates states = ComputeControlStates(m_page);
  for (QWidget* widget : SweepBlockWidgets()) {
    const QVariant id = widget->property("controlId");
    if (const ControlState* state = id.isValid() ? states.Find(id.toInt()) : nullptr)
      ApplyControlState(widget, *state, true);
  }
  if (m_page.viewOnly) EnterViewOnlyLayout();
  // The viewer's menus show the page's channels and options, and offer saving as its options
  // allow (a settings file or a script may have switched automatic saving).
  if (CIVFrameNew* frame = ViewerFrame(m_page.viewerSlot); frame && frame->PageWindow() == this) {
    frame->ApplyMenuStates(ViewerPage::Spectroscopy);
    frame->RefreshChecks();
  }
}

std::vector<QWidget*> CIVSpectroscopyXY::SweepBlockWidgets() const
{
  std::vector<QWidget*> widgets;
  for (const QGridLayout* grid : {m_sweepGrid, m_runGrid})
    for (int i = 0; i < grid->count(); ++i)
      if (QWidget* widget = grid->itemAt(i)->widget()) widgets.push_back(widget);
  return widgets;
}

bool CIVSpectroscopyXY::StaysInViewOnlyLayout(QWidget* widget) const
{
  // The buffer and display rows, the plots' ranges, the log axis with its decades and the sweep
  // information stay; the sweep buttons, options and inputs under the plots go.
  if (widget == m_parameters || widget == m_log || widget == m_logLimits[0] || widget == m_logLimits[1]) return true;
  if (auto* label = qobject_cast<QLabel*>(widget);
      label && (label->buddy() == m_logLimits[0] || label->buddy() == m_logLimits[1]))
    return true;
  if (m_runGrid->indexOf(widget) >= 0) return false;
  const int index = m_sweepGrid->indexOf(widget);
  if (index < 0) return true;
  int row = 0, column = 0, rows = 0, columns = 0;
  m_sweepGrid->getItemPosition(index, &row, &column, &rows, &columns);
  for (QWidget* kept : {static_cast<QWidget*>(m_buffer), static_cast<QWidget*>(m_displayMode)}) {
    int keptRow = 0;
    m_sweepGrid->getItemPosition(m_sweepGrid->indexOf(kept), &keptRow, &column, &rows, &columns);
    if (row == keptRow) return true;
  }
  return false;
}

void CIVSpectroscopyXY::EnterViewOnlyLayout()
{
  // The sweep definition, its outputs and the sweep buttons go out of sight, and the plots take
  // their room; every refresh hides them again since the refresh shows what the profile offers.
  for (QWidget* widget : SweepBlockWidgets())
    if (!StaysInViewOnlyLayout(widget)) widget->hide();
  for (int id : {kParamTimePerPoint, kParamOutput1, kParamOutput2, kParamOutput3, kParamSweepStart, kParamSweepEnd})
    m_parameters->SetRowVisible(id, false);
  if (m_viewOnlyLayout) return;
  m_viewOnlyLayout = true;
  QWidget* information = m_controls->SweepInformationBox();
  m_plotColumn->addWidget(information);
  information->show();  // a widget taken into another parent starts hidden
}

void CIVSpectroscopyXY::LeaveViewOnlyLayout()
{
  if (!m_viewOnlyLayout) return;
  m_viewOnlyLayout = false;
  for (QWidget* widget : SweepBlockWidgets())
    if (!StaysInViewOnlyLayout(widget)) widget->show();
  m_controls->ReturnSweepInformation();
}

void CIVSpectroscopyXY::SetCompact(bool compact)
{
  m_compact->SetCompact(compact);
  m_controls->ToolBar()->setVisible(!compact);
  m_plotFrame->Arrange();
}

bool CIVSpectroscopyXY::IsCompact() const
{
  return m_compact->IsCompact();
}

QWidget* CIVSpectroscopyXY::PlotFrame() const
{
  return m_plotFrame;
}

void CIVSpectroscopyXY::EnableSweepButtons()
{
  SweepButtonContext context;
  context.viewMode = g_viewMode.load() != 0;
  context.acModeSweep = RegisteredWindow(WindowId::AcMode) && IsAcFrequencySweep(m_page);
  if (context.acModeSweep) {
    context.acConnected = control().IsAcModeConnected();
    context.acRunning = control().IsAcModeSweepRunning();
  }
  const BufferRecord* image =
      g_currentBuffer >= 0 && g_currentBuffer < kBufferRecordCount ? g_bufferTable[g_currentBuffer] : nullptr;
  context.imageCarriesSpectra = image && (image->source_mode == 9 || image->source_mode == 24);
  context.scanning = LoadScanning() != 0;
  const SweepButtonStates states = ComputeSweepButtons(m_page, context);
  m_stop->setEnabled(states.stop);
  m_start->setEnabled(states.start);
  if (states.cont >= 0) m_continue->setEnabled(states.cont == 1);
}

void CIVSpectroscopyXY::ShowLiveReadouts()
{
  if (m_controls) m_controls->ShowLiveReadouts();
}

void CIVSpectroscopyXY::ShowLiveSweepValues(float kHz, float value)
{
  if (!IsAcFrequencySweep(m_page)) return;
  // The AC-mode window stores its points without drawing them: the refresh draws the new one.
  OnRefresh();
  if (m_controls) m_controls->ShowLiveSweepValues(kHz, value);
}

void CIVSpectroscopyXY::ShowTitleAndCounter()
{
  const SpectroscopyPage& page = m_page;
  std::string title;
  if (PlotTitle(page, LiveBiasTarget(), g_corvan2Electronics != 0, title))
    if (m_controls) m_controls->ShowPlotTitle(QString::fromLatin1(title.c_str()));
  m_counter->setText(QString("Sweeps: %1").arg(page.sweep.sweepCounters[std::clamp(page.currentBuffer, 0, 25)]));
  const QString sweepEnd = QString::fromLatin1(SweepEndNotice(page).c_str());
  if (m_sweepEnd->text() != sweepEnd) m_sweepEnd->setText(sweepEnd);
  m_sweepEnd->setVisible(!sweepEnd.isEmpty());
}

void CIVSpectroscopyXY::UpdateSweepButtons()
{
  const bool running = m_page.sweepRunning != 0;
  m_status->setStyleSheet(running && m_blink ? "background: rgb(0,200,0); border: 1px solid black"
                                             : "background: rgb(230,230,230); border: 1px solid black");
  m_points->setEnabled(!running);
  m_pointsChoice->setEnabled(!running);
  m_gain->setEnabled(!running && m_page.gainDependence);
}

void CIVSpectroscopyXY::OnGainSelChange(int item)
{
  ChangeGain(m_page, item);
  OnRefresh();
}

void CIVSpectroscopyXY::OnChannelInput(int channel, int input)
{
  if (m_page.sweepRunning) {
    OnRefresh();
    return;
  }
  SelectChannelInput(m_page, channel, input);
  UpdateScaleFactors(m_page);
  OnRefresh();
}

void CIVSpectroscopyXY::ArmAcModeStart()
{
  if (m_page.acModeStart.due && !m_acModeStart->isActive()) m_acModeStart->start(1000);
}

void CIVSpectroscopyXY::TakeEdits()
{
  if (m_page.userPointsOn)
    TakePointsPerSweep(m_page, WholePoints(ReadFieldNumber(QStringToAnsi(m_points->text()).c_str())
                                               .value_or(static_cast<float>(m_page.user_channels))));
}

void CIVSpectroscopyXY::OnStart()
{
  // A sweep's start and stop hold the controller for a while: the operator sees it is at work.
  const WaitCursor waiting;
  // The plots' x range is the operator's: only "Scale" ties it to the sweep range. A page that
  // cannot start (VIEW mode, a sweep under way) takes nothing from its fields either.
  if (!g_viewMode && !m_page.sweepRunning) TakeEdits();
  StartSweep(m_page);
  ArmAcModeStart();
  KeepTimeSweepTimer();
  OnRefresh();
}

void CIVSpectroscopyXY::OnStop()
{
  const WaitCursor waiting;
  StopSweepAndRestore(m_page);
  OnRefresh();
}

void CIVSpectroscopyXY::OnContinue()
{
  ContinueSweep(m_page);
  ArmAcModeStart();
  KeepTimeSweepTimer();
  OnRefresh();
}

void CIVSpectroscopyXY::OnPageMessage(int wParam, int lParam, const int32_t (&words)[6])
{
  const SweepShape before = ShapeOf(m_page);
  switch (wParam) {
    case 0:
      OnSweepComplete(m_page, lParam);
      break;
    case 1:
      HandlePointMessage(m_page, words);
      break;
    case 99:
      StopSweep(m_page);
      break;
    default:
      return;
  }
  ShowSweepProgress(wParam == 1 && ShapeOf(m_page) == before);
}

void CIVSpectroscopyXY::ShowSweepProgress(bool pointsOnly)
{
  // The completion is over: its automatic save may ask its questions now.
  RunAutoSave(m_page, m_page.viewerSlot);
  ArmAcModeStart();
  // A point inside a phase adds to the curve and moves the swept output, nothing else: drawing
  // just those keeps up with the controller, where a whole refresh rebuilt every list of the page
  // for each point.
  if (pointsOnly) {
    ShowTitleAndCounter();
    DrawAllPlots(0);
    m_parameters->ShowValues();
    // The small plots of the buffer matrix grow with the curve too, when that page is shown.
    RedrawBufferMatrix(m_page.viewerSlot);
    return;
  }
  OnRefresh();
}

bool CIVSpectroscopyXY::IsTimeSweepRunning() const
{
  return m_page.sweepRunning && IsTimeSweep(m_page);
}

void CIVSpectroscopyXY::KeepTimeSweepTimer()
{
  // The timer records a time sweep's points, so a sweep started on a hidden page (a script's
  // SweepEC) needs it running; its first hidden tick after the sweep stops it again.
  if (IsTimeSweepRunning() && !m_timer->isActive()) m_timer->start();
}

void CIVSpectroscopyXY::RecordTimeSweep()
{
  const SweepShape before = ShapeOf(m_page);
  float reading = 0;  // a code that names no reading records zeros, as its read-out shows no number
  LiveYValue(m_page, reading);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  if (RecordTimeSweepPoints(m_page, seconds, reading) > 0) ShowSweepProgress(ShapeOf(m_page) == before);
}

void CIVSpectroscopyXY::AskToStopSweep()
{
  // A sweep the operator keeps runs on in the hidden page.
  if (m_page.sweepRunning && AskYesNo(nullptr, "Do you want to stop sweeping ?") == kIdYes) StopSweep(m_page);
}

void CIVSpectroscopyXY::closeEvent(QCloseEvent* event)
{
  AskToStopSweep();
  hide();
  event->ignore();
}

namespace {

CIVSpectroscopyXY* PageWindow(int slot)
{
  if (CIVSpectroscopyXY* window = ViewerPageWindow(slot)) return window;
  if (slot != 0 && slot != 1) return nullptr;
  return qobject_cast<CIVSpectroscopyXY*>(
      RegisteredWindow(slot == 0 ? WindowId::PointSpectroscopyPage : WindowId::EcPage));
}

SpectroscopyPage* PageOfSlot(int slot)
{
  return slot >= 0 && slot < kSpectroscopySlots ? g_spectroscopyPages[slot] : nullptr;
}

// What the live pages serve on top of their viewer frames; the recorders serve the rest once
// they exist.
class SpectroscopyPageServices : public ViewerFrameServices {
 public:
  int IsSweeping(int slot) override
  {
    const SpectroscopyPage* page = PageOfSlot(slot);
    return page && page->sweepRunning ? 1 : 0;
  }
  void RefreshPage(int slot) override
  {
    if (CIVSpectroscopyXY* window = PageWindow(slot)) window->OnRefresh();
  }
  void RenewPage(int slot) override
  {
    SpectroscopyPage* page = PageOfSlot(slot);
    if (!page) return;
    if (CxtSpectroscopy* recorder = ViewerRecorder(slot)) recorder->FillChannelCombo();
    quorra::UpdateScaleFactors(*page);
    CIVSpectroscopyXY* window = PageWindow(slot);
    if (window && window->isVisible()) window->OnRefresh();
  }
  void PressSweepButton(int slot, int button) override
  {
    CIVSpectroscopyXY* window = PageWindow(slot);
    if (!window) return SpectroscopyServicesStandIn::PressSweepButton(slot, button);
    if (button == kSweepStart)
      window->OnStart();
    else if (button == kSweepContinue)
      window->OnContinue();
    else
      window->OnStop();
  }
  void RedrawCurrentCurve(int slot, int, int, int) override
  {
    // The image position is not used further: the page only drops its left cursor.
    SpectroscopyPage* page = PageOfSlot(slot);
    if (!page) return;
    page->cursors[0] = -1;
    display().ShowSpectrumPositionIcon(0, 0, 0);
    if (CIVSpectroscopyXY* window = PageWindow(slot)) window->OnRefresh();
  }
  void ReloadProfile(int slot) override
  {
    if (CIVSpectroscopyXY* window = PageWindow(slot)) window->ReloadProfile();
  }
  void ShowSweepRange(int slot) override
  {
    SpectroscopyPage* page = PageOfSlot(slot);
    if (!page || !page->simult_scale) return;
    UpdateSweepRangeDisplay(*page);
    RefreshPage(slot);
  }
  void UpdateCalibration(int slot) override
  {
    SpectroscopyPage* page = PageOfSlot(slot);
    if (!page || g_currentBuffer < 0 || !g_bufferTable[g_currentBuffer]) return;
    UpdatePageCalibration(*page, g_bufferTable[g_currentBuffer]->calibration.values);
    RefreshPage(slot);
  }
  void UpdateScaleFactors(int slot) override
  {
    if (SpectroscopyPage* page = PageOfSlot(slot)) quorra::UpdateScaleFactors(*page);
  }
  void ApplyOutput1(int slot) override
  {
    if (SpectroscopyPage* page = PageOfSlot(slot)) ApplyOutput(*page, 1);
  }
  void ApplyOutput2(int slot) override
  {
    if (SpectroscopyPage* page = PageOfSlot(slot)) ApplyOutput(*page, 5);
  }
  bool ClampParameters(int slot) override
  {
    SpectroscopyPage* page = PageOfSlot(slot);
    if (!page) return false;
    const bool changed = quorra::ClampParameters(*page, false);
    if (changed) RefreshPage(slot);
    return changed;
  }
  void StopSweeps() override
  {
    for (int slot : {0, 1})
      if (SpectroscopyPage* page = PageOfSlot(slot)) StopSweep(*page);
    for (int slot : {0, 1})
      if (CxtSpectroscopy* recorder = LiveRecorder(slot)) recorder->StopRecording();
  }
  void RescaleRecorder(int slot) override
  {
    if (CxtSpectroscopy* recorder = ViewerRecorder(slot)) recorder->RescaleAndRedraw();
  }
  void MarkImageLineTime(int slot, int buffer, int row) override
  {
    if (CxtSpectroscopy* recorder = ViewerRecorder(slot)) recorder->MarkImageLineTime(buffer, row);
  }
  void LoadRecording(int slot, const char* path) override
  {
    CxtSpectroscopy* recorder = ViewerRecorder(slot);
    if (!recorder || !path) return;
    recorder->LoadFile(path, true);
    recorder->show();
    recorder->raise();
  }
  int SaveRecorderFile(int slot, const std::string& path) override
  {
    CxtSpectroscopy* recorder = ViewerRecorder(slot);
    return recorder ? recorder->SaveFile(path, false) : 0;
  }
  bool HasRecording(int slot) override
  {
    CxtSpectroscopy* recorder = ViewerRecorder(slot);
    return recorder && HasData(recorder->Recorder(), -1);
  }
  bool IsRecording(int slot) override
  {
    CxtSpectroscopy* recorder = ViewerRecorder(slot);
    return recorder && recorder->Recorder().recording;
  }
  void StopRecording(int slot) override
  {
    if (CxtSpectroscopy* recorder = ViewerRecorder(slot)) recorder->StopRecording();
  }
  bool IsRecordingSaved(int slot) override
  {
    CxtSpectroscopy* recorder = ViewerRecorder(slot);
    return !recorder || recorder->Recorder().saved != 0;
  }
  int SaveRecorderData(int slot, const std::string& path) override
  {
    CxtSpectroscopy* recorder = ViewerRecorder(slot);
    return recorder ? recorder->SaveFile(path, true) : -1;
  }
  int LoadRecorderData(int slot, const std::string& path) override
  {
    CxtSpectroscopy* recorder = ViewerRecorder(slot);
    return recorder ? recorder->LoadFile(path, true) : -1;
  }
  void SaveRecordingAs(int slot) override
  {
    if (CxtSpectroscopy* recorder = ViewerRecorder(slot)) recorder->OnSaveAs();
  }
  void ToggleRecorderTextFormat(int slot) override
  {
    CxtSpectroscopy* recorder = ViewerRecorder(slot);
    if (!recorder) return;
    recorder->Recorder().asciiFormat = !recorder->Recorder().asciiFormat;
    recorder->UpdateAxisTexts();
  }
  bool GetRecorderRange(int slot, RecorderDisplayRange& range) override
  {
    CxtSpectroscopy* recorder = ViewerRecorder(slot);
    if (!recorder) return false;
    const XtRecorder& rec = recorder->Recorder();
    const int c = std::clamp(rec.currentChannel, 0, kXtSlots - 1);
    range.lowerLimit = rec.lowerLimit[c];
    range.upperLimit = rec.upperLimit[c];
    range.minimumRange = MinimumRange(rec, c);
    range.displayMinimum = rec.displayMin[c];
    range.displayRange = rec.displayRange[c];
    range.retainedSeconds = rec.retainedSeconds;
    range.capacity = rec.capacity;
    range.shownCount = rec.shownCount;
    range.name.assign(rec.labels[c], strnlen(rec.labels[c], sizeof rec.labels[c]));
    range.color = rec.colors[c];
    return true;
  }
  void SetRecorderRange(int slot, const RecorderDisplayRange& range) override
  {
    CxtSpectroscopy* recorder = ViewerRecorder(slot);
    if (!recorder) return;
    XtRecorder& rec = recorder->Recorder();
    const int c = std::clamp(rec.currentChannel, 0, kXtSlots - 1);
    rec.displayMin[c] = range.displayMinimum;
    rec.displayRange[c] = range.displayRange;
    if (range.shownCount > 0) rec.shownCount = range.shownCount;
    if (recorder->isVisible()) recorder->Refresh();
  }
  void LoadRecorderFile(int slot, const std::string& path) override
  {
    CxtSpectroscopy* recorder = ViewerRecorder(slot);
    if (!recorder) return;
    recorder->LoadFile(path, false);
    if (recorder->isVisible()) recorder->Refresh();
  }
  void SaveDataFile(int slot, const std::string& path) override
  {
    if (SpectroscopyPage* page = PageOfSlot(slot)) SavePageSettingsOrSay(*page, path);
  }
  void LoadDataFile(int slot, const std::string& path) override
  {
    SpectroscopyPage* page = PageOfSlot(slot);
    if (!page) return;
    ClearAllBuffers(*page);
    int other = 0, select = 0;
    quorra::LoadDataFile(*page, path, -1, &other, &select, true);
    quorra::UpdateScaleFactors(*page);
    RefreshPage(slot);
  }
  void ClearCurveBuffers() override
  {
    for (int slot : {0, 1})
      if (SpectroscopyPage* page = PageOfSlot(slot)) ClearAllBuffers(*page);
    RefreshPage(0);
  }
  void PrepareGridSweep(int slot) override
  {
    SpectroscopyPage* page = PageOfSlot(slot);
    if (!page) return;
    DefineSweep(*page, kSweepGridSetUp);
    for (int b = 0; b < 52; ++b) ClearBuffer(*page, b);
    RefreshPage(slot);
  }
  void ApplyParameter(int slot, int id, float value) override
  {
    if (CIVSpectroscopyXY* window = PageWindow(slot)) return window->ApplyParameterValue(id, value);
    if (SpectroscopyPage* page = PageOfSlot(slot)) quorra::ApplyParameter(*page, id, 0, 0, value, false);
  }
  void SetOutput1Value(int slot, float value) override
  {
    if (SpectroscopyPage* page = PageOfSlot(slot)) TakeOutsideBias(*page, value);
    RefreshPage(slot);
  }
  void SetOutput1FromCode3(int slot, float value) override
  {
    if (SpectroscopyPage* page = PageOfSlot(slot)) TakeOutsideOutput1(*page, value);
    RefreshPage(slot);
  }
  void SyncBiasFromServo(int slot, float value) override
  {
    if (SpectroscopyPage* page = PageOfSlot(slot)) quorra::SyncBiasFromServo(*page, value);
    RefreshPage(slot);
  }
  void SetViewOnlyLayout(bool viewOnly) override
  {
    // The viewers of files stay view-only whatever the program does.
    for (int slot : {0, 1}) {
      SpectroscopyPage* page = PageOfSlot(slot);
      if (!page) continue;
      const bool changed = (page->viewOnly != 0) != viewOnly;
      page->viewOnly = viewOnly ? 1 : 0;
      if (CIVFrameNew* frame = ViewerFrame(slot)) frame->SetViewOnlyMenus(viewOnly, changed);
      // The page's recorder follows it: no recording over a shown file.
      if (CxtSpectroscopy* recorder = LiveRecorder(slot)) recorder->SetViewOnly(viewOnly);
    }
    RefreshPage(0);
    RefreshPage(1);
  }
  void ApplyOutputChannel3() override
  {
    if (SpectroscopyPage* page = PageOfSlot(1)) quorra::ApplyOutputChannel3(*page);
  }
  bool IsAcFrequencySweep(int slot) override
  {
    const SpectroscopyPage* page = PageOfSlot(slot);
    return page && quorra::IsAcFrequencySweep(*page);
  }
  void StoreAcSweepPoint(int slot, int buffer, int index, float x, float value) override
  {
    if (SpectroscopyPage* page = PageOfSlot(slot)) quorra::StoreAcSweepPoint(*page, buffer, index, x, value);
  }
  void ShowLiveSweepValues(int slot, float kHz, float value) override
  {
    if (CIVSpectroscopyXY* window = PageWindow(slot)) window->ShowLiveSweepValues(kHz, value);
  }
  void EndAcSweep(int slot) override
  {
    SpectroscopyPage* page = PageOfSlot(slot);
    if (!page) return;
    page->sweepRunning = 0;
    RefreshPage(slot);
  }
  void LimitAcFrequencyRange(int slot, bool setLimits, float lowKhz, float highKhz) override
  {
    if (SpectroscopyPage* page = PageOfSlot(slot)) quorra::LimitAcFrequencyRange(*page, setLimits, lowKhz, highKhz);
  }
  std::string ProfileName(int slot) override
  {
    const SpectroscopyPage* page = PageOfSlot(slot);
    return page ? std::string(page->profileName) : std::string();
  }
  int LoadPlot(int slot, const std::string& name, const std::string& path) override
  {
    SpectroscopyPage* page = PageOfSlot(slot);
    if (!page) return -1;
    char previous[sizeof page->profileName];
    std::memcpy(previous, page->profileName, sizeof previous);
    std::strncpy(page->profileName, name.c_str(), sizeof page->profileName - 1);
    int other = 0, select = 0;
    const int result = quorra::LoadDataFile(*page, path, -1, &other, &select, true);
    if (result < 0) std::memcpy(page->profileName, previous, sizeof previous);
    return result;
  }
  void EditProfile(int slot) override
  {
    if (SpectroscopyPage* page = PageOfSlot(slot)) EditPageProfile(*page, slot);
  }
  void SwitchEcCell() override
  {
    SpectroscopyPage* page = PageOfSlot(1);
    if (!page) return;
    ApplyTool(*page, kToolCell);
    RefreshPage(1);  // the cell tool shows the new state
  }
  std::string ElectrochemistryUnitText() override
  {
    const SpectroscopyPage* page = PageOfSlot(1);
    return page ? GetUnitText(*page, kFirstInputControl) : std::string();
  }
  int CurrentStoredPoint(int slot) override
  {
    const SpectroscopyPage* page = PageOfSlot(slot);
    return page ? std::clamp(page->currentPoint, 0, kSpectroscopyLetters - 1) : -1;
  }
  void SetCurrentStoredPoint(int slot, int index) override
  {
    SpectroscopyPage* page = PageOfSlot(slot);
    if (page && index >= 0 && index < kSpectroscopyLetters) page->currentPoint = index;
  }
  int TakeGridSweep(int slot, const char* profile, const SpsGridInfo& header) override
  {
    SpectroscopyPage* page = PageOfSlot(slot);
    if (!page || !profile) return -1;
    std::strncpy(page->profileName, profile, sizeof page->profileName - 1);
    CIVSpectroscopyXY* window = PageWindow(slot);
    if (window ? !window->SelectProfile(QString::fromLatin1(profile)) : LoadProfile(*page, profile) < 0) return -1;
    CopyGridHeaderToPageSweep(header, *page);
    quorra::UpdateScaleFactors(*page);
    RefreshPage(slot);
    return 0;
  }
  void ShowGridCurve(int slot, const SpectroscopyPoint* points, int count) override
  {
    SpectroscopyPage* page = PageOfSlot(slot);
    if (!page || !points) return;
    const int buffer = std::clamp(page->currentBuffer, 0, kSpectroscopyLetters - 1);
    count = std::clamp(count, 0, kMaxSweepPoints);
    std::copy(points, points + count, page->buffers[buffer].points);
    ComputeDerivedCurve(*page, buffer, 0);
    RefreshPage(slot);
  }
};

SpectroscopyPageServices g_spectroscopyPageServices;

}  // namespace

namespace {

CIVSpectroscopyXY* CreateLivePage(QWidget* parent, int slot)
{
  // The page lives until the program ends; a page made again (tests) starts from its defaults.
  static SpectroscopyPage* pages[2] = {};
  if (!pages[slot]) pages[slot] = new SpectroscopyPage();
  SpectroscopyPage* page = pages[slot];
  *page = *std::make_unique<SpectroscopyPage>();
  SetUpPageForKind(*page, slot, slot);
  g_spectroscopyPages[slot] = page;
  auto* window = new CIVSpectroscopyXY(*page, parent);
  RegisterWindow(slot == 0 ? WindowId::PointSpectroscopyPage : WindowId::EcPage, window);
  // The page is shown in its viewer, which lives hidden until data arrive or it is asked for.
  CreateLiveViewer(slot, window, parent);
  RegisterSpectroscopyServices(&g_spectroscopyPageServices);
  UpdateScaleFactors(*page);
  page->started = 1;
  return window;
}

}  // namespace

CIVSpectroscopyXY* CreatePointSpectroscopyPage(QWidget* parent)
{
  return CreateLivePage(parent, 0);
}

CIVSpectroscopyXY* CreateElectrochemistryPage(QWidget* parent)
{
  return CreateLivePage(parent, 1);
}

}  // namespace quorra
