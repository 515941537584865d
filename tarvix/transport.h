// The device behind a controller connection: a source and sink of 32-bit words. The connection's
// worker thread is the only caller once the connection is open, so a transport needs no locking of
// its own against the library; what it shares with its own threads (the simulated firmware) it
// hands over itself.
#pragma once

#include <cstdint>
#include <functional>

#include "tarvix.h"

class CController;

class CTransport {
 public:
  virtual ~CTransport() = default;

  // Copies up to maxWords words that have already arrived into words and sets got to their number
  // (0 when none is waiting). Returns 0, or a TControllerError / system error code that ends the
  // worker thread and becomes the connection status.
  virtual int32_t Read(int32_t* words, uint32_t maxWords, uint32_t& got) = 0;

  // Writes up to count words and sets written to the number taken. A transport may take part of a
  // command; the worker thread then calls again with the rest. Returns 0, or a TControllerError /
  // system error code that ends the worker thread and becomes the connection status.
  virtual int32_t Write(const int32_t* words, uint32_t count, uint32_t& written) = 0;

  // A transport that can tell when words have arrived calls `wake` then (from any thread) and
  // returns true; the worker thread then waits for the call instead of looking every 5 ms. The
  // default cannot tell. Called before the worker thread starts.
  virtual bool SignalArrivals(std::function<void()> wake)
  {
    (void)wake;
    return false;
  }

  // True once a link operation has failed; the worker thread then ends with -4. Only the PC-link
  // card reports failures this way.
  virtual bool IoFailed() const { return false; }

  // The controller's boot step: the PC-link card's soft or flash boot, run before the worker
  // thread starts, or the USB controller's module firmware check, run once it has started.
  // 0, or a TControllerError; -6 means a firmware file is missing and the controller goes on
  // with the firmware it has. The simulated controller has none. The module check runs through
  // the connection's own send slot and receive ring, hence the connection.
  virtual int32_t Boot(CController& connection, const char* firmwareFolder, const TConnectProgress& progress)
  {
    (void)connection;
    (void)firmwareFolder;
    (void)progress;
    return 0;
  }
};
