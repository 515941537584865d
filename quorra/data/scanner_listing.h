#pragma once
// The scanner listing: when the preference file names a scanner calibration file that is not in
// "Hardware/", the operator picks another scanner of the same kind from the files that are there.
// The dialog's logic lives here; it reaches the screen through a back-end, the Qt window in the
// program and a scripted one in tests.
#include <string>
#include <vector>

namespace quorra {

class CScannerListDlg {
 public:
  std::string extension;      // the kind to list: "STM" or "AFM"
  std::string message;        // shown across the top
  char chosenName[256] = {};  // the selected file's name without its extension; empty for none

  // Shows the dialog modally; 1 for OK, 2 for Cancel.
  int DoModal();

  // The names (with extension) of the files "Hardware/*.<extension>", extension compared without
  // regard to case, in name order.
  std::vector<std::string> ListScannerFiles() const;
  // What closing the dialog keeps: the selected entry's name without an extension of up to
  // three characters, or nothing when no entry is selected.
  void TakeSelection(const std::vector<std::string>& entries, int selected);
};

extern CScannerListDlg g_scannerListDlg;

class ScannerListBackEnd {
 public:
  virtual ~ScannerListBackEnd() = default;
  // Shows the message and the entries; returns 1 (OK) or 2 (Cancel) and the selected row in
  // `selected` (-1 for none).
  virtual int Run(const std::string& message, const std::vector<std::string>& entries, int& selected) = 0;
};

// Records what each dialog showed and answers from a queue; with the queue empty it cancels.
class TestScannerListBackEnd : public ScannerListBackEnd {
 public:
  struct Reply {
    int result;
    int selected;
  };
  int Run(const std::string& message, const std::vector<std::string>& entries, int& selected) override;
  std::vector<Reply> replies;
  std::vector<std::string> messages;
  std::vector<std::vector<std::string>> shownEntries;
};

// The installed back-end; nullptr restores the built-in one, which cancels every dialog.
void InstallScannerListBackEnd(ScannerListBackEnd* backEnd);

// The preference file's question: the chosen scanner name, empty when cancelled or none chosen.
std::string ChooseScanner(const std::string& message, const char* extension);

}  // namespace quorra
