// Feeds arbitrary bytes to the data file reader as a one-file binary file, a one-file text file
// or a split set, through the same entry the open command uses. Any crash, hang or leak is a fault.
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "data/buffer_banks.h"
#include "data/comments_text.h"
#include "data/data_file.h"
#include "fuzz_support.h"
#include "platform/message_service.h"

namespace {

using quorra_fuzz::WriteFile;

std::string Folder()
{
  static const std::string folder = quorra_fuzz::MakeProcessFolder("quorra_fuzz", {});
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  quorra_fuzz::QuietenMessages();
  using namespace quorra;

  InitBufferRecords();
  for (int b = 0; b < MaxBuffers; ++b) {
    g_bufferTable[b]->samples_y = 16;
    g_bufferTable[b]->samples_x = 16;
  }
  StoreBufferCount(30);
  AllocateBufferMemory();
  ClearComments();

  // The first byte chooses the form; the rest is the file.
  const uint8_t form = quorra_fuzz::TakeFormByte(data, size);
  const std::string base = Folder() + "case";
  for (const char* ext : {".stp", ".dat", ".STD", ".TXT"}) std::remove((base + ext).c_str());
  WriteFile(base + ((form & 1) ? ".dat" : ".stp"), data, size);
  if (form & 2) WriteFile(base + ".STD", data, size);
  if (form & 4) WriteFile(base + ".TXT", data, size);

  int first = 0;
  int last = 0;
  DataFileEngine(nullptr, kLoadDataFile, first, last, (form & 8) == 0, (form & 16) != 0, g_bufferTable, g_scanSettings,
                 "", Folder().c_str(), "case", (form & 32) ? (form >> 6) : -1);
  return 0;
}
