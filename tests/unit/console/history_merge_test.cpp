// Consoles that save their settings at the same moment keep every line each of them entered: each
// save reads what the others saved, merges it, and writes, one console at a time. The consoles run
// in forked children, released together.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/support/child_process.hpp"
#include "tests/unit/support/script.hpp"

namespace vyn::test {
namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A console that reads the settings, enters its lines, waits for the go and saves.
// It tells it is ready by writing a byte to ready[1]; the go is go[0] reaching its end.
pid_t start_console(const std::string& dir, const std::string& tag, int lines, int ready[2], int go[2]) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  in_forked_child() = true;
  close(go[1]);
  close(ready[0]);
  std::string code = "system/options/cache: %" + dir + "/  cli-console-ctx/settings/load-cfg";
  for (int i = 0; i < lines; ++i)
    code += " insert system/console/history \"" + tag + "-" + std::to_string(i) + "\"";
  run(code.c_str());
  char byte = 1;
  if (write(ready[1], &byte, 1) != 1) _exit(2);
  while (read(go[0], &byte, 1) > 0) {}
  run("_save-cfg");
  _exit(0);
}

using HistoryMerge = RuntimeTest;

TEST_F(HistoryMerge, ConsolesSavingTogetherKeepEachOthersLines) {
  char name[] = "/tmp/vyn-history-merge-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  std::string dir = name;
  const int rounds = 4, consoles = 2, lines = 5;
  for (int round = 0; round < rounds; ++round) {
    int go[2], ready[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(ready), 0);
    std::vector<pid_t> pids;
    for (int c = 0; c < consoles; ++c)
      pids.push_back(start_console(dir, "r" + std::to_string(round) + "c" + std::to_string(c), lines, ready, go));
    close(go[0]);
    close(ready[1]);
    char byte;
    for (int c = 0; c < consoles; ++c) ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(go[1]);
    for (pid_t pid : pids) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  }
  std::string saved = file_text(dir + "/Vyn-Console/console-cfg.vyn");
  for (int round = 0; round < rounds; ++round)
    for (int c = 0; c < consoles; ++c)
      for (int i = 0; i < lines; ++i) {
        std::string line = "\"r" + std::to_string(round) + "c" + std::to_string(c) + "-" + std::to_string(i) + "\"";
        EXPECT_NE(saved.find(line), std::string::npos) << line << " lost from\n" << saved;
      }
  std::string cmd = "rm -rf '" + dir + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
}  // namespace vyn::test
