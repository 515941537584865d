#pragma once
// The "Buffer Assignment" panel: where acquired data go (buffer or group, data source, filters,
// line direction) and what happens after each frame. Its logic is control/buffer_assign_panel.h;
// this window only shows it and passes the operator's choices on.
#include <optional>
#include <string>

#include <QDialog>

#include "platform/ui/dialog_controls.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;

namespace quorra {

class CBufferAssignDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CBufferAssignDlg(QWidget* parent = nullptr);
  // The window lives until exit; with it goes the grid-spectroscopy array.
  ~CBufferAssignDlg() override;

  // The refresh operations the other parts call.
  void FillBufferTabs();
  void SelectBufferTab();
  void FillDataSourceList();
  void UpdateControls();
  void ShowDataSource();
  bool IsControlEnabled(int id) const;
  void EnableControl(int id, bool enable);

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void OnGroupSelected(int index);
  void OnTabSelected(int index);
  void OnDataSourceActivated(int index);
  void OnScriptedScan();
  void OnNameEdited(const QString& text);
  void OnNameFinished();

  QLineEdit* m_name = nullptr;
  QLabel* m_groupLabel = nullptr;
  QComboBox* m_groups = nullptr;
  QCheckBox* m_alwaysCopy = nullptr;
  QCheckBox* m_increment = nullptr;
  QCheckBox* m_revolve = nullptr;
  QCheckBox* m_nameIncrement = nullptr;
  QCheckBox* m_store = nullptr;
  QLineEdit* m_count = nullptr;
  QPushButton* m_add = nullptr;
  QPushButton* m_remove = nullptr;
  QPushButton* m_removeGroup = nullptr;
  QTabBar* m_tabs = nullptr;
  QComboBox* m_source = nullptr;
  QPushButton* m_scripted = nullptr;
  QComboBox* m_sampling = nullptr;
  QCheckBox* m_median = nullptr;
  QCheckBox* m_smooth = nullptr;
  QRadioButton* m_right = nullptr;
  QRadioButton* m_left = nullptr;
  // Set while the window fills its own controls, so that their change signals do nothing.
  bool m_filling = false;
  ControlsRefresh m_refresh;  // held while UpdateControls shows the settings
};

// Makes the panel (hidden) and registers it as the Buffer Assignment window.
CBufferAssignDlg* CreateBufferAssignWindow(QWidget* parent);

}  // namespace quorra
