// A scratch directory for tests that read real files; removed at the end.
// Its name holds the id of the process that made it, plumbline-PID-XXXXXX,
// so that the directories of a test killed before it could remove them (by
// CTest, past its time limit) are found by the next test that makes one and
// removed then.
#ifndef PLUMBLINE_TESTS_TEMP_DIR_H_
#define PLUMBLINE_TESTS_TEMP_DIR_H_

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// The id of the process that made the scratch directory `name`, or 0 where
// `name` is not the name of one: "plumbline-", the id, "-" and at least six
// letters, digits or underscores (mkdtemp's six, or Python's eight, or the
// shell's mktemp's).
inline pid_t tempDirMaker(const std::string& name) {
  const std::string prefix = "plumbline-";
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::size_t dash = name.find('-', prefix.size());
  if (dash == std::string::npos || dash == prefix.size() || dash - prefix.size() > 9 ||
      name.size() < dash + 7) {
    return 0;
  }
  long pid = 0;
  for (std::size_t i = prefix.size(); i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  for (std::size_t i = dash + 1; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')) {
      return 0;
    }
  }
  return static_cast<pid_t>(pid);
}

// The mount points of this process's view of the file system, as the kernel
// lists them (the fifth field of /proc/self/mountinfo, its spaces, tabs,
// line feeds and backslashes written as octal escapes); whether it could be
// read.
inline bool readMountPoints(std::vector<std::string>& points) {
  std::ifstream in("/proc/self/mountinfo");
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string field, point;
    for (int i = 0; i < 5 && fields >> field; ++i) point = field;
    std::string plain;
    for (std::size_t i = 0; i < point.size(); ++i) {
      const auto octal = [&point](std::size_t j) { return point[j] >= '0' && point[j] <= '7'; };
      if (point[i] == '\\' && i + 3 < point.size() && octal(i + 1) && octal(i + 2) &&
          octal(i + 3)) {
        plain += static_cast<char>((point[i + 1] - '0') * 64 + (point[i + 2] - '0') * 8 +
                                   (point[i + 3] - '0'));
        i += 3;
      } else {
        plain += point[i];
      }
    }
    points.push_back(plain);
  }
  return true;
}

// Removes from `parent` the scratch directories of this user whose maker
// has ended. One with anything mounted in it (a root a test made, with /proc
// or /dev bound into it) is left alone: removing it would reach through the
// mount.
inline void removeOrphanedTempDirs(const std::filesystem::path& parent) {
  std::vector<std::string> mounts;
  if (!readMountPoints(mounts)) return;
  std::error_code error;
  std::filesystem::directory_iterator it(parent, error), end;
  for (; !error && it != end; it.increment(error)) {
    const pid_t maker = tempDirMaker(it->path().filename().string());
    struct stat st;
    if (maker <= 0 || lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != geteuid() || kill(maker, 0) == 0 || errno != ESRCH) {
      continue;
    }
    std::error_code ignored;
    const std::string dir = std::filesystem::canonical(it->path(), ignored).string();
    const bool mountedIn =
        dir.empty() || std::any_of(mounts.begin(), mounts.end(), [&dir](const std::string& m) {
          return m == dir || m.compare(0, dir.size() + 1, dir + "/") == 0;
        });
    if (!mountedIn) std::filesystem::remove_all(it->path(), ignored);
  }
}

class TempDir {
 public:
  TempDir() {
    const std::filesystem::path parent = std::filesystem::temp_directory_path();
    static const bool swept = (removeOrphanedTempDirs(parent), true);
    (void)swept;
    std::string pattern = (parent / ("plumbline-" + std::to_string(getpid()) + "-XXXXXX")).string();
    const char* made = mkdtemp(pattern.data());
    if (made != nullptr) path_ = made;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }

  // Writes `content` to the file `name` inside the directory, making any
  // parent directories, and returns the file's path.
  std::string write(const std::string& name, std::string_view content) const {
    std::filesystem::path file = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return file.string();
  }

 private:
  std::string path_;
};

#endif  // PLUMBLINE_TESTS_TEMP_DIR_H_
