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

// Reads from fd, adding to shown, until shown holds text (true), or the other end closes or ten
// seconds pass (false).
inline bool wait_for(int fd, const std::string& text, std::string& shown) {
  char buf[512];
  for (int waited = 0; shown.find(text) == std::string::npos; waited += 10) {
    pollfd p{fd, POLLIN, 0};
    if (waited > 10000) return false;
    if (poll(&p, 1, 10) <= 0) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    shown.append(buf, static_cast<size_t>(n));
  }
  return true;
}

}  // namespace vyn::test
