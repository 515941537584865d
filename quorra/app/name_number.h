#pragma once
// The numbered names of saved buffers. Counting one up belongs to the Buffer Assignment window's
// settings, whose settings-changed trigger it raises.

namespace quorra {

// Counts the three-digit number at the end of a buffer name (64 characters) one up: trailing
// blanks are skipped; "..007  " becomes "..008", "..999" becomes "..001"; a name that does not
// end in three digits gets "001" appended when it is at most 60 characters long. Every call
// raises the Buffer Assignment window's settings-changed trigger.
void IncrementNameNumber(char* name);

}  // namespace quorra
