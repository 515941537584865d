// The profile editor's copy: how codes are shown and parsed, how the editor's reading of a profile
// differs from a page's, and that a code number of 9 and up survives a save and a reload.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "file_fixture.h"
#include "spectroscopy/profile_editor.h"
#include "spectroscopy/spectroscopy_profile.h"

namespace quorra::test {
namespace {

void SetCodeBytes(char (&code)[4], char letter, char digit)
{
  std::memset(code, 0, sizeof code);
  code[0] = letter;
  code[1] = digit;
}

TEST(ProfileCodes, TypedCodesAreParsedAndShownAgain)
{
  const struct {
    int control;
    const char* typed;
    char letter;
    uint8_t digit;
    const char* shown;
  } cases[] = {
      {3, "T", 'T', 0, "T"},                                  // one letter: digit byte 0, shown alone
      {3, "S10", 'S', 10, "S10"},                             // 9 and up are stored as the number itself
      {3, "S9", 'S', 9, "S9"},    {3, "Sx", 'S', '3', "S3"},  // no number: the control's own index
      {5, "Sx", 'S', '5', "S5"},  {1, "S1", 'S', '1', "S1"}, {3, "", 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    char code[4] = {'X', 'X', 'X', 'X'};
    ParseProfileCode(c.control, c.typed, code);
    EXPECT_EQ(code[0], c.letter);
    EXPECT_EQ(static_cast<uint8_t>(code[1]), c.digit);
    EXPECT_EQ(code[2], 0);
    EXPECT_EQ(FormatProfileCode(code), c.shown);
  }
}

class ProfileEditorTest : public FileTest {};

TEST_F(ProfileEditorTest, CodeNumbersOfNineAndUpSurviveSaveAndReload)
{
  SpectroscopyProfile p = DefaultIvProfile();
  SetCodeBytes(p.codes[3], 'S', 10);  // would be a line feed inside the line if written raw
  SetCodeBytes(p.codes[6], 'U', 13);
  const std::string path = root + "Plots/codes.pro";
  ASSERT_EQ(SaveProfile(p, path), 0);
  const std::string bytes = ReadBytes(path);
  EXPECT_NE(bytes.find("CD  3 S10\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("CD  6 U13\r\n"), std::string::npos);

  std::strcpy(g_editProfile.name, "codes");
  std::strcpy(g_editProfile.extension, ".pro");
  ASSERT_EQ(LoadEditedProfile(), 0);
  EXPECT_EQ(FormatProfileCode(g_editProfile.copy.codes[3]), "S10");
  EXPECT_EQ(static_cast<uint8_t>(g_editProfile.copy.codes[6][1]), 13);
  SpectroscopyProfile page;
  ASSERT_EQ(ReadProfileFile(path, page), 0);
  EXPECT_EQ(static_cast<uint8_t>(page.codes[3][1]), 10) << "pages read the code as the editor wrote it";
  EXPECT_STREQ(page.codes[1], "S1");
}

TEST_F(ProfileEditorTest, EditorReadsWithItsOwnResetsAndMessages)
{
  WriteBytes(root + "Plots/ed.pro",
             "SPECTROSCOPY PROFILE 5.1\r\n-\r\nLA  2 Sweep\r\nUN  2 V\r\nMA  2 5.0\r\nCB 0 1111\r\n"
             "FI  1 1\r\nB8 0 1\r\nEND 0 0\r\n");
  SpectroscopyProfile& copy = g_editProfile.copy;
  copy.options[11] = 1;  // B12 is kept by the editor, B8 by pages
  copy.options[7] = 0;
  copy.fixAllowed[5] = 1;
  copy.digitalControl[1] = '1';
  std::strcpy(g_editProfile.name, "ed");
  std::strcpy(g_editProfile.extension, ".pro");
  ASSERT_EQ(LoadEditedProfile(), 0);
  EXPECT_STREQ(copy.digitalControl, "101100000") << "the EC switch is never taken from the file";
  EXPECT_EQ(copy.options[11], 1);
  EXPECT_EQ(copy.options[7], 1);
  EXPECT_EQ(copy.fixAllowed[5], 0);
  EXPECT_EQ(copy.fixAllowed[1], 1);
  EXPECT_STREQ(copy.labels[2], "Sweep");
  EXPECT_STREQ(copy.units[2], "") << "control 2 keeps only its label";
  EXPECT_EQ(copy.maximum[2], 0.0f);

  WriteBytes(root + "Plots/bad.pro", "SPECTROSCOPY PROFILE 5.1\r\n-\r\nLA  1 Bias\r\nLA 12 x\r\nEND 0 0\r\n");
  std::strcpy(g_editProfile.name, "bad");
  EXPECT_EQ(LoadEditedProfile(), 0);
  std::strcpy(g_editProfile.name, "missing");
  EXPECT_EQ(LoadEditedProfile(), -1);
  ASSERT_EQ(messages.Boxes().size(), 2u);
  EXPECT_EQ(messages.Boxes()[0].text, "Load SPS/EC profile aborted: index out of range");
  EXPECT_EQ(messages.Boxes()[1].text, "Spectroscopy: unable to load >" + root + "Plots/missing.pro<");
  EXPECT_STREQ(copy.labels[5], "LABEL");
  EXPECT_EQ(copy.maximum[0], 10.0f);
}

}  // namespace
}  // namespace quorra::test
