/*
 * Answers questions about paths and builds them on POSIX calls, keeping no state between calls.
 * The functions that return a folder end it in the separator, so a file name can be appended
 * directly. UserConfigDir and UserCacheDir only name a folder through UserDir; making it is left
 * to ForceDirectories, which works from the outermost missing parent inwards.
 */
#include "toolkit/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

// stat follows links, so a link counts as what it points to, and a dangling one as missing.
bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool RegularFileExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExtractFilePath(const std::string& path) {
  const auto slash = path.rfind(PathDelim);
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileExt(const std::string& path) {
  const auto dot = path.rfind('.');
  if (dot == std::string::npos) return {};
  const auto slash = path.rfind(PathDelim);
  // A full stop before the last separator belongs to a folder: "/a.d/file" has its stop at 2 and
  // its separator at 4, so the result is empty.
  if (slash != std::string::npos && slash > dot) return {};
  return path.substr(dot);
}

std::string ExpandFileName(const std::string& path) {
  std::error_code ec;
  auto full = std::filesystem::absolute(path, ec);
  // Normalising works on the text alone: "/a/link/../b" becomes "/a/b" wherever link points.
  return ec ? path : full.lexically_normal().string();
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
  if (!path.empty() && path.back() == PathDelim) return path;
  return path + PathDelim;
}

std::string ExecutableDir() {
  char buffer[PATH_MAX];
  // readlink writes no closing NUL, so the string is built from the length n.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0) return IncludeTrailingPathDelimiter(ExpandFileName("."));
  return ExtractFilePath(std::string(buffer, static_cast<std::size_t>(n)));
}

namespace {

// The folder that the variable names when it is set to an absolute path,
// else the one of that name in the home folder; ending in the separator.
std::string UserDir(const char* variable, const char* inHome) {
  if (const char* dir = std::getenv(variable); dir && dir[0] == PathDelim) return IncludeTrailingPathDelimiter(dir);
  std::string home;
  if (const char* value = std::getenv("HOME"); value && value[0] != '\0') {
    home = value;
  } else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
    home = entry->pw_dir;
  }
  return IncludeTrailingPathDelimiter(home) + inHome + PathDelim;
}

}  // namespace

std::string UserConfigDir() { return UserDir("XDG_CONFIG_HOME", ".config"); }

std::string UserCacheDir() { return UserDir("XDG_CACHE_HOME", ".cache"); }

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = path;
  while (parent.size() > 1 && parent.back() == PathDelim) parent.pop_back();
  parent = ExtractFilePath(parent);
  // The root is its own parent; the comparison with path ends the recursion there.
  if (!parent.empty() && parent != path && !ForceDirectories(parent)) return false;
  // EEXIST counts as success because another process may make the folder after the stat above.
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}
