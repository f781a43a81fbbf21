// The settings file: an INI text file of [Section] lines and key=value lines.
//
// Section and key names match without regard to the case of A to Z; spaces
// and tabs around names and values are ignored, and a value held in double
// quotes loses them. Lines that begin with ";" or "#", and lines that are
// neither a section nor a setting, are kept but mean nothing. The first
// setting of a name counts.
//
// The reader is our own because SimpleIni rewrites the whole file on a save:
// it drops lines it cannot parse, writes "k=v" back as "k = v", turns CR LF
// into LF and adds blank lines. These rules keep every byte but those of the
// line written.
#pragma once

#include <string>
#include <string_view>

class TIniFile {
 public:
  // Reads the file as it stands now; a file that is missing or cannot be read
  // reads as empty, and so does one that is not a regular file (opened
  // without waiting, so that a FIFO cannot block) or is larger than 1 MiB.
  // A UTF-8 byte-order mark at its start is skipped. Never creates the file.
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  // The value of key in section; def only when the file, the section or the
  // key is missing (a key with an empty value gives the empty string).
  std::string ReadString(std::string_view section, std::string_view key, const std::string& def) const;
  // ReadString for a value that is a path: a relative one is taken from the
  // settings file's folder, whatever the current folder.
  std::string ReadPath(std::string_view section, std::string_view key, const std::string& def) const;

  // Sets key in section. Replaces that key's line, or adds the line (and the
  // section, and the file) when it is missing; every other byte of the file
  // stays as it was. The file is replaced whole by a new one, so a failure
  // leaves the old file intact, and a link to the file stays a link. The
  // read, change and write hold an exclusive advisory lock (flock) on the
  // file's folder, so that writers at once lose nothing. A file
  // that would read as empty for being too large or not a regular file is
  // left as it is, a write that would make the file too large to be read
  // fails, and a byte-order mark is kept. Throws EIniFileError "Unable to write to "
  // followed by the file name when the file cannot be written, or when the
  // value holds a line break or NUL, which a line cannot carry.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

 private:
  std::string fileName_;
  std::string text_;  // the file's bytes as last read or written
};
