#pragma once
// Lengths in Angstrom shown in the unit that suits their size.

namespace quorra {

// From 100,000 A the value is multiplied by 0.0001 with "\xB5m" (micrometres), from 1,000 A by 0.1
// with "nm", else it stays with " \xC5" (Windows-1252 texts of at most 3 characters).
void FormatLengthUnit(float& value, char* unit);

}  // namespace quorra
