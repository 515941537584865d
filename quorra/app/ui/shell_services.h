#pragma once
// The main window's side of the shell's services: registered once the main window exists.
namespace quorra {

void InstallShellServices();

}  // namespace quorra
