// The in-program IEEE-1394 driver. Its link layer has no transport: a send goes nowhere and
// every read fails, so the operations above it run as on a link that never answers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/progress_dlg.h"
#include "app/services.h"
#include "control/drivers/in_program_drivers.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"

namespace quorra {

namespace {
constexpr int32_t kFireWireRingWords = 16384;
// 112 bytes are 28 words: the count word and the 27 data words it can announce.
constexpr int32_t kReplyBlockBytes = 112;
constexpr int32_t kReplyBlockWords = 27;

// Returning 0 from a read counts as failure everywhere in this driver, so the block's contents are
// never used as a reply.
class EmptyLink : public CFireWireDriver::Link {
 public:
  int32_t SendBlock(const uint32_t*, int32_t) override { return 0; }
  int32_t ReadBlock(uint8_t*, int32_t, uint32_t, uint32_t, int32_t) override { return 0; }
};
EmptyLink g_emptyLink;

uint32_t WordAt(const uint8_t* p)
{
  // The lowest byte comes first, so bytes 70 00 00 00 (hex) give 112. The top byte is made
  // unsigned before the shift, since a value of 0x80 or more would otherwise reach the sign bit of
  // an int.
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}
}  // namespace

CFireWireDriver g_fireWireDriver;

CFireWireDriver::CFireWireDriver(DriverClock& clock)
    : WordStreamDriver(clock, false, kFireWireRingWords), link(&g_emptyLink)
{}

void CFireWireDriver::SetLink(Link* l)
{
  // Null puts the empty link back, so link is never null and its users need no check. The pointer
  // is kept, so the object must live until another is set.
  link = l ? l : &g_emptyLink;
}

int32_t CFireWireDriver::Initialize(WindowHandle mainWindow)
{
  ResetCommonState();
  reserved[0] = reserved[1] = 0;
  RingReset();
  window = mainWindow;
  devicePath = "/dev/fw1";
  retry = 0;
  return 1;
}

int32_t CFireWireDriver::SendBlock(const uint32_t* words, int32_t count)
{
  // The link counts bytes, the callers count words.
  return link->SendBlock(words, count * 4);
}

bool CFireWireDriver::RefillOnce()
{
  // Tested before the read, because RingAppend drops words that find no room and the block has by
  // then been taken from the link. With 112 free words nothing is read, with 113 a block is.
  if (RingFree() <= kReplyBlockWords + 85) return false;  // more than 112 free words
  uint8_t block[kReplyBlockBytes] = {};
  if (!link->ReadBlock(block, kReplyBlockBytes, 0xFFFFFFFFu, kReplyAddress, retry)) return false;
  // The block's first word counts the words that follow, at most 27.
  const uint32_t count = std::min<uint32_t>(WordAt(block), kReplyBlockWords);
  // The + 1 steps over the count word: i = 0 reads bytes 4 to 7.
  for (uint32_t i = 0; i < count; ++i) RingAppend(WordAt(block + 4 * (i + 1)));
  return true;
}

void CFireWireDriver::ProcessReplies()
{
  // The result is ignored, since words from earlier rounds may still wait in the ring when no new
  // block arrives.
  RefillOnce();
  HandleRingReplies(false, true);
}

// Reads the status up to 101 times, 100 ms apart, so it sleeps about ten seconds at most. Status 0
// means ready; a positive one means wait, and if it lasts to the end the result is 0 without a
// warning.
int32_t CFireWireDriver::WaitControllerReady()
{
  if (g_viewMode.load() != 0) return 1;
  for (int read = 0; read <= 100; ++read) {
    if (read > 0) Clock().Sleep(100);
    uint8_t bytes[4] = {};
    const bool ok = link->ReadBlock(bytes, 4, 0xFFFFFFFFu, kStatusAddress, retry) != 0;
    const int32_t status = static_cast<int32_t>(WordAt(bytes));
    // One failed read or negative status ends the wait at once. It also sets view mode, so the
    // next call returns 1 without touching the link.
    if (!ok || status < 0) {
      g_viewMode = 1;
      ShowWarning(nullptr, "wait_for_controller_ready returned fault");
      return 0;
    }
    if (status == 0) return 1;
  }
  return 0;
}

uint16_t CFireWireDriver::QueryFirmwareVersion()
{
  uint8_t bytes[4] = {};
  // A failed read gives 65535, which callers must tell apart from a version.
  if (!link->ReadBlock(bytes, 4, 0xFFFFFFFFu, kVersionAddress, retry)) return static_cast<uint16_t>(-1);
  return static_cast<uint16_t>(WordAt(bytes));
}

int32_t CFireWireDriver::QueryMaster(void* moduleTable)
{
  uint32_t* table = static_cast<uint32_t*>(moduleTable);
  // The table must hold at least 256 bytes, that is 64 words; a null table is not cleared.
  if (table) std::memset(table, 0, 256);
  // One reply block a round; the query shows nothing on the status line.
  return QueryModules(
      table,
      [this] {
        uint8_t block[kReplyBlockBytes] = {};
        if (!link->ReadBlock(block, kReplyBlockBytes, 0xFFFFFFFFu, kReplyAddress, retry)) return false;
        const uint32_t count = std::min<uint32_t>(WordAt(block), kReplyBlockWords);
        for (uint32_t i = 0; i < count; ++i) RingAppend(WordAt(block + 4 * (i + 1)));
        return true;
      },
      [](const char*) {});
}

void CFireWireDriver::ProgramFlash(const char* primary, int32_t primarySector, const char* secondary,
                                   int32_t secondarySector, const char* tertiary, int32_t tertiarySector)
{
  // Data stays off while the flash is written and comes back on at the end, whether or not the
  // writing succeeded.
  DisableData();
  if (!g_progressDlg.IsCreated()) g_progressDlg.Create(window);
  g_progressDlg.ShowWindow(true);
  g_progressDlg.SetPos(0);
  g_progressDlg.SetStep(1);
  g_progressDlg.SetRange(0, 300);
  g_progressDlg.SetWindowText("Programming FLASH EPROM ... Please Wait !");
  // Success leaves the last status readable for two seconds before the window goes.
  if (WriteFlash(primary, primarySector, secondary, secondarySector, tertiary, tertiarySector)) {
    Clock().Sleep(2000);
    g_progressDlg.ShowWindow(false);
  }
  EnableData();
}

// Erases the sectors for all files first, then programs primary, secondary and tertiary in that
// order. The first failure returns 0 and leaves the later files unwritten.
int32_t CFireWireDriver::WriteFlash(const char* primary, int32_t primarySector, const char* secondary,
                                    int32_t secondarySector, const char* tertiary, int32_t tertiarySector)
{
  const std::string p = primary ? primary : "", s = secondary ? secondary : "", t = tertiary ? tertiary : "";
  // All three files come from the program folder itself.
  std::FILE* file = OpenPrimaryAndErase(ProgramFile("", p.c_str()), p, primarySector);
  if (!file) return 0;
  // Closes the file on each of the returns below.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closePrimary(file, std::fclose);
  // Each further file gets two sectors erased: sector 4 clears 4 and 5. One without a sector or a
  // name is passed over.
  for (const auto& [sector, name] : {std::pair{secondarySector, s}, std::pair{tertiarySector, t}})
    if (sector > 0 && !name.empty()) {
      EraseFlashSector(sector);
      EraseFlashSector(sector + 1);
    }
  g_progressDlg.SetStatusText(FormatC("Programming %s into sector %x...", p.c_str(), primarySector).c_str());
  // A sector spans 0x10000 addresses, so sector 2 starts at 0x20000.
  if (!SendRawFlash(file, static_cast<uint32_t>(primarySector) * 0x10000u)) return 0;
  // The further files: raw when the name says "bin", else text behind its line count.
  auto program = [this](const std::string& name, int32_t sector, const char* role) -> int32_t {
    std::FILE* f = name.empty() ? nullptr : std::fopen(ProgramFile("", name.c_str()).c_str(), "rb");
    if (!f) {
      ShowWarning(nullptr, FormatC("FLASH program: file %s (%s) not found", name.c_str(), role).c_str());
      return 0;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> close(f, std::fclose);
    // The letters count anywhere in the name, so bin_a.dat goes raw as well.
    if (name.find("bin") == std::string::npos) return SendCountedHexFlash(f, name, sector);
    g_progressDlg.SetStatusText(FormatC("Programming %s into sector %x...", name.c_str(), sector).c_str());
    return SendRawFlash(f, static_cast<uint32_t>(sector) * 0x10000u);
  };
  // The secondary file is required, and an empty name fails here; the tertiary is skipped when it
  // has no sector or no name.
  if (!program(s, secondarySector, "secondary")) return 0;
  if (tertiarySector > 0 && !t.empty() && !program(t, tertiarySector, "tertiary")) return 0;
  // Comes last, so the mark is made only after every requested file has been programmed.
  if (primarySector == 2) MarkSectorTwo();
  return 1;
}

}  // namespace quorra
