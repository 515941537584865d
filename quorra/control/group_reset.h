#pragma once
// Dissolving every buffer group of the live bank.
namespace quorra {

// Every live buffer becomes its own group with buffer 0's resolution: the live settings' grouping
// fields are reset (uniform groups, no bias series), buffers 1 to 29 take buffer 0's column count
// as columns and rows, buffer i gets group id i; then the buffer count is limited to the sample
// memory and aligned to the group size.
void ResetBufferGroups();

}  // namespace quorra
