// The update list: its lines and keys, paths that must stay inside their folders, the date check
// with the marking of files that are up to date, and the installation batch written at exit.
#include <ctime>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/software_update.h"

namespace quorra {
namespace {

TEST(UpdateListTest, LinesKeysAndLimits)
{
  // The run of spaces between key and value and the line break at the end belong to neither of
  // them.
  const std::optional<UpdateListEntry> e = ParseUpdateListLine("SourcePath   bin\\quorra\r\n");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "SourcePath");
  EXPECT_EQ(e->value, "bin\\quorra");
  EXPECT_FALSE(ParseUpdateListLine("Dest x\r\n")) << "under 10 characters with its line break";
  EXPECT_FALSE(ParseUpdateListLine("FileInfo " + std::string(246, '1') + "\n")) << "256 characters";
  // The limit counts the whole line: 9 characters of "FileInfo ", 245 digits and the line break
  // make 255 and pass, while one more digit makes 256 and is refused.
  EXPECT_TRUE(ParseUpdateListLine("FileInfo " + std::string(245, '1') + "\n")) << "254 and its line break";
  EXPECT_FALSE(ParseUpdateListLine(std::string(52, 'K') + " value\n")) << "a key of 52 characters";
  // At 19 characters this line is long enough, so it is the missing value that refuses it.
  EXPECT_FALSE(ParseUpdateListLine("FileInfo          \n")) << "no value";

  // The names are looked for inside the key, so "[DestPath]" counts, and a key holding two names
  // goes to SourcePath before FileInfo. "-ileInfo" is how a marked line begins, and as Other it no
  // longer acts as a file's last line.
  struct {
    const char* key;
    UpdateKey kind;
  } keys[] = {{"SourcePath", UpdateKey::SourcePath},
              {"[DestPath]", UpdateKey::DestPath},
              {"FileInfo", UpdateKey::FileInfo},
              {"-ileInfo", UpdateKey::Other},
              {"ExecuteFile", UpdateKey::ExecuteFile},
              {"InstallToSystem", UpdateKey::InstallToSystem},
              {"SourcePathFileInfo", UpdateKey::SourcePath}};
  for (const auto& k : keys) EXPECT_EQ(KindOfUpdateKey(k.key), k.kind) << k.key;
}

TEST(UpdateListTest, PathsFromTheServerStayInsideTheirFolder)
{
  // Only a whole ".." part is refused, so "..x/y.." passes, but "a/.." fails even though it climbs
  // no higher than the folder. A quote is refused as well; the installation batch puts its paths
  // between quotes.
  struct {
    const char* listed;
    const char* safe;
  } cases[] = {{"bin\\quorra", "bin/quorra"},
               {"Hardware/default.mic", "Hardware/default.mic"},
               {"/etc/passwd", ""},
               {"\\etc\\passwd", ""},
               {"C:\\Windows\\x.dll", ""},
               {"..\\x", ""},
               {"a\\..\\..\\b", ""},
               {"a/..", ""},
               {"a\"b", ""},
               {"", ""},
               {"..x/y..", "..x/y.."}};
  for (const auto& c : cases) EXPECT_EQ(SafeUpdatePath(c.listed), c.safe) << c.listed;
}

// Sets a file's modification time to noon UTC of the day.
void SetFileDay(const std::string& path, int year, int month, int day)
{
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  // timegm takes the fields as UTC. With mktime, noon in a zone 13 hours ahead would be 23:00 UTC
  // of the day before, and the date checks would be off by one.
  const time_t when = timegm(&t);
  const utimbuf times{when, when};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
}

TEST(UpdateListTest, ScanFetchesMissingAndOlderFilesAndMarksTheRest)
{
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString() + "/";
  mkdir((folder + "bin").c_str(), 0755);
  for (const char* name : {"bin/same.dat", "bin/older.dat", "bin/newer.dat"}) std::ofstream(folder + name) << "x";
  // Dates compare as year, month and day in one number: against the listed 20261201, a file of
  // 20261130 is older and fetched, while 20261201 and 20261202 are up to date.
  SetFileDay(folder + "bin/same.dat", 2026, 12, 1);
  SetFileDay(folder + "bin/older.dat", 2026, 11, 30);
  SetFileDay(folder + "bin/newer.dat", 2026, 12, 2);
  const std::string list =
      "SourcePath bin\\same.dat\r\nDestPath bin\\same.dat\r\nFileInfo 0 20261201 1\r\n"
      "SourcePath bin\\older.dat\r\nDestPath bin\\older.dat\r\nFileInfo 0 20261201 2048\r\n"
      "SourcePath bin\\missing.dat\r\nDestPath bin\\missing.dat\r\nFileInfo 0 20261201\r\n"
      "SourcePath bin\\newer.dat\r\nDestPath bin\\newer.dat\r\nFileInfo 0 20261201 5\r\n"
      "SourcePath ..\\..\\escape\r\nDestPath escape\r\nFileInfo 0 20261201 5\r\n"
      "SourcePath bin\\other.dat\r\nDestPath bin\\other.dat\r\nFileInfo 0 20261201\r\n";
  // The scan keeps its place between calls: each Next goes on from the last entry returned and
  // deals with up-to-date and refused entries on the way. Refused and Text are therefore read
  // after Next has returned nothing.
  UpdateListScan scan(list);
  std::optional<UpdateListScan::Fetch> f = scan.Next(folder);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->source, "bin/older.dat");
  EXPECT_EQ(f->remote, "bin/older.dat");
  EXPECT_EQ(f->expectedSize, 2048);
  f = scan.Next(folder);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->source, "bin/missing.dat");
  EXPECT_EQ(f->expectedSize, -1) << "two numbers keep the size of this pass, which starts at -1";
  // This call passes newer.dat and the refused entry before it reaches other.dat, so a size read
  // from a skipped entry carries over to the one that is fetched.
  f = scan.Next(folder);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->source, "bin/other.dat");
  EXPECT_EQ(f->expectedSize, 5) << "the size last read in the same pass";
  EXPECT_FALSE(scan.Next(folder));
  EXPECT_EQ(scan.Refused(), std::vector<std::string>{"..\\..\\escape -> escape"});
  // The equal date and the newer file are up to date: their "FileInfo" lines are marked in place.
  std::string marked = list;
  marked[marked.find("FileInfo 0 20261201 1\r")] = '-';
  // The refused entry has the very same FileInfo text, but find stops at the first, which is
  // newer.dat's. The refused entry's line has to stay unmarked.
  marked[marked.find("FileInfo 0 20261201 5\r")] = '-';
  EXPECT_EQ(scan.Text(), marked);
  EXPECT_EQ(FileDateUtc(folder, "bin/same.dat"), 20261201);
  EXPECT_EQ(FileDateUtc(folder, "bin"), 0) << "a folder is found without a date";
  // The optional itself is tested here: a missing file gives no value at all, unlike the folder
  // above, which gives 0.
  EXPECT_FALSE(FileDateUtc(folder, "bin/none"));
}

TEST(UpdateListTest, InstallBatchLinesByFamily)
{
  const std::string list =
      "SourcePath bin\\quorra\r\nDestPath bin\\quorra\r\nFileInfo 0 20261201 10\r\n"
      "SourcePath up.dat\r\nDestPath up.dat\r\n-ileInfo 0 20261201 10\r\n"
      "SourcePath ctl.OCX\r\nDestPath Controls\\Gauge.OCX\r\nFileInfo 0 20261201 10\r\n"
      "SourcePath ..\\evil\r\nDestPath evil\r\nFileInfo 0 20261201 10\r\n"
      "ExecuteFile setup.sh --now\r\nInstallToSystem helper.dll\r\n";
  // The old file moves to the backup before the new one takes its place, since move /Y would
  // overwrite it. The marked and the refused entries give no lines. The download is found under
  // its source name and moved to its destination name, as with ctl.OCX and Gauge.OCX, and an OCX
  // file is also copied to the system folder and registered.
  const std::string newer = BuildInstallBatch(list, "/opt/tarvix/", true);
  EXPECT_EQ(newer,
            "cd \"/opt/tarvix/\"\r\n"
            "move /Y \"bin\\quorra\" \"backup\\bin\\quorra\" \r\n"
            "move /Y \"updates\\bin\\quorra\" \"bin\\quorra\"\r\n"
            "move /Y \"Controls\\Gauge.OCX\" \"backup\\Controls\\Gauge.OCX\" \r\n"
            "move /Y \"updates\\ctl.OCX\" \"Controls\\Gauge.OCX\"\r\n"
            "copy /Y \"Controls\\Gauge.OCX\" %SYSTEMROOT%\\system32\\\"Controls\\Gauge.OCX\"\r\n"
            "%SYSTEMROOT%\\system32\\regsvr32 /s \"Controls\\Gauge.OCX\"\r\n"
            "setup.sh --now\r\n"
            "copy /Y \"helper.dll\" %SYSTEMROOT%\\system32\\\"helper.dll\"\r\n"
            "%SYSTEMROOT%\\system32\\regsvr32 /s \"helper.dll\"\r\n");
  // With false the folder is system instead of system32, and the copy's target is written without
  // quotes.
  const std::string older = BuildInstallBatch("InstallToSystem helper.dll\r\n", "/opt/tarvix/", false);
  EXPECT_EQ(older,
            "cd \"/opt/tarvix/\"\r\n"
            "copy /Y \"helper.dll\" %SYSTEMROOT%\\system\\helper.dll\r\n"
            "%SYSTEMROOT%\\system\\regsvr32 /s \"helper.dll\"\r\n");
  // A list with nothing to install still gives the cd line, so the batch is not empty.
  EXPECT_EQ(BuildInstallBatch("-ileInfo 0 1 2\r\n", "/p/", true), "cd \"/p/\"\r\n");
}

}  // namespace
}  // namespace quorra
