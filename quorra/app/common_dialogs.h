#pragma once
// Reset of the common small dialogs' long-lived instances, so that tests start clean: members
// back to their start values and the modeless windows forgotten.
namespace quorra {

void ResetCommonDialogs();

}  // namespace quorra
