#pragma once
// The chooser of a preference set ("Environment") or a colour file: a drop-down list of the
// folders of "Preferences/" or the colour files of "Colors/", a prompt, a read-only note and the
// "Don't show this again" box, OK only, titled "Tarvix". This is the chooser's logic; the dialog
// itself is reached through the dialog service.
#include <string>
#include <vector>

#include "platform/dialog_service.h"

namespace quorra {

inline constexpr int kChooseAtStartup = 0;           // the preference-set list at start-up
inline constexpr int kChooseMissingColors = 1;       // the named colour file is missing
inline constexpr int kChooseMissingPreferences = 2;  // the chosen set's preference file is missing

class EnvironmentChooser : public ListChooser {
 public:
  explicit EnvironmentChooser(int mode) : m_mode(mode) {}

  // Fills the list as the dialog opens. False when the dialog ends at once as with OK, because
  // the list of a known mode is empty (the chosen name stays empty).
  bool OnInitDialog();

  std::string Title() const override { return "Tarvix"; }
  std::string Prompt() const override { return m_prompt; }
  const std::vector<std::string>& Entries() const override { return m_entries; }
  int Preselected() const override { return m_preselected; }
  std::string Note() const override { return m_note; }
  bool CheckBoxShown() const override { return m_checkBoxShown; }
  void SelectionEnded(int index) override;
  void CheckClicked(bool checked) override { dontShowAgain = checked ? 1 : 0; }
  void Ok(int index) override;

  // The entry selected when OK was pressed; empty otherwise.
  char chosenName[256] = {};
  // The state of check box 1007 "Don't show this again".
  int dontShowAgain = 0;

 private:
  void ListPreferenceSets();
  void ListColorFiles();
  void NoteReadOnly(int index);

  int m_mode;
  std::string m_prompt = "Please select from the following list of Environments (Personal Preferences)";
  std::vector<std::string> m_entries;
  std::vector<bool> m_readOnly;  // the item data of the preference-set entries
  int m_preselected = -1;
  std::string m_note;
  bool m_checkBoxShown = true;
};

struct EnvironmentChoice {
  std::string chosenName;
  int dontShowAgain = 0;
};

// Shows the chooser modally in the given mode; the chosen name is empty when nothing was chosen.
EnvironmentChoice RunEnvironmentChooser(int mode);

}  // namespace quorra
