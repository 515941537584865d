/*
 * Parses an installation batch as text and performs its file moves itself instead of handing the
 * lines to a shell. The first line must name the program folder, and the paths of moves and
 * programs are resolved against it by InsideFolder before use. Moves are made as they are read,
 * while program lines are collected and run only after the whole batch has been read without a
 * failure. Completed moves are remembered for undoing, and the targets of delivered files decide
 * which programs may start. Each outcome becomes a report line.
 */
#include "zmove.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/software_update.h"
#include "platform/file_stream.h"

namespace quorra {

namespace {

// The quoted and unquoted words of a batch line.
std::vector<std::string> Words(const std::string& line)
{
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    std::string word;
    bool quoted = false;
    // A blank ends a word only outside quotes, and the quotes themselves are dropped: move /Y
    // "updates\a b.exe" "a b.exe" gives four words, the last being a b.exe. An unclosed quote
    // takes in the rest of the line.
    while (i < line.size() && (quoted || line[i] != ' ')) {
      if (line[i] == '"')
        quoted = !quoted;
      else
        word += line[i];
      ++i;
    }
    words.push_back(word);
  }
  return words;
}

bool StartsWith(const std::string& text, const char* prefix)
{
  // Searching backwards from position 0 can match only at the very start, so the rest of the text
  // is not scanned.
  return text.rfind(prefix, 0) == 0;
}

// A path of the batch inside the program folder: relative, no "..", and its existing folder part,
// symbolic links resolved, still inside the program folder. Missing folders are then made; none
// is made for a path refused.
std::optional<std::string> InsideFolder(const std::string& folder, const std::string& listed)
{
  std::string relative = SafeUpdatePath(listed);
  if (relative.empty()) return std::nullopt;
  // The batch names "updates\" and "backup\" as the other system found them, in any letter case.
  const std::string resolved = ResolvePathCase(folder + relative);
  // The folder and the relative path are joined without a separator, so the folder must already
  // end in one.
  if (resolved.rfind(folder, 0) == 0) relative = resolved.substr(folder.size());
  if (!FolderPartInside(folder, relative)) return std::nullopt;
  MakeFolderLevels(folder, relative);
  return folder + relative;
}

bool Exists(const std::string& path)
{
  // lstat looks at the link itself, so a symbolic link counts as existing even when its target is
  // gone.
  struct stat s;
  return lstat(path.c_str(), &s) == 0;
}

struct Move {
  std::string from, to;
};

}  // namespace

InstallOutcome CarryOutInstallBatch(const std::string& batch)
{
  InstallOutcome out;
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < batch.size()) {
    size_t end = batch.find('\n', from);
    if (end == std::string::npos) end = batch.size();
    std::string line = batch.substr(from, end - from);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
    from = end + 1;
  }
  if (lines.empty() || !StartsWith(lines.front(), "cd ")) {
    out.report.push_back("FAILED: the batch does not begin with the program folder");
    return out;
  }
  const std::vector<std::string> cd = Words(lines.front());
  const std::optional<std::string> folder = cd.size() == 2 ? RealFolderPath(cd[1]) : std::nullopt;
  if (!folder) {
    out.report.push_back("FAILED: no program folder " + (cd.size() > 1 ? cd[1] : std::string()));
    return out;
  }

  std::vector<Move> done;
  std::set<std::string> delivered;
  std::vector<std::vector<std::string>> programs;
  bool failed = false;
  for (size_t i = 1; i < lines.size() && !failed; ++i) {
    const std::string& line = lines[i];
    const std::vector<std::string> words = Words(line);
    if (StartsWith(line, "move /Y ") && words.size() == 4) {
      const std::optional<std::string> source = InsideFolder(*folder, words[2]);
      const std::optional<std::string> target = InsideFolder(*folder, words[3]);
      if (!source || !target) {
        out.report.push_back("FAILED: outside the program folder: " + line);
        failed = true;
        break;
      }
      const bool backup = StartsWith(SafeUpdatePath(words[3]), "backup/");
      // A file the update brings for the first time has no old version, so its backup move is
      // skipped instead of failing the batch.
      if (backup && !Exists(*source)) {
        out.report.push_back("new file, nothing to keep: " + words[2]);
        continue;
      }
      if (std::rename(source->c_str(), target->c_str()) != 0) {
        out.report.push_back("FAILED: " + line + ": " + std::strerror(errno));
        failed = true;
        break;
      }
      done.push_back({*source, *target});
      if (!backup) delivered.insert(*target);
      out.report.push_back("moved " + words[2] + " to " + words[3]);
    } else if (StartsWith(line, "copy /Y ") || line.find("regsvr32") != std::string::npos) {
      out.report.push_back("not on this system: " + line);
    } else if (!words.empty()) {
      programs.push_back(words);
    }
  }
  if (failed) {
    // Newest first: if a went to backup/a and updates/a then became a, the new a must leave before
    // the old one returns, or the old one would overwrite it.
    for (auto m = done.rbegin(); m != done.rend(); ++m) std::rename(m->to.c_str(), m->from.c_str());
    out.report.push_back("FAILED: the old files are kept");
    return out;
  }

  // Programs the update delivered, run one after the other from the program folder.
  for (const std::vector<std::string>& words : programs) {
    const std::optional<std::string> program = InsideFolder(*folder, words[0]);
    if (!program || delivered.count(*program) == 0) {
      out.report.push_back("not run, not delivered by this update: " + words[0]);
      continue;
    }
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(folder->c_str()) == 0) execv(program->c_str(), argv.data());
      // Reached only when chdir or execv fails; _exit ends the child without running the exit
      // handlers or flushing the stream buffers copied from the parent.
      _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
      out.report.push_back("could not run " + words[0]);
      continue;
    }
    // A program ended by a signal has no exit code and is reported as -1. No exit code here
    // changes the overall result.
    out.report.push_back("ran " + words[0] + ", exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
  }
  out.ok = true;
  out.report.push_back("OK");
  return out;
}

}  // namespace quorra
