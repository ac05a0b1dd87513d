/*
 * Splits argv in one pass: encoding options set options.encoding, everything else, unknown options
 * included, stays in args in its old order.
 */
#include "app/command_options.h"

#include <string_view>

#include "text/text_encoding.h"

namespace kal {

CommandLine read_command_line(int argc, char** argv) {
  CommandLine cl;
  auto take_encoding = [&](std::string_view name) {
    // The first error stands; later names are not even looked up.
    if (!cl.error.empty()) return;
    std::optional<TextEncoding> e = encoding_named(name);
    if (!e) {
      cl.error = "kalvisto: " + std::string(name) + ": unbekannte Kodierung\n";
      return;
    }
    // Given twice, the last encoding wins.
    cl.options.encoding = *e;
  };
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i] ? argv[i] : "";
    if (i == 0) {
      cl.args.push_back(argv[i]);
      continue;
    }
    if (a == "-e" || a == "--encoding") {
      if (i + 1 >= argc) {
        if (cl.error.empty()) cl.error = "kalvisto: " + std::string(a) + ": Name der Kodierung fehlt\n";
        continue;
      }
      // Takes the next argument whatever it looks like: "-e -x" reads "-x" as the name.
      take_encoding(argv[++i]);
    } else if (a.starts_with("--encoding=")) {
      take_encoding(a.substr(11));
    } else if (a.starts_with("-e") && a.size() > 2) {
      take_encoding(a.substr(2));
    } else {
      cl.args.push_back(argv[i]);
    }
  }
  // Null-terminated like argv, so args.size() is one more than the arguments kept.
  cl.args.push_back(nullptr);
  return cl;
}

}  // namespace kal
