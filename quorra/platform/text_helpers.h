#pragma once
// Small text and name utilities shared by every window and file reader.

namespace quorra {

// 1 when both texts have the same length and the same bytes (case-sensitive), else 0; the key
// comparison of the settings-file readers.
int StringsEqual(const char* a, const char* b);

// Ends the name before the first '.' among its last four characters.
void StripExtension(char* name);

// Blocks the calling thread for n seconds.
void SleepSeconds(int n);

}  // namespace quorra
