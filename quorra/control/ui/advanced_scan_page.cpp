/*
 * Builds the page's controls and ties them both ways to the current buffer's record, the global
 * scan settings and the controller. Most edits are written to the record or the settings, passed
 * to the controller where it needs them, and then followed by a refresh, so that the page shows
 * what was kept and not what was typed. While the page fills its own controls m_refreshing is set,
 * which lets the handlers tell this from the operator's edits. A new resolution takes a longer
 * way: it is limited, offered as a change that can be declined, and then read back from the
 * buffer.
 */
#include "control/ui/advanced_scan_page.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "control/advanced_scan_logic.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/line_trip.h"
#include "control/scan_area.h"
#include "control/services.h"
#include "control/ui/page_controls.h"
#include "data/buffer_banks.h"
#include "data/view_only_state.h"
#include "display/tile_drawing.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/edit_mark.h"
#include "platform/ui/value_field.h"
#include "platform/window_registry.h"
#include "scripting/script_process.h"

namespace quorra {

namespace {

// The fixed entries are both shown and read back as numbers, so each must be plain digits. "user"
// has to stay last, at the index in kUserEntry, because the loops over the fixed sizes stop just
// before it.
const char* const kResolutions[] = {"128", "256", "512", "1024", "user"};
constexpr int kUserEntry = 4;

// A typed resolution as a whole number: one beyond what an int holds is held at its end, so that
// the resolution check limits it as any other number too large or too small.
int TypedPoints(float typed)
{
  // The limits are compared as double because a float cannot hold INT_MAX: it would round up to
  // 2147483648, which no int can take. So 3e9 becomes 2147483647, while 400.7 loses its fraction
  // and becomes 400.
  return static_cast<int>(std::clamp(static_cast<double>(typed), double(INT_MIN), double(INT_MAX)));
}

// Takes a format for one double. "%5.2f" pads to five characters, so 0.5 becomes " 0.50"; text
// beyond 31 characters is cut off.
QString Fixed(const char* format, double value)
{
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return QString::fromLatin1(text);
}

}  // namespace

CScanCntrlPage3::CScanCntrlPage3(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("288"));
  auto* grid = new QGridLayout(this);

  auto* res = new QGroupBox(QStringLiteral("Resolution"), this);
  auto* rg = new QGridLayout(res);
  m_resolution = new QComboBox(res);
  DescribeControl(m_resolution, 133, "select data resolution");
  for (const char* entry : kResolutions) m_resolution->addItem(QString::fromLatin1(entry));
  // These are only start values, 256 in the list and 400 in the user field; showEvent replaces the
  // list choice with the buffer's own resolution.
  m_resolution->setCurrentIndex(1);
  m_userResolution = MakePageEdit(res, 4108, "enter data resolution", 50);
  m_userResolution->setText(QStringLiteral("400"));
  rg->addWidget(new QLabel(QStringLiteral("Data Points"), res), 0, 0);
  rg->addWidget(m_resolution, 0, 1);
  rg->addWidget(m_userResolution, 0, 2);
  m_square = MakePageCheck(res, 159, "Scan Square", "make both axes of scan area the same size");
  rg->addWidget(m_square, 1, 0, 1, 3);
  // The activated signal comes only from the operator, not from setCurrentIndex, so ShowResolution
  // can move the list without asking for a change of resolution.
  connect(m_resolution, &QComboBox::activated, this, [this] { OnResolutionSelected(); });
  connect(m_userResolution, &QLineEdit::editingFinished, this, [this] { OnUserResolution(); });
  // The new state of the box is not used: the toggle works on the stored setting and the refresh
  // then shows the result. In view-only mode the toggle is skipped, and the same refresh puts the
  // box back.
  OnBoxChanged(m_square, m_refreshing, [this](bool) {
    if (!g_viewOnly) ToggleScanSquare();
    UpdateControls();
  });
  grid->addWidget(res, 0, 0);

  auto* tip = new QGroupBox(QStringLiteral("Tip"), this);
  auto* tg = new QGridLayout(tip);
  m_tipLift = MakePageCheck(tip, 170, "Tip Lift", "lift tip when tip position\nchanges are > scansize");
  m_tipHome = MakePageCheck(tip, 171, "Tip Home", "move tip to scan origin\nwhen scan is done or stopped");
  m_holdSlow = MakePageCheck(tip, 1009, "Hold Slow", "hold slow scan");
  m_holdXY = MakePageCheck(tip, 1010, "Hold X&&Y", nullptr);
  m_relative = MakePageCheck(tip, 1294, "Move Scan Relative to Rotation",
                             "scan area buttons\nmove relative\nto rotated scan\ncoordinate system");
  tg->addWidget(m_tipLift, 0, 0);
  tg->addWidget(m_tipHome, 0, 1);
  tg->addWidget(m_holdSlow, 1, 0);
  tg->addWidget(m_holdXY, 1, 1);
  tg->addWidget(m_relative, 2, 0, 1, 2);
  OnBoxChanged(m_tipLift, m_refreshing, [this](bool on) {
    if (!g_viewOnly) g_scanSettings.tip_lift = on ? 1 : 0;
    UpdateControls();
  });
  OnBoxChanged(m_tipHome, m_refreshing, [this](bool) {
    if (!g_viewOnly) ToggleTipHome();
    UpdateControls();
  });
  // Controller parameter 10 carries the slow-scan hold and parameter 9 the hold of both axes; the
  // Hold X&Y box below sends both.
  OnBoxChanged(m_holdSlow, m_refreshing, [](bool on) {
    g_scanSettings.hold_slow = on ? 1 : 0;
    g_controller->DefineBoolParameter(10, g_scanSettings.hold_slow);
    RedrawBufferWindow(g_currentBuffer, 0, 0);
  });
  // With Hold Slow off, ticking this box sends 1 for both parameters and shows Hold Slow ticked
  // and locked, while hold_slow stays 0. Clearing it sends 0 for parameter 9, the stored 0 for
  // parameter 10, and opens Hold Slow again, unticked.
  OnBoxChanged(m_holdXY, m_refreshing, [this](bool on) {
    g_holdXY = on ? 1 : 0;
    g_controller->DefineBoolParameter(9, on ? 1 : 0);
    // Hold X&Y shows Hold Slow held without changing the Hold Slow setting, so the setting is what
    // the box gets back, also when Hold X&Y was set while another window showed the page.
    const bool refreshing = std::exchange(m_refreshing, true);
    if (on) {
      g_controller->DefineBoolParameter(10, 1);
      m_holdSlow->setChecked(true);
    } else {
      g_controller->DefineBoolParameter(10, g_scanSettings.hold_slow);
      m_holdSlow->setChecked(g_scanSettings.hold_slow != 0);
    }
    m_refreshing = refreshing;
    m_holdSlow->setEnabled(!on);
    RedrawBufferWindow(g_currentBuffer, 0, 0);
  });
  OnBoxChanged(m_relative, m_refreshing, [](bool on) { g_scanSettings.rotate_relatv = on ? 1 : 0; });
  grid->addWidget(tip, 0, 1);

  auto* show = new QGroupBox(QStringLiteral("Scan Tab"), this);
  auto* hg = new QGridLayout(show);
  m_scale = new QComboBox(show);
  DescribeControl(m_scale, 134, "select how 'Scan Size' is shown in 'Scan' tab");
  m_scale->addItems({QStringLiteral("Log"), QStringLiteral("Linear")});
  m_origin = new QComboBox(show);
  DescribeControl(m_origin, 135, "select how 'Scan Area' origin is shown in 'Scan' tab");
  m_origin->addItems({QStringLiteral("Center"), QStringLiteral("Lower Left")});
  hg->addWidget(new QLabel(QStringLiteral("Scale"), show), 0, 0);
  hg->addWidget(m_scale, 0, 1);
  hg->addWidget(new QLabel(QStringLiteral("Origin"), show), 1, 0);
  hg->addWidget(m_origin, 1, 1);
  // The two lists store their choice differently: "Log" is entry 0 but is kept as 1, while the
  // origin is kept as its index, 0 for "Center" and 1 for "Lower Left". UpdateControls turns them
  // back in the same way.
  connect(m_scale, &QComboBox::activated, this, [](int index) { g_scanSettings.Scanrange_log = index == 0 ? 1 : 0; });
  connect(m_origin, &QComboBox::activated, this, [](int index) { g_scanSettings.Origin_lowleft = index; });
  grid->addWidget(show, 1, 1);

  auto* tilt = new QGroupBox(QStringLiteral("Sample Tilt [deg]"), this);
  auto* ig = new QGridLayout(tilt);
  const char* tiltTips[2] = {"add linear ramp\nto Z while scanning in X\nuse with caution",
                             "add linear ramp\nto Z while scanning in Y\nuse with caution"};
  const char* tiltSpinTips[2] = {"adjust X tilt", "adjust Y tilt"};
  // The spin ids run against the axis order, X 1101 and Y 1100, so they cannot be counted up from
  // a base as the drift and overscan ids are.
  const int tiltIds[2] = {147, 148}, tiltSpinIds[2] = {1101, 1100};
  for (int axis = 0; axis < 2; ++axis) {
    m_tilt[axis] = MakePageEdit(tilt, tiltIds[axis], tiltTips[axis], 56);
    SetFieldUnit(m_tilt[axis], " degrees");
    ig->addWidget(new QLabel(axis == 0 ? QStringLiteral("X") : QStringLiteral("Y"), tilt), axis, 0);
    ig->addWidget(m_tilt[axis], axis, 1);
    auto* tiltSpin = new PageSpin(tilt, tiltSpinIds[axis], tiltSpinTips[axis], false);
    // Steps from the tilt in the record, not from the text in the field, by 0.01 degree for each
    // unit of d: three units turn 1.20 into 1.23. The refresh then shows the tilt the record
    // really holds.
    connect(tiltSpin, &PageSpin::Stepped, this, [this, axis](int d) {
      const BufferRecord& r = CurrentRecord();
      float v = (axis == 0 ? r.tilt_angle_zx : r.tilt_angle_zy) + 0.01f * d;
      if (v >= 360.0f || v <= -360.0f) v = 0.0f;
      SetSampleTilt(axis, g_currentBuffer, v);
      UpdateControls();
    });
    ig->addWidget(tiltSpin, axis, 2);
    connect(m_tilt[axis], &QLineEdit::editingFinished, this, [this, axis] {
      if (g_viewOnly || m_refreshing) return;
      // The text is saved first because the refresh below writes the kept tilt over it, and the
      // message at the end still needs what was typed.
      const QString typed = m_tilt[axis]->text();
      const std::optional<float> v = TakeFieldNumber(m_tilt[axis], [this] { UpdateControls(); });
      // The member pointer reads the same axis before and after the change. Comparing the two
      // tells the message whether the entry changed the record at all.
      float BufferRecord::*tilt = axis == 0 ? &BufferRecord::tilt_angle_zx : &BufferRecord::tilt_angle_zy;
      const float old = CurrentRecord().*tilt;
      if (v) SetSampleTilt(axis, g_currentBuffer, *v);
      // The refresh comes before the message, which concerns the field as it now stands. A typed
      // 50 is handed over together with the limits -45 and 45 that it exceeds.
      UpdateControls();
      if (v)
        SayFieldBounded(m_tilt[axis], typed, *v, -45.0f, 45.0f, "a tilt", " degrees", CurrentRecord().*tilt != old);
    });
  }
  grid->addWidget(tilt, 1, 0);

  auto* drift = new QGroupBox(QStringLiteral("Drift [nm/min]"), this);
  auto* dg = new QGridLayout(drift);
  m_drift = MakePageCheck(drift, 1481, "Correct for Drift", "move scan area as function of time");
  dg->addWidget(m_drift, 0, 0, 1, 2);
  const char* driftTips[2] = {"amount of movement in x", "amount of movement in y"};
  for (int axis = 0; axis < 2; ++axis) {
    m_driftValue[axis] = MakePageEdit(drift, 1482 + axis, driftTips[axis], 56);
    dg->addWidget(m_driftValue[axis], 1, axis);
    connect(m_driftValue[axis], &QLineEdit::editingFinished, this, [this, axis] {
      if (m_refreshing) return;
      const auto showKept = [this] { UpdateControls(); };
      const std::optional<float> v = TakeFieldNumber(m_driftValue[axis], showKept);
      float& drift = axis == 0 ? CurrentRecord().driftcorrectX : CurrentRecord().driftcorrectY;
      if (!v) return;
      drift = *v;
    });
  }
  // The switch and both drift amounts go to the whole group together, so its members correct by
  // the same movement. A group of fewer than two needs no copying, since the current record is
  // already set.
  OnBoxChanged(m_drift, m_refreshing, [this](bool on) {
    BufferRecord& r = CurrentRecord();
    r.driftcorrectO = on ? 1 : 0;
    if (GetGroupSize(g_currentBuffer) >= 2)
      ForEachGroupMember(g_currentBuffer, [&](BufferRecord& m) {
        m.driftcorrectO = r.driftcorrectO;
        m.driftcorrectX = r.driftcorrectX;
        m.driftcorrectY = r.driftcorrectY;
      });
    UpdateControls();
  });
  grid->addWidget(drift, 2, 0);

  auto* over = new QGroupBox(QStringLiteral("Overscan"), this);
  auto* og = new QGridLayout(over);
  const char* overTips[2] = {"overscan x by this amount", "overscan y by this amount"};
  const char* overLabels[2] = {"Overscan X [%]", "Overscan Y [%]"};
  for (int axis = 0; axis < 2; ++axis) {
    m_overscan[axis] = MakePageEdit(over, 1398 + axis, overTips[axis], 50);
    og->addWidget(new QLabel(QString::fromLatin1(overLabels[axis]), over), axis, 0);
    og->addWidget(m_overscan[axis], axis, 1);
    // Text that is no number falls through to the refresh and the redraw, both with the overscan
    // still in force. The scan area is drawn last so that it uses the new percentage.
    connect(m_overscan[axis], &QLineEdit::editingFinished, this, [this, axis] {
      if (g_viewOnly || m_refreshing) return;
      const std::optional<float> v = TakeFieldNumber(m_overscan[axis], [this] { UpdateControls(); });
      // A percentage outside 0 to 10 is not taken: the field shows the one kept and says why.
      if (v && !SetOverscan(axis, *v)) {
        RefuseFieldNumber(m_overscan[axis], "an overscan is 0 to 10 %", [this] { UpdateControls(); });
        return;
      }
      UpdateControls();
      control().DrawScanArea();
    });
  }
  m_slowTurnaround = MakePageCheck(over, 1011, "Slow Turnaround", "slow scan at edge of scan area");
  og->addWidget(m_slowTurnaround, 2, 0, 1, 2);
  // The points of a line trip do not depend on it: the rate stays, the group takes the current one.
  OnBoxChanged(m_slowTurnaround, m_refreshing, [](bool on) {
    g_scanSettings.sl_turnaround = on ? 1 : 0;
    // The rate is copied before the walk, so writing to the members cannot change the value being
    // handed out.
    const float rate = CurrentRecord().line_freq;
    ForEachGroupMember(g_currentBuffer, [rate](BufferRecord& m) { m.line_freq = rate; });
  });
  grid->addWidget(over, 2, 1);

  auto* points = new QGroupBox(QStringLiteral("Samples"), this);
  auto* pg = new QGridLayout(points);
  m_smooth = MakePageCheck(points, 1012, "Smooth Scan", "insert scan points to smooth tip movement");
  m_average = MakePageCheck(points, 1127, "Max # Samples ", "take multiple samples at each point");
  m_samplesPerPoint = MakePageEdit(points, 1125, "#input samples taken and\naveraged for every datapoint", 50);
  m_distance = MakePageEdit(points, 1126, "distance between\ndatapoints on image", 50);
  m_scanPointDistance = MakePageEdit(points, 1128, "distance between\nscan points on image", 50);
  // These three only show results worked out from the buffer and the point counts; ShowPointCounts
  // fills them.
  for (QLineEdit* e : {m_samplesPerPoint, m_distance, m_scanPointDistance}) e->setReadOnly(true);
  pg->addWidget(m_smooth, 0, 0);
  pg->addWidget(m_average, 0, 1);
  pg->addWidget(m_samplesPerPoint, 0, 2);
  pg->addWidget(new QLabel(QStringLiteral("Distance/Point [nm]"), points), 1, 0);
  pg->addWidget(m_distance, 1, 1);
  pg->addWidget(new QLabel(QStringLiteral("Scanpoint Dist. [nm]"), points), 2, 0);
  pg->addWidget(m_scanPointDistance, 2, 1);
  // Shared by both boxes below, which copy it because it is local to the constructor; the field it
  // gets is a global setting and outlives the page. The order matters: the counts are worked out
  // from the new setting, then shown, and then the scan is defined again.
  const auto pointOption = [this](int32_t& field, bool on) {
    field = on ? 1 : 0;
    UpdatePointCounts();
    UpdateControls();
    g_controller->DefineScan(-1);
  };
  OnBoxChanged(m_smooth, m_refreshing, [pointOption](bool on) { pointOption(g_scanSettings.smooth_scan, on); });
  OnBoxChanged(m_average, m_refreshing, [pointOption](bool on) { pointOption(g_scanSettings.average_input, on); });
  grid->addWidget(points, 3, 0, 1, 2);

  m_started = MakePageEdit(this, 119, "time at which scan is started", 200);
  m_started->setReadOnly(true);
  grid->addWidget(new QLabel(QStringLiteral("Scan Started At"), this), 4, 0);
  grid->addWidget(m_started, 4, 1);
  // A small button the page keeps without a command.
  auto* spare = MakePageButton(this, 1557, "", nullptr);
  spare->setAccessibleName(QStringLiteral("spare"));
  spare->setFixedSize(8, 8);
  grid->addWidget(spare, 4, 2);

  WatchOperatorEdits(this, m_refreshing);
  RegisterWindow(WindowId::AdvancedScanPage, this);
}

// The settings can change while another page is in front, so each showing reads everything afresh.
void CScanCntrlPage3::showEvent(QShowEvent* event)
{
  QWidget::showEvent(event);
  UpdateControls();
}

// The check works on this local number, and the number it leaves is what the change is asked for.
void CScanCntrlPage3::ApplyResolution(int points)
{
  ValidateResolution(points);
  // A resolution picked in the list ends the offer to continue the last scan, whether the change
  // then goes ahead or the operator declines it.
  g_scanSettings.scan_restart_flag = 1;
  // The buffer tabs are filled again only when the change went through, but the list is put right
  // either way. If 512 is picked and declined on a buffer of 256 points, the list goes back to
  // 256.
  if (ChangeResolution(points)) control().FillBufferTabs();
  ShowResolution(g_currentBuffer);
  control().RefreshScanControlPages();
}

void CScanCntrlPage3::OnResolutionSelected()
{
  if (g_viewOnly) return;
  // A fixed entry is applied at once. "user" is applied at once too, with whatever number the user
  // field already holds: with the start text, picking it sends 400 to the check.
  if (m_resolution->currentIndex() != kUserEntry) {
    ApplyResolution(m_resolution->currentText().toInt());
    return;
  }
  // Text that is no number is refused as in every value field: the resolution stays and is shown.
  if (const std::optional<float> typed = TakeUserResolution()) {
    ApplyResolution(TypedPoints(*typed));
    return;
  }
  // Without this the list would stay on "user" although the buffer still has its old resolution.
  ShowResolution(g_currentBuffer);
}

std::optional<float> CScanCntrlPage3::TakeUserResolution()
{
  return TakeFieldNumber(m_userResolution,
                         [this] { m_userResolution->setText(QString::number(CurrentRecord().samples_x)); });
}

void CScanCntrlPage3::OnUserResolution()
{
  // The field counts only while "user" is the chosen entry; otherwise its text is just a number
  // kept for later.
  if (g_viewOnly || m_refreshing || m_resolution->currentIndex() != kUserEntry) return;
  const std::optional<float> typed = TakeUserResolution();
  if (!typed) return;
  int points = TypedPoints(*typed);
  ValidateResolution(points);
  // A typed size that equals a fixed entry will move the list to that entry, and ShowResolution
  // then leaves the field's text alone. So the field first gets the old resolution back: 512 typed
  // on a buffer of 400 points selects "512" and keeps 400 in the field for the next choice of
  // "user".
  for (int i = 0; i < kUserEntry; ++i)
    if (points == QString::fromLatin1(kResolutions[i]).toInt())
      m_userResolution->setText(QString::number(CurrentRecord().samples_x));
  if (ChangeResolution(points)) control().FillBufferTabs();
  ShowResolution(g_currentBuffer);
}

void CScanCntrlPage3::ShowResolution(int buffer)
{
  // A number that names no buffer leaves the page as it is.
  if (buffer < 0 || buffer >= MaxBuffers) return;
  const BufferRecord& r = BufferAt(buffer);
  const bool scanning = LoadScanning() != 0;
  // "user" stands unless a fixed size matches: 256 points give entry 1, 300 points keep entry 4.
  int index = kUserEntry;
  for (int i = 0; i < kUserEntry; ++i)
    if (r.samples_x == QString::fromLatin1(kResolutions[i]).toInt()) index = i;
  // The earlier value is put back at the end rather than false. UpdateControls calls this in the
  // middle of its own refresh and goes on to set more boxes, which must still count as the page's
  // own writes.
  const bool refreshing = m_refreshing;
  m_refreshing = true;
  m_resolution->setCurrentIndex(index);
  if (index == kUserEntry) m_userResolution->setText(QString::number(r.samples_x));
  // The field is hidden for a fixed size and during a scan, when the list is locked as well.
  m_userResolution->setVisible(index == kUserEntry && !scanning);
  m_resolution->setEnabled(!scanning);
  m_slowTurnaround->setEnabled(!scanning);
  m_started->setText(QString::fromLatin1(r.Date) + QStringLiteral(" : ") + QString::fromLatin1(r.time));
  m_refreshing = refreshing;
}

// With a tilt on either axis the box is shown ticked and locked, whatever the setting says, and
// the setting itself is not touched. The comparison is exact, so a tilt of 0.01 is enough; with
// both tilts back at 0 the box shows tip_restore again and opens.
void CScanCntrlPage3::ShowTipHome()
{
  const BufferRecord& r = CurrentRecord();
  const bool untilted = r.tilt_angle_zx == 0.0f && r.tilt_angle_zy == 0.0f;
  const bool refreshing = std::exchange(m_refreshing, true);
  m_tipHome->setChecked(untilted ? g_scanSettings.tip_restore != 0 : true);
  m_refreshing = refreshing;
  m_tipHome->setEnabled(untilted);
}

void CScanCntrlPage3::ShowPointCounts()
{
  const BufferRecord& r = CurrentRecord();
  m_samplesPerPoint->setText(QString::number(g_pointCounts.averaging));
  // Both counts are divisors; if either is 0, the two distances keep their last text. A line of
  // 1000 nm with 256 points and a smoothing of 4 shows 3.91 nm between data points and 0.98 nm
  // between scan points.
  if (g_pointCounts.smoothing > 0 && r.samples_x > 0) {
    m_distance->setText(Fixed("%5.2f", r.length_x / r.samples_x));
    m_scanPointDistance->setText(Fixed("%5.2f", r.length_x / (r.samples_x * g_pointCounts.smoothing)));
  }
}

// Marks the whole refresh as the page's own writing. The mark is cleared at the end and not
// restored, so this must not be called from within another refresh that still has controls to set.
void CScanCntrlPage3::UpdateControls()
{
  m_refreshing = true;
  const BufferRecord& r = CurrentRecord();
  const ScanSettings& s = g_scanSettings;
  m_square->setChecked(r.square_scan != 0);
  m_tipLift->setChecked(s.tip_lift != 0);
  // While Hold X&Y holds the tip the slow scan is held too: Hold Slow shows it and waits.
  m_holdXY->setChecked(g_holdXY != 0);
  m_holdSlow->setChecked(g_holdXY != 0 || s.hold_slow != 0);
  m_holdSlow->setEnabled(g_holdXY == 0);
  m_relative->setChecked(s.rotate_relatv != 0);
  m_scale->setCurrentIndex(s.Scanrange_log ? 0 : 1);
  m_origin->setCurrentIndex(s.Origin_lowleft ? 1 : 0);
  m_tilt[0]->setText(GeneralNumberText(r.tilt_angle_zx));
  m_tilt[1]->setText(GeneralNumberText(r.tilt_angle_zy));
  m_drift->setChecked(r.driftcorrectO != 0);
  m_driftValue[0]->setText(Fixed("%0.2f", r.driftcorrectX));
  m_driftValue[1]->setText(Fixed("%0.2f", r.driftcorrectY));
  // The amounts can be edited only while the correction is switched on.
  m_driftValue[0]->setEnabled(r.driftcorrectO != 0);
  m_driftValue[1]->setEnabled(r.driftcorrectO != 0);
  m_overscan[0]->setText(GeneralNumberText(s.OverscanXPrcnt));
  m_overscan[1]->setText(GeneralNumberText(s.OverscanYPrcnt));
  m_smooth->setChecked(s.smooth_scan != 0);
  m_average->setChecked(s.average_input != 0);
  m_slowTurnaround->setChecked(s.sl_turnaround != 0);
  // The box follows its setting but is hidden again at every refresh, so the operator does not get
  // to see it here.
  m_slowTurnaround->hide();
  ShowPointCounts();
  ShowResolution(g_currentBuffer);
  // A running script leaves the overscan fields and the Tip Home box as they are; the box only
  // shows the setting.
  if (TheScriptProcess().IsRunning()) {
    m_tipHome->setChecked(s.tip_restore != 0);
  } else {
    // With no script running, a scan closes the overscan fields, and the tilt decides whether Tip
    // Home can be changed.
    const bool scanning = LoadScanning() != 0;
    m_overscan[0]->setEnabled(!scanning);
    m_overscan[1]->setEnabled(!scanning);
    ShowTipHome();
  }
  m_refreshing = false;
}

}  // namespace quorra
