/*
 * Turns the argument list into one CommandLine: either a usage error with its message, or a kind
 * of run with its settings. The option scan splits options from operands by the table below, then
 * a single loop stores the values and raises flags. Only after the loop is the kind chosen, in a
 * fixed order: help or version, reading a pager file, the list, then a command. When none of these
 * applies, the result keeps the kind a new CommandLine starts with.
 */
#include "app/command_line.h"

#include <array>
#include <charconv>
#include <string_view>

#include "app/colour_names.h"
#include "platform/option_scan.h"

namespace kal {

namespace {

// Long options without a letter get ids from 256 up, so they can't collide with the ids that are
// characters.
enum : int { kList = 256, kHelp, kVersion, kShow };

constexpr std::array<OptionSpec, 14> kOptions = {{
    {"output", 'o', true, 'o'},
    {"directory", 'd', true, 'd'},
    {"margin", 'm', true, 'm'},
    {"text-colour", 't', true, 't'},
    {"status-colour", 's', true, 's'},
    {"compress", 'c', false, 'c'},
    {"encoding", 'e', true, 'e'},
    {"no-clobber", 'n', false, 'n'},
    {"quiet", 'q', false, 'q'},
    {"list", 0, false, kList},
    {"show", 0, true, kShow},
    {"extract", 'x', true, 'x'},
    {"help", 0, false, kHelp},
    {"version", 0, false, kVersion},
}};

// The message for a bad --margin spells this limit out as text, so both must change together.
constexpr int kMarginMax = 20;

// Each of these makes the run a command.
constexpr std::string_view kCommandOptions = "odmtscnq";

// Starts from a fresh CommandLine, so nothing parsed before the error reaches the caller.
CommandLine usage_error(const std::string& what) {
  CommandLine c;
  c.kind = CommandLine::Kind::usage_error;
  c.error = "kalvisto: " + what + " (mehr mit kalvisto --help)";
  return c;
}

// --show and --extract read one pager file, and nothing else is asked.
std::string one_pager_file(const std::string& option) { return option + " erwartet genau eine Pager-Datei"; }

std::string quoted(std::string_view s) {
  std::string q;
  q.reserve(s.size() + 2);
  q += '"';
  q += s;
  q += '"';
  return q;
}

std::string scan_fault(const OptionScan& scan) {
  switch (scan.fault) {
    case OptionScan::Fault::unknown: return "unbekannte Option " + scan.spelling;
    case OptionScan::Fault::needs_value: return "Option " + scan.spelling + " braucht einen Wert";
    case OptionScan::Fault::takes_none: return "Option " + scan.spelling + " nimmt keinen Wert";
    case OptionScan::Fault::none: break;
  }
  return {};
}

// from_chars stops at the first character that doesn't fit, so the end is compared too: "12" gives
// 12, while "12x", "+5" and "21" fail. On failure margin keeps its value.
bool parse_margin(std::string_view s, int& margin) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < 0 || v > kMarginMax) return false;
  margin = v;
  return true;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  // "/?" as the one parameter, as DOS programs are asked.
  if (args.size() == 2 && args[1] == "/?") {
    CommandLine c;
    c.kind = CommandLine::Kind::help;
    return c;
  }
  const OptionScan scan = scan_options(args, kOptions);
  // A missing file name gets the same message as a wrong number of files. Two letters are needed
  // after the dashes, as "--e" would match --encoding too.
  if (scan.fault == OptionScan::Fault::needs_value &&
      (scan.spelling == "--show" || scan.spelling == "-x" || scan.spelling.starts_with("--ex")))
    return usage_error(one_pager_file(scan.spelling));
  if (scan.fault != OptionScan::Fault::none) return usage_error(scan_fault(scan));

  CommandLine c;
  c.operands = scan.operands;
  // Flags are weighed after the loop, so the order of options doesn't matter for them. A bad value
  // returns at once: "--margin 99 --help" is an error, not help.
  bool command = false, list = false, help = false, version = false, any_option = false;
  std::string reader;  // --show or --extract as given, for its error
  CommandLine::Kind reading = CommandLine::Kind::dialogue;
  int pager_files = 0;
  for (const ScannedOption& o : scan.options) {
    // --encoding is not in the set: alone it is stored, but makes no command.
    if (o.id < 256 && kCommandOptions.find(static_cast<char>(o.id)) != std::string_view::npos) command = true;
    if (o.id != kList && o.id != kShow && o.id != 'x') any_option = true;
    switch (o.id) {
      case 'o':
        c.has_output = true;
        c.output = o.value;
        if (o.value.empty()) return usage_error("leerer Name für --output");
        break;
      case 'd':
        c.directory = o.value;
        // With empty names refused, an empty directory later means the option wasn't given.
        if (o.value.empty()) return usage_error("leerer Name für --directory");
        break;
      case 'm':
        if (!parse_margin(o.value, c.margin))
          return usage_error("ungültiger Rand " + quoted(o.value) + " für --margin (0 bis 20)");
        break;
      case 't':
      case 's': {
        // For example "gelb/blau" is 14 on 1, giving 1 * 16 + 14 = 30.
        auto attr = parse_colour(o.value);
        if (!attr)
          return usage_error("ungültige Farbe " + quoted(o.value) + " für " +
                             (o.id == 't' ? "--text-colour" : "--status-colour"));
        (o.id == 't' ? c.text_attr : c.status_attr) = *attr;
        break;
      }
      case 'c': c.compress = true; break;
      case 'e': {
        std::optional<TextEncoding> e = encoding_named(o.value);
        if (!e) {
          // Built by hand because usage_error would append the hint to --help.
          CommandLine unknown;
          unknown.kind = CommandLine::Kind::usage_error;
          unknown.error = "kalvisto: " + o.value + ": unbekannte Kodierung";
          return unknown;
        }
        c.encoding = *e;
        break;
      }
      case 'n': c.no_clobber = true; break;
      case 'q': c.quiet = true; break;
      case kList: list = true; break;
      case kShow:
      case 'x':
        reading = o.id == kShow ? CommandLine::Kind::show : CommandLine::Kind::extract;
        reader = o.id == kShow ? "--show" : o.spelling;
        // The value joins the operands, so one size check after the loop catches a second file,
        // whether it came as an operand or from a repeated option.
        c.operands.insert(c.operands.begin(), o.value);
        ++pager_files;
        break;
      case kHelp: help = true; break;
      case kVersion: version = true; break;
    }
  }
  if (help || version) {
    c.kind = help ? CommandLine::Kind::help : CommandLine::Kind::version;
    return c;
  }
  if (reading != CommandLine::Kind::dialogue) {
    if (any_option || list || pager_files != 1 || c.operands.size() != 1 || c.operands[0].empty())
      return usage_error(one_pager_file(reader));
    c.kind = reading;
    return c;
  }
  if (list) {
    if (any_option || !c.operands.empty()) return usage_error("--list steht allein");
    c.kind = CommandLine::Kind::list;
    return c;
  }
  // A lone "-" also makes a command, which then fails below for want of --output.
  for (const std::string& s : c.operands) command = command || s == "-";
  if (!command) return c;

  c.kind = CommandLine::Kind::command;
  if (c.operands.empty()) return usage_error("keine Quelldatei angegeben");
  if (c.has_output && !c.directory.empty()) return usage_error("--output und --directory schließen einander aus");
  if (c.has_output && c.operands.size() > 1)
    return usage_error("--output nimmt nur eine Quelldatei; für mehrere --directory ORDNER");
  // --directory is not enough for standard input.
  for (const std::string& s : c.operands)
    if (s == "-" && !c.has_output) return usage_error("die Standardeingabe (-) braucht --output ZIEL");
  return c;
}

}  // namespace kal
