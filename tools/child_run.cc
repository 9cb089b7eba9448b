/*
 * Times a run from just before fork() until waitpid() returns, so the figure takes in the fork and
 * the child's final flush, while whatever main changes in memory stays in the child.
 */
#include "tools/child_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace rozu::tools {

double run_in_child(std::vector<std::string> words, const std::string& log,
                    const std::function<int(int, char**)>& main) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::close(fd);
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int status = main(static_cast<int>(words.size()), argv.data());
    // _exit() does not flush stdio, so output still buffered by main would be lost without this.
    std::fflush(nullptr);
    ::_exit(status);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A child ended by a signal fails WIFEXITED and gives -1, just as exit status 3 does.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

}  // namespace rozu::tools
