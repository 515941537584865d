#pragma once
// A save command run through its real dialog with a typed name, checked by the bytes of every file
// below a folder: the question names the file the command writes, No leaves every byte as it was,
// and Yes changes that file and no other.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../folder_files.h"
#include "typed_file_dialog.h"

namespace quorra_test {

struct TypedSave {
  const char* typed;    // nullptr: the name the dialog proposes
  QString moveTo;       // the folder the dialog is moved to before the name is typed; empty: none
  std::string written;  // the file the write lands on, relative to the folder checked
  bool asked;           // a file stands there, so the dialog asks before replacing it
};

// Runs `command` for `save`, first answering the question No where one is expected, then Yes.
// The question names the written file as it stands (in the folder the dialog shows); No changes
// no byte below `folder`; after Yes the written file begins with `head` and every other file
// below `folder` is as it was.
inline void CheckTypedSave(TypingFileDialogService& dialogs, const std::function<void()>& command,
                           const std::string& folder, const TypedSave& save, const std::string& head)
{
  const auto queue = [&](QMessageBox::StandardButton answer) {
    if (!save.typed)
      dialogs.QueueProposed({answer});
    else if (!save.moveTo.isEmpty())
      dialogs.QueueTypedIn(save.moveTo, QString::fromLatin1(save.typed), {answer});
    else
      dialogs.QueueTyped(QString::fromLatin1(save.typed), {answer});
  };
  const std::string name = std::filesystem::path(save.written).filename();
  const std::vector<std::string> question =
      save.asked ? std::vector<std::string>{name + " already exists.\nDo you want to replace it?"}
                 : std::vector<std::string>{};
  std::map<std::string, std::string> before = FilesBelow(QString::fromStdString(folder));
  if (save.asked) {
    queue(QMessageBox::No);
    command();
    ASSERT_FALSE(dialogs.runs.empty());
    EXPECT_EQ(dialogs.runs.back().boxes, question);
    EXPECT_EQ(FilesBelow(QString::fromStdString(folder)), before) << "No changes nothing";
  }

  queue(QMessageBox::Yes);
  command();

  ASSERT_FALSE(dialogs.runs.empty());
  EXPECT_EQ(dialogs.runs.back().boxes, question);
  std::map<std::string, std::string> after = FilesBelow(QString::fromStdString(folder));
  EXPECT_EQ(after[save.written].compare(0, head.size(), head), 0) << after[save.written];
  after.erase(save.written);
  before.erase(save.written);
  EXPECT_EQ(after, before) << "only the file asked about is written";
}

}  // namespace quorra_test
