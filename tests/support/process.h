#pragma once
// The one way the tests start a program: directly (no shell), in a folder
// of the test's, with an environment of the test's, its standard input from
// bytes, its standard output (and, when asked, its errors) collected, and a
// deadline after which it is killed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace kal::test {

struct ProcessRun {
  std::filesystem::path program;
  std::vector<std::string> args;
  std::filesystem::path cwd = ".";
  std::vector<std::string> env;  // NAME=value, the whole environment
  std::string input;             // standard input; it ends after these bytes
  bool errors_too = false;       // standard error into the output as well
  bool errors_apart = false;     // standard error collected on its own
  bool new_session = false;      // no controlling terminal, as under cron
  rlim_t file_size_limit = RLIM_INFINITY;  // stands in for a full disk
  int seconds = 120;
};

struct ProcessResult {
  int code = -1;        // exit code, or 128 + the signal that ended it
  std::string output;   // what it wrote to standard output
  std::string errors;   // what it wrote to standard error, when collected apart
  bool killed = false;  // it ran past its deadline
  long max_rss_kb = 0;  // the most memory it held
};

// The environment of the tests themselves, with one variable set anew.
inline std::vector<std::string> test_environment(const std::string& name, const std::string& value) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind(name + "=", 0) != 0) env.emplace_back(*e);
  env.push_back(name + "=" + value);
  return env;
}

inline ProcessResult run_process(const ProcessRun& run) {
  ProcessResult r;
  int in[2], out[2], err[2] = {-1, -1};
  if (pipe(in) != 0) return r;
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return r;
  }
  if (run.errors_apart && pipe(err) != 0) {
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    return r;
  }
  std::vector<std::string> env_s = run.env;
  std::vector<char*> env;
  for (auto& e : env_s) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> argv_s = {run.program.string()};
  argv_s.insert(argv_s.end(), run.args.begin(), run.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    if (run.new_session) setsid();
    dup2(in[0], 0);
    dup2(out[1], 1);
    if (run.errors_apart) {
      dup2(err[1], 2);
      close(err[0]);
      close(err[1]);
    } else if (run.errors_too) {
      dup2(out[1], 2);
    } else if (int devnull = open("/dev/null", O_WRONLY); devnull >= 0) {
      dup2(devnull, 2);
    }
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    if (chdir(run.cwd.c_str()) != 0) _exit(126);
    if (run.file_size_limit != RLIM_INFINITY) {
      // Writes past the limit fail (EFBIG) instead of ending the program.
      signal(SIGXFSZ, SIG_IGN);
      rlimit l{};
      getrlimit(RLIMIT_FSIZE, &l);
      l.rlim_cur = run.file_size_limit;
      setrlimit(RLIMIT_FSIZE, &l);
    }
    execve(argv[0], argv.data(), env.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  if (err[1] >= 0) close(err[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    if (err[0] >= 0) close(err[0]);
    return r;
  }
  // A program that stops reading early must not end the test with SIGPIPE.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.seconds);
  std::size_t written = 0;
  if (run.input.empty()) close(in[1]);
  bool input_open = !run.input.empty();
  bool out_open = true, err_open = run.errors_apart;
  char buf[65536];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      r.killed = true;
      break;
    }
    pollfd p[3] = {{out_open ? out[0] : -1, POLLIN, 0},
                   {input_open ? in[1] : -1, POLLOUT, 0},
                   {err_open ? err[0] : -1, POLLIN, 0}};
    if (poll(p, 3, static_cast<int>(left.count())) <= 0) continue;
    if (input_open && (p[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in[1], run.input.data() + written, run.input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n <= 0 || written == run.input.size()) {
        close(in[1]);
        input_open = false;
      }
    }
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0)
        out_open = false;
      else
        r.output.append(buf, static_cast<std::size_t>(n));
    }
    if (p[2].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = read(err[0], buf, sizeof buf);
      if (n <= 0)
        err_open = false;
      else
        r.errors.append(buf, static_cast<std::size_t>(n));
    }
    if (!out_open && !err_open) break;
  }
  if (input_open) close(in[1]);
  close(out[0]);
  if (err[0] >= 0) close(err[0]);
  sigaction(SIGPIPE, &old, nullptr);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.max_rss_kb = usage.ru_maxrss;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

}  // namespace kal::test
