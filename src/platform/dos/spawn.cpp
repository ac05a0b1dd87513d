/*
 * Launches host programs as child processes and reduces their end to one number from 0 to 255. A
 * path from find_on_path can serve as argv[0] for start, whose pid goes to wait_exit. That pid is
 * valid only when start returned 0, and one successful wait uses it up.
 */
#include "platform/dos/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace kal::dos_spawn {

int start(const std::vector<std::string>& argv, int in_fd, int out_fd, int err_fd, pid_t& pid) {
  if (argv.empty()) return ENOENT;
  std::vector<char*> args;
  // These pointers borrow the strings' storage, so argv must stay unchanged until posix_spawn
  // returns.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int fds[3] = {in_fd, out_fd, err_fd};
  for (int target = 0; target < 3; ++target) {
    if (fds[target] < 0)
      posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
    else
      posix_spawn_file_actions_adddup2(&actions, fds[target], target);
  }

  // The child starts with default signal handling and nothing blocked, even
  // though the terminal layer here ignores or catches some signals.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // posix_spawn returns its error number directly, so errno is not consulted; args[0] is taken as
  // a path, without a PATH search.
  int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

int wait_exit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 255;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by signal 9 gives 137, which an ordinary exit with code 137 would give too.
  if (WIFSIGNALED(status)) return (128 + WTERMSIG(status)) & 0xFF;
  return 255;
}

std::string find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string list = path;
  // For "/bin:/usr", i goes 0, 5, 10 and stops past the size, 9.
  for (std::size_t i = 0; i <= list.size();) {
    std::size_t j = list.find(':', i);
    if (j == std::string::npos) j = list.size();
    std::string dir = list.substr(i, j - i);
    i = j + 1;
    if (dir.empty()) continue;  // the current directory is never searched for a helper
    std::string candidate = dir + "/" + name;
    struct stat st;
    // Directories can carry execute permission too, hence the regular file test.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

}  // namespace kal::dos_spawn
