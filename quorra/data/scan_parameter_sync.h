#pragma once
// Keeping the buffers of a group scanning alike.
namespace quorra {

// Copies the scan parameters of each live buffer to the next buffer when both carry the same
// Group_id.
void SyncGroupScanParameters();

}  // namespace quorra
