#pragma once
// Runs the built program as a user's script would: in plain mode, keys on
// stdin through a pipe, the final screen read from stdout. No shell.
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"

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
  ProcessRun run;
  run.program = exe;
  run.args = args;
  run.cwd = cwd;
  run.env = {"PATH=" + path_env, "TERM=dumb", "HOME=" + cwd.string(), "LANG=C.UTF-8"};
  for (const auto& k : keys) run.input += k;
  run.file_size_limit = file_size_limit;
  ProcessResult p = run_process(run);
  return {p.code, p.output};
}

}  // namespace kal::test
