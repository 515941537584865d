#pragma once
// The "Cover" page of the filter tool box: marks areas of an image in yellow on the Data Buffers
// window's picture (outlines and fills, colour picks, grown areas, placed text) and measures them
// (data points, share of the image, area, outline) or changes the samples beneath them.
#include <map>

#include <QFont>
#include <QMainWindow>
#include <QRgb>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace quorra {

struct BufferRecord;
class ToolBandBar;

class CToolboxCoverage : public QMainWindow {
  Q_OBJECT
 public:
  CToolboxCoverage();

  void UpdateTools();
  // The yellow marks on the buffer's tile measured; without showResults only the outline count.
  void ComputeCoverage(int buffer, bool showResults);
  // A press of mouse tool 317 (colour pick) or 306 (text placing) at window point (x, y).
  void PickColor(int mouseTool, int x, int y);
  // The edge height of the "Indent" measurement, a value of the buffer's Z unit. Text that is no
  // number is refused as in every value field: the height taken before is kept and shown again.
  float GetTolerance();
  void SetWorkingBuffer(int buffer);
  // The results of an area grown from a seed, or "-" when it was too large.
  void ShowAreaResults(bool tooLarge, long long count, double percent, double areaNm2);
  // A result edit by control id (310, 308, 309, 330), for the window's readers.
  QString ResultText(int control) const;
  ToolBandBar& Bar() { return *m_bar; }
  void ClickTool(int id);
  void OnClearAll();

 private:
  void OnToolClick(int id);
  void SelectMode(int mode);
  void SelectPageMouseTool(int tool, const char* prompt);
  void ConvertColors();
  void ProcessMarkedAreas();
  void PlaceText(int x, int y);
  void SetResult(int control, const QString& text);
  // The "Shift amount" typed, in the working buffer's Z unit; refused when its code is beyond 32 bits.
  void TakeShiftAmount(const BufferRecord& working);
  // The number in text tool `id` of `band`, or `kept` (and its text `keptText`) after a refusal.
  float TakeNumber(const QString& band, int id, float& kept, QString& keptText);

  ToolBandBar* m_bar = nullptr;
  QComboBox* m_colorCondition = nullptr;  // 404
  QComboBox* m_processScope = nullptr;    // 501
  QComboBox* m_operation = nullptr;       // 502
  QCheckBox* m_outlineScan = nullptr;     // 1007
  QLabel* m_pickedLabel = nullptr;        // 1809
  QLabel* m_swatch = nullptr;             // 1483
  std::map<int, QLineEdit*> m_results;    // 310, 308, 309, 330

  QRgb m_pickedColor = 0;
  int m_pickedValue = 0;
  float m_processScopeValue = 1.0f;
  int m_workingBuffer = 0;
  int m_mode = 101;
  QFont m_textFont;
  float m_tolerance = 0.1f, m_amount = 1.0f;  // 303 and 504 as last taken, with their texts
  QString m_toleranceText = QStringLiteral("0.1"), m_amountText = QStringLiteral("1.0");
};

}  // namespace quorra
