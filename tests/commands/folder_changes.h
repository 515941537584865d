#pragma once
// The files of test folders with their bytes, and what a command did to them: which files changed,
// which are new and which are gone.
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../data/buffer_test_support.h"

namespace quorra::test {

// Each file by "<label>/<name>", or by its name alone where the label is empty.
using FolderFiles = std::map<std::string, std::string>;

inline FolderFiles ReadFolders(const std::vector<std::pair<std::string, std::filesystem::path>>& folders)
{
  FolderFiles files;
  for (const auto& [label, folder] : folders) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      files[label.empty() ? name : label + "/" + name] = ReadBytes(entry.path().string());
    }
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
