#pragma once
// The oversampling dialog: the input and the output oversampling of a scan chosen from two rows of
// radio buttons, a small graph marking the chosen factors and the figures that follow from them.
// Nothing opens it; it works on g_oversampling alone.
#include <QDialog>
#include <QImage>

class QLineEdit;
class QRadioButton;

namespace quorra {

// The graph (control 4200): a picture that each redraw paints anew.
class OversamplingGraph : public QWidget {
  Q_OBJECT
 public:
  explicit OversamplingGraph(QWidget* parent);
  QImage& Picture() { return m_picture; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_picture;
};

// A label whose text is drawn at (4, 4) in a colour of the colour table on a transparent ground.
class ColorTextLabel : public QWidget {
  Q_OBJECT
 public:
  ColorTextLabel(QWidget* parent, int id);
  void SetText(const QString& text, int colorIndex);
  const QString& Text() const { return m_text; }
  int ColorIndex() const { return m_color; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_text;
  int m_color = 0;
};

class COversamplingDlg : public QDialog {
  Q_OBJECT
 public:
  explicit COversamplingDlg(QWidget* owner);

  // Recomputes the maximum, limits the factors and shows everything anew.
  void Redraw();
  // Menu commands 101 (printer selection) and 102 (copy to the clipboard).
  void OnMenuCommand(int command);
  // A radio button of either row (4109 .. 4115, 4130 .. 4136).
  void OnChoice(int id);

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void DrawGraph();

  QRadioButton* m_buttons[2][7] = {};
  bool m_showing = false;  // the checks are being set from the factors
  OversamplingGraph* m_graph = nullptr;
  ColorTextLabel* m_input = nullptr;    // 4116
  ColorTextLabel* m_output = nullptr;   // 4127
  ColorTextLabel* m_warning = nullptr;  // 4126
  QLineEdit* m_figures[4] = {};         // 4122 .. 4125
};

// Runs the dialog modally: 0 for OK, 27 for Cancel.
int RunOversamplingDialog(QWidget* owner);

}  // namespace quorra
