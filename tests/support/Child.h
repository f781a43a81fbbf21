// Runs a piece of a test in a child process, under limits that the test
// process itself should not take on: a file-size limit, or the rights of an
// ordinary user (tests run as root on CI, and root may write anywhere).
#pragma once

#include <sys/resource.h>

#include <functional>
#include <string>

struct ChildLimits {
  // Writes past this many bytes fail with EFBIG.
  rlim_t fileSize = RLIM_INFINITY;
  // Drop to the user "nobody" when running as root.
  bool unprivileged = false;
};

struct ChildResult {
  // What the body returned, or "exception: " and the message of what it
  // threw, or "limits: ..." when the limits could not be set.
  std::string output;
  bool exitedNormally = false;
  // The child's peak resident memory.
  long maxRssKiB = 0;
};

// Forks; the child sets the limits, runs body and ends without running the
// test process's exit handlers (so the parent's temporary folders stay).
ChildResult RunInChild(const ChildLimits& limits, const std::function<std::string()>& body);
