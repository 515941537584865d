/*
 * Shows the settings that decide where acquired data go, and passes the operator's choices on to
 * free functions that carry them out. Choices leave through the connections made in the
 * constructor; settings come back through ComputeBufferAssignView, which UpdateControls and
 * ShowDataSource copy into the controls. m_refresh, m_filling and signal blockers keep that
 * copying from being taken for a choice. The constructor leaves the lists and tabs empty, so
 * FillBufferTabs has to run once afterwards, as CreateBufferAssignWindow does.
 */
#include "control/ui/buffer_assign_window.h"

#include <type_traits>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

#include "commands/unsaved_work.h"
#include "control/acquisition_timers.h"
#include "control/buffer_assign_handlers.h"
#include "control/buffer_assign_panel.h"
#include "control/private_message.h"
#include "control/services.h"
#include "control/sps_grid_setup.h"
#include "data/buffer_banks.h"
#include "data/data_folder.h"
#include "data/view_only_state.h"
#include "platform/ansi_text.h"
#include "platform/ui/dialog_controls.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

QString Ansi(const std::string& text)
{
  return AnsiToQString(text);
}

// Calls handler with the signal's arguments, or without them when it takes none. A template of its
// own, so that the call left out depends on Handler: written in the lambda below, the call a
// handler cannot take is checked as soon as the handler's type is known, and clang rejects it.
template <typename Handler, typename... Args>
void CallWithOrWithoutArguments(const Handler& handler, Args... args)
{
  // The clicked signal brings a bool: a handler written as [] { OnAddToGroup(); } cannot take it
  // and is called bare, while [](bool on) { OnRevolve(on); } gets the value.
  if constexpr (std::is_invocable_v<Handler, Args...>)
    handler(args...);
  else
    handler();
}

// Tool tips that also name the controls without a caption of their own.
void Tip(QWidget* control, const char* text, bool named = false)
{
  control->setToolTip(QString::fromLatin1(text));
  if (named) control->setAccessibleName(QString::fromLatin1(text));
}

}  // namespace

CBufferAssignDlg::CBufferAssignDlg(QWidget* parent) : QDialog(parent, Qt::Tool)
{
  setWindowTitle(QStringLiteral("Buffer Assignment"));
  setModal(false);
  // The counterpart is FreeSpsGrid in the destructor: the grid state starts and ends with this
  // window.
  ResetGridSpectroscopyState();

  m_name = MakeControl<QLineEdit>(this, 194);
  // QLineEdit applies the limit to setText as well, so a longer name put in by UpdateControls is
  // cut in the display too.
  m_name->setMaxLength(63);
  m_groupLabel = MakeControl<QLabel>(this, 1866, "Buffer");
  m_groups = MakeControl<QComboBox>(this, 1558);
  m_alwaysCopy = MakeControl<QCheckBox>(this, 1007, "Always Copy Buffer");
  m_increment = MakeControl<QCheckBox>(this, 164, "Buffer++");
  m_revolve = MakeControl<QCheckBox>(this, 165, "Revolve");
  m_nameIncrement = MakeControl<QCheckBox>(this, 173, "Name++");
  m_store = MakeControl<QCheckBox>(this, 168, "Store");
  m_count = MakeControl<QLineEdit>(this, 1361);
  m_count->setReadOnly(true);
  m_count->setMaximumWidth(40);
  m_add = MakeControl<QPushButton>(this, 118, "+");
  m_remove = MakeControl<QPushButton>(this, 119, "-");
  m_removeGroup = MakeControl<QPushButton>(this, 134, "X");
  // Push buttons in a QDialog are auto-default, so Enter in the name edit would press one of them.
  // It is switched off here, and for the scripted-scan and focus buttons below, so that Enter just
  // finishes the name.
  for (QPushButton* b : {m_add, m_remove, m_removeGroup}) {
    b->setMaximumWidth(28);
    b->setAutoDefault(false);
  }
  m_tabs = MakeControl<QTabBar>(this, 1351);
  m_tabs->setExpanding(false);
  m_source = MakeControl<QComboBox>(this, 122);
  m_scripted = MakeControl<QPushButton>(this, 1905, "Scripted Scan");
  m_scripted->setAutoDefault(false);
  // Shares its row with the source list; ShowDataSource shows one of the two and hides the other.
  m_scripted->hide();
  m_sampling = MakeControl<QComboBox>(this, 136);
  m_median = MakeControl<QCheckBox>(this, 1144, "Median");
  m_smooth = MakeControl<QCheckBox>(this, 1145, "Smooth");
  m_right = MakeControl<QRadioButton>(this, 241, "Right (->)");
  m_left = MakeControl<QRadioButton>(this, 242, "Left (<-)");
  auto* directions = new QButtonGroup(this);
  directions->addButton(m_right);
  directions->addButton(m_left);
  auto* focus = MakeControl<QPushButton>(this, 1557);
  focus->setFixedSize(8, 8);
  focus->setAutoDefault(false);
  focus->setAccessibleName(QStringLiteral("focus"));

  Tip(m_removeGroup, "remove group structure");
  Tip(m_add, "add buffer to group");
  Tip(m_remove, "remove (rightmost) buffer from group");
  Tip(m_name, "name of buffer and associated file", true);
  Tip(m_store, "save buffer each time a scan is done");
  Tip(m_tabs, "buffer specific information\n(if a group has been created)", true);
  Tip(m_left, "collect data acquired\nscanning right to left");
  Tip(m_right, "collect data acquired\nscanning left to right");
  Tip(m_source, "select data source", true);
  Tip(m_nameIncrement, "increment name of buffer\nafter it has been saved.");
  Tip(m_median, "apply median(despeckle) filter to collected data");
  Tip(m_smooth, "apply smooth filter to collected data");
  Tip(m_increment, "go to next buffer(group)\nwhen scan is complete");
  Tip(m_revolve, "when all buffers on screen are filled,\ngo to first buffer on screen");
  Tip(m_count, "number of buffers available", true);
  Tip(m_groups, "select group of buffers", true);
  Tip(m_sampling, "select location and number of SPS curves\non topographical image", true);
  Tip(m_alwaysCopy, "copy parameters and data\nwhen changing buffers");

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->setSpacing(4);
  grid->addWidget(m_name, 0, 0, 1, 3);
  auto* groupRow = new QHBoxLayout;
  groupRow->addWidget(m_groupLabel);
  groupRow->addWidget(m_groups, 1);
  grid->addLayout(groupRow, 0, 3, 1, 2);
  grid->addWidget(m_alwaysCopy, 1, 0, 1, 2);
  grid->addWidget(m_increment, 1, 2);
  grid->addWidget(m_revolve, 1, 3);
  grid->addWidget(focus, 1, 4, Qt::AlignRight | Qt::AlignTop);
  grid->addWidget(m_nameIncrement, 2, 0);
  grid->addWidget(m_store, 2, 1);
  auto* countRow = new QHBoxLayout;
  countRow->addWidget(new QLabel(QStringLiteral("#Buffers Available"), this));
  countRow->addWidget(m_count);
  grid->addLayout(countRow, 2, 2, 1, 3);
  auto* groupButtons = new QHBoxLayout;
  groupButtons->addWidget(m_add);
  groupButtons->addWidget(m_remove);
  groupButtons->addWidget(m_removeGroup);
  groupButtons->addWidget(m_tabs, 1);
  grid->addLayout(groupButtons, 3, 0, 1, 5);
  auto* sourceRow = new QHBoxLayout;
  sourceRow->addWidget(m_source, 1);
  sourceRow->addWidget(m_scripted, 1);
  sourceRow->addWidget(m_sampling, 1);
  grid->addLayout(sourceRow, 4, 0, 1, 5);
  auto* filterRow = new QHBoxLayout;
  filterRow->addWidget(m_median);
  filterRow->addWidget(m_smooth);
  filterRow->addWidget(m_right);
  filterRow->addWidget(m_left);
  grid->addLayout(filterRow, 5, 0, 1, 5);

  // Handlers that leave the settings alone in view-only mode show the controls again.
  auto unlessViewOnly = [this](auto handler) {
    // Buttons pass their checked state; handlers that need no argument ignore it.
    return [this, handler](auto... args) {
      // The state is read when the signal arrives, not when the connection is made, so one
      // connection serves both states. A check box has already flipped by then, and UpdateControls
      // puts it back to the stored setting.
      if (g_viewOnly) {
        UpdateControls();
        return;
      }
      CallWithOrWithoutArguments(handler, args...);
    };
  };
  connect(m_add, &QPushButton::clicked, this, unlessViewOnly([] { OnAddToGroup(); }));
  connect(m_remove, &QPushButton::clicked, this, unlessViewOnly([] { OnRemoveFromGroup(); }));
  // The group is removed only when MayRemoveBufferGroup agrees; otherwise nothing changes.
  connect(m_removeGroup, &QPushButton::clicked, this, unlessViewOnly([] {
            if (MayRemoveBufferGroup()) OnRemoveGroup();
          }));
  OnBoxChanged(m_alwaysCopy, m_refresh, unlessViewOnly([](bool on) { OnAlwaysCopy(on); }));
  OnBoxChanged(m_increment, m_refresh, unlessViewOnly([](bool on) { OnIncrement(on); }));
  OnBoxChanged(m_revolve, m_refresh, unlessViewOnly([](bool on) { OnRevolve(on); }));
  // This box and Store are connected without the view-only wrapper, so their functions are called
  // in that state too, and a view-only rule for them has to be kept inside OnNameIncrement and
  // OnStore.
  OnBoxChanged(m_nameIncrement, m_refresh, [](bool) { OnNameIncrement(); });
  OnBoxChanged(m_store, m_refresh, [](bool on) { OnStore(on); });
  // The numbers 1 for right and 2 for left are the same ones UpdateControls compares the view's
  // direction with.
  OnOptionChosen(m_right, m_refresh, unlessViewOnly([] { OnScanDirection(1); }));
  OnOptionChosen(m_left, m_refresh, unlessViewOnly([] { OnScanDirection(2); }));
  OnBoxChanged(m_median, m_refresh, unlessViewOnly([] { OnMedian(); }));
  OnBoxChanged(m_smooth, m_refresh, unlessViewOnly([] { OnSmooth(); }));
  // The group list and the tabs choose the current buffer, also in the view-only state: that is
  // where Open Data loads.
  connect(m_groups, &QComboBox::activated, this, [this](int i) { OnGroupSelected(i); });
  // QComboBox::activated reports the operator's choice alone, but QTabBar::currentChanged also
  // fires when code adds, removes or selects tabs. Without the test a refill would choose buffers
  // by itself.
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) {
    if (!m_filling) OnTabSelected(i);
  });
  connect(m_source, &QComboBox::activated, this, unlessViewOnly([this](int i) { OnDataSourceActivated(i); }));
  connect(m_scripted, &QPushButton::clicked, this, unlessViewOnly([this] { OnScriptedScan(); }));
  connect(m_sampling, &QComboBox::activated, this, unlessViewOnly([](int i) { OnSpsSamplingSelect(i); }));
  // The textEdited signal comes from typing and not from setText, so names written by
  // UpdateControls or OnNameEdited do not return here.
  connect(m_name, &QLineEdit::textEdited, this, unlessViewOnly([this](const QString& t) { OnNameEdited(t); }));
  connect(m_name, &QLineEdit::editingFinished, this, unlessViewOnly([this] { OnNameFinished(); }));
  connect(focus, &QPushButton::clicked, this, [this] { activateWindow(); });
  // The worker's approach-state changes are addressed to this window.
  InstallBufferAssignMessageHandler();
}

CBufferAssignDlg::~CBufferAssignDlg()
{
  // The handler installed by the constructor must not outlive the window it serves.
  SetPrivateMessageHandler(PrivateMessageTarget::BufferAssignWindow, nullptr);
  FreeSpsGrid();
}

void CBufferAssignDlg::FillBufferTabs()
{
  // Removing or adding tabs moves the current tab on its own. Taken as a choice, that would select
  // a buffer from a half-built row.
  m_filling = true;
  {
    const QSignalBlocker blockTabs(m_tabs);
    while (m_tabs->count() > 0) m_tabs->removeTab(0);
    for (const std::string& label : BufferTabLabels()) m_tabs->addTab(Ansi(label));
    // The group list needs no blocker: clear and addItem do not emit activated, the one signal of
    // this list that is connected.
    m_groups->clear();
    for (const std::string& label : GroupListLabels()) m_groups->addItem(Ansi(label));
  }
  m_filling = false;
  // SelectBufferTab raises and lowers m_filling itself, so it runs after this function has
  // finished with the flag. It also needs the group entries and tabs filled above.
  SelectBufferTab();
  FillDataSourceList();
  UpdateControls();
}

void CBufferAssignDlg::SelectBufferTab()
{
  m_filling = true;
  {
    const QSignalBlocker blockTabs(m_tabs);
    const int tabs = static_cast<int>(BufferTabLabels().size());
    // Only the number of tabs is compared, which avoids a rebuild at each selection. Labels that
    // changed while their number stayed the same are taken over by FillBufferTabs, which rebuilds
    // without asking.
    if (m_tabs->count() != tabs) {
      while (m_tabs->count() > 0) m_tabs->removeTab(0);
      for (const std::string& label : BufferTabLabels()) m_tabs->addTab(Ansi(label));
    }
    m_groups->setCurrentIndex(CurrentGroupEntry());
    m_tabs->setCurrentIndex(CurrentBufferTab());
  }
  m_filling = false;
}

void CBufferAssignDlg::FillDataSourceList()
{
  const QSignalBlocker block(m_source);
  m_source->clear();
  // The source code travels as item data, so OnDataSourceActivated does not depend on an entry's
  // place in the list.
  for (const DataSourceEntry& entry : DataSourceList()) m_source->addItem(Ansi(entry.text), entry.code);
  // A rebuilt list keeps showing the current buffer's source.
  ShowDataSource();
}

void CBufferAssignDlg::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  UpdateControls();
}

// Every repaint shows the settings again, so that what scripts and other windows changed shows as
// soon as the panel is drawn. The refresh changes a control only where it differs, so the repaints
// it causes end with it.
void CBufferAssignDlg::paintEvent(QPaintEvent* event)
{
  QDialog::paintEvent(event);
  // A repaint that arrives while UpdateControls is still at work must not start it again.
  if (!m_refresh.Active()) UpdateControls();
}

void CBufferAssignDlg::UpdateControls()
{
  // Held until the function returns, so it also covers the call of ShowDataSource below.
  const ControlsRefresh::Scope refreshing(m_refresh);
  const BufferAssignView v = ComputeBufferAssignView();
  m_median->setChecked(v.median);
  m_smooth->setChecked(v.smooth);
  m_median->setEnabled(v.filtersEnabled);
  m_smooth->setEnabled(v.filtersEnabled);
  m_count->setText(Ansi(v.bufferCount));
  // Each repaint comes through here, so without the focus test a name being typed would be
  // overwritten by the stored one before it is finished.
  if (!m_name->hasFocus()) m_name->setText(Ansi(v.name));
  // Neither radio is checked for a direction outside 1 and 2.
  for (QRadioButton* radio : {m_right, m_left}) radio->setAutoExclusive(false);
  m_right->setChecked(v.direction == 1);
  m_left->setChecked(v.direction == 2);
  for (QRadioButton* radio : {m_right, m_left}) {
    radio->setAutoExclusive(true);
    radio->setEnabled(v.directionEnabled);
  }
  ShowDataSource();
  m_increment->setChecked(v.increment);
  // In the view-only state the box keeps the enabled state it had, whatever the view says.
  if (!g_viewOnly) m_increment->setEnabled(v.incrementEnabled);
  m_nameIncrement->setChecked(v.nameIncrement);
  m_nameIncrement->setEnabled(v.nameIncrementEnabled);
  m_revolve->setVisible(v.revolveVisible);
  m_revolve->setChecked(v.revolve);
  m_store->setChecked(v.store);
  m_alwaysCopy->setChecked(v.alwaysCopy);
  m_alwaysCopy->setText(QString::fromLatin1(v.alwaysCopyLabel));
  m_increment->setText(QString::fromLatin1(v.incrementLabel));
  m_groupLabel->setText(QString::fromLatin1(v.groupLabel));
  m_remove->setEnabled(v.removeEnabled);
  m_removeGroup->setEnabled(v.removeGroupEnabled);
}

void CBufferAssignDlg::ShowDataSource()
{
  // Computes its own view because it is also called without UpdateControls, as FillDataSourceList
  // and OnScriptedScan do.
  const BufferAssignView v = ComputeBufferAssignView();
  {
    const QSignalBlocker block(m_sampling);
    QStringList entries;
    for (const std::string& entry : v.sampling) entries << Ansi(entry);
    QStringList shown;
    for (int i = 0; i < m_sampling->count(); ++i) shown << m_sampling->itemText(i);
    // Rebuilt only when the entries differ. This runs at each repaint, and an unconditional clear
    // would disturb an open list and cause the next repaint, without end.
    if (shown != entries) {
      m_sampling->clear();
      m_sampling->addItems(entries);
    }
    // A negative index means that there is nothing to select, and the list keeps its present
    // entry.
    if (v.samplingIndex >= 0) m_sampling->setCurrentIndex(v.samplingIndex);
  }
  m_source->setVisible(!v.scriptedScan);
  m_scripted->setVisible(v.scriptedScan);
  if (!v.scriptedScan) {
    m_source->setEnabled(v.sourceEnabled);
    const QSignalBlocker block(m_source);
    // The findText call returns -1 for a name that is not in the list, and the box then shows no
    // entry instead of a wrong one.
    m_source->setCurrentIndex(m_source->findText(Ansi(v.sourceName)));
  }
  m_sampling->setVisible(v.samplingVisible);
  m_sampling->setEnabled(v.samplingEnabled);
  m_add->setEnabled(v.addEnabled);
  m_removeGroup->setEnabled(v.removeGroupEnabled);
  // The Servo page's box is brought up to date along with the source, and so at each repaint of
  // this panel too.
  control().ShowServoOffBox();
}

bool CBufferAssignDlg::IsControlEnabled(int id) const
{
  const auto* control = findChild<QWidget*>(ControlName(id));
  // An unknown number counts as disabled. So does a control whose own state is enabled while the
  // whole panel is disabled, because Qt passes that down to the children.
  return control && control->isEnabled();
}

void CBufferAssignDlg::EnableControl(int id, bool enable)
{
  // For the controls whose state UpdateControls sets, this lasts only until the next refresh
  // writes the view's state over it.
  if (auto* control = findChild<QWidget*>(ControlName(id))) control->setEnabled(enable);
}

// The free function of the same name does the selecting; it is called by its full name because the
// plain name would make this method call itself. Another group can have other tabs, hence the full
// refill afterwards.
void CBufferAssignDlg::OnGroupSelected(int index)
{
  ::quorra::OnGroupSelected(index);
  FillBufferTabs();
}

void CBufferAssignDlg::OnTabSelected(int index)
{
  // The tab index counts within the chosen group, so both indexes are passed on.
  OnBufferTabSelected(m_groups->currentIndex(), index);
  UpdateControls();
}

void CBufferAssignDlg::OnDataSourceActivated(int index)
{
  OnDataSourceSelect(m_source->itemData(index).toInt());
}

void CBufferAssignDlg::OnScriptedScan()
{
  // Pressing the button chooses the first source of the list, which was filled although it is
  // hidden. With an empty list the source stays as it is and only the display and the start
  // buttons are refreshed.
  if (m_source->count() > 0) OnDataSourceSelect(m_source->itemData(0).toInt());
  ShowDataSource();
  control().UpdateStartButtons(g_currentBuffer);
}

void CBufferAssignDlg::OnNameEdited(const QString& text)
{
  // The edit shows the cleaned name before the warning takes the focus from it: losing the focus
  // hands on the name without the character dropped.
  bool refused = false;
  const std::string cleaned = CleanBufferName(QStringToAnsi(text), refused);
  // An acceptable name is not stored here; that waits for OnNameFinished, so half-typed names go
  // nowhere.
  if (!refused) return;
  m_name->setText(Ansi(cleaned));
  SayBufferNameRefused();
}

void CBufferAssignDlg::OnNameFinished()
{
  // The editingFinished signal comes with Enter as well as with the loss of focus, so this can run
  // while the edit still has the focus.
  OnNameKillFocus(QStringToAnsi(m_name->text()));
}

CBufferAssignDlg* CreateBufferAssignWindow(QWidget* parent)
{
  auto* window = new CBufferAssignDlg(parent);
  // Registered before it is filled, so that code reached by the filling and looking the panel up
  // by its id finds it.
  RegisterWindow(WindowId::BufferAssignment, window);
  window->FillBufferTabs();
  return window;
}

}  // namespace quorra
