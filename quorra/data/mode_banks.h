#pragma once
// The three microscope modes (STM, AFM, AC-AFM), each with its bank of buffers, scan options,
// scanner calibration and spectroscopy profiles; the switch between them is
// commands/mode_switch.h.
#include <cstdint>

namespace quorra {

struct BufferRecord;

// Mode index of a mode letter and sub-mode: 'A' with 'M' is 2 (AC-AFM), 'A' 1, anything else 0.
int ModeIndex(char mode, char subMode);

// Makes the bank of the mode live: the per-mode options, the image cursor and, for 'S' and 'A',
// the buffer parameters, the scanner calibration name and the spectroscopy profile names.
void RestoreModeBank(char mode, char subMode, BufferRecord** table);
// Copies the live settings, buffer parameters and names into the bank of a mode (0, 1, 2).
void StoreModeBank(int modeIndex);

// Every stored spectroscopy point gets x = -1 and y = 0.
void ClearStoredPoints();

// The cursor shown over images.
enum class ImageCursor { Arrow, Crosshair };
extern ImageCursor g_imageCursor;

}  // namespace quorra
