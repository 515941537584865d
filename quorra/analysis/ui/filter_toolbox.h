#pragma once
// The "Filter Toolbox": a floating tool window with the "Filter" and "Matrix" pages, each a tool
// bar (bands of tools addressed by id). The pages set the filter scope, the fit order and the
// pending filter and run the processing commands on the current buffer; they filter nothing by
// themselves.
#include <QWidget>

class QTabWidget;

namespace quorra {

class ToolBandBar;
class CToolboxCoverage;

class CToolboxFrame : public QWidget {
  Q_OBJECT
 public:
  explicit CToolboxFrame(QWidget* owner);
  // Refreshes both pages' tool states (CToolboxPage1/2::UpdateTools).
  void UpdateTools();
  ToolBandBar& FilterBar() { return *m_filter; }
  ToolBandBar& MatrixBar() { return *m_matrix; }
  ToolBandBar& FftBar() { return *m_fft; }
  CToolboxCoverage& Coverage() { return *m_cover; }
  // The frame is shown with its "FFT" page in front.
  bool IsFftPageShown() const;
  // The Filter and Matrix pages' parameter texts into the filter settings.
  void ReadParameterTexts();

 protected:
  void closeEvent(QCloseEvent* event) override;    // closing only hides the frame
  void showEvent(QShowEvent* event) override;      // a shown page is refreshed
  void resizeEvent(QResizeEvent* event) override;  // the frame stays tall enough for its rows

 private:
  void BuildFilterPage(QWidget* page);
  void BuildMatrixPage(QWidget* page);
  void BuildFftPage(QWidget* page);
  void OnFftTool(int id);
  void UpdateFftTools();
  void UpdateGridTools(bool twoD);
  void OnFilterTool(int id);
  void OnMatrixTool(int id);
  void ReadFilterTexts();
  void ReadMatrixTexts();
  void ShowKernel(int index);
  void ShowPendingFilter();
  void FitHeightToRows();

  ToolBandBar* m_filter = nullptr;
  ToolBandBar* m_matrix = nullptr;
  ToolBandBar* m_fft = nullptr;
  QTabWidget* m_sheet = nullptr;
  QWidget* m_fftPage = nullptr;
  CToolboxCoverage* m_cover = nullptr;
  bool m_placed = false;  // placed on the screen at its first showing
};

// CBufferWindowDlg::CreateFilterToolbox: creates the frame once, hidden, and registers it.
CToolboxFrame* CreateFilterToolbox(QWidget* owner);
// Registers the analysis services that the built windows serve.
void InstallAnalysisServices();

}  // namespace quorra
