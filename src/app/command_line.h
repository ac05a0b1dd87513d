#pragma once
// What the command line asks for: the dialogue (as without options), a
// command for scripts, the listing, the help or the version, or nothing
// but a usage error. Options in the GNU manner, named in English as Linux
// tools name them:
//
//   kalvisto [OPTIONEN] [QUELLE [ZIEL]]
//
// Any of -o -d -m -t -s -c -n -q, or "-" as a source, makes the run a
// command: no dialogue, no screen, the settings file left alone, every
// argument that is no option a source. --show and -x (--extract) read a
// pager file back; they stand alone.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc_codes.h"
#include "text/text_encoding.h"

namespace kal {

struct CommandLine {
  enum class Kind { dialogue, command, list, show, extract, help, version, usage_error };
  Kind kind = Kind::dialogue;

  // The dialogue's parameters, or the command's sources, as given; the
  // pager file of --show or --extract.
  std::vector<std::string> operands;
  TextEncoding encoding;  // -e: the text's encoding; else the text's bytes decide

  // A command's choices; what is not given takes the program's defaults.
  bool has_output = false;
  std::string output;     // -o: the one source's target; "-" is stdout
  std::string directory;  // -d: the folder of every target; empty: none
  int margin = 1;
  std::uint8_t text_attr = attr::kWhite;
  std::uint8_t status_attr = attr::kBlackOnGrey;
  bool compress = false;
  bool no_clobber = false;
  bool quiet = false;

  // A usage error: the line for stderr, "kalvisto: ..." naming --help
  // (an encoding nobody knows: "kalvisto: NAME: unbekannte Kodierung").
  std::string error;
};

// args[0] is the program's name.
CommandLine parse_command_line(const std::vector<std::string>& args);

}  // namespace kal
