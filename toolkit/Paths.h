// Path helpers. Paths are byte strings in the file system's own encoding.
#pragma once

#include <string>

inline constexpr char PathDelim = '/';

// True when the path names an existing file that is not a folder; the empty
// path names none.
bool FileExists(const std::string& path);
// True when the path names an existing regular file: not a folder, and not a
// device, pipe or socket, whose reading could block or never end.
bool RegularFileExists(const std::string& path);
// True when the path names an existing folder (or a link to one).
bool DirectoryExists(const std::string& path);
// The directory part: up to and including the last separator, or empty.
std::string ExtractFilePath(const std::string& path);
// From the last full stop that no separator follows, full stop included;
// empty when there is none.
std::string ExtractFileExt(const std::string& path);
// The path made absolute against the current working directory.
std::string ExpandFileName(const std::string& path);
// The path with a separator at its end, added when it lacks one.
std::string IncludeTrailingPathDelimiter(const std::string& path);
// The running program's directory, ending in the separator.
std::string ExecutableDir();
// The user's folder for settings, ending in the separator: $XDG_CONFIG_HOME
// when it is set to an absolute path, else .config in the home folder.
std::string UserConfigDir();
// The user's folder for cached files, ending in the separator:
// $XDG_CACHE_HOME when it is set to an absolute path, else .cache in the
// home folder.
std::string UserCacheDir();
// Makes the folder and any missing parents, the new ones for the user alone
// (mode 0700). False when it could not be made; true when it was there.
bool ForceDirectories(const std::string& path);
