// The DSP modules of a USB controller each run a program from their own flash memory. While a USB
// connection opens, the host compares each module's firmware version with the module's file in the
// firmware folder and reloads the modules whose file differs, over the ordinary word stream.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "controller.h"

namespace {

void ModuleWaitMs(int ms)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Host commands of the module firmware operations.
enum : int32_t {
  kModuleErase = 1,
  kModuleUpload = 2,
  kModuleRun = 3,
  kModuleQuery = 4,
};
// Replies that carry the module table.
constexpr int32_t kReplyModuleTable = 162;
constexpr int32_t kReplyModuleTableSize = 163;
// The table body: a word not used, the header word, the count, three words per module, padding.
constexpr int32_t kTableBodyHead = 3;
// Far above any table of ten modules; a larger size is a corrupt reply that could never arrive
// whole in the receive ring.
constexpr int32_t kTableBodyMax = 4096;
constexpr int kQueryRounds = 50;
constexpr int kQueryRoundMs = 10;
constexpr int kStandbyCommands = 17;
constexpr int32_t kPacketWords = 32;
constexpr int32_t kPacketDataWords = kPacketWords - 3;
constexpr size_t kPacketBytes = kPacketDataWords * 4;

// A module file: its version (the first 4 bytes, low byte first) read, positioned at the program.
struct ModuleFile {
  std::FILE* file = nullptr;
  uint32_t version = 0;

  explicit ModuleFile(const char* path)
  {
    file = std::fopen(path, "rb");
    unsigned char bytes[4];
    if (file != nullptr && std::fread(bytes, 1, 4, file) != 4) Close();
    if (file != nullptr) {
      version = bytes[0] | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
    }
  }
  ~ModuleFile() { Close(); }
  ModuleFile(const ModuleFile&) = delete;
  ModuleFile& operator=(const ModuleFile&) = delete;
  void Close()
  {
    std::FILE* open = file;
    file = nullptr;
    if (open != nullptr) std::fclose(open);
  }
};

}  // namespace

int32_t CController::SendFailure() const
{
  if (status.load() != ceOK) return status.load();
  return threadRunning.load(std::memory_order_acquire) ? ceOK : ceNotOpen;
}

void CController::ShowText(const char* text)
{
  char shown[64];
  std::snprintf(shown, sizeof shown, "%s", text);
  progress.SetText(shown);
}

int32_t CController::VXBootDSP()
{
  // The module table arrives through the receive ring, which the worker thread fills only while
  // data is enabled; a connection opened again after data was disabled would otherwise never see
  // it. The caller's setting is kept for after the check.
  struct DataForTheCheck {
    CController& connection;
    const bool enabled = connection.DataEnabled();
    explicit DataForTheCheck(CController& c) : connection(c) { connection.SetDataEnabled(true); }
    ~DataForTheCheck() { connection.SetDataEnabled(enabled); }
  } data(*this);
  ShowText("Booting controller, please wait.");
  // The controller stops sending data, so that only the module table follows the query.
  for (int i = 0; i < kStandbyCommands; ++i) SuspendController();
  for (int i = 0; i < 2; ++i) {
    ModuleWaitMs(100);
    SkipReceiveBufferData(ReceiveBufferLongsUsed());
  }
  progress.StepIt(100);

  ModuleTable table{};
  const int32_t query = VXquery_master(table);
  if (query != ceOK) return query;

  const int32_t run[2] = {kModuleRun, 0};
  for (uint32_t i = 0; i < table[1]; ++i) {
    const uint32_t* entry = table + 2 + 3 * i;
    const int32_t module = static_cast<int32_t>(entry[0]);
    progress.StepIt(100);
    char name[24];
    std::snprintf(name, sizeof name, "%04i.bin", module);
    std::string path;
    // A path too long to open counts as a missing file.
    const bool named = FirmwareFile(name, path) == ceOK;
    ModuleFile file(named ? path.c_str() : "");
    if (file.file == nullptr) {
      // The controller goes on with the firmware it has.
      SendBuffer(run, sizeof run);
      return ceFirmwareMissing;
    }
    if (file.version == entry[2]) continue;
    file.Close();
    ShowText("Updating firmware, please wait.");
    const int32_t erased = VXEraseFlash(module);
    if (erased != ceOK) return erased;
    const int32_t uploaded = VXUploadFlash(module, path.c_str());
    if (uploaded != ceOK) return uploaded;
  }
  SendBuffer(run, sizeof run);
  return SendFailure();
}

int32_t CController::VXquery_master(ModuleTable& table)
{
  const int32_t query[1] = {kModuleQuery};
  SendBuffer(query, sizeof query);

  int32_t code = 0;
  bool haveCode = false;
  int32_t total = 0;
  bool haveTotal = false;
  bool ready = false;
  for (int round = 0; round < kQueryRounds && !ready; ++round) {
    ModuleWaitMs(kQueryRoundMs);
    for (bool progressed = true; progressed && !ready;) {
      progressed = false;
      if (!haveCode && ReceiveBufferLongsUsed() > 0) {
        code = GetReceiveBufferData();
        haveCode = true;
        progressed = true;
      }
      if (!haveCode) break;
      if (code == kReplyModuleTableSize && ReceiveBufferLongsUsed() >= 2) {
        total = GetReceiveBufferData();
        haveTotal = true;
        haveCode = false;
        progressed = true;
        // A body that cannot hold its own head, or that the ring could never hold, is refused now.
        if (total < kTableBodyHead || total > kTableBodyMax) return ceRange;
      } else if (code == kReplyModuleTable && !haveTotal) {
        // Without its size the table cannot be read; the word is dropped.
        haveCode = false;
        progressed = true;
      } else if (code == kReplyModuleTable && ReceiveBufferLongsUsed() >= total) {
        ready = true;
      }
    }
  }
  if (!ready) return status.load() != ceOK ? status.load() : ceBusy;

  SkipReceiveBufferData(1);
  const uint32_t header = static_cast<uint32_t>(GetReceiveBufferData());
  const uint32_t count = static_cast<uint32_t>(GetReceiveBufferData());
  int32_t taken = kTableBodyHead;
  // The host's table holds ten modules, and the entries must lie inside the body.
  const bool fits =
      count <= static_cast<uint32_t>(kMaxModules) && static_cast<int32_t>(count) * 3 + kTableBodyHead <= total;
  if (fits) {
    table[0] = header;
    table[1] = count;
    for (uint32_t i = 0; i < count * 3; ++i) table[2 + i] = static_cast<uint32_t>(GetReceiveBufferData());
    taken += static_cast<int32_t>(count) * 3;
  }
  // The whole reply is taken, so nothing of it is left to be read as another reply.
  SkipReceiveBufferData(total - taken);
  return fits ? ceOK : ceRange;
}

int32_t CController::VXEraseFlash(int32_t module)
{
  ModuleWaitMs(50);
  const int32_t erase[2] = {kModuleErase, module};
  SendBuffer(erase, sizeof erase);
  return SendFailure();
}

int32_t CController::VXUploadFlash(int32_t module, const char* path)
{
  ModuleFile file(path);
  if (file.file == nullptr) return ceFirmwareMissing;
  for (;;) {
    int32_t packet[kPacketWords] = {};
    const size_t got = std::fread(packet + 3, 1, kPacketBytes, file.file);
    if (std::ferror(file.file)) return ceFirmwareMissing;
    if (got == 0) break;
    packet[0] = kModuleUpload;
    packet[1] = module;
    // A last partial word still travels in the packet.
    packet[2] = static_cast<int32_t>(got / 4);
    SendBuffer(packet, sizeof packet);
    const int32_t failure = SendFailure();
    if (failure != ceOK) return failure;
    progress.StepIt(1);
    if (got < kPacketBytes) break;
  }
  return ceOK;
}
