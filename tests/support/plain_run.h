#pragma once
// The built program in plain mode, as a user's script starts it: directly,
// in the folder given, with its own folder and the system's on PATH, no
// terminal (TERM=dumb), HOME the folder, and the keys on standard input.
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"

namespace kal::test {

inline ProcessRun plain_run(const std::vector<std::string>& args, const std::string& keys,
                            const std::filesystem::path& cwd,
                            const std::filesystem::path& program = std::filesystem::path(KALVISTO_OUT_DIR) / "kalvisto") {
  ProcessRun run;
  run.program = program;
  run.args = args;
  run.cwd = cwd;
  run.env = {"PATH=" + program.parent_path().string() + ":/usr/bin:/bin", "TERM=dumb", "HOME=" + cwd.string(),
             "LANG=C.UTF-8"};
  run.input = keys;
  return run;
}

}  // namespace kal::test
