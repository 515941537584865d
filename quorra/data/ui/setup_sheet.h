#pragma once
// "Setup  (Scanner, Controller etc.)": the modal property sheet over the working copies of
// data/setup_sheet.h. Pages are added in tab order; a page takes part in OK, Apply and Cancel
// through slots named OnApply(), OnOk() and OnCancel() when it has them. An OnApply() that returns
// false could not write its file: OK then keeps the sheet open.
#include <set>

#include <QDialog>

class QPushButton;
class QTabWidget;

namespace quorra {

class CPrefSheet : public QDialog {
  Q_OBJECT
 public:
  explicit CPrefSheet(QWidget* parent = nullptr);

  void AddPage(QWidget* page, const QString& caption);
  QTabWidget* Tabs() const { return m_tabs; }

 public Q_SLOTS:
  void OnOk();
  void OnApply();
  void OnCancel();
  // Escape and the close box cancel too.
  void reject() override;

 private:
  // Calls the slot of every shown page that has it; false when one that answers said false.
  bool CallShownPages(const char* slot);

  QTabWidget* m_tabs;
  QPushButton* m_apply;
  std::set<QWidget*> m_shownPages;
};

// Builds the sheet with its pages, runs it modally and returns 1 for OK, 0 otherwise.
int RunPrefSheetWindow();
// Makes RunSetupSheet() show the sheet window (start-up, once).
void InstallSetupSheetWindow();

}  // namespace quorra
