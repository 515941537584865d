#pragma once
// Every file below some folders with its bytes, taken before and after a command, to see which
// files the command made, changed or removed: a question answered No must leave all of them as
// they were, a Yes change the one file the question named.
#include <map>
#include <string>
#include <vector>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

namespace quorra_test {

// Path relative to `folder` -> bytes, of every file below it.
inline std::map<std::string, std::string> FilesBelow(const QString& folder)
{
  std::map<std::string, std::string> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    files[QDir(folder).relativeFilePath(file.fileName()).toStdString()] =
        file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(unreadable)";
  }
  return files;
}

// Path -> bytes of every file below the folders, each path with its folder.
inline std::map<std::string, std::string> FilesBelow(const std::vector<QString>& folders)
{
  std::map<std::string, std::string> files;
  for (const QString& folder : folders) {
    for (auto& [name, bytes] : FilesBelow(folder))
      files[QDir(folder).filePath(QString::fromStdString(name)).toStdString()] = std::move(bytes);
  }
  return files;
}

// The files made, removed or changed between two looks.
inline std::vector<std::string> ChangedFiles(const std::map<std::string, std::string>& before,
                                             const std::map<std::string, std::string>& after)
{
  std::vector<std::string> changed;
  for (const auto& [path, bytes] : after)
    if (!before.count(path) || before.at(path) != bytes) changed.push_back(path);
  for (const auto& [path, bytes] : before)
    if (!after.count(path)) changed.push_back(path);
  return changed;
}

}  // namespace quorra_test
