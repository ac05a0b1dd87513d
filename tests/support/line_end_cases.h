#pragma once
// The line rules every text reader of the program keeps, the DOS text
// file's and the source text's alike: CR LF, a CR alone and an LF alone
// each end a line, Ctrl-Z ends the text, every other byte is a character.
// Each reader's test adds the cases that are its own.
#include <string>
#include <vector>

namespace kal::test {

struct LineEndCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

inline std::vector<LineEndCase> line_end_cases() {
  return {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"CR alone", "one\rtwo", {"one", "two"}},
      {"LF alone", "one\ntwo\n", {"one", "two"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"no final line end", "one\r\ntwo", {"one", "two"}},
      {"LF LF is an empty line", "a\n\nb\n", {"a", "", "b"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"empty text", "", {}},
      {"Ctrl-Z ends the text", "ab\x1A" "cd\r\nef", {"ab"}},
      {"Ctrl-Z after CR LF", "ab\r\n\x1A\r\nmore", {"ab"}},
      {"Ctrl-Z after LF", "ab\n\x1A" "more", {"ab"}},
      {"Ctrl-Z after CR", "ab\r\x1A" "more", {"ab"}},
      {"Ctrl-Z first", "\x1A" "abc", {}},
      {"code 0 and high codes are characters", std::string("a\0\xFF", 3) + "\r\n", {std::string("a\0\xFF", 3)}},
  };
}

}  // namespace kal::test
