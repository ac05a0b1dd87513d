// The command line on any arguments: what the run is to do, or one line of
// a usage error naming --help. The scan keeps no state between calls (the
// same arguments read the same twice); a command's margin lies in 0..20;
// every colour a command took reads back the same as its attribute byte in
// hexadecimal and in decimal; each of the command's sources is one of the
// arguments given.
//
// Input: the arguments after the program's name, each ended by a NUL byte.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/colour_names.h"
#include "app/command_line.h"
#include "fuzz_check.h"

namespace kal::fuzz {
namespace {

bool same(const CommandLine& a, const CommandLine& b) {
  return a.kind == b.kind && a.operands == b.operands && a.encoding.given == b.encoding.given &&
         a.encoding.kind == b.encoding.kind && a.encoding.name == b.encoding.name && a.has_output == b.has_output &&
         a.output == b.output && a.directory == b.directory && a.margin == b.margin && a.text_attr == b.text_attr &&
         a.status_attr == b.status_attr && a.compress == b.compress && a.no_clobber == b.no_clobber &&
         a.quiet == b.quiet && a.error == b.error;
}

void expect_colour_reads_back(std::uint8_t attr) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", attr);
  expect(parse_colour(hex) == attr, "a colour's byte in hexadecimal reads back");
  expect(parse_colour(std::to_string(attr)) == attr, "a colour's byte in decimal reads back");
}

}  // namespace
}  // namespace kal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kal;
  using namespace kal::fuzz;
  std::vector<std::string> args{"kalvisto"};
  std::string arg;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += static_cast<char>(data[i]);
    }
  }
  if (!arg.empty()) args.push_back(arg);

  const CommandLine line = parse_command_line(args);
  expect(same(line, parse_command_line(args)), "the same arguments read the same twice");
  if (line.kind == CommandLine::Kind::usage_error) {
    expect(line.error.rfind("kalvisto: ", 0) == 0, "a usage error starts with the program's name");
    expect(line.error.find("kalvisto --help") != std::string::npos ||
               line.error.ends_with(": unbekannte Kodierung"),
           "a usage error names --help (an unknown encoding says so)");
    expect(line.error.find('\n') == std::string::npos || std::any_of(args.begin(), args.end(), [](const std::string& a) {
             return a.find('\n') != std::string::npos;
           }),
           "a usage error is one line, unless an argument held a line end");
    return 0;
  }
  expect(line.error.empty(), "no error without a usage error");
  if (line.kind != CommandLine::Kind::command) return 0;
  expect(line.margin >= 0 && line.margin <= 20, "the margin lies in 0..20");
  expect_colour_reads_back(line.text_attr);
  expect_colour_reads_back(line.status_attr);
  expect(!line.operands.empty(), "a command has a source");
  for (const std::string& s : line.operands)
    expect(std::find(args.begin() + 1, args.end(), s) != args.end(), "each source is an argument given");
  return 0;
}
