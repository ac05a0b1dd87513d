// Starting programs. No shell ever runs: the command interpreter that
// "COMSPEC" names (or the built-in one) is played here, taking the tail
// "/C program arguments" with an optional ">nul" and starting the program
// itself, so that blanks, quotes, ";", "&" or "$(...)" in a name are just
// characters of that name.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dos/dos.h"
#include "platform/dos/spawn.h"
#include "platform/dos/names.h"

namespace kal {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Blanks separate the arguments of a tail. A double quote opens a group in
// which blanks belong to the argument, up to the next lone quote; inside a
// group two quotes stand for one. The quotes themselves are not passed on.
std::vector<std::string> split_tail(std::string_view t) {
  std::vector<std::string> out;
  std::string cur;
  bool in_arg = false, quoted = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (quoted) {
      if (c != '"') {
        cur += c;
      } else if (i + 1 < t.size() && t[i + 1] == '"') {
        cur += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (is_blank(c)) {
      if (in_arg) out.push_back(std::move(cur));
      cur.clear();
      in_arg = false;
    } else if (c == '"') {
      quoted = in_arg = true;
    } else {
      cur += c;
      in_arg = true;
    }
  }
  if (in_arg) out.push_back(std::move(cur));
  return out;
}

bool is_regular(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The host file of a program name: a name with a directory part is
// resolved as a DOS name; a plain name is sought in the current
// directory, then along the host PATH.
std::string locate(host_names::Folders& folders, std::string_view prog) {
  if (prog.empty()) return {};
  if (prog.find_first_of("\\/:") != std::string_view::npos) {
    auto r = folders.resolve(prog);
    return r.status == 0 && is_regular(r.path) ? r.path : std::string();
  }
  std::vector<std::string> dirs{host_names::host_cwd()};
  if (const char* path = std::getenv("PATH")) {
    std::string list = path;
    for (std::size_t i = 0; i <= list.size();) {
      std::size_t j = list.find(':', i);
      if (j == std::string::npos) j = list.size();
      if (j > i) dirs.push_back(list.substr(i, j - i));
      i = j + 1;
    }
  }
  for (const std::string& d : dirs) {
    auto m = folders.match_component(d, prog);
    if (m && is_regular(host_names::join(d, *m))) return host_names::join(d, *m);
  }
  return {};
}

int start_error(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return kErrFileNotFound;
    case EACCES:
    case EPERM:
      return kErrAccessDenied;
    case ENOEXEC:
      return 11;  // invalid format
    default:
      return 8;  // not enough memory
  }
}

}  // namespace

Str Dos::quoted(const Str& arg) {
  Str out = "\"";
  for (std::size_t i = 0; i < arg.size(); ++i) {
    if (arg[i] == '"') out += '"';
    out += static_cast<char>(arg[i]);
  }
  return out + '"';
}

int Dos::exec(const Str& program, const Str& tail) {
  std::string up = host_names::dos_upper(program.view());
  bool interpreter = up == host_names::dos_upper(getenv("COMSPEC").view()) ||
                     up == host_names::dos_upper(kBuiltinInterpreter.view());
  std::string_view t = tail.view();
  bool to_nul = false;
  std::string prog;
  std::vector<std::string> words;
  if (interpreter) {
    t = trim(t);
    if (t.size() < 2 || t[0] != '/' || (t[1] != 'C' && t[1] != 'c')) {
      child_code_ = kErrFileNotFound;  // an interactive interpreter is not offered
      return kErrFileNotFound;
    }
    t = trim(t.substr(2));
    if (t.size() >= 4 && host_names::dos_upper(t.substr(t.size() - 4)) == ">NUL") {
      to_nul = true;
      t = trim(t.substr(0, t.size() - 4));
    }
    words = split_tail(t);
    if (words.empty()) {
      child_code_ = 0;
      return 0;
    }
    prog = words.front();
    words.erase(words.begin());
  } else {
    prog = program.str();
    words = split_tail(t);
  }

  // A start that fails leaves a non-zero return code as well, so a caller
  // that looks at the child's code alone still sees that nothing ran.
  std::string host = locate(*folders_, prog);
  if (host.empty()) {
    child_code_ = kErrFileNotFound;
    return kErrFileNotFound;
  }
  std::vector<std::string> argv{host};
  for (const std::string& w : words) argv.push_back(host_names::cp437_to_utf8(w));

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    child_code_ = 8;
    return 8;
  }
  pid_t pid = -1;
  int rc = dos_spawn::start(argv, -1, to_nul ? -1 : fds[1], fds[1], pid);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    child_code_ = start_error(rc);
    return child_code_;
  }
  // Should the program end while showing the output (Ctrl-Break), the child
  // is stopped and reaped rather than left behind.
  struct Running {
    int fd;
    pid_t pid;
    ~Running() {
      if (fd < 0) return;
      ::close(fd);
      kill(pid, SIGTERM);
      dos_spawn::wait_exit(pid);
    }
  } running{fds[0], pid};
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (output_sink) output_sink(std::string(buf, static_cast<std::size_t>(n)));
  }
  running.fd = -1;
  ::close(fds[0]);
  child_code_ = dos_spawn::wait_exit(pid);
  // The child may have made, renamed or erased files anywhere.
  folders_->forget_all();
  return 0;
}

}  // namespace kal
