// Writing a file so that a failure leaves the old one whole: the bytes go to a
// new file in the same folder, which replaces the target by a rename only
// once every byte is written and the file is closed.
#pragma once

#include <string>
#include <string_view>

class TAtomicFile {
 public:
  explicit TAtomicFile(std::string target);
  // Removes the new file unless Commit succeeded.
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  // Each step gives 0, or the errno value of its failure.
  //
  // Makes the new file. Refuses (EACCES) an existing target that may not be
  // written, since replacing it would override its protection, and one that
  // is not a regular file (EISDIR for a folder, EINVAL for anything else).
  int Create();
  int Write(std::string_view bytes);
  // Closes the new file and renames it over the target; on a failure the new
  // file is removed and the target is untouched. Reports which step failed.
  enum class TCommitStep { None, Close, Rename };
  int Commit(TCommitStep& failedStep);

  const std::string& Target() const { return target_; }

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool committed_ = false;
};
