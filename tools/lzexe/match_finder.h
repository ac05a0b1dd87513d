#pragma once
// The repeats the parser may choose from: for every position of the image,
// earlier copies of what follows it, each longer than the one before, so
// that every length up to the longest has the nearest copy known to reach
// it. The whole image is the window: a pager file repeats its lines from
// far back.
#include <cstdint>
#include <span>
#include <vector>

namespace kal::tools {

struct Match {
  std::uint32_t length;
  std::uint32_t distance;
};

class MatchList {
 public:
  // Finds, for every position, matches of kMinMatch up to max_length bytes.
  // depth bounds the candidates looked at per position. Copies from a
  // whole number of records of record bytes back are also kept apart.
  MatchList(std::span<const std::uint8_t> data, std::uint32_t max_length, int depth, std::uint32_t record);

  // The matches at pos, in order of length, longest last.
  std::span<const Match> at(std::size_t pos) const {
    return {matches_.data() + start_[pos], matches_.data() + start_[pos + 1]};
  }

  // The longest copy met at pos from a whole number of records back (the
  // format codes those distances for less); length 0 when none.
  Match in_records(std::size_t pos) const { return records_[pos]; }

  static constexpr std::uint32_t kMinMatch = 3;

 private:
  std::vector<std::uint32_t> start_;
  std::vector<Match> matches_;
  std::vector<Match> records_;
};

}  // namespace kal::tools
