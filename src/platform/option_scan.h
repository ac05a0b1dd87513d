#pragma once
// Options in the GNU manner (getopt_long): short ones that may be joined
// (-qc), long ones that may be cut to a unique start (--out), values after
// "=" or as the next argument, options and operands in any order, and
// "--" ending the options. The meaning of each option is the caller's.
#include <span>
#include <string>
#include <vector>

namespace kal {

struct OptionSpec {
  const char* long_name;  // without "--"
  char short_name;        // 0: none
  bool takes_value;
  // What the caller calls it: the short letter when there is one, else
  // 256 or more (so it is never taken for a letter).
  int id;
};

struct ScannedOption {
  int id;
  std::string value;     // empty for an option without one
  std::string spelling;  // "-x", or the long name in full: "--extract"
};

struct OptionScan {
  enum class Fault {
    none,
    unknown,       // no such option, or a cut long name that fits several
    needs_value,   // the last argument, and the option takes a value
    takes_none,    // --name=value for an option without a value
  };
  std::vector<ScannedOption> options;  // in the order given
  std::vector<std::string> operands;   // the arguments that are no options
  Fault fault = Fault::none;
  std::string spelling;  // the faulty option as the user wrote it ("-x", "--foo")
};

// args[0] is the program's name; the others are scanned.
OptionScan scan_options(const std::vector<std::string>& args, std::span<const OptionSpec> specs);

}  // namespace kal
