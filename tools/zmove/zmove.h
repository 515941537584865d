#pragma once
// Carrying out the installation batch ("zmove.bat") that the program writes at exit: its cd line,
// the moves of old files into "backup\" and of new ones from "updates\" into place, and the programs
// the update delivered. Copies into the system folder and registrations have no meaning here; they
// are reported and passed over. No line reaches a shell: a program runs only when this batch moved
// it into the program folder, with its arguments as a list.
#include <string>
#include <vector>

namespace quorra {

struct InstallOutcome {
  bool ok = false;
  std::vector<std::string> report;  // one line per step, failures included
};

// Carries out the batch text. When a move fails, the moves already made are undone, so the old files
// stay in place, and no program is run.
InstallOutcome CarryOutInstallBatch(const std::string& batch);

// The report the next start shows: "Updates/zmove.log" below the program folder.
inline constexpr const char* kInstallReportName = "Updates/zmove.log";

}  // namespace quorra
