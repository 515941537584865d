#pragma once
// The files of test folders with their bytes, and what a command did to them: which files changed,
// which are new and which are gone.
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../platform/folder_files.h"

namespace quorra::test {

// Each file by "<label>/<name>", or by its name alone where the label is empty.
using FolderFiles = std::map<std::string, std::string>;

inline FolderFiles ReadFolders(const std::vector<std::pair<std::string, std::filesystem::path>>& folders)
{
  FolderFiles files;
  for (const auto& [label, folder] : folders) {
    for (auto& [name, bytes] : quorra_test::FilesBelow(QString::fromStdString(folder.string())))
      files[label.empty() ? name : label + "/" + name] = std::move(bytes);
  }
  return files;
}

struct FolderChanges {
  std::vector<std::string> changed, created, gone;  // each in name order
};

inline FolderChanges CompareFolders(const FolderFiles& before, const FolderFiles& after)
{
  FolderChanges changes;
  for (const auto& [file, bytes] : after) {
    const auto old = before.find(file);
    if (old == before.end())
      changes.created.push_back(file);
    else if (old->second != bytes)
      changes.changed.push_back(file);
  }
  for (const auto& [file, bytes] : before)
    if (!after.count(file)) changes.gone.push_back(file);
  return changes;
}

}  // namespace quorra::test
