#include "support/FaultyReads.h"

#include <sys/mman.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "toolkit/Files.h"

namespace {

struct TState {
  std::mutex Lock;
  TReadFaults Faults;
  const TFileReadCalls* System = nullptr;
  std::map<int, std::pair<std::string, std::size_t>> Open;  // fd: the path, and bytes read so far
  std::map<int, bool> Interrupted;                          // fd: the next read was interrupted already
  int Opens = 0;
  int Closes = 0;
};
TState state;

bool Watched(const std::string& path) { return state.Faults.Path.empty() || state.Faults.Path == path; }

int FaultyOpen(const char* path, int flags) {
  const int fd = state.System->Open(path, flags);
  const std::lock_guard lock(state.Lock);
  if (fd >= 0 && Watched(path)) {
    state.Open[fd] = {path, 0};
    ++state.Opens;
  }
  return fd;
}

// Whether a read of a watched file from its byte at fails (errno set) or is
// interrupted; else size is cut to what the faults let it take. Called under
// the state's lock.
bool Faulted(int fd, std::size_t at, std::size_t& size) {
  const TReadFaults& faults = state.Faults;
  if (faults.Interrupt && !std::exchange(state.Interrupted[fd], true)) {
    errno = EINTR;
    return true;
  }
  state.Interrupted[fd] = false;
  if (faults.FailAt != TReadFaults::kNever) {
    if (at >= faults.FailAt) {
      errno = faults.Error;
      return true;
    }
    size = std::min(size, faults.FailAt - at);
  }
  if (faults.MostPerRead > 0) size = std::min(size, faults.MostPerRead);
  return false;
}

ssize_t FaultyRead(int fd, void* buffer, std::size_t size) {
  std::unique_lock lock(state.Lock);
  const auto file = state.Open.find(fd);
  if (file == state.Open.end() || size == 0) {
    lock.unlock();
    return state.System->Read(fd, buffer, size);
  }
  std::size_t& at = file->second.second;
  if (Faulted(fd, at, size)) return -1;
  const ssize_t got = state.System->Read(fd, buffer, size);
  if (got > 0) at += static_cast<std::size_t>(got);
  return got;
}

// A read at an offset fails, falls short or is interrupted as a read from
// the file's place does, the failing byte counted from the file's start.
ssize_t FaultyReadAt(int fd, void* buffer, std::size_t size, off_t offset) {
  std::unique_lock lock(state.Lock);
  const auto file = state.Open.find(fd);
  if (file == state.Open.end() || size == 0) {
    lock.unlock();
    return state.System->ReadAt(fd, buffer, size, offset);
  }
  if (Faulted(fd, static_cast<std::size_t>(offset), size)) return -1;
  lock.unlock();
  return state.System->ReadAt(fd, buffer, size, offset);
}

void* FaultyMap(std::size_t size, int fd) {
  std::string path;
  {
    const std::lock_guard lock(state.Lock);
    if (const auto file = state.Open.find(fd); file != state.Open.end()) path = file->second.first;
  }
  if (!path.empty() && state.Faults.RefuseMap) {
    errno = ENODEV;
    return MAP_FAILED;
  }
  void* bytes = state.System->Map(size, fd);
  if (bytes != MAP_FAILED && !path.empty() && state.Faults.AfterMap) state.Faults.AfterMap(path);
  return bytes;
}

int FaultyClose(int fd) {
  {
    const std::lock_guard lock(state.Lock);
    if (state.Open.erase(fd) > 0) ++state.Closes;
    state.Interrupted.erase(fd);
  }
  return state.System->Close(fd);
}

int FaultyFstat(int fd, struct stat* status) { return state.System->Fstat(fd, status); }

constexpr TFileReadCalls kFaultyCalls = {FaultyOpen, FaultyFstat, FaultyRead, FaultyReadAt, FaultyMap, FaultyClose};

}  // namespace

TFaultyReads::TFaultyReads(TReadFaults faults) {
  {
    const std::lock_guard lock(state.Lock);
    state.Faults = std::move(faults);
    state.System = &SystemFileReadCalls();
    state.Open.clear();
    state.Interrupted.clear();
    state.Opens = state.Closes = 0;
  }
  SetFileReadCalls(&kFaultyCalls);
}

TFaultyReads::~TFaultyReads() {
  SetFileReadCalls(nullptr);
  const std::lock_guard lock(state.Lock);
  state.Open.clear();
  state.Faults = {};
}

int TFaultyReads::Opens() const {
  const std::lock_guard lock(state.Lock);
  return state.Opens;
}

int TFaultyReads::Closes() const {
  const std::lock_guard lock(state.Lock);
  return state.Closes;
}
