#pragma once
// The built program in a real terminal: a tmux server of the test's own,
// one pane running a shell line (the program, then "Ende <code>", so the
// end shows where the shell would go on), keys and raw bytes sent as a
// user types them, the screen and the terminal's state read back. Every
// wait is for what the pane shows, never a fixed time.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/utf8.h"
#include "support/process.h"

namespace kal::test {

inline const std::filesystem::path kOut = KALVISTO_OUT_DIR;

// A word for the shell, quoted.
inline std::string sh_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class TmuxPane {
 public:
  static constexpr const char* kTmux = "/usr/bin/tmux";
  static bool available() { return ::access(kTmux, X_OK) == 0; }

  TmuxPane()
      : socket_(std::filesystem::temp_directory_path() /
                ("kvt" + std::to_string(::getpid()) + "_" + std::to_string(next_id()))) {}
  ~TmuxPane() {
    tmux({"kill-server"});
    std::error_code ec;
    std::filesystem::remove(socket_, ec);
  }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  ProcessResult tmux(std::vector<std::string> args) {
    // No configuration of the user's: the test's tmux is tmux as shipped.
    args.insert(args.begin(), {"-f", "/dev/null", "-S", socket_.string()});
    ProcessRun run;
    run.program = kTmux;
    run.args = args;
    run.env = test_environment("TMUX", "");
    run.errors_too = true;
    run.seconds = 30;
    return run_process(run);
  }

  // Starts the shell line in a pane of cols x rows, in dir, with the
  // program's folder on PATH and TERM as given. The pane stays after the
  // line has ended.
  bool start(const std::filesystem::path& dir, const std::string& line, int cols = 80, int rows = 25,
             const std::string& term = "xterm-256color", bool mouse = true) {
    // Like a shell's prompt, the code is written without a line end.
    std::string script = line + "; printf 'Ende %s' \"$?\"; exec sleep 600";
    ProcessResult r = tmux({"new-session", "-d", "-s", "s", "-x", std::to_string(cols), "-y",
                            std::to_string(rows), "-c", dir.string(), "--", "/usr/bin/env",
                            "PATH=" + kOut.string() + ":/usr/bin:/bin", "TERM=" + term, "LANG=C.UTF-8",
                            "HOME=" + dir.string(), "/bin/sh", "-c", script});
    if (r.code != 0) return false;
    // As a user has it for the mouse: tmux hands the reports on.
    if (mouse) tmux({"set-option", "-g", "mouse", "on"});
    return true;
  }

  std::string screen() { return tmux({"capture-pane", "-p", "-t", "s"}).output; }
  // The screen with what scrolled off above it.
  std::string screen_and_history() { return tmux({"capture-pane", "-p", "-S", "-", "-t", "s"}).output; }
  // With the colours and attributes as escape sequences.
  std::string screen_with_attributes() { return tmux({"capture-pane", "-p", "-e", "-t", "s"}).output; }
  // Screen row (1-based), trailing blanks dropped.
  std::string row(int r) {
    std::istringstream in(screen());
    std::string line;
    for (int i = 1; i <= r && std::getline(in, line); ++i) {
      if (i == r) return line.erase(line.find_last_not_of(' ') + 1);
    }
    return "";
  }
  // Columns from..to (1-based) of a screen row, as text.
  std::string cols(int r, int from, int to) {
    std::string line = row(r), out;
    int col = 0;
    for (std::size_t i = 0; i < line.size();) {
      const std::size_t n = read_utf8(line.data() + i, line.size() - i).length;
      ++col;
      if (col >= from && col <= to) out += line.substr(i, n);
      i += n;
    }
    for (; col < to; ++col)
      if (col + 1 >= from) out += ' ';
    return out;
  }
  // A format of the pane's, such as "#{cursor_x}" or "#{mouse_sgr_flag}".
  std::string format(const std::string& f) {
    std::string out = tmux({"display-message", "-p", "-t", "s", f}).output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }

  bool wait_for(const std::string& text, int seconds = 30) {
    return wait_until([&] { return screen().find(text) != std::string::npos; }, seconds);
  }
  template <class F>
  static bool wait_until(F done, int seconds = 30) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }

  // Keys by tmux's names ("Enter", "Escape", "C-c", "F1") or as text.
  void keys(const std::vector<std::string>& names) {
    std::vector<std::string> args = {"send-keys", "-t", "s"};
    args.insert(args.end(), names.begin(), names.end());
    tmux(args);
  }
  // Bytes as the terminal would send them (a mouse report, say).
  void raw(const std::string& bytes) {
    std::vector<std::string> args = {"send-keys", "-t", "s", "-H"};
    static const char* hex = "0123456789abcdef";
    for (unsigned char c : bytes) args.push_back(std::string{hex[c >> 4], hex[c & 15]});
    tmux(args);
  }
  // SGR mouse reports at a cell (1-based): a click is press and release.
  void click(int col, int row, int button = 0) {
    raw("\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row) + "M" +
        "\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row) + "m");
  }
  void wheel(int code, int col = 40, int row = 12) {
    raw("\x1b[<" + std::to_string(code) + ";" + std::to_string(col) + ";" + std::to_string(row) + "M");
  }

  // The program: the shell's child in the pane; 0 while there is none.
  int program_pid() {
    std::string shell = format("#{pane_pid}");
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    int pid = 0;
    children >> pid;
    return pid;
  }
  // The pane's terminal settings as stty lists them.
  std::string terminal_settings() {
    ProcessRun run;
    run.program = "/bin/stty";
    run.args = {"-a", "-F", format("#{pane_tty}")};
    run.env = test_environment("LANG", "C");
    return run_process(run).output;
  }
  // True while the pane's terminal is in raw mode (the program reads keys).
  bool terminal_raw() {
    std::string out = terminal_settings();
    return out.find("-icanon") != std::string::npos && out.find("-echo ") != std::string::npos;
  }
  // Bytes the program has read so far, its keys among them.
  static long bytes_read(int pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    long value = -1;
    while (io >> name >> value)
      if (name == "rchar:") return value;
    return -1;
  }
  // True while the program sleeps in a wait on its input.
  static bool asleep_on_input(int pid) {
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string w;
    wchan >> w;
    return w.find("poll") != std::string::npos || w.find("select") != std::string::npos;
  }
  // True once the program has drawn what it shows and sleeps until a key
  // comes: a key sent now is read by the question on the screen, however
  // slow the build (a sanitizer build, two cores) was in getting there.
  bool program_waits_for_key() { return waiting_program() != 0; }
  // Keys once the question shows and the program waits for its answer.
  bool answer(const std::string& question, const std::vector<std::string>& names) {
    if (!wait_for(question) || !program_waits_for_key()) return false;
    keys(names);
    return true;
  }

  // A key for a program whose screen does not show (stdout redirected):
  // sent once the program sleeps on its input, and waited for until it
  // has read it and sleeps again.
  bool key_to_unseen(const std::string& name) {
    int pid = waiting_program();
    if (pid == 0) return false;
    long before = bytes_read(pid);
    keys({name});
    // Read and asleep again, or gone: the key was the last one.
    return wait_until([&] {
      long now = bytes_read(pid);
      return now < 0 || (now > before && asleep_on_input(pid));
    });
  }

  // True while the pane's terminal is back in line mode.
  bool terminal_cooked() {
    std::string out = terminal_settings();
    return out.find(" icanon") != std::string::npos && out.find(" echo ") != std::string::npos;
  }

 private:
  // The program once it sleeps on its input, 0 if it never does. Right
  // after start the shell may not have started it yet, so it is looked
  // for until it is there.
  int waiting_program() {
    int pid = 0;
    bool waits = wait_until([&] {
      if (pid == 0) pid = program_pid();
      return pid != 0 && asleep_on_input(pid);
    });
    return waits ? pid : 0;
  }
  static int next_id() {
    static int id = 0;
    return ++id;
  }
  std::filesystem::path socket_;
};

}  // namespace kal::test
