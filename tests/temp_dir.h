// A scratch directory for tests that read real files; removed at the end.
// Its name holds the id of the process that made it, plumbline-PID-XXXXXX,
// so that the directories of a test killed before it could remove them (by
// CTest, past its time limit) are found by the next test that makes one and
// removed then.
#ifndef PLUMBLINE_TESTS_TEMP_DIR_H_
#define PLUMBLINE_TESTS_TEMP_DIR_H_

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// The id of the process that made the scratch directory `name`, or 0 where
// `name` is not the name of one.
inline pid_t tempDirMaker(const std::string& name) {
  const std::string prefix = "plumbline-";
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::size_t dash = name.find('-', prefix.size());
  if (dash == std::string::npos || dash == prefix.size() || dash - prefix.size() > 9 ||
      name.size() != dash + 7) {
    return 0;
  }
  long pid = 0;
  for (std::size_t i = prefix.size(); i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return static_cast<pid_t>(pid);
}

// Removes from `parent` the scratch directories of this user whose maker
// has ended.
inline void removeOrphanedTempDirs(const std::filesystem::path& parent) {
  std::error_code error;
  std::filesystem::directory_iterator it(parent, error), end;
  for (; !error && it != end; it.increment(error)) {
    const pid_t maker = tempDirMaker(it->path().filename().string());
    struct stat st;
    if (maker <= 0 || lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != geteuid()) {
      continue;
    }
    if (kill(maker, 0) != 0 && errno == ESRCH) {
      std::error_code ignored;
      std::filesystem::remove_all(it->path(), ignored);
    }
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
