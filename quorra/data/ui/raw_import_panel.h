#pragma once
// The option panel "LOADALIEN" of the "Import Raw Data File" dialog: data format, byte order,
// sign, image size, header length and the two presets. It shows g_rawImportOptions when the
// dialog appears and writes every control back into them when the dialog goes, whether it was
// confirmed or cancelled. A number box whose text is no size or length it can take is refused as
// the dialog is confirmed: the dialog stays open and nothing is imported.
#include "data/raw_import.h"
#include "platform/ui/qt_file_dialog_service.h"

class QAbstractButton;
class QLineEdit;

namespace quorra {

class RawImportPanel : public FileDialogPanel {
  Q_OBJECT
 public:
  explicit RawImportPanel(QWidget* parent = nullptr);
  ~RawImportPanel() override;

  // The check box or radio button, or the edit, of a control id of the template.
  QAbstractButton* button(int id) const;
  QLineEdit* edit(int id) const;

  bool TakesWhatWasTyped() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  RawImportControls Controls() const;
  void SetControls(const RawImportControls& controls);
  void ApplyPreset(int layout);

  bool m_filled = false;
  bool m_setting = false;  // SetControls shows values: no preset is chosen by it
};

// Makes the panel the one the file-dialog service puts under the template name "LOADALIEN".
void RegisterRawImportPanel();

}  // namespace quorra
