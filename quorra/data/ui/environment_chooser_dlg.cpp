/*
 * Puts a ListChooser on screen as a dialog. The chooser keeps the texts and the logic: the
 * constructor copies its title, prompt, entries and note into the controls, and the slots report
 * each new selection, each check box change and the final OK back to it. The chooser is held by
 * reference, so it must outlive the dialog.
 */
#include "data/ui/environment_chooser_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ansi_text.h"
#include "platform/ui/dialog_units.h"

namespace quorra {

CEnvironmentChooserDlg::CEnvironmentChooserDlg(ListChooser& chooser, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      m_chooser(chooser),
      m_setList(new QComboBox(this)),
      m_prompt(new QLabel(this)),
      m_note(new QLineEdit(this)),
      m_dontShow(new QCheckBox(QStringLiteral("Don't show this again"), this))
{
  setWindowTitle(AnsiToQString(chooser.Title()));
  m_prompt->setObjectName(QStringLiteral("1910"));
  m_prompt->setWordWrap(true);
  m_prompt->setText(AnsiToQString(chooser.Prompt()));
  m_setList->setObjectName(QStringLiteral("1609"));
  for (const std::string& entry : chooser.Entries()) m_setList->addItem(AnsiToQString(entry));
  // Done before the signals are connected, so filling the list and preselecting do not reach the
  // chooser as a selection by the operator.
  m_setList->setCurrentIndex(chooser.Preselected());
  m_note->setObjectName(QStringLiteral("1610"));
  m_note->setReadOnly(true);
  m_note->setText(AnsiToQString(chooser.Note()));
  m_dontShow->setObjectName(QStringLiteral("1007"));
  m_dontShow->setChecked(false);
  m_dontShow->setVisible(chooser.CheckBoxShown());
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);

  // The read-only note follows the selection however it changes (the mouse, the keyboard, an
  // assistive tool), so it never describes an entry that is no longer selected.
  connect(m_setList, &QComboBox::currentIndexChanged, this, &CEnvironmentChooserDlg::OnSelEndOk);
  connect(m_dontShow, &QCheckBox::toggled, this, &CEnvironmentChooserDlg::OnDontShowClicked);
  connect(ok, &QPushButton::clicked, this, &CEnvironmentChooserDlg::OnOK);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_prompt);
  layout->addWidget(m_setList);
  layout->addWidget(m_note);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(m_dontShow);
  bottom->addStretch();
  bottom->addWidget(ok);
  layout->addLayout(bottom);
  setMinimumWidth(DialogUnitsX(220));
}

void CEnvironmentChooserDlg::OnSelEndOk(int index)
{
  // The chooser must learn of the new index before its note is read again, or the box could show
  // the note of the previous entry.
  m_chooser.SelectionEnded(index);
  m_note->setText(AnsiToQString(m_chooser.Note()));
}

void CEnvironmentChooserDlg::OnDontShowClicked(bool checked)
{
  m_chooser.CheckClicked(checked);
}

void CEnvironmentChooserDlg::OnOK()
{
  // The chooser gets the final index before accept() ends the dialog; the index is -1 when nothing
  // is selected, as with an empty list.
  m_chooser.Ok(m_setList->currentIndex());
  accept();
}

}  // namespace quorra
