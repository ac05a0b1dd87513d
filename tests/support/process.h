#pragma once
// The one way the tests start a program: directly (no shell), in a folder
// of the test's, with an environment of the test's, its standard input from
// bytes, its standard output (and, when asked, its errors) collected, and a
// deadline after which it is killed. Run to its end at once, or started and
// finished later, so a test can watch it (or several) while they run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

// A program started and not yet waited for: its pid while it runs.
struct StartedProcess {
  pid_t pid = -1;
  int in = -1, out = -1;  // its standard input and output, our ends
  int err = -1;           // its standard error, when collected apart
  std::string input;      // what is still to be written to it
  std::chrono::steady_clock::time_point deadline;
};

inline StartedProcess start_process(const ProcessRun& run) {
  StartedProcess started;
  // Close-on-exec: a program started beside others must not hold their
  // pipes open, or their input would never end.
  int in[2], out[2], err[2] = {-1, -1};
  if (pipe2(in, O_CLOEXEC) != 0) return started;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return started;
  }
  if (run.errors_apart && pipe2(err, O_CLOEXEC) != 0) {
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    return started;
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
    return started;
  }
  started.pid = pid;
  started.out = out[0];
  started.err = err[0];
  started.input = run.input;
  if (run.input.empty()) {
    close(in[1]);
  } else {
    // Never blocks the test: what fits the pipe is written now (keys
    // usually do, so the program runs on while the test watches it), the
    // rest while the output is read.
    fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
    // A program that has already ended (--help) must not end the test
    // with SIGPIPE.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    ssize_t n = write(in[1], started.input.data(), started.input.size());
    sigaction(SIGPIPE, &old, nullptr);
    if (n > 0) started.input.erase(0, static_cast<std::size_t>(n));
    if (started.input.empty()) {
      close(in[1]);
    } else {
      started.in = in[1];
    }
  }
  started.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.seconds);
  return started;
}

// Feeds the rest of its input, collects its output until it ends, and
// waits for it; killed once its deadline has passed.
inline ProcessResult finish_process(StartedProcess& p) {
  ProcessResult r;
  if (p.pid < 0) return r;
  // A program that stops reading early must not end the test with SIGPIPE.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  std::size_t written = 0;
  char buf[65536];
  // Until the output ends, and the errors when they are collected apart.
  bool out_open = true;
  while (out_open || p.err >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(p.deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(p.pid, SIGKILL);
      r.killed = true;
      break;
    }
    pollfd fds[3] = {{out_open ? p.out : -1, POLLIN, 0}, {p.in, POLLOUT, 0}, {p.err, POLLIN, 0}};
    if (poll(fds, 3, static_cast<int>(left.count())) <= 0) continue;
    if (p.in >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(p.in, p.input.data() + written, p.input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EAGAIN) || n == 0 || written == p.input.size()) {
        close(p.in);
        p.in = -1;
      }
    }
    if (out_open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t n = read(p.out, buf, sizeof buf);
      if (n <= 0)
        out_open = false;
      else
        r.output.append(buf, static_cast<std::size_t>(n));
    }
    if (p.err >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t n = read(p.err, buf, sizeof buf);
      if (n <= 0) {
        close(p.err);
        p.err = -1;
      } else {
        r.errors.append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  if (p.in >= 0) close(p.in);
  if (p.err >= 0) close(p.err);
  close(p.out);
  p.in = p.out = p.err = -1;
  sigaction(SIGPIPE, &old, nullptr);
  int status = 0;
  rusage usage{};
  wait4(p.pid, &status, 0, &usage);
  p.pid = -1;
  r.max_rss_kb = usage.ru_maxrss;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

inline ProcessResult run_process(const ProcessRun& run) {
  StartedProcess p = start_process(run);
  return finish_process(p);
}

}  // namespace kal::test
