/*
 * Parses the command line once and picks one path by its kind; what that path returns is the exit
 * code. Help, version and usage errors are answered at once, while the other kinds pass params, a
 * list starting with the program name, to the code that runs them.
 */
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/command_mode.h"
#include "app/help_text.h"
#include "app/main_flow.h"
#include "app/pager_commands.h"
#include "platform/command_host.h"
#include "platform/host.h"

int main(int argc, char** argv) {
  using kal::CommandLine;
  // With argc 0 the list is empty, hence the fallback name below.
  const std::vector<std::string> args(argv, argv + argc);
  const CommandLine line = kal::parse_command_line(args);
  // The program sees its name and the arguments that are no options.
  std::vector<std::string> params{args.empty() ? std::string("kalvisto") : args[0]};
  switch (line.kind) {
    case CommandLine::Kind::help:
    case CommandLine::Kind::version: {
      const std::string text = line.kind == CommandLine::Kind::help ? kal::help_text() : kal::version_text();
      // A text that could not be written is no answer.
      return kal::write_command_output(text) == kal::CommandOutput::failed ? 1 : 0;
    }
    case CommandLine::Kind::usage_error:
      kal::write_standard_error(line.error + "\n");
      return 1;
    case CommandLine::Kind::show:
    case CommandLine::Kind::extract: {
      const auto action = line.kind == CommandLine::Kind::show ? kal::PagerAction::show : kal::PagerAction::extract;
      return kal::run_pager_command(action, line.operands.front(), params);
    }
    case CommandLine::Kind::list:
      // run_program gets the request as an ordinary parameter.
      params.push_back("/LIST");
      return kal::run_on_host(params, [] { kal::run_program(); });
    case CommandLine::Kind::dialogue: {
      params.insert(params.end(), line.operands.begin(), line.operands.end());
      const kal::RunOptions options{line.encoding};
      // The lambda borrows options, which lives until run_on_host has returned.
      return kal::run_on_host(params, [&] { kal::run_program(options); });
    }
    case CommandLine::Kind::command: {
      params.insert(params.end(), line.operands.begin(), line.operands.end());
      // The result of the write is dropped here, unlike in the help branch.
      const kal::CommandStreams streams{[](std::string_view s) { kal::write_command_output(s); },
                                        [](std::string_view s) { kal::write_standard_error(s); }};
      return kal::run_command_on_host(params, [&] { kal::run_command(line, streams); });
    }
  }
  // A kind without a case above counts as an error.
  return 1;
}
