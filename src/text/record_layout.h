#pragma once
// A text's lines as the 80-character records of a pager file, laid out so
// that every character of the line is shown where its writer put it.
// L is the line's length in columns, its trailing blanks not counted:
// - L at most 80 minus the margin: one record, the margin, the line,
//   blanks to 80;
// - L above that, at most 80: one record whose margin is 80 minus L, so the
//   line ends in column 80 and nothing is cut;
// - L above 80: the line goes on in further records, each with the margin.
//   A record takes the longest piece of at most 80 minus the margin
//   characters that holds a character other than a blank and is followed
//   by a blank or the line's end, or when there is none that many
//   characters; the blanks after the piece are dropped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kal {

inline constexpr int kRecordLength = 80;

class RecordSink {
 public:
  // Room for the next record's 80 characters, which the layout fills.
  virtual std::uint8_t* next_record() = 0;

 protected:
  ~RecordSink() = default;
};

// Records kept in one piece of memory, one after the other.
struct RecordBytes final : RecordSink {
  std::vector<std::uint8_t> bytes;
  std::uint8_t* next_record() override {
    bytes.resize(bytes.size() + kRecordLength);
    return bytes.data() + bytes.size() - kRecordLength;
  }
};

class RecordLayout {
 public:
  // margin: 0 to 79 blanks (more are 79, so a record always has room).
  explicit RecordLayout(int margin);

  // Hands the records of one line (its CP437 text, controls as the line
  // ends said) to out; returns how many.
  std::size_t add(std::string_view line, bool controls, RecordSink& out);

  // The lines so far that were wrapped into further records or moved into
  // their margin.
  std::uint64_t reshaped_lines() const { return reshaped_; }

 private:
  int margin_;
  std::string cells_;  // the columns of a line with control codes
  std::uint64_t reshaped_ = 0;
};

}  // namespace kal
