// Exceptions raised by file input and output. Each carries the message the
// user sees; the window's top-level handler shows what() as it stands.
#pragma once

#include <stdexcept>
#include <string>

// A text file could not be opened, read, written or closed ("File not found",
// "I/O error 5", ...).
class EInOutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file stream could not be opened, created, read or written ("Cannot open
// file ...", "Stream read error", ...).
class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A settings file could not be written ("Unable to write to ...").
class EIniFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text-file message for an errno value: "File not found", "Invalid
// filename", "Too many open files", "File access denied" or "I/O error N".
std::string InOutErrorMessage(int error);

// "Cannot open file "PATH". REASON" and its create and read/write fellows.
std::string CannotOpenFileMessage(const std::string& path, int error);
std::string CannotCreateFileMessage(const std::string& path, int error);
