#include "scripting/script_paths.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include "data/data_folder.h"
#include "data/settings_names.h"

namespace quorra::automation {

namespace {

struct Resolved {
  QString path;
  bool exists = false;
  bool parentExists = false;
};

// Walks the parts below `base`, taking each existing part in the letter case it has on disk.
Resolved ResolveParts(const QString& base, const QStringList& parts)
{
  Resolved r;
  QString current = base.isEmpty() ? QStringLiteral("/") : base;
  bool found = QFileInfo(current).isDir();
  for (int i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    QString next = QDir(current).filePath(part);
    if (found && !QFileInfo::exists(next)) {
      const QStringList entries = QDir(current).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
      auto match = std::find_if(entries.begin(), entries.end(),
                                [&](const QString& e) { return e.compare(part, Qt::CaseInsensitive) == 0; });
      if (match != entries.end()) next = QDir(current).filePath(*match);
    }
    if (i == parts.size() - 1) r.parentExists = found && QFileInfo(current).isDir();
    found = found && QFileInfo::exists(next);
    current = next;
  }
  if (parts.isEmpty()) r.parentExists = found;
  r.path = current;
  r.exists = found;
  return r;
}

QStringList PartsOf(const QString& path)
{
  QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  parts.removeAll(QStringLiteral("."));
  return parts;
}

}  // namespace

std::string TranslateScriptPath(const std::string& text)
{
  QString path = QString::fromLocal8Bit(text.c_str());
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const bool folderPath = path.endsWith(QLatin1Char('/'));
  const bool drivePath = path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter();
  if (!drivePath) {
    if (!path.startsWith(QLatin1Char('/'))) return path.toLocal8Bit().toStdString();
    Resolved r = ResolveParts(QStringLiteral("/"), PartsOf(path));
    return (r.path + (folderPath && !r.path.endsWith('/') ? "/" : "")).toLocal8Bit().toStdString();
  }
  const QStringList parts = PartsOf(path.mid(2));
  if (parts.contains(QStringLiteral(".."))) return {};
  const QString bases[] = {
      QString::fromLocal8Bit(g_dataFolder.drive) + QString::fromLocal8Bit(g_dataFolder.directory),
      QString::fromLocal8Bit(g_programFolder),
  };
  // The longest tail that exists below either folder; then the longest whose folder exists (a
  // file to be written), as long as at least one folder part of the script's path was found:
  // below the tail, or the folder itself named just before it ("C:\Data\new.stp" written into a
  // data folder called Data).
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < parts.size(); ++k) {
      const QStringList tail = parts.mid(k);
      for (const QString& base : bases) {
        if (base.isEmpty() || !QFileInfo(base).isDir()) continue;
        const QString folder = QDir::cleanPath(base);
        const Resolved r = ResolveParts(folder, tail);
        const bool namedFolder = k > 0 && parts[k - 1].compare(QFileInfo(folder).fileName(), Qt::CaseInsensitive) == 0;
        const bool ok = pass == 0 ? r.exists : (r.parentExists && (tail.size() >= 2 || namedFolder));
        if (ok) return (r.path + (folderPath ? "/" : "")).toLocal8Bit().toStdString();
      }
    }
  }
  return {};
}

std::vector<std::string> FilesWithExtension(const std::string& folder, const std::string& extension)
{
  std::vector<std::string> names;
  const QString ext = QString::fromLocal8Bit(extension.c_str());
  const QStringList files = QDir(QString::fromLocal8Bit(folder.c_str())).entryList(QDir::Files, QDir::Name);
  for (const QString& f : files)
    if (ext.isEmpty() || ext == QLatin1String("*") || QFileInfo(f).suffix().compare(ext, Qt::CaseInsensitive) == 0)
      names.push_back(f.toLocal8Bit().toStdString());
  return names;
}

}  // namespace quorra::automation
