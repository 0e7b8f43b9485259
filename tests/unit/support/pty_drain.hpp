// What a pseudo-terminal's master has to read, for tests of what the runtime wrote to the slave.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <string>

namespace vyn::test {

// Reads from fd until nothing more arrives within wait_ms.
inline std::string drain(int fd, int wait_ms) {
  std::string got;
  char buf[512];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, wait_ms) > 0) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

}  // namespace vyn::test
