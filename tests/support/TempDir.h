// Small helpers for tests that work on files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
 public:
  // In the system's temporary folder, or in parent when given.
  explicit TempDir(const std::string& parent = "");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The folder's path followed by a separator and name.
  std::string Path(const std::string& name) const;

 private:
  std::string dir_;
};

// The names of the files in a folder, sorted.
std::vector<std::string> FilesIn(const std::string& dir);

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
