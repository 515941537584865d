#include "controller.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "demo.h"
#include "firmware_files.h"
#include "pclink.h"
#include "usb.h"

namespace {

// Words one pass of the worker thread may take: the PC-link card reads word by word, the others
// in one block.
constexpr int32_t kPCLinkPassWords = 1000;
constexpr int32_t kBlockPassWords = 8192;

// The worker thread's pause between passes on a transport that cannot tell when words arrive, and
// the longest on one that can (a safety net: its signal ends the pause).
constexpr std::chrono::milliseconds kPollPause{5};
constexpr std::chrono::milliseconds kSignalledPause{200};

}  // namespace

CController::CController()
{
  progress.SetRange = DefaultSetRange;
  progress.SetStep = DefaultSetStep;
  progress.SetPos = DefaultSetPos;
  progress.StepIt = DefaultStepIt;
  progress.SetText = DefaultSetText;
}

CController::~CController()
{
  // A host that unloads the library with a connection still open must not leave a thread running
  // in unmapped code.
  StopReadWriteThread();
  transport.reset();
}

int32_t CController::WordsHeld(int32_t read, int32_t write)
{
  return read > write ? write - read + kRingWords : write - read;
}

int32_t CController::FreeRoom(int32_t read, int32_t write)
{
  return read > write ? read - write - 1 : read - write + kRingWords - 1;
}

void CController::SetConnectProgress(TConnectProgress callbacks)
{
  // A caller that leaves a callback out gets the empty one instead of a call through null.
  progress.SetRange = callbacks.SetRange != nullptr ? callbacks.SetRange : DefaultSetRange;
  progress.SetStep = callbacks.SetStep != nullptr ? callbacks.SetStep : DefaultSetStep;
  progress.SetPos = callbacks.SetPos != nullptr ? callbacks.SetPos : DefaultSetPos;
  progress.StepIt = callbacks.StepIt != nullptr ? callbacks.StepIt : DefaultStepIt;
  progress.SetText = callbacks.SetText != nullptr ? callbacks.SetText : DefaultSetText;
}

int32_t CController::SetFirmwarePath(const char* folder)
{
  if (folder == nullptr) return ceBadValue;
  const size_t length = strnlen(folder, kFirmwarePathMax + 1);
  if (length > static_cast<size_t>(kFirmwarePathMax)) return cePathTooLong;
  std::memcpy(firmwarePath, folder, length);
  firmwarePath[length] = '\0';
  return ceOK;
}

int32_t CController::FirmwareFile(const char* name, std::string& path) const
{
  return FirmwareFilePath(firmwarePath, name, path);
}

void CController::BeginOpen()
{
  // End the transport and thread of an earlier connection so that two never share the ring.
  if (kind != 0 || threadRunning.load() || transport) Close();

  // No decoder call may see the ring while it is emptied: with the status set, a new call returns
  // before it reads anything, and a call already under way is waited for.
  status.store(ceNotOpen);
  while (decoderActive.load()) std::this_thread::yield();
  readIndex.store(0);
  writeIndex.store(0);
  connectionSerial.fetch_add(1, std::memory_order_release);

  progress.SetPos(0);
  progress.SetRange(0, 9999);
  kind = 0;
  status.store(ceOK);
}

int32_t CController::Connect(TController newKind, std::unique_ptr<CTransport> newTransport)
{
  transport = std::move(newTransport);
  kind = newKind;
  // The PC-link boots talk to the card directly and come before the worker thread; only a
  // missing firmware file leaves the card running, so only then does the thread start.
  if (kind == ctPCLinkSoftBoot || kind == ctPCLinkFlashBoot) {
    const int32_t boot = transport->Boot(*this, firmwarePath, progress);
    if (boot != ceOK && boot != ceFirmwareMissing) return boot;
    StartReadWriteThread();
    return boot;
  }
  StartReadWriteThread();
  // The USB module check sends its commands through the worker thread.
  return kind == ctUsb ? transport->Boot(*this, firmwarePath, progress) : ceOK;
}

int32_t CController::Open(TController newKind)
{
  BeginOpen();
  int32_t result;
  switch (newKind) {
    case ctPCLinkSoftBoot:
    case ctPCLinkFlashBoot: {
      std::unique_ptr<CTransport> card;
      result = CreatePCLinkTransport(newKind == ctPCLinkFlashBoot, progress, card);
      if (result == ceOK) result = Connect(newKind, std::move(card));
      break;
    }
    case ctUsb: {
      std::unique_ptr<CTransport> usb;
      result = CreateUsbTransport(firmwarePath, progress, usb);
      if (result == ceOK) result = Connect(ctUsb, std::move(usb));
      break;
    }
    case ctDemo: {
      std::unique_ptr<CTransport> demo = CreateDemoTransport();
      result = demo ? Connect(ctDemo, std::move(demo)) : ceNotOpen;
      break;
    }
    default:
      result = ceBadValue;
      break;
  }
  LatchOpenResult(result);
  return result;
}

int32_t CController::OpenTransport(TController newKind, std::unique_ptr<CTransport> newTransport)
{
  BeginOpen();
  const int32_t result = (newKind < ctPCLinkSoftBoot || newKind > ctDemo) ? ceBadValue
                         : newTransport                                   ? Connect(newKind, std::move(newTransport))
                                                                          : ceNotOpen;
  LatchOpenResult(result);
  return result;
}

void CController::LatchOpenResult(int32_t result)
{
  // The status is 0 since BeginOpen; a success must not overwrite a failure the new worker thread
  // has latched in the meantime. A missing firmware file reported by the boot step of a
  // connected transport (kind set) leaves a usable connection, so it is returned but not latched.
  if (result == ceOK || (result == ceFirmwareMissing && kind != 0)) return;
  status.store(result);
}

int32_t CController::Close()
{
  SuspendController();
  StopReadWriteThread();
  if (kind == 0) {
    transport.reset();
    return ceNotOpen;
  }
  transport.reset();
  kind = 0;
  return ceOK;
}

void CController::SuspendController()
{
  const int32_t command[1] = {ccStandby};
  SendBuffer(command, sizeof command);
}

void CController::SendBuffer(const int32_t* words, int32_t byteCount)
{
  if (status.load() != 0) return;
  // Nobody would ever empty the slot.
  if (!threadRunning.load(std::memory_order_acquire)) return;
  sendLongs = byteCount / 4;
  sendData = words;
  sendPending.store(true, std::memory_order_release);
  WakeWorker();
  std::unique_lock<std::mutex> lock(wakeGate);
  while (sendPending.load(std::memory_order_acquire)) {
    if (!threadRunning.load(std::memory_order_acquire)) {
      // The thread ended before it took the command (a transport failure or a stop).
      sendPending.store(false);
      return;
    }
    slotEmptied.wait_for(lock, std::chrono::milliseconds(1));
  }
}

void CController::WakeWorker()
{
  {
    std::lock_guard<std::mutex> lock(wakeGate);
    wakeDue = true;
  }
  wakeUp.notify_one();
}

void CController::PauseWorker(std::chrono::milliseconds longest)
{
  std::unique_lock<std::mutex> lock(wakeGate);
  wakeUp.wait_for(lock, longest, [this] { return wakeDue || threadStop.load(); });
  wakeDue = false;
}

void CController::SendBuffer(const unsigned char* bytes, int32_t byteCount)
{
  std::vector<int32_t> words(static_cast<size_t>(std::max(byteCount / 4, 0)));
  if (!words.empty()) std::memcpy(words.data(), bytes, words.size() * 4);
  SendBuffer(words.data(), byteCount);
}

int32_t CController::GetReceiveBufferData()
{
  const int32_t read = readIndex.load(std::memory_order_relaxed);
  const int32_t word = receiveRing[read];
  readIndex.store((read + 1) & (kRingWords - 1), std::memory_order_release);
  return word;
}

float CController::GetReceiveBufferDataAsFloat()
{
  const int32_t word = GetReceiveBufferData();
  float value;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

int32_t CController::ReceiveBufferLongsUsed() const
{
  return WordsHeld(readIndex.load(std::memory_order_relaxed), writeIndex.load(std::memory_order_acquire));
}

int32_t CController::PeekReceiveBufferData(int32_t offset) const
{
  return receiveRing[(readIndex.load(std::memory_order_relaxed) + offset) & (kRingWords - 1)];
}

void CController::SkipReceiveBufferData(int32_t count)
{
  count = std::clamp(count, 0, ReceiveBufferLongsUsed());
  const int32_t read = readIndex.load(std::memory_order_relaxed);
  readIndex.store((read + count) & (kRingWords - 1), std::memory_order_release);
}

void CController::CopyReceiveBufferData(int32_t count, void* out)
{
  const int32_t read = readIndex.load(std::memory_order_relaxed);
  const int32_t first = std::min(count, kRingWords - read);
  std::memcpy(out, receiveRing + read, static_cast<size_t>(first) * 4);
  std::memcpy(static_cast<char*>(out) + static_cast<size_t>(first) * 4, receiveRing,
              static_cast<size_t>(count - first) * 4);
  readIndex.store((read + count) & (kRingWords - 1), std::memory_order_release);
}

void CController::StartReadWriteThread()
{
  threadStop.store(false);
  threadRunning.store(false);
  sendPending.store(false);
  wakeDue = false;
  worker = std::thread(&CController::ReadWriteThread, this);
  while (!threadRunning.load(std::memory_order_acquire)) std::this_thread::yield();
}

void CController::StopReadWriteThread()
{
  threadStop.store(true);
  WakeWorker();
  while (threadRunning.load(std::memory_order_acquire)) std::this_thread::yield();
  if (worker.joinable()) worker.join();
}

void CController::ReadWriteThread()
{
  threadRunning.store(true, std::memory_order_release);
  const bool pcLink = kind == ctPCLinkSoftBoot || kind == ctPCLinkFlashBoot;
  const bool usb = kind == ctUsb;
  if (pcLink || usb || kind == ctDemo) {
    const int32_t passWords = pcLink ? kPCLinkPassWords : kBlockPassWords;
    std::vector<int32_t> block(static_cast<size_t>(passWords));
    const bool signalled = transport->SignalArrivals([this] { WakeWorker(); });
    bool moved = false;
    while (!threadStop.load()) {
      // The USB controller, and a transport that signals its words, is drained without pause
      // while data flows.
      if (!((usb || signalled) && moved)) PauseWorker(signalled ? kSignalledPause : kPollPause);
      moved = false;

      const int32_t write = writeIndex.load(std::memory_order_relaxed);
      if (dataEnabled.load() && FreeRoom(readIndex.load(std::memory_order_acquire), write) > passWords) {
        uint32_t got = 0;
        const int32_t rc = transport->Read(block.data(), static_cast<uint32_t>(passWords), got);
        if (rc != 0) {
          status.store(pcLink ? ceRange : rc);
          break;
        }
        got = std::min(got, static_cast<uint32_t>(passWords));
        const int32_t first = std::min<int32_t>(static_cast<int32_t>(got), kRingWords - write);
        std::memcpy(receiveRing + write, block.data(), static_cast<size_t>(first) * 4);
        std::memcpy(receiveRing, block.data() + first, static_cast<size_t>(got - first) * 4);
        writeIndex.store((write + static_cast<int32_t>(got)) & (kRingWords - 1), std::memory_order_release);
        moved = got > 0;
      }

      if (sendPending.load(std::memory_order_acquire)) {
        const int32_t* next = sendData;
        uint32_t remaining = static_cast<uint32_t>(std::max(sendLongs, 0));
        int32_t failure = 0;
        while (remaining > 0) {
          uint32_t written = 0;
          const int32_t rc = transport->Write(next, remaining, written);
          if (rc != 0) {
            failure = pcLink ? ceRange : rc;
            break;
          }
          if (written == 0) {
            failure = pcLink ? ceRange : ceUsbWriteNothing;
            break;
          }
          written = std::min(written, remaining);
          next += written;
          remaining -= written;
        }
        if (failure != 0) {
          status.store(failure);
          break;
        }
        {
          std::lock_guard<std::mutex> lock(wakeGate);
          sendPending.store(false, std::memory_order_release);
        }
        slotEmptied.notify_all();
        moved = true;
      }

      if (transport->IoFailed()) {
        status.store(ceRange);
        break;
      }
    }
  }
  {
    std::lock_guard<std::mutex> lock(wakeGate);
    sendPending.store(false, std::memory_order_release);
    threadRunning.store(false, std::memory_order_release);
  }
  slotEmptied.notify_all();
}
