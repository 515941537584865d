// One connection to the controller: the transport of the requested kind, the worker thread that
// moves words between the transport and the receive ring, and the send slot through which a
// command reaches the worker thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tarvix.h"
#include "transport.h"

class CController {
 public:
  static constexpr int32_t kRingWords = 65536;
  static constexpr int32_t kFirmwarePathMax = 254;

  CController();
  ~CController();
  CController(const CController&) = delete;
  CController& operator=(const CController&) = delete;

  // Connects a controller of the given kind and starts the worker thread; the result becomes the
  // status, except a -6 from the boot step, after which the connection stays usable. An earlier
  // connection is closed first.
  int32_t Open(TController kind);
  // Opens with a transport made by the caller: everything Open does once the transport exists,
  // its boot step included. The tests drive it with fakes.
  int32_t OpenTransport(TController kind, std::unique_ptr<CTransport> transport);
  // Standby, stop the worker thread, release the transport; -3 when nothing was open.
  int32_t Close();

  void SetConnectProgress(TConnectProgress callbacks);
  // Stores the firmware folder; more than 254 characters: -7 and nothing changes.
  int32_t SetFirmwarePath(const char* folder);
  const char* FirmwarePath() const { return firmwarePath; }
  // The firmware folder followed by a file name, spelt as the folder spells it when only the case
  // differs; -7 when the two together exceed the 254 characters the firmware readers allow.
  int32_t FirmwareFile(const char* name, std::string& path) const;

  // Sends the one-word standby command.
  void SuspendController();

  // Module firmware of a USB controller, run by Open once the worker thread has started.
  static constexpr int32_t kMaxModules = 10;
  // The module table as the host keeps it: header word, count, then per module its number, a word
  // not used and its firmware version.
  using ModuleTable = uint32_t[2 + 3 * kMaxModules];
  // Quietens the controller, reads its module table, reloads every module whose file in the
  // firmware folder has another version, and starts the controller; 0 or a TControllerError.
  int32_t VXBootDSP();
  // Queries the module table; 0, the connection status, -5 when no table arrives in 500 ms, or -4
  // for a table whose sizes do not fit together.
  int32_t VXquery_master(ModuleTable& table);
  // 0, or the connection status when the command could not be sent.
  int32_t VXEraseFlash(int32_t module);
  // Streams a module file (its 4-byte version skipped) in 32-word packets; -6 when it cannot be
  // read, the connection status when a packet could not be sent, else 0.
  int32_t VXUploadFlash(int32_t module, const char* path);

  // Hands a command to the worker thread and waits until it has been written. Dropped at once when
  // the status is not 0 or no worker thread runs. The length is in bytes, rounded down to words.
  void SendBuffer(const int32_t* words, int32_t byteCount);
  void SendBuffer(const unsigned char* bytes, int32_t byteCount);

  // Reading the receive ring: only the decoder's thread calls these, after checking the words held.
  int32_t GetReceiveBufferData();
  float GetReceiveBufferDataAsFloat();
  int32_t ReceiveBufferLongsUsed() const;
  // The word `offset` places after the read position, without taking it.
  int32_t PeekReceiveBufferData(int32_t offset) const;
  // Discards `count` words (at most the words held).
  void SkipReceiveBufferData(int32_t count);
  // Copies `count` words (the caller has checked that they are held) into `out` as they lie in
  // memory and moves the read position once.
  void CopyReceiveBufferData(int32_t count, void* out);
  // Takes `count` words (the caller has checked that they are held), passing each to `take`, and
  // moves the read position once: the bulk path of scan lines and fast-plot blocks.
  template <typename Take>
  void TakeReceiveBufferData(int32_t count, Take&& take)
  {
    const int32_t read = readIndex.load(std::memory_order_relaxed);
    const int32_t first = count < kRingWords - read ? count : kRingWords - read;
    for (const int32_t* word = receiveRing + read; word != receiveRing + read + first; ++word) take(*word);
    for (const int32_t* word = receiveRing; word != receiveRing + (count - first); ++word) take(*word);
    readIndex.store((read + count) & (kRingWords - 1), std::memory_order_release);
  }

  int32_t Status() const { return status.load(); }
  TController Kind() const { return kind; }
  bool DataEnabled() const { return dataEnabled.load(); }
  bool WorkerRunning() const { return threadRunning.load(); }

  // Free room as the worker thread counts it; one word always stays unused.
  static int32_t FreeRoom(int32_t readIndex, int32_t writeIndex);
  static int32_t WordsHeld(int32_t readIndex, int32_t writeIndex);

 protected:
  // Status written by the worker thread and the decoder; 0 is healthy.
  void LatchStatus(int32_t code) { status.store(code); }
  void SetDataEnabled(bool enabled) { dataEnabled.store(enabled); }

  // The decoder marks its calls so that Open can empty the ring while no call is under way.
  void EnterDecoder() { decoderActive.store(true); }
  void LeaveDecoder() { decoderActive.store(false, std::memory_order_release); }
  // Increases with every Open, so the decoder can drop state taken from an older connection.
  uint32_t ConnectionSerial() const { return connectionSerial.load(std::memory_order_acquire); }

 private:
  void StartReadWriteThread();
  void StopReadWriteThread();
  void ReadWriteThread();
  // Ends the worker thread's pause at once: a command waits in the send slot, words have arrived
  // or the thread is to stop.
  void WakeWorker();
  // The worker thread's pause between passes: until woken, or `longest` at most.
  void PauseWorker(std::chrono::milliseconds longest);
  void BeginOpen();
  int32_t Connect(TController kind, std::unique_ptr<CTransport> transport);
  void LatchOpenResult(int32_t result);
  // Why a command just handed to SendBuffer may not have reached the controller: the status, or
  // -3 when no worker thread serves the send slot; 0 when it was written.
  int32_t SendFailure() const;
  void ShowText(const char* text);

  static void DefaultSetRange(int32_t, int32_t) {}
  static void DefaultSetStep(int32_t) {}
  static void DefaultSetPos(int32_t) {}
  static void DefaultStepIt(int32_t) {}
  static void DefaultSetText(char*) {}

  char firmwarePath[kFirmwarePathMax + 1] = {};
  std::atomic<bool> dataEnabled{true};
  std::atomic<int32_t> status{ceNotOpen};
  TConnectProgress progress;
  std::unique_ptr<CTransport> transport;
  TController kind = 0;

  int32_t receiveRing[kRingWords];
  std::atomic<int32_t> writeIndex{0};
  std::atomic<int32_t> readIndex{0};

  std::atomic<bool> sendPending{false};
  int32_t sendLongs = 0;
  const int32_t* sendData = nullptr;

  std::atomic<bool> threadRunning{false};
  std::atomic<bool> threadStop{true};
  std::thread worker;
  // The worker thread's wake-up and the sender's "slot emptied"; both under wakeGate.
  std::mutex wakeGate;
  std::condition_variable wakeUp;
  std::condition_variable slotEmptied;
  bool wakeDue = false;

  std::atomic<bool> decoderActive{false};
  std::atomic<uint32_t> connectionSerial{0};
};
