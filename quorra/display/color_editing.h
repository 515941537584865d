#pragma once
// What the Color Editor does to the colour table, without its window: the generated tables
// (grey scale with gamma, rainbow, inverted, contour lines), ramps drawn into one channel, the
// graph's mouse positions as entries and values, and saving with the changed flag.
#include <cstdint>
#include <string>

namespace quorra {

// The channel a drawing changes, by the colour index of its button.
inline constexpr int kDrawRed = 253;
inline constexpr int kDrawGreen = 254;
inline constexpr int kDrawBlue = 252;
inline constexpr int kDrawAll = 255;

// 1 while the table differs from the one last loaded or saved.
extern int32_t g_colorTableChanged;

// Entries 2 .. 242 as grey levels: trunc(255 (k / 240)^(1/gamma)), or trunc(k x 1.0625) at gamma 1.
void MakeGrayscaleTable(float gamma);
// Red through yellow, green, cyan and blue to violet in steps of 5.
void MakeRainbowTable();
// Reverses the order of entries 2 .. 242.
void InvertImageColors();
// Entries 2 + 20k and 3 + 20k (k = 0 .. 11) become white.
void AddContourLines();
// A straight ramp in the channel from (index0, value0) to (index1, value1); indexes are clamped to
// 2 .. 242 and ordered, a ramp of one index takes the first value.
void DrawColorRamp(int channel, int index0, int value0, int index1, int value1);
// Sets the channel of entry 0 or 1 (a level bar).
void SetEntryChannel(int entry, int channel, int value);
// The gamma after one spin step: gamma - delta x 0.1 when that lies strictly between 0 and 10,
// otherwise gamma unchanged.
float StepGamma(float gamma, int delta);
// A point inside the curve graph (inner width x height pixels) as an entry and a value.
int GraphEntryAt(int x, int width);
int GraphValueAt(int y, int height);
// The label under the graph: "Height of surface features(Z-window)[  ]" with the two blanks
// replaced by the characters of the buffer's two-character Z unit field (a shorter field leaves
// the rest blank).
std::string ColorGraphLabel(const char* zUnit);

// Writes the table to `file`, the colour file that `name` writes (empty: none, a failure). On
// success the name becomes the colour file in use and the changed flag is cleared; on failure a
// warning naming the file is shown and flag and file name stay.
bool SaveColorTableAs(const char* name, const std::string& file);
// Copies the table last loaded back and clears the changed flag.
void RestoreColorTable();
// "Save Colors" and closing the editor: nothing while unchanged; asks whether to keep the changes
// (any answer but Yes restores the table last loaded), then offers the save-file dialog in
// "Colors/" with the file in use as the proposed name. The palette follows the table. Cancel in
// the dialog, or a file that cannot be written, leaves the edits unsaved (the changed flag set).
void SaveChangedColors();
// "Save Colors As...": the save-file dialog without the question.
void SaveColorsAs();

}  // namespace quorra
