#pragma once
// The modal "EDIT PROFILE" dialog: one column of fields per profile control, the page options,
// the profile's name to save under, and the description of the fields. It shows and edits the
// editor's copy of the profile (g_editProfile); nothing reaches the copy until "SAVE && EXIT".
#include <map>
#include <string>

#include <QDialog>

#include "spectroscopy/spectroscopy_page.h"

class QAbstractButton;
class QGridLayout;
class QLineEdit;
class QTextEdit;

namespace quorra {

class CEditProfileDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CEditProfileDlg(QWidget* parent = nullptr);
  // Every field from the copy, and every field back into the copy.
  void FillFields();
  void ReadFields();
  // The widget of a control id of the dialog, null when there is none.
  QWidget* Field(int id) const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* AddEdit(int id, const QString& accessibleName, int maxLength);
  QAbstractButton* AddCheck(int id, const QString& caption);
  void BuildColumns(QGridLayout* grid);
  void BuildOptions(QGridLayout* grid);
  QLineEdit* Edit(int id) const;
  bool Ticked(int id) const;
  void SetTicked(int id, bool ticked);
  void OnSaveAndExit();
  // After a save that did not happen: the name field takes the focus, with the name typed in it.
  void BackToName();
  void OnPrint();
  void OnCopy();
  // A number field left, or read back when saving: its number goes into the copy and is shown as
  // the copy holds it; text that is no number is refused. False when refused or no number field.
  bool TakeNumberField(int id);
  // Leaving the code fields of control 1 (taken unparsed) and control 3 (parsed).
  void OnLeaveCode1();
  void OnLeaveCode3();

  std::map<int, QWidget*> m_fields;
  QTextEdit* m_description = nullptr;
  // The files of the profile the editor opened: saving it again under its own name asks nothing.
  std::string m_openedProfile;
  std::string m_openedSettings;
};

// CIVSpectroscopyXY::EditProfile: runs the editor for the page in the viewer slot, then takes its
// profile name, rewrites the page's settings file and reloads the profile, whether the operator
// saved or cancelled.
void EditPageProfile(SpectroscopyPage& page, int slot);

}  // namespace quorra
