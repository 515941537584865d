#pragma once
// The live point-spectroscopy page ("X vs. Y"): its sweep controls, the plots of the current
// buffer's three channels and the status patch. The page's data is g_spectroscopyPages[0]; the
// window only shows it and hands the operator's commands to the page logic.
#include <QWidget>

#include <memory>

#include "spectroscopy/spectroscopy_page.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace quorra {

class CSpectroscopyPlotArea;

class CIVSpectroscopyXY : public QWidget {
  Q_OBJECT

 public:
  CIVSpectroscopyXY(SpectroscopyPage& page, QWidget* parent = nullptr);
  SpectroscopyPage& Page() { return m_page; }

  // Brings texts, combo boxes and plots up to date with the page.
  void OnRefresh();
  void OnStart();
  void OnStop();
  void OnContinue();
  // Loads the named profile (without extension) from "Plots/".
  bool SelectProfile(const QString& name);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FillProfileCombo();
  void TakeEdits();
  void UpdateSweepButtons();
  void OnPageMessage(int wParam, int lParam, const int32_t (&words)[6]);

  SpectroscopyPage& m_page;
  CSpectroscopyPlotArea* m_plot = nullptr;
  QComboBox* m_profiles = nullptr;
  QComboBox* m_direction = nullptr;
  QComboBox* m_buffer = nullptr;
  QComboBox* m_displayMode = nullptr;
  QLineEdit* m_from = nullptr;
  QLineEdit* m_to = nullptr;
  QLineEdit* m_points = nullptr;
  QLineEdit* m_dwell = nullptr;
  QLineEdit* m_output1 = nullptr;
  QPushButton* m_start = nullptr;
  QPushButton* m_stop = nullptr;
  QPushButton* m_continue = nullptr;
  QLabel* m_status = nullptr;
  QLabel* m_counter = nullptr;
  QLabel* m_title = nullptr;
  QTimer* m_timer = nullptr;
  bool m_blink = false;
  QString m_loadedProfile;  // the profile whose controls the page holds
};

// Creates the live point-spectroscopy page (hidden), makes it slot 0 of g_spectroscopyPages,
// registers it and what it serves of the spectroscopy services.
CIVSpectroscopyXY* CreatePointSpectroscopyPage(QWidget* parent);

}  // namespace quorra
