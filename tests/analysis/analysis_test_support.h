#pragma once
// Live buffers backed by the test's own sample vectors, and a recording message service.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/fourier_filter.h"
#include "data/buffer_banks.h"
#include "platform/message_service.h"

namespace quorra::test {

class AnalysisBuffers : public ::testing::Test {
 protected:
  void SetUp() override
  {
    InitBufferRecords();
    StoreBufferCount(MaxBuffers);
    ResetBufferSpectra();
  }
  void TearDown() override
  {
    // The samples are the test's own: the bank code must not free them.
    for (int b = 0; b < MaxBuffers; ++b) {
      BufferAt(b).samples = nullptr;
      BufferAt(b).samples_handle = nullptr;
    }
    ResetBufferSpectra();
    InitBufferRecords();
  }
  // Buffer b with the given samples, fully scanned, in a group of its own.
  BufferRecord& Fill(int b, int32_t columns, int32_t rows, std::vector<uint16_t> samples)
  {
    storage_[b] = std::move(samples);
    storage_[b].resize(size_t(columns) * size_t(rows));
    BufferRecord& r = BufferAt(b);
    r.samples = storage_[b].data();
    r.samples_handle = nullptr;
    r.samples_x = columns;
    r.samples_y = rows;
    StoreValidCount(r, columns * rows);
    r.Group_id = 100 + b;
    r.on_screen = 0;
    r.scan_dir = 0;
    r.filter_history_index = 0;
    return r;
  }
  std::vector<uint16_t>& Samples(int b) { return storage_[b]; }
  std::vector<std::string> BoxTexts() const
  {
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : boxes_.Boxes()) texts.push_back(box.text);
    return texts;
  }

  TestMessageService boxes_;
  ScopedMessageService scoped_{boxes_};
  std::vector<uint16_t> storage_[MaxBuffers];
};

}  // namespace quorra::test
