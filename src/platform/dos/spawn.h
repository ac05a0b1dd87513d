#pragma once
// Starting host programs without any shell: the program file is executed
// directly with the argument vector given, so no character of a name can
// ever turn into another command.
#include <sys/types.h>

#include <string>
#include <vector>

namespace kal::dos_spawn {

// Starts argv[0] (a host path) with argv. in/out/err are the child's
// standard descriptors; -1 means /dev/null. 0 or the errno of the start.
int start(const std::vector<std::string>& argv, int in_fd, int out_fd, int err_fd, pid_t& pid);

// Waits for the child; its exit code, or 128 + the signal that ended it.
int wait_exit(pid_t pid);

// The first executable regular file of that name along the host PATH;
// empty when there is none.
std::string find_on_path(const std::string& name);

}  // namespace kal::dos_spawn
