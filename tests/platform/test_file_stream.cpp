#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "../file_write_failure.h"
#include "fifo_stall.h"
#include "platform/file_dialog_service.h"
#include "platform/file_stream.h"
#include "platform/message_service.h"

namespace fs = std::filesystem;
using quorra::FileStream;

namespace {

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    dir_ = fs::path(::testing::TempDir()) / ("file_stream_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Bytes(const std::string& name) const
  {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void PutBytes(const std::string& name, const std::string& bytes) const
  {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string ReadAll(const std::string& name, const char* mode) const
  {
    FileStream f(Path(name), mode);
    std::string text;
    for (int c; (c = f.GetChar()) != EOF;) text += static_cast<char>(c);
    return text;
  }

  fs::path dir_;
};

TEST_F(FileStreamTest, TextModeWritesCrLfAndBinaryModeBytesAsGiven)
{
  struct Case {
    const char* mode;
    const char* want;
  };
  const Case cases[] = {
      {"w", "a\r\n\r\nb=1.500000e+002\r\n"}, {"wt", "a\r\n\r\nb=1.500000e+002\r\n"}, {"wb", "a\n\nb=1.500000e+002\n"}};
  for (const auto& c : cases) {
    {
      FileStream f(Path("out.txt"), c.mode);
      ASSERT_TRUE(f.IsOpen());
      EXPECT_TRUE(f.Write("a\n\n"));
      EXPECT_EQ(f.Print("b=%e\n", 150.0), 16);
    }
    EXPECT_EQ(Bytes("out.txt"), c.want) << c.mode;
  }
}

TEST_F(FileStreamTest, TextModeReadsCrLfAsLfAndKeepsLoneCr)
{
  PutBytes("in.txt", "a\r\nb\rc\n\r");
  EXPECT_EQ(ReadAll("in.txt", "rt"), "a\nb\rc\n\r");
  EXPECT_EQ(ReadAll("in.txt", "rb"), "a\r\nb\rc\n\r");
  FileStream f(Path("in.txt"), "r");
  char block[8] = {};
  EXPECT_EQ(f.Read(block, sizeof block), 7u);
  EXPECT_EQ(std::string(block, 7), "a\nb\rc\n\r");
  EXPECT_EQ(f.Tell(), 8);  // on-disk offset: the CR LF counts two bytes
}

TEST_F(FileStreamTest, FindsExistingNamesInAnyLetterCase)
{
  fs::create_directories(dir_ / "Hardware");
  PutBytes("Hardware/Scanner.STM", "x");
  struct Case {
    std::string asked;
    bool opens;
  };
  const Case cases[] = {{Path("Hardware/Scanner.STM"), true},
                        {Path("hardware/scanner.stm"), true},
                        {Path("HARDWARE\\SCANNER.stm"), true},
                        {Path("hardware/other.stm"), false},
                        {Path("nowhere/scanner.stm"), false}};
  for (const auto& c : cases) EXPECT_EQ(FileStream(c.asked, "r").IsOpen(), c.opens) << c.asked;

  // Writing into a folder named in another case lands in the existing folder, and an existing
  // file of another case is overwritten rather than doubled.
  EXPECT_TRUE(FileStream(Path("HARDWARE/new.def"), "w").Write("n\n"));
  EXPECT_EQ(Bytes("Hardware/new.def"), "n\r\n");
  EXPECT_TRUE(FileStream(Path("hardware/SCANNER.stm"), "w").Write("y"));
  EXPECT_EQ(Bytes("Hardware/Scanner.STM"), "y");
  EXPECT_FALSE(fs::exists(dir_ / "Hardware" / "SCANNER.stm"));
  EXPECT_EQ(quorra::ResolvePathCase(Path("HARDWARE\\missing\\x.txt")), Path("Hardware/missing/x.txt"));
}

// A write of a chosen name lands on one spelling of it, and that spelling is what a question about
// replacing names: the name as typed where a file stands at it exactly, then the command's own.
TEST_F(FileStreamTest, AChosenNameWritesTheFileOfItsExactSpellingFirst)
{
  PutBytes("SW3.IVS", "a");
  PutBytes("SW3.ivs", "b");
  PutBytes("sw4.ivs", "c");
  PutBytes("Sw5.IVS", "d");
  PutBytes("sw5.ivs", "e");
  struct Case {
    std::string own, typed, written;
  };
  const Case cases[] = {
      {"SW3.ivs", "SW3.IVS", "SW3.IVS"},  // typed exactly as a file stands: that file
      {"SW3.ivs", "SW3", "SW3.ivs"},      // typed without suffix: the command's spelling
      {"SW3.ivs", "SW3.dat", "SW3.ivs"},  // another suffix typed: the command's spelling
      {"SW4.ivs", "SW4.IVS", "sw4.ivs"},  // no exact spelling: the file in another case
      {"sw5.ivs", "SW5.IVS", "sw5.ivs"},  // typed matches none exactly: the command's, which stands
      {"new.ivs", "NEW.IVS", "new.ivs"},  // nothing there: the command's spelling, a new file
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quorra::FileWrittenFor(Path(c.own), Path(c.typed)), Path(c.written)) << c.typed;
  }
}

// A save that writes the chosen name as it stands, but for the spelling of its own suffix, lands on
// the name typed where a file stands at it exactly, then on the name with the suffix spelt its own
// way, then on a file of that name in another case; a name of no file is written as chosen.
TEST_F(FileStreamTest, ASavedNameWritesTheTypedSpellingThenTheOwnSuffixes)
{
  PutBytes("SW3.IVS", "a");
  PutBytes("SW3.ivs", "b");
  PutBytes("sw4.IVS", "c");
  PutBytes("x.01", "d");
  struct Case {
    std::string chosen, written;
  };
  const Case cases[] = {
      {"SW3.IVS", "SW3.IVS"},  // a file stands at the name typed
      {"SW3.Ivs", "SW3.ivs"},  // none: the command's own suffix, which stands
      {"SW4.ivs", "sw4.IVS"},  // neither: the file in another case
      {"X.01", "x.01"},        // another suffix is the name's own
      {"new.IVS", "new.IVS"},  // nothing there: the name as chosen, a new file
  };
  for (const Case& c : cases) EXPECT_EQ(quorra::SavedFileFor(Path(c.chosen), {"ivs"}), Path(c.written)) << c.chosen;
}

TEST_F(FileStreamTest, FolderOrMissingFileDoesNotOpen)
{
  fs::create_directories(dir_ / "Colors");
  EXPECT_FALSE(FileStream(Path("Colors"), "r").IsOpen());
  EXPECT_FALSE(FileStream(Path("absent.col"), "r").IsOpen());
  FileStream closed;
  EXPECT_EQ(closed.GetChar(), EOF);
  EXPECT_EQ(closed.Write("x", 1), 0u);
  EXPECT_FALSE(closed.Close());
}

}  // namespace

namespace {

using quorra::test::StallingFifo;

TEST_F(FileStreamTest, FifosAndDevicesAreNoFilesAndNeverStallTheReader)
{
  // A fifo without a writer stalls an open; one whose writer sends nothing stalls a read.
  for (const bool withWriter : {false, true}) {
    SCOPED_TRACE(withWriter ? "fifo with a silent writer" : "fifo without a writer");
    StallingFifo fifo(Path("pipe.STP"), withWriter);
    bool opened = true;
    std::string contents = "untouched";
    bool read = true;
    EXPECT_TRUE(fifo.FinishesPromptly([&] {
      opened = FileStream(Path("pipe.STP"), "rb").IsOpen();
      read = quorra::ReadRegularFile(Path("pipe.STP"), 1024, contents);
    }));
    EXPECT_FALSE(opened);
    EXPECT_FALSE(read);
    EXPECT_EQ(contents, "");
  }
  // A device is no file either: /dev/zero would never end.
  std::string zeros;
  EXPECT_FALSE(FileStream("/dev/zero", "rb").IsOpen());
  EXPECT_FALSE(quorra::ReadRegularFile("/dev/zero", 1 << 20, zeros));
  EXPECT_FALSE(FileStream("/dev/null", "wb").IsOpen());
}

TEST_F(FileStreamTest, WholeFileReadsAreBoundedAndCopiesKeepTheBytes)
{
  PutBytes("four.bin", std::string("a\0\r\n", 4));
  struct Case {
    size_t most;
    bool read;
    std::string contents;
  };
  for (const Case& c : {Case{4, true, std::string("a\0\r\n", 4)}, Case{3, false, ""}}) {
    std::string contents = "old";
    EXPECT_EQ(quorra::ReadRegularFile(Path("four.bin"), c.most, contents), c.read) << c.most;
    EXPECT_EQ(contents, c.contents) << c.most;
  }
  EXPECT_TRUE(quorra::CopyRegularFile(Path("four.bin"), Path("copy.bin"), 4));
  EXPECT_EQ(Bytes("copy.bin"), std::string("a\0\r\n", 4));
  EXPECT_FALSE(quorra::CopyRegularFile(Path("absent.bin"), Path("none.bin"), 4));
  EXPECT_FALSE(fs::exists(dir_ / "none.bin"));
}

}  // namespace

namespace {

// The names in the test folder, so a failed write is seen to leave nothing behind.
std::vector<std::string> Names(const fs::path& folder)
{
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FileStreamTest, CheckedWriteReplacesTheFileWholeAndKeepsItsPermissions)
{
  PutBytes("lab2.mic", "old bytes, longer than the new ones\r\n");
  ::chmod(Path("lab2.mic").c_str(), 0640);
  std::string reason = "untouched";
  ASSERT_TRUE(quorra::WriteFileChecked(Path("lab2.mic"), "a\nb\n", true, &reason));
  EXPECT_EQ(Bytes("lab2.mic"), "a\r\nb\r\n");
  EXPECT_EQ(reason, "untouched");
  struct stat st {};
  ASSERT_EQ(::stat(Path("lab2.mic").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // Binary bytes as given, the name found in another letter case, no second file made.
  ASSERT_TRUE(quorra::WriteFileChecked(Path("LAB2.MIC"), std::string("x\n\0y", 4), false));
  EXPECT_EQ(Bytes("lab2.mic"), std::string("x\n\0y", 4));
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"lab2.mic"});

  // A link is written through: the file it names changes, the link stays a link.
  fs::create_symlink(dir_ / "lab2.mic", dir_ / "link.mic");
  ASSERT_TRUE(quorra::WriteFileChecked(Path("link.mic"), "via link", false));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.mic"));
  EXPECT_EQ(Bytes("lab2.mic"), "via link");
}

TEST_F(FileStreamTest, FailedCheckedWriteGivesTheSystemsReasonAndLeavesEverythingAsItWas)
{
  // Tests run as root, whom permissions do not stop: the failures come from what stands at the name.
  fs::create_directories(dir_ / "default.mic");
  PutBytes("plain.txt", "kept");
  StallingFifo fifo(Path("pipe.def"), false);
  struct Case {
    const char* name;
    int error;
  };
  const Case cases[] = {
      {"default.mic", EISDIR},            // a folder in place of the file
      {"plain.txt/inside.mic", ENOTDIR},  // a path through a regular file
      {"absent/new.mic", ENOENT},         // a folder that is not there
      {"pipe.def", EINVAL},               // a fifo is no file to the program
  };
  const std::vector<std::string> before = Names(dir_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    EXPECT_FALSE(quorra::WriteFileChecked(Path(c.name), "new\n", true, &reason));
    EXPECT_EQ(reason, std::strerror(c.error));
    std::string foreseen;
    EXPECT_FALSE(quorra::CanWriteFile(Path(c.name), &foreseen));
    EXPECT_EQ(foreseen, std::strerror(c.error));
  }
  EXPECT_TRUE(quorra::CanWriteFile(Path("plain.txt")));
  EXPECT_TRUE(quorra::CanWriteFile(Path("new.mic")));
  EXPECT_EQ(Names(dir_), before);
  EXPECT_TRUE(fs::is_directory(dir_ / "default.mic"));
  EXPECT_EQ(Bytes("plain.txt"), "kept");
}

// A checked stream writes straight to disk, yet the file at the name changes only when the
// stream is committed whole: until then it reads as before, and a stream dropped, discarded or
// cut short by a full disk leaves it as it was, with nothing beside it.
TEST_F(FileStreamTest, CheckedStreamReplacesTheFileOnlyWhenCommittedWhole)
{
  enum class End { Commit, Discard, Drop };
  struct Case {
    const char* what;
    End end;
    bool fullDisk;
    bool written;
    const char* reason;  // after the end; "" when none is given
  };
  const Case cases[] = {
      {"committed", End::Commit, false, true, ""},
      {"discarded by a writer that could not make it whole", End::Discard, false, false, ""},
      {"dropped without a commit", End::Drop, false, false, ""},
      {"committed after the disk filled up", End::Commit, true, false, "File too large"},
      {"discarded after the disk filled up", End::Discard, true, false, "File too large"},
  };
  const std::string old = "old bytes\r\n";
  // More than a stream buffers, so that a full disk fails a write before the end.
  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "line " + std::to_string(i) + "\n";
  std::string linesOnDisk;
  for (int i = 0; i < 1000; ++i) linesOnDisk += "line " + std::to_string(i) + "\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutBytes("lab2.mic", old);
    ::chmod(Path("lab2.mic").c_str(), 0640);
    std::string reason;
    bool ended = false;
    {
      FileStream f;
      // The name is found in another letter case, as the stream's other opens find it.
      ASSERT_TRUE(f.OpenChecked(Path("LAB2.MIC"), true, &reason));
      const std::unique_ptr<quorra::test::FileSizeLimit> full =
          c.fullDisk ? std::make_unique<quorra::test::FileSizeLimit>(16) : nullptr;
      f.Print("first=%d\n", 1);
      f.Write(lines);
      EXPECT_EQ(Bytes("lab2.mic"), old) << "nothing shows before the end";
      if (c.end == End::Commit) ended = f.Commit(&reason);
      if (c.end == End::Discard) ended = f.Discard(&reason);
    }
    EXPECT_EQ(ended, c.written);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(Bytes("lab2.mic"), c.written ? "first=1\r\n" + linesOnDisk : old);
    struct stat st {};
    ASSERT_EQ(::stat(Path("lab2.mic").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"lab2.mic"});
  }

  // No file can stand at a folder's name: the open says so and makes nothing.
  fs::create_directories(dir_ / "default.mic");
  FileStream f;
  std::string reason;
  EXPECT_FALSE(f.OpenChecked(Path("default.mic"), false, &reason));
  EXPECT_EQ(reason, std::strerror(EISDIR));
  EXPECT_FALSE(f.Commit());
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"default.mic", "lab2.mic"}));
}

// The number of descriptors the test program holds open.
size_t OpenDescriptors()
{
  return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// A replaced file is given back to the file system after the save, not during it: once the
// releases are waited for, no descriptor of any replaced file is held, whether the new file took
// its place or could not.
TEST_F(FileStreamTest, ReplacedFilesAreReleasedAfterTheSave)
{
  quorra::WaitForReplacedFiles();
  const size_t before = OpenDescriptors();
  PutBytes("lab2.mic", std::string(100000, 'o'));
  std::ifstream reader(Path("lab2.mic"), std::ios::binary);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(quorra::WriteFileChecked(Path("lab2.mic"), "new " + std::to_string(i), false));
  FileStream committed;
  ASSERT_TRUE(committed.OpenChecked(Path("lab2.mic"), false));
  committed.Write("streamed");
  ASSERT_TRUE(committed.Commit());
  EXPECT_EQ(Bytes("lab2.mic"), "streamed");
  // A reader that had the old file open still reads the old bytes.
  std::string first(5, ' ');
  reader.read(first.data(), 5);
  EXPECT_EQ(first, "ooooo");
  reader.close();

  // A rename that fails: a folder took the name while the stream was written.
  FileStream refused;
  ASSERT_TRUE(refused.OpenChecked(Path("lab2.mic"), false));
  refused.Write("lost");
  fs::remove(dir_ / "lab2.mic");
  fs::create_directories(dir_ / "lab2.mic" / "inside");
  std::string reason;
  EXPECT_FALSE(refused.Commit(&reason));
  EXPECT_EQ(reason, std::strerror(EISDIR));
  EXPECT_TRUE(fs::is_directory(dir_ / "lab2.mic" / "inside"));

  quorra::WaitForReplacedFiles();
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"lab2.mic"});
}

TEST_F(FileStreamTest, WriteFileOrSaySaysTheFileAndTheReasonOnce)
{
  quorra::TestMessageService messages;
  quorra::InstallMessageService(&messages);
  fs::create_directories(dir_ / "lab2.mic");
  EXPECT_FALSE(quorra::WriteFileOrSay(Path("lab2.mic"), "x", true));
  EXPECT_TRUE(quorra::WriteFileOrSay(Path("ok.mic"), "x", true));
  quorra::InstallMessageService(nullptr);
  const auto boxes = messages.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Unable to write " + Path("lab2.mic") + ": Is a directory");
  EXPECT_EQ(Bytes("ok.mic"), "x");
}

}  // namespace
