#pragma once
// A recording controller that also records the controller switches (DefineBoolParameter), which
// the scan and save code flips, and counts calls.
#include <algorithm>
#include <string>

#include "buffer_test_support.h"

namespace quorra::test {

class SwitchRecordingController : public RecordingController {
 public:
  void DefineBoolParameter(int32_t id, int32_t value) override
  {
    calls.push_back("DefineBoolParameter " + std::to_string(id) + " " + std::to_string(value));
  }
  int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
};

}  // namespace quorra::test
