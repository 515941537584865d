// Writes and reads one-file binary data files of 30 buffers of 256 x 256 and of 8 buffers of
// 512 x 512, beside a plain write and read of the same number of bytes in the same run. Engine
// and plain copy alternate round by round, and medians are compared, so that load on the machine
// touches both alike.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "data/buffer_banks.h"
#include "data/comments_text.h"
#include "data/data_file.h"
#include "platform/message_service.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
  return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Plain stdio write and read of the block; `read` receives the time of the read alone.
double PlainCopy(const std::string& path, std::vector<char>& block, double& read)
{
  const auto t0 = Clock::now();
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(block.data(), 1, block.size(), f);
  std::fclose(f);
  const auto t1 = Clock::now();
  f = std::fopen(path.c_str(), "rb");
  const size_t n = std::fread(block.data(), 1, block.size(), f);
  std::fclose(f);
  if (n != block.size()) std::fprintf(stderr, "short plain read\n");
  const auto t2 = Clock::now();
  read = Seconds(t2 - t1);
  return Seconds(t2 - t0);
}

void Run(const std::string& folder, int buffers, int size, int runs)
{
  using namespace quorra;
  InitBufferRecords();
  for (int b = 0; b < MaxBuffers; ++b) g_bufferTable[b]->samples_y = g_bufferTable[b]->samples_x = size;
  StoreBufferCount(MaxBuffers);
  AllocateBufferMemory();
  for (int b = 0; b < buffers; ++b) {
    for (int i = 0; i < size * size; ++i) g_bufferTable[b]->samples[i] = static_cast<uint16_t>(i * 7 + b);
  }
  SetCommentsText("benchmark");
  int first = 0;
  int last = buffers - 1;
  DataFileEngine(nullptr, kSaveOneFile, first, last, true, false, g_bufferTable, g_scanSettings, "", folder.c_str(),
                 "bench", -1);
  std::vector<char> block(std::filesystem::file_size(folder + "bench.STP"), 'x');

  std::vector<double> engine, writes, reads, plain, plainReads;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = Clock::now();
    const int saved = DataFileEngine(nullptr, kSaveOneFile, first, last, true, false, g_bufferTable, g_scanSettings, "",
                                     folder.c_str(), "bench", -1);
    const auto t1 = Clock::now();
    const int loaded = DataFileEngine(nullptr, kLoadDataFile, first, last, true, false, g_bufferTable, g_scanSettings,
                                      "", folder.c_str(), "bench", -1);
    const auto t2 = Clock::now();
    if (!saved || !loaded || last != buffers - 1) std::fprintf(stderr, "engine failed\n");
    engine.push_back(Seconds(t2 - t0));
    writes.push_back(Seconds(t1 - t0));
    reads.push_back(Seconds(t2 - t1));
    double plainRead = 0;
    plain.push_back(PlainCopy(folder + "plain.bin", block, plainRead));
    plainReads.push_back(plainRead);
  }
  const double e = Median(engine);
  const double p = Median(plain);
  std::printf(
      "%2d buffers of %3d x %3d (%7zu bytes): engine write+read %6.2f ms (write %.2f, read %.2f), "
      "plain write+read %6.2f ms, ratio %.2f (medians of %d)\n",
      buffers, size, size, block.size(), e * 1e3, Median(writes) * 1e3, Median(reads) * 1e3, p * 1e3, e / p, runs);
  std::printf("   read alone: engine %6.2f ms, plain %6.2f ms, ratio %.2f\n", Median(reads) * 1e3,
              Median(plainReads) * 1e3, Median(reads) / Median(plainReads));
  FreeBufferMemory();
}

}  // namespace

// The files go to a folder under the one named on the command line, /tmp by default (name a
// tmpfs such as /dev/shm to leave the disk out of the figures).
int main(int argc, char** argv)
{
  quorra::TestMessageService quiet;
  quorra::InstallMessageService(&quiet);
  const std::string under = argc > 1 ? argv[1] : "/tmp";
  const std::string folder = under + "/quorra_data_bench_" + std::to_string(::getpid()) + "/";
  std::filesystem::create_directories(folder);
  Run(folder, 30, 256, 41);
  Run(folder, 8, 512, 41);
  std::filesystem::remove_all(folder);
  quorra::InstallMessageService(nullptr);
  return 0;
}
