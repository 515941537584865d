#pragma once
// What every fuzz target needs: boxes answered without a window, and the input written to a file
// for the readers that take a path.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/message_service.h"

namespace quorra_fuzz {

// Answers every box as Enter would, without keeping the texts.
class QuietMessages : public quorra::MessageService {
 public:
  int Show(const quorra::MessageBoxRequest& request) override { return quorra::DefaultResult(request); }
};

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

}  // namespace quorra_fuzz
