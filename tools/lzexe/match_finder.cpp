// A binary tree of the positions seen so far, ordered by the bytes that
// follow them, one tree per hash of three bytes. Inserting a position walks
// down its tree and meets the positions that share the longest prefixes
// with it, the newest first; on the way the tree is split around the new
// position, which becomes the root. A run of one byte, as the blanks at
// the ends of records are, costs one step per position: the newest
// position matches as far as is wanted at once.
#include "match_finder.h"

#include <algorithm>

#include "common_prefix.h"

namespace kal::tools {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr int kHashBits = 17;

std::uint32_t hash3(const std::uint8_t* p) {
  std::uint32_t v = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
  return (v * 2654435761u) >> (32 - kHashBits);
}

}  // namespace

MatchList::MatchList(std::span<const std::uint8_t> data, std::uint32_t max_length, int depth,
                     std::uint32_t record) {
  const std::size_t n = data.size();
  start_.assign(n + 1, 0);
  records_.assign(n, Match{0, 0});
  std::vector<std::uint32_t> head(std::size_t{1} << kHashBits, kNone);
  // son[2p] holds the subtree of positions whose bytes sort below p's,
  // son[2p + 1] those that sort above.
  std::vector<std::uint32_t> son(2 * n, kNone);
  const std::uint8_t* d = data.data();

  for (std::size_t pos = 0; pos < n; ++pos) {
    start_[pos] = static_cast<std::uint32_t>(matches_.size());
    const std::uint32_t limit = static_cast<std::uint32_t>(std::min<std::size_t>(max_length, n - pos));
    if (limit < kMinMatch) continue;
    const std::uint8_t* p = d + pos;
    std::uint32_t& h = head[hash3(p)];
    std::uint32_t cur = h;
    h = static_cast<std::uint32_t>(pos);
    std::uint32_t* below = &son[2 * pos];
    std::uint32_t* above = &son[2 * pos + 1];
    std::uint32_t len_below = 0, len_above = 0;  // prefixes shared with the two bounds
    std::uint32_t best = kMinMatch - 1;
    for (int left = depth;; --left) {
      if (cur == kNone || left == 0) {
        *below = *above = kNone;
        break;
      }
      const std::uint8_t* q = d + cur;
      std::uint32_t len = std::min(len_below, len_above);
      if (q[len] == p[len]) {
        len += 1 + common_prefix(q + len + 1, p + len + 1, limit - len - 1);
        const std::uint32_t dist = static_cast<std::uint32_t>(pos - cur);
        if (len > records_[pos].length && dist % record == 0) records_[pos] = {len, dist};
        if (len > best) {
          best = len;
          matches_.push_back({len, static_cast<std::uint32_t>(pos - cur)});
          if (len == limit) {
            // cur matches as far as is wanted: its subtrees become ours.
            *below = son[2 * cur];
            *above = son[2 * cur + 1];
            break;
          }
        }
      }
      if (q[len] < p[len]) {
        *below = cur;
        below = &son[2 * cur + 1];
        cur = *below;
        len_below = len;
      } else {
        *above = cur;
        above = &son[2 * cur];
        cur = *above;
        len_above = len;
      }
    }
  }
  start_[n] = static_cast<std::uint32_t>(matches_.size());
}

}  // namespace kal::tools
