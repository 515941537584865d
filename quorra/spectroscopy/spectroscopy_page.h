#pragma once
// The data of a spectroscopy page that instrument control reads and writes: the curve buffers
// that the reply pump fills with fast curves, the sweep definition and flags, and the per-buffer
// information records. Slot 0 of g_spectroscopyPages is the live point-spectroscopy page, slot 1
// the live electrochemistry page; a slot is null until its page exists.
#include <cstdint>

#include "spectroscopy/spectroscopy_sweep_definition.h"

namespace quorra {

// One measured point; also the 20-byte record of the data files, so the layout is fixed.
struct SpectroscopyPoint {
  float x;
  float y;
  float commanded;
  uint8_t direction;  // 0 rising, non-zero falling
  uint8_t reserved[3];
  uint32_t valid;
};
static_assert(sizeof(SpectroscopyPoint) == 20);

inline constexpr int kSpectroscopyBufferPoints = 4096;  // raw half 0..2047, derived half behind it
inline constexpr int kSpectroscopyBuffers = 78;         // three channels of 26 curves A..Z

struct SpectroscopyBuffer {
  SpectroscopyPoint points[kSpectroscopyBufferPoints];
};

// Per-curve record of where and on which image a curve was taken.
struct SpectroscopyBufferInfo {
  int16_t acq_tip_pos_x = -1;
  int16_t acq_tip_pos_y = 0;
  double assoc_imid_ole = 0.0;
  char assoc_image_n[256] = {};
};

struct SpectroscopyPage {
  int32_t pageKind = 0;  // 0 point spectroscopy, 1 electrochemistry
  SpectroscopyBuffer buffers[kSpectroscopyBuffers] = {};
  SpectroscopySweepDefinition sweep;
  char controlCodes[9][4] = {};   // letter and digit of each profile control
  char controlUnits[9][10] = {};  // unit text of each control ('V' first for volts)
  float scaleFactors[9] = {};     // output volts per unit of each control
  int32_t data_channels = 200;    // points per sweep, at most 2048
  int32_t currentBuffer = 0;      // 0..25
  int32_t aux_input_id = 99;      // input kind of the second channel, 99 none
  int32_t ch3_input_id = 99;      // input kind of the third channel, 99 none
  int32_t dataSaved[2] = {0, 0};
  SpectroscopyBufferInfo bufferInfo[26];
  int32_t slowSweep = 0;
  int32_t sweepRunning = 0;
  int32_t averaging_mode = 0;  // 0 off, 2 on
  char profileName[64] = {};
};

// Control 3 is the page's Y input, the first channel of every sweep.
inline constexpr int kFirstInputControl = 3;

extern SpectroscopyPage* g_spectroscopyPages[2];

// 26 spectroscopy tip positions A..Z in sample coordinates; x of -1 means empty.
struct StoredPoint {
  int32_t x;
  int32_t y;
};
extern StoredPoint g_storedPoints[26];

}  // namespace quorra
