#pragma once
// "Misc. Options": default name and type of saved data files, the preference list at start-up,
// the preference set's start-up script, the 3-D correction, AC-mode support, dual screens, the
// tool-bar reset and the weekly update check.
#include <map>

#include <QWidget>

#include "platform/ui/dialog_controls.h"

namespace quorra {

class PrefPageMisc : public QWidget {
  Q_OBJECT
 public:
  explicit PrefPageMisc(QWidget* parent = nullptr);

  // Fills every control from the working copies and the two live values.
  void Refresh();
  QWidget* Control(int id) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::map<int, QWidget*> m_controls;
  ControlsRefresh m_refresh;  // held while Refresh shows the settings
};

}  // namespace quorra
