#pragma once
// Small text and name utilities shared by every window and file reader.

namespace quorra {

// 1 when both texts have the same length and the same bytes (case-sensitive), else 0; the key
// comparison of the settings-file readers.
int StringsEqual(const char* a, const char* b);

// Counts the three-digit number at the end of a buffer name (64 characters) one up: trailing
// blanks are skipped; "..007  " becomes "..008", "..999" becomes "..001"; a name that does not
// end in three digits gets "001" appended when it is at most 60 characters long. Every call
// raises the Buffer Assignment window's settings-changed trigger.
void IncrementNameNumber(char* name);

// Ends the name before the first '.' among its last four characters.
void StripExtension(char* name);

// Blocks the calling thread for n seconds.
void SleepSeconds(int n);

}  // namespace quorra
