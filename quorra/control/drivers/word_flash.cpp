// Module firmware and flash programming packets shared by the word-stream drivers.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/progress_dlg.h"
#include "control/drivers/in_program_drivers.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"

namespace quorra {

int32_t WordStreamDriver::StartFirmware()
{
  Send({3, 0});
  return 0;
}

// The 0 means only that the command was handed over; nothing here waits for the erase to finish.
int32_t WordStreamDriver::EraseFlash(int32_t module)
{
  Clock().Sleep(50);
  Send({1, static_cast<uint32_t>(module)});
  return 0;
}

// Takes the first four bytes off the file without sending them. A file shorter than that sends
// nothing and still returns 0; one that cannot be opened returns -3.
int32_t WordStreamDriver::UploadFlash(int32_t module, const char* path)
{
  Clock().Sleep(50);
  std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) return -3;
  uint8_t version[4];
  if (std::fread(version, 1, 4, file) == 4) {
    // 128-byte packets of at most 116 file bytes; a read of nothing sends nothing.
    for (;;) {
      uint8_t bytes[116] = {};
      const size_t got = std::fread(bytes, 1, sizeof bytes, file);
      if (got == 0) break;
      std::vector<uint32_t> packet(32, 0u);
      packet[0] = 2;
      packet[1] = static_cast<uint32_t>(module);
      // The count is in words, so a last read of 40 bytes gives 10. The packet keeps its full 32
      // words, with zeros after the data.
      packet[2] = static_cast<uint32_t>(got / 4);
      std::memcpy(&packet[3], bytes, sizeof bytes);
      Send(packet);
      if (got < sizeof bytes) break;
    }
  }
  std::fclose(file);
  return 0;
}

// The ring must stand at the 162 word. After it come one skipped word, the two leading table words
// and three words per module.
void WordStreamDriver::TakeModuleTable(uint32_t* table)
{
  RingTake();  // 162
  RingTake();
  const uint32_t first = RingTake();
  const uint32_t modules = RingTake();
  if (table) {
    table[0] = first;
    table[1] = modules;
  }
  // The table holds 64 words: the two leading words and at most 20 modules of three.
  for (uint32_t m = 0; m < modules && RingWaiting() >= 3; ++m)
    for (int k = 0; k < 3; ++k) {
      const uint32_t w = RingTake();
      if (table && m < 20) table[2 + 3 * m + k] = w;
    }
  RingReset();
}

// Returns 0 with the table filled, -1 when a read round fails and -2 when no full reply came in
// 100 rounds, at least 5 seconds.
int32_t WordStreamDriver::QueryModules(uint32_t* table, const std::function<bool()>& readRound,
                                       const std::function<void(const char*)>& status)
{
  status("QUERY MASTER, waiting ...");
  Clock().Sleep(500);
  Send({4, 0});
  // Drops old words so that they cannot be taken for the answer; replies enter the ring only
  // through readRound below.
  RingReset();
  uint32_t expected = 0;
  bool complete = false;
  for (int round = 0; round < 100 && !complete; ++round) {
    Clock().Sleep(50);
    if (!readRound()) return -1;
    if (RingWaiting() >= 2 && RingPeek() == 163) {
      RingTake();
      expected = RingTake();
      status("REPLY_INFOSIZE received.");
      Clock().Sleep(500);
    }
    // The size from the 163 reply must be exceeded before the table is taken: with 20 expected, 21
    // words must wait. This keeps a half-arrived table in the ring for another round.
    if (RingWaiting() > 0 && RingPeek() == 162 && static_cast<uint32_t>(RingWaiting()) > expected) complete = true;
  }
  if (!complete) {
    status("QUERY MASTER returns -2");
    Clock().Sleep(500);
    return -2;
  }
  TakeModuleTable(table);
  status("REPLY_INFO received.");
  Clock().Sleep(500);
  return 0;
}

uint32_t WordStreamDriver::FlashCode(uint32_t address) const
{
  // The FireWire controller takes program packets above its first megabyte with another code.
  if (usb) return 17;
  // The limit itself still belongs to the lower range: sector 16 starts at 0x100000 and gets 76,
  // sector 17 gets 17.
  return address <= 0x100000u ? 76u : 17u;
}

// Blocks for ten seconds after the command instead of waiting for a reply, and moves the bar 20
// steps. Erasing four sectors thus takes 40 seconds.
void WordStreamDriver::EraseFlashSector(int32_t sector)
{
  const uint32_t address = static_cast<uint32_t>(sector) * 0x10000u;
  g_progressDlg.SetStatusText(FormatC("Erasing sector %x", sector).c_str());
  Send({FlashCode(address), 'F', address});
  for (int i = 0; i < 10; ++i) {
    g_progressDlg.StepIt();
    g_progressDlg.StepIt();
    Clock().Sleep(1000);
  }
}

std::FILE* WordStreamDriver::OpenPrimaryAndErase(const std::string& path, const std::string& name, int32_t sector)
{
  // The file is opened before anything is erased, so a wrong name leaves the flash as it was. The
  // caller must close the returned file.
  std::FILE* file = name.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  if (!file) {
    ShowWarning(nullptr, FormatC("FLASH program aborted: file %s (primary) not found", name.c_str()).c_str());
    return nullptr;
  }
  EraseFlashSector(sector);
  EraseFlashSector(sector + 1);
  // Sector 0 therefore clears sectors 0, 1 and 3.
  if (sector == 0) EraseFlashSector(3);
  return file;
}

int32_t WordStreamDriver::SendRawFlash(std::FILE* file, uint32_t address)
{
  for (;;) {
    Clock().Sleep(4);
    uint8_t bytes[32] = {};
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    if (got > 0) {
      std::vector<uint32_t> packet = {FlashCode(address), 'G', address, static_cast<uint32_t>(got)};
      for (int i = 0; i < 8; ++i) {
        // The bytes of each pair change places.
        const uint8_t* q = bytes + 4 * i;
        // File bytes 11 22 33 44 become the word 0x33441122. Eight words are always sent, and the
        // fourth header word tells how many bytes are real.
        packet.push_back(static_cast<uint32_t>(q[1] | q[0] << 8 | q[3] << 16) | static_cast<uint32_t>(q[2]) << 24);
      }
      if (!Send(packet)) {
        // This packet's bytes and every byte after them stay unsent.
        const long unsentFrom = std::ftell(file) - static_cast<long>(got);
        std::fseek(file, 0, SEEK_END);
        const long unsent = std::ftell(file) - unsentFrom;
        ShowWarning(nullptr, FormatC("T #BYTES NOT TRANSFERRED: %d", static_cast<int>(unsent)).c_str());
        return 0;
      }
      // Steps once for each 1 KiB boundary crossed, which is every 32 full packets.
      if ((address + got) / 1024 != address / 1024) g_progressDlg.StepIt();
      address += static_cast<uint32_t>(got);
    }
    // A file whose length is a multiple of 32 ends on one more read that returns nothing and sends
    // nothing.
    if (got < sizeof bytes) return 1;
  }
}

// Each line supplies one 16-bit word, and up to 16 of them share a packet. The address moves on by
// two bytes per word.
int32_t WordStreamDriver::SendHexFlash(std::FILE* file, uint32_t address, int32_t lines, bool padTo48)
{
  for (int32_t done = 0; done < lines;) {
    const int32_t n = std::min<int32_t>(16, lines - done);
    uint16_t words[16] = {};
    for (int32_t i = 0; i < n; ++i)
      if (!ReadHexWord(file, words[i])) {
        ShowWarning(nullptr, "FLASH: attempting to read past eof");
        return 0;
      }
    std::vector<uint32_t> packet = {FlashCode(address), 'G', address, static_cast<uint32_t>(2 * n)};
    for (int i = 0; i < 8; ++i) packet.push_back(static_cast<uint32_t>(words[2 * i] | words[2 * i + 1] << 16));
    // Five words give a byte count of 10 and three data words, so the packet is cut to 7 words;
    // padded, it stays at 12 words, or 48 bytes.
    if (!padTo48) packet.resize(4 + static_cast<size_t>((n + 1) / 2));
    Clock().Sleep(4);
    Send(packet);
    address += static_cast<uint32_t>(2 * n);
    done += n;
  }
  return 1;
}

int32_t WordStreamDriver::SendCountedHexFlash(std::FILE* file, const std::string& name, int32_t sector)
{
  const uint32_t address = static_cast<uint32_t>(sector) * 0x10000u;
  g_progressDlg.SetStatusText(FormatC("Programming %s into sector %x...", name.c_str(), sector).c_str());
  const int32_t lines = CountLines(file);
  // The sector's first four bytes hold the line count and the image follows: for sector 5 the
  // count is at 0x50000 and the words start at 0x50004.
  Send({FlashCode(address), 'G', address, 4, static_cast<uint32_t>(lines)});
  return SendHexFlash(file, address + 4, lines, true);
}

void WordStreamDriver::MarkSectorTwo()
{
  Clock().Sleep(4);
  // 0x3FFFC is the last word of sector 3, which is erased together with a primary sector 2.
  Send({FlashCode(0x3FFFC), 'G', 0x3FFFC, 4, 0x12121212u});
}

}  // namespace quorra
