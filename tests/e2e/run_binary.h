#pragma once
// Runs the built program as a user's script would: in plain mode, keys on
// stdin through a pipe, the final screen read from stdout. No shell.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kal::test {

struct RunResult {
  int code = -1;
  std::string screen;  // stdout: the last screen as UTF-8 text
};

// keys: the answers in order (one string per field or question), all
// written at once as a script would pipe them.
inline RunResult run_binary(const std::filesystem::path& exe, const std::vector<std::string>& args,
                            const std::vector<std::string>& keys, const std::filesystem::path& cwd,
                            const std::string& path_env, rlim_t file_size_limit = RLIM_INFINITY) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  std::vector<std::string> env_s = {"PATH=" + path_env, "TERM=dumb", "HOME=" + cwd.string(), "LANG=C.UTF-8"};
  std::vector<char*> env;
  for (auto& e : env_s) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> argv_s = {exe.string()};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, 2);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (file_size_limit != RLIM_INFINITY) {
      // Stands in for a full disk: writes past the limit fail (EFBIG).
      signal(SIGXFSZ, SIG_IGN);
      rlimit r{};
      getrlimit(RLIMIT_FSIZE, &r);
      r.rlim_cur = file_size_limit;
      setrlimit(RLIMIT_FSIZE, &r);
    }
    execve(argv[0], argv.data(), env.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  signal(SIGPIPE, SIG_IGN);
  // The keys are few; they fit the pipe, so writing them first cannot block.
  std::string all;
  for (const auto& k : keys) all += k;
  std::size_t done = 0;
  while (done < all.size()) {
    ssize_t n = write(in[1], all.data() + done, all.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(in[1]);

  RunResult r;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  char buf[65536];
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    r.screen.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

}  // namespace kal::test
