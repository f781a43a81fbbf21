// Writing a file so that a failure leaves the old one whole: the bytes go to a
// new file in the same folder, which replaces the target by a rename only
// once every byte is written, synced and the file closed; the folder is then
// synced too, so that the rename itself survives a power cut.
//
// Where the file system allows it, the new file has no name while it is
// written (O_TMPFILE): a process killed in the middle leaves nothing behind.
// It gets a name only when whole, the target's own when nothing stands there,
// else a temporary one beside it that the rename then puts in its place.
// Elsewhere it is written under the temporary name from the start.
//
// A target that is a symbolic link is followed to the file it finally names:
// that file is replaced, in its own folder, and the link stays a link.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// The system calls through which TAtomicFile reaches the file system, each
// with the system's own meaning (a result below 0 with errno set on a
// failure). Programs keep the system's own; a test puts its own in their
// place to make any step fail as a disk can: a short write, a full disk, an
// interrupted call, a failed sync or rename.
struct TAtomicFileCalls {
  int (*Open)(const char* path, int flags, mode_t mode);
  ssize_t (*Write)(int fd, const void* bytes, std::size_t size);
  int (*Fsync)(int fd);
  int (*Close)(int fd);
  int (*Fchmod)(int fd, mode_t mode);
  int (*Fchown)(int fd, uid_t owner, gid_t group);
  int (*Rename)(const char* from, const char* to);
  // rename that fails with EEXIST when something stands at to.
  int (*RenameNoReplace)(const char* from, const char* to);
  int (*Link)(const char* from, const char* to);
  // A name for the open file fd, which has none (O_TMPFILE), as link gives
  // one.
  int (*LinkOpenFile)(int fd, const char* to);
};

// The system's own calls.
const TAtomicFileCalls& SystemAtomicFileCalls();
// Puts calls in place for every save from now on (nullptr: the system's own)
// and gives those that were in place. Set while no save runs.
const TAtomicFileCalls* SetAtomicFileCalls(const TAtomicFileCalls* calls);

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
  int CreateNamed();
  int LinkUnnamed(bool replace);

  std::string target_;
  std::string final_;
  std::string temp_;
  int fd_ = -1;
  bool unnamed_ = false;  // the new file has no name yet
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
