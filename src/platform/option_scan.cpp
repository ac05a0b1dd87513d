#include "platform/option_scan.h"

#include <getopt.h>

#include <string_view>

namespace kal {

namespace {

bool is_long(std::string_view arg) { return arg.size() > 2 && arg.substr(0, 2) == "--"; }

std::string without_value(std::string_view arg) { return std::string(arg.substr(0, arg.find('='))); }

}  // namespace

OptionScan scan_options(const std::vector<std::string>& args, std::span<const OptionSpec> specs) {
  OptionScan scan;
  if (args.size() < 2) return scan;

  // getopt_long may reorder what it is given; it works on copies.
  std::vector<std::string> copies(args);
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());

  // "-" first: the operands come back in their places, whatever
  // POSIXLY_CORRECT says; ":" next: a missing value is told apart.
  std::string shorts = "-:";
  std::vector<option> longs;
  for (const OptionSpec& s : specs) {
    if (s.short_name) {
      shorts += s.short_name;
      if (s.takes_value) shorts += ':';
    }
    longs.push_back({s.long_name, s.takes_value ? required_argument : no_argument, nullptr, s.id});
  }
  longs.push_back({nullptr, 0, nullptr, 0});

  // optind 0 has the scanner start afresh, so every call is the same.
  optind = 0;
  opterr = 0;
  auto examined = [&] { return std::string_view(argv[optind > 0 ? optind - 1 : 0]); };
  for (;;) {
    int long_index = -1;
    const int c = getopt_long(argc, argv.data(), shorts.c_str(), longs.data(), &long_index);
    if (c == -1) break;
    if (c == 1) {
      scan.operands.emplace_back(optarg);
    } else if (c == '?' || c == ':') {
      // An unknown long option leaves optopt 0, a long one given a value
      // it does not take leaves its id there; either was the argument just
      // passed. An unknown short one leaves its letter, which no option has.
      bool known = false;
      for (const OptionSpec& s : specs) known = known || s.id == optopt;
      if (c == ':') {
        const std::string_view arg = examined();
        scan.fault = OptionScan::Fault::needs_value;
        scan.spelling = is_long(arg) ? without_value(arg) : std::string("-") + static_cast<char>(optopt);
      } else if (optopt == 0 || known) {
        scan.fault = known ? OptionScan::Fault::takes_none : OptionScan::Fault::unknown;
        scan.spelling = without_value(examined());
      } else {
        scan.fault = OptionScan::Fault::unknown;
        scan.spelling = std::string("-") + static_cast<char>(optopt);
      }
      scan.options.clear();
      scan.operands.clear();
      return scan;
    } else {
      const std::string spelling = long_index >= 0 ? std::string("--") + longs[static_cast<std::size_t>(long_index)].name
                                                   : std::string("-") + static_cast<char>(c);
      scan.options.push_back({c, optarg ? std::string(optarg) : std::string(), spelling});
    }
  }
  // After "--" everything is an operand.
  for (int i = optind; i < argc; ++i) scan.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
  return scan;
}

}  // namespace kal
