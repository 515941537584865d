#pragma once
// Spectroscopy profiles ".pro" (point spectroscopy) and ".pec" (electrochemistry) in "Plots/":
// what each of a page's nine controls is, and which page options are offered.
#include <string>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

// ".pro" or ".pec" for the page's kind; the data files ".ivs" or ".ech".
const char* ProfileExtension(const SpectroscopyPage& page);
const char* DataFileExtension(const SpectroscopyPage& page);

// Reads a profile file into `profile` the way a page reads it: reset first, two header lines
// skipped, reading stopped by END, an index out of range (after "index out of range") or the end
// of the file. Texts are cut to their fields. -1 when the file cannot be opened (nothing shown).
int ReadProfileFile(const std::string& path, SpectroscopyProfile& profile);

// Takes a profile into the page: the option flags, the fixed control's validation, control 2
// reduced to its label and the adjustment to the electronics generation.
void ApplyProfile(SpectroscopyPage& page, const SpectroscopyProfile& profile);

// The page's profile `name` (without extension) from the program folder's "Plots/". A missing
// file shows "Spectroscopy: unable to load >%s<", gives controls 0 to 5 default ranges and
// returns -1; otherwise 0.
int LoadProfile(SpectroscopyPage& page, const char* name);

// Writes a profile as the profile editor does (empty labels become "-"); -1 when the file cannot
// be created.
int SaveProfile(const SpectroscopyProfile& profile, const std::string& path);

// The I-V profile of a fresh machine: the bias swept on output 1 against the tunnelling current
// of input 1, the time per point in milliseconds.
SpectroscopyProfile DefaultIvProfile();
// The cyclic-voltammetry profile of a fresh machine: the cell potential on output 1 swept point by
// point against the cell current.
SpectroscopyProfile DefaultEcProfile();

}  // namespace quorra
