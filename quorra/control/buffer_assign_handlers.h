#pragma once
// The Buffer Assignment window's group list and buffer tabs, and its "Scripted Scan" button:
// the choices they make, for the window to show.
#include <string>
#include <vector>

namespace quorra {

// The first buffer of the k-th group, walking the groups from buffer 0.
int FirstBufferOfGroup(int k);

// Group list (control 1558), selection k: makes the group's first buffer current and gives the
// labels of the rebuilt buffer tabs ("#1", "#2", ... one per buffer of the current group).
// A selection outside 0 .. buffer count - 1 changes nothing and gives no labels.
std::vector<std::string> OnGroupSelected(int k);

// Buffer tabs (control 1351), tab selected while the group list shows k.
void OnBufferTabSelected(int k, int tab);

// The labels of the buffer tabs of the current group.
std::vector<std::string> BufferTabLabels();

}  // namespace quorra
