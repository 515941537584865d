#pragma once
// The steps start-up has run, in order, so that tests can compare the order with the one the
// program must keep. Recording costs a string per step and happens once per run.
#include <string>
#include <vector>

namespace quorra {

void TraceStartupStep(const char* step);
const std::vector<std::string>& StartupTrace();
void ClearStartupTrace();

}  // namespace quorra
