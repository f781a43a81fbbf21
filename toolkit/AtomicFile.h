// Writing a file so that a failure leaves the old one whole: the bytes go to a
// new file in the same folder, which replaces the target by a rename only
// once every byte is written, synced and the file closed; the folder is then
// synced too, so that the rename itself survives a power cut.
//
// A target that is a symbolic link is followed to the file it finally names:
// that file is replaced, in its own folder, and the link stays a link.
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
  // Makes the new file, readable by the owner alone until it has been given
  // the final mode (the old file's, or the usual one for a new file) and
  // the old file's owner and group where the process may set them; nothing
  // is written into it before. Refuses (EACCES) an existing target that may
  // not be written, since replacing it would override its protection, and one
  // that is not a regular file (EISDIR for a folder, EINVAL for anything
  // else: a device, a pipe, a link of /proc to one), leaving all as it was.
  int Create();
  int Write(std::string_view bytes);
  // Syncs and closes the new file and puts it in the target's place, then
  // syncs the folder. With replace false, the new file is put in place only
  // if nothing stands there, in one step: EEXIST (step Rename) when
  // something does, and the new file is kept so that Commit may be called
  // again with replace. On any other failure before the rename the target
  // is untouched; a failed folder sync (step SyncFolder) is reported though
  // the new file is in place. The new file goes when the object does, unless
  // a Commit succeeded.
  enum class TCommitStep { None, Close, Rename, SyncFolder };
  int Commit(TCommitStep& failedStep, bool replace = true);

  // The path as given, and the file it names once links are followed.
  const std::string& Target() const { return target_; }
  const std::string& FinalTarget() const { return final_; }

 private:
  void RemoveTemp();

  std::string target_;
  std::string final_;
  std::string temp_;
  int fd_ = -1;
  bool committed_ = false;
};

// The file that path finally names: each symbolic link of the last component
// followed in turn (a relative link read from the link's own folder), the
// folders on the way left as they are. A chain that ends in a missing name
// ends there. Gives 0, or the errno value of the failure (ELOOP for a chain
// longer than 40 links).
int FollowLinks(const std::string& path, std::string& finalPath);

// Removes the new file of the save now in progress, if any. Safe in a signal
// handler: a program that ends on a signal calls it first, so that no
// temporary file is left behind.
void RemovePendingAtomicFile() noexcept;
