#include <cstdio>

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
  return kal::run_on_host(argc, argv, kal::run_program);
}
