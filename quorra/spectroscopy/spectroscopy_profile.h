#pragma once
// Spectroscopy profiles ".pro" (point spectroscopy) and ".pec" (electrochemistry) in "Plots/":
// what each of a page's nine controls is, and which page options are offered.
#include <string>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

// ".pro" or ".pec" for the page's kind; the data files ".ivs" or ".ech".
const char* ProfileExtension(const SpectroscopyPage& page);
const char* DataFileExtension(const SpectroscopyPage& page);

// Who reads a profile: the page, or the profile editor, which resets a little more, keeps the cell
// switch "EC" off, reports an index out of range in its own words and clears control 2 itself.
enum class ProfileReader { Page, Editor };

// Reads a profile file into `profile` the way a page reads it: reset first, two header lines
// skipped, reading stopped by END, an index out of range (after "index out of range") or the end
// of the file. Texts are cut to their fields. -1 when the file cannot be opened (nothing shown).
int ReadProfileFile(const std::string& path, SpectroscopyProfile& profile, ProfileReader reader = ProfileReader::Page);

// A control's code as the editor shows it and the profile file holds it: the letter and its digit
// character, the letter alone for digit byte 0, and "%c%i" for the numbers 9 and up that the
// parser stores as bytes (so no control byte reaches a file line).
std::string FormatProfileCode(const char (&code)[4]);
// The editor's parser of a typed code for control `control`: a letter and a decimal number n
// (digit '0' + n below 9, else the byte n; the control's own index when no number follows), a
// single letter with digit byte 0, or nothing at all.
void ParseProfileCode(int control, const std::string& text, char (&code)[4]);

// Takes a profile into the page: the option flags, the fixed control's validation, control 2
// reduced to its label and the adjustment to the electronics generation. A profile that does not
// offer averaging switches it off, since the page then has no "Average" box to switch it off with.
void ApplyProfile(SpectroscopyPage& page, const SpectroscopyProfile& profile);

// Whether the page offers "Average": fast point-spectroscopy sweeps of a profile with option B2.
bool AveragingOffered(const SpectroscopyPage& page);

// What stands in for a profile that cannot be read: controls 0 to 5 labelled "LABEL", linear from
// 0 to 10 with a max output of 10.
void SetMissingProfileDefaults(SpectroscopyProfile& profile);

// The page's profile `name` (without extension) from the program folder's "Plots/". A missing
// file shows "Spectroscopy: unable to load >%s<", gives controls 0 to 5 default ranges and
// returns -1; otherwise 0.
int LoadProfile(SpectroscopyPage& page, const char* name);
// What follows every profile taken into a page: its controls shown or hidden for the profile, the
// cell settings of a live electrochemistry page sent, and a live viewer captioned with the name.
void FinishProfileLoad(SpectroscopyPage& page, const char* name);

// Writes a profile as the profile editor does (empty labels become "-"), through the checked
// write; -1 when the file cannot be written (the old file stays; `reason` gets the system's words).
int SaveProfile(const SpectroscopyProfile& profile, const std::string& path, std::string* reason = nullptr);

// The I-V profile of a fresh machine: the bias swept on output 1 against the tunnelling current
// of input 1, the time per point in milliseconds (10^-2 to 10^4, six decades on its bar).
SpectroscopyProfile DefaultIvProfile();
// The cyclic-voltammetry profile of a fresh machine: the cell potential on output 1 swept point by
// point against the cell current.
SpectroscopyProfile DefaultEcProfile();

}  // namespace quorra
