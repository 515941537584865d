#pragma once
// A drop-down list that assistive tools name by the caption beside it. On Linux the toolkit names a
// combo box by its current entry, whatever name it was given, so a screen reader or a test driver
// hears "20" where the operator reads "Vert[nA/div]". This box reports its accessible name as its
// name and its entry as its value; the popup list stays its child.
#include <QComboBox>

namespace quorra {

class CaptionedComboBox : public QComboBox {
  Q_OBJECT
 public:
  CaptionedComboBox(const QString& caption, QWidget* parent);
};

}  // namespace quorra
