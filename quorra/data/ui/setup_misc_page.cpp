/*
 * Shows the miscellaneous preferences and passes each change to its setter at once, so there is no
 * apply step here. Refresh reads the settings back into the controls, on show and after a tick or
 * a type choice, so they show what was stored and not what was clicked. m_refresh is held
 * meanwhile to keep the tick handlers quiet. The two name boxes store on each keystroke and are
 * not refreshed while typed into.
 */
#include "data/ui/setup_misc_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "data/preference_sets.h"
#include "data/scan_settings.h"
#include "data/setup_sheet.h"
#include "data/update_dates.h"
#include "platform/ansi_text.h"

namespace quorra {

PrefPageMisc::PrefPageMisc(QWidget* parent) : QWidget(parent)
{
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto* name = new QLineEdit(this);
  name->setToolTip("Default file name at startup");
  auto* type = new QComboBox(this);
  type->addItems({"Binary", "Split Binary", "Text", "Split Text"});
  type->setToolTip("Type all STM/AFM data files are stored in");
  auto* script = new QLineEdit(this);
  form->addRow("Filename", name);
  form->addRow("Type", type);
  form->addRow("Startup Script (include extension)", script);
  layout->addLayout(form);
  m_controls = {{1091, name}, {1582, type}, {1635, script}};

  const std::pair<int, const char*> boxes[] = {{1613, "At Startup Display List of Available Preferences"},
                                               {1007, "ATI Graphics Controller (Correction for 3D Display)"},
                                               {1462, "AC-Mode Controller Supported"},
                                               {1463, "Allow Dual Screens"},
                                               {1748, "Reset Toolbars (takes effect when Tarvix is restarted)"},
                                               {1751, "Check Every Week For Program Updates "}};
  for (const auto& [id, caption] : boxes) {
    auto* box = new QCheckBox(caption, this);
    m_controls[id] = box;
    layout->addWidget(box);
    // Two of the setters below are toggles that take no state. They must run once per change by
    // the operator: a call caused by Refresh ticking a box would flip the setting back.
    OnBoxChanged(box, m_refresh, [this, id = id](bool ticked) {
      switch (id) {
        case 1613:
          SetShowPreferenceList(ticked);
          break;
        case 1007:
          SetGraphicsCorrection(ticked);
          break;
        case 1462:
          ToggleAcModeSupport();
          break;
        case 1463:
          ToggleDualScreens();
          break;
        case 1748:
          ResetToolbarsAsked();
          break;
        case 1751:
          SetWeeklyUpdateCheck(ticked);
          break;
      }
      Refresh();
    });
  }
  m_controls[1007]->setToolTip("Correction for 'upside down' 3d image");
  layout->addStretch(1);
  // Has to follow the last entry into m_controls, or a control added later would have no object
  // name.
  for (auto& [id, widget] : m_controls) widget->setObjectName(QString("ctl%1").arg(id));

  // The names are checked on every keystroke, as the operator types.
  connect(name, &QLineEdit::textEdited, this,
          [](const QString& text) { SetDefaultFileName(QStringToAnsi(text).c_str()); });
  // textEdited comes only from typing, not from setText, so Refresh filling the box does not store
  // the name again.
  connect(script, &QLineEdit::textEdited, this,
          [](const QString& text) { SetStartupScriptName(QStringToAnsi(text).c_str()); });
  // Likewise activated comes only from the operator's choice, so setting the index in Refresh does
  // not call this.
  connect(type, &QComboBox::activated, this, [this](int entry) {
    SetFileTypeEntry(g_setupSettings, entry);
    Refresh();
  });
}

QWidget* PrefPageMisc::Control(int id) const
{
  auto it = m_controls.find(id);
  // An unknown id gives null here, whereas the at() lookups in Refresh throw.
  return it == m_controls.end() ? nullptr : it->second;
}

void PrefPageMisc::showEvent(QShowEvent* event)
{
  Refresh();
  QWidget::showEvent(event);
}

void PrefPageMisc::Refresh()
{
  const ControlsRefresh::Scope refreshing(m_refresh);
  auto box = [this](int id) { return static_cast<QCheckBox*>(m_controls.at(id)); };
  auto* name = static_cast<QLineEdit*>(m_controls.at(1091));
  auto* script = static_cast<QLineEdit*>(m_controls.at(1635));
  // A box being typed into keeps its text, the character the warning was about included.
  if (!name->hasFocus()) name->setText(AnsiToQString(g_setupSettings.Default_name));
  if (!script->hasFocus()) script->setText(AnsiToQString(g_setupSettings.env_startup_script));
  static_cast<QComboBox*>(m_controls.at(1582))->setCurrentIndex(FileTypeEntry(g_setupSettings));
  // The stored flag has the opposite sense, "show no list": 0 ticks the box and any other value
  // clears it.
  box(1613)->setChecked(g_setupShowNoEnvList == 0);
  // Only the value 1 ticks this box, unlike the ones below, where anything but 0 does.
  box(1007)->setChecked(g_setupCompositions.Graphics_contr == 1);
  box(1462)->setEnabled(true);
  box(1462)->setChecked(g_setupSettings.ACmode_enable != 0);
  box(1463)->setChecked(g_setupAllowDualScreens != 0);
  box(1748)->setChecked(g_resetToolbars != 0);
  // Entry 1 of the dates doubles as the switch: 0 means no weekly check, any other value ticks the
  // box.
  box(1751)->setChecked(g_updateDates[1] != 0.0);
}

}  // namespace quorra
