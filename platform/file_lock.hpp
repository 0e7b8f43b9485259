// platform/file_lock.hpp: a lock between processes over a file that is replaced whole, such as
// the console's settings: programs that read, change and rewrite it take turns.
#pragma once

#include <string>

namespace vyn::os {

// Takes the exclusive lock of the file "<path>.lock" (made with mode 0600 when missing), waiting
// at most wait_ms for another holder to give it back. Answers the descriptor that holds it, or -1
// when the lock file cannot be opened or the lock was not taken in time: a caller that must
// finish goes on without it rather than wait longer.
int lock_beside(const std::string& path, int wait_ms);

// Gives the lock back; -1 does nothing.
void unlock_beside(int fd);

}  // namespace vyn::os
