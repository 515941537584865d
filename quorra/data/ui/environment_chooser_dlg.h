#pragma once
// The preference-set and colour-file chooser as a window: prompt 1910 over combo box 1609, the
// read-only note 1610, check box 1007 "Don't show this again" and OK. Its logic is the
// EnvironmentChooser (or any list chooser) it shows.
#include <QDialog>

#include "platform/dialog_service.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace quorra {

class CEnvironmentChooserDlg : public QDialog {
  Q_OBJECT
 public:
  CEnvironmentChooserDlg(ListChooser& chooser, QWidget* parent = nullptr);

  QComboBox* setList() const { return m_setList; }    // 1609
  QLabel* prompt() const { return m_prompt; }         // 1910
  QLineEdit* note() const { return m_note; }          // 1610
  QCheckBox* dontShow() const { return m_dontShow; }  // 1007

 public Q_SLOTS:
  void OnSelEndOk(int index);
  void OnDontShowClicked(bool checked);
  void OnOK();

 private:
  ListChooser& m_chooser;
  QComboBox* m_setList;
  QLabel* m_prompt;
  QLineEdit* m_note;
  QCheckBox* m_dontShow;
};

}  // namespace quorra
