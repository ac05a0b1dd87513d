#include <cstdio>

#include "app/command_options.h"
#include "app/help_switches.h"
#include "app/main_flow.h"
#include "app/pager_commands.h"
#include "platform/host.h"

int main(int argc, char** argv) {
  if (auto answer = kal::help_switch_answer(argc, argv)) {
    // A text that could not be written is no answer.
    bool written = std::fwrite(answer->data(), 1, answer->size(), stdout) == answer->size();
    return std::fflush(stdout) == 0 && written ? 0 : 1;
  }
  if (auto code = kal::run_pager_command(argc, argv)) return *code;
  kal::CommandLine cl = kal::read_command_line(argc, argv);
  if (!cl.error.empty()) {
    std::fputs(cl.error.c_str(), stderr);
    return 1;
  }
  const int count = static_cast<int>(cl.args.size()) - 1;
  return kal::run_on_host(count, cl.args.data(), [&cl] { kal::run_program(cl.options); });
}
