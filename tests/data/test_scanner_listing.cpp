// The scanner listing dialog's logic with the scripted back-end.
#include "data/scanner_listing.h"
#include "settings_test_support.h"

namespace quorra::test {
namespace {

// Plays the user of the scanner list through a back-end that answers from a script and records the
// entries and messages it was shown. The back-end is installed by address and must be removed
// while the fixture still exists.
class ScannerListingTest : public SettingsTest {
 protected:
  void SetUp() override
  {
    SettingsTest::SetUp();
    InstallScannerListBackEnd(&listing);
  }
  void TearDown() override
  {
    InstallScannerListBackEnd(nullptr);
    SettingsTest::TearDown();
  }
  TestScannerListBackEnd listing;
};

TEST_F(ScannerListingTest, ListsOneKindAndTakesTheNameWithoutExtension)
{
  for (const char* name : {"scan1.stm", "scan2.STM", "tube.afm", "notes.txt"})
    Put(std::string("Hardware/") + name, "last_entry    \r\n");
  struct Case {
    int result, selected;
    std::string chosen;
  };
  // Index 1 accepted gives "scan2"; accepting without a selection (-1) or cancelling (2) gives an
  // empty name.
  for (const Case& c : {Case{1, 1, "scan2"}, Case{1, -1, ""}, Case{2, 0, ""}}) {
    listing.replies = {{c.result, c.selected}};
    EXPECT_EQ(ChooseScanner("pick one", "STM"), c.chosen);
    EXPECT_EQ(listing.shownEntries.back(), (std::vector<std::string>{"scan1.stm", "scan2.STM"}));
    EXPECT_EQ(listing.messages.back(), "pick one");
  }
  // Cancel still keeps the selected entry's name in the dialog, as closing the window does.
  EXPECT_STREQ(g_scannerListDlg.chosenName, "scan1");
}

TEST_F(ScannerListingTest, EmptyFolderShowsAnEmptyList)
{
  EXPECT_EQ(ChooseScanner("none here", "AFM"), "");
  ASSERT_EQ(listing.shownEntries.size(), 1u);
  EXPECT_TRUE(listing.shownEntries[0].empty());
  // Without a back-end the choice also ends with an empty name.
  InstallScannerListBackEnd(nullptr);
  EXPECT_EQ(ChooseScanner("no window", "AFM"), "");
}

TEST_F(ScannerListingTest, NameIsCutAtAShortExtensionOnly)
{
  struct Case {
    const char* entry;
    const char* name;
  };
  // The results fit a cut at the first dot among the last four characters: "a.b.c" ends in ".b.c"
  // and leaves "a", while "name" holds no dot and "long.name" stays whole.
  for (const Case& c :
       {Case{"a.b.stm", "a.b"}, Case{"x.ab", "x"}, Case{"long.name", "long.name"}, Case{"a.b.c", "a"}}) {
    g_scannerListDlg.TakeSelection({c.entry}, 0);
    EXPECT_STREQ(g_scannerListDlg.chosenName, c.name) << c.entry;
  }
}

}  // namespace
}  // namespace quorra::test
