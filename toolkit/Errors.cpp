/*
 * Turns errno values into messages for the user: short fixed texts for text files, and for streams
 * a sentence with the expanded path and the system's reason.
 */
#include "toolkit/Errors.h"

#include <cerrno>
#include <cstring>

#include "toolkit/Paths.h"

std::string InOutErrorMessage(int error) {
  switch (error) {
    case ENOENT: return "File not found";
    case ENOTDIR:
    case ENAMETOOLONG: return "Invalid filename";
    case EMFILE:
    case ENFILE: return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS: return "File access denied";
    default: return "I/O error " + std::to_string(error);
  }
}

static std::string StreamFileMessage(const char* what, const std::string& path, int error) {
  // The errno value comes in as an argument, so nothing ExpandFileName does to errno can change
  // the reason shown.
  return std::string(what) + " \"" + ExpandFileName(path) + "\". " + std::strerror(error);
}

std::string CannotOpenFileMessage(const std::string& path, int error) {
  return StreamFileMessage("Cannot open file", path, error);
}

std::string CannotCreateFileMessage(const std::string& path, int error) {
  return StreamFileMessage("Cannot create file", path, error);
}
