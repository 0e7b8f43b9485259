// The lock beside a file: one holder at a time across processes, a bounded wait for a taker, and
// a holder's end (however it ends) gives it back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/file_lock.hpp"
#include "tests/unit/support/child_process.hpp"

namespace vyn::test {
namespace {

TEST(FileLock, OneHolderAtATimeAndTheWaitIsBounded) {
  char name[] = "/tmp/vyn-file-lock-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  std::string path = std::string(name) + "/settings";
  int held[2], done[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(done), 0);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {  // holds the lock until told, then ends without giving it back itself
    in_forked_child() = true;
    close(held[0]);
    close(done[1]);
    char byte = os::lock_beside(path, 0) >= 0 ? 1 : 0;
    if (write(held[1], &byte, 1) != 1 || read(done[0], &byte, 1) < 0) _exit(2);
    _exit(0);
  }
  close(held[1]);
  close(done[0]);
  char byte = 0;
  ASSERT_EQ(read(held[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(os::lock_beside(path, 200), -1);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_LT(waited, std::chrono::seconds(2));
  close(done[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  int fd = os::lock_beside(path, 0);
  EXPECT_GE(fd, 0);
  os::unlock_beside(fd);
  fd = os::lock_beside(path, 0);  // given back by this process too
  EXPECT_GE(fd, 0);
  os::unlock_beside(fd);
  close(held[0]);
  std::string cmd = "rm -rf '" + std::string(name) + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

TEST(FileLock, AFolderThatCannotHoldTheLockFileGivesNoLock) {
  EXPECT_EQ(os::lock_beside("/proc/no-such-folder/settings", 0), -1);
}

}  // namespace
}  // namespace vyn::test
