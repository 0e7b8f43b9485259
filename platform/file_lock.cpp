// platform/file_lock.cpp: advisory locks on a lock file beside the file they guard. The lock file
// is never removed: the lock belongs to the open descriptor, so a process that ends, however it
// ends, gives its lock back, and a lock file left behind locks nothing.
#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace vyn::os {
namespace {

constexpr int poll_ms = 10;

void pause_ms(int ms) {
  timespec t{0, static_cast<long>(ms) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

}  // namespace

int lock_beside(const std::string& path, int wait_ms) {
  std::string name = path + ".lock";
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  for (int waited = 0;; waited += poll_ms) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= wait_ms) break;
    pause_ms(poll_ms);
  }
  ::close(fd);
  return -1;
}

void unlock_beside(int fd) {
  if (fd >= 0) ::close(fd);  // closing the only descriptor gives the lock back
}

}  // namespace vyn::os
