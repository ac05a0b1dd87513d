#include "platform/dos/aliases.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace kal::host_names {

namespace {

// Characters kept in an alias: valid ones upper-cased, others as "_".
std::string alias_part(std::string_view s, std::size_t max) {
  std::string out;
  for (unsigned char c : s) {
    if (out.size() == max) break;
    if (c == ' ' || c == '.') continue;
    out += is_83_char(c) ? static_cast<char>(dos_upper(c)) : '_';
  }
  return out;
}

// The upper-case form of a valid 8.3 name, or nothing. An ASCII name of
// more than 12 bytes, the usual long name, is no 8.3 name at a glance.
std::optional<std::string> upper_83(std::string_view host) {
  if (host.size() > 3 * 12) return std::nullopt;
  auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  if (host.size() > 12 && std::all_of(host.begin(), host.end(), ascii)) return std::nullopt;
  auto cp = utf8_to_cp437(host);
  if (!cp || !is_valid_83(*cp)) return std::nullopt;
  return dos_upper(*cp);
}

}  // namespace

// An alias is the base name cut so that "~" and the number fit into 8
// characters, the number, and the extension: the numbers 1 to 9 share the
// first six letters of the base, 10 to 99 the first five, and so on. For
// each such shared start and extension the numbering goes on from the last
// number it gave, as every number below it is taken; a number can still be
// taken by a real name, or by a base that shares the shorter start. A base
// shorter than its start keeps one count through 9, 10 and on.
std::string AliasNumbers::next(std::string_view host) {
  std::string cp = lossy_cp437(host);
  std::size_t start = cp.find_first_not_of('.');
  if (start == std::string::npos) start = cp.size();
  std::string_view rest(cp);
  rest.remove_prefix(start);
  std::size_t dot = rest.rfind('.');
  std::string base = alias_part(rest.substr(0, dot), 8);
  std::string ext = dot == std::string_view::npos ? std::string() : alias_part(rest.substr(dot + 1), 3);
  if (base.empty()) base.push_back('_');
  long long first = 1;
  for (std::size_t digits = 1;; ++digits, first *= 10) {
    // 8 - width wraps for numbers of eight digits, as it always has: the
    // whole base then stands before them.
    std::size_t width = digits + 1;
    std::string shared = base.substr(0, 8 - width);
    long long& n = next_.try_emplace(shared + '.' + ext, first).first->second;
    for (; n < first * 10; ++n) {
      std::string name = shared + "~" + std::to_string(n);
      if (!ext.empty()) name += "." + ext;
      if (taken_.insert(name).second) {
        ++n;
        return name;
      }
    }
  }
}

Naming::Naming(std::vector<std::string_view> hosts, std::shared_ptr<const void> keep)
    : keep_(std::move(keep)), count_(hosts.size()), rest_(std::move(hosts)) {
  // Every valid 8.3 name is taken before any alias is given, wherever its
  // spelling sorts.
  for (std::string_view h : rest_)
    if (auto up = upper_83(h)) taken_.insert(std::move(*up));
  std::make_heap(rest_.begin(), rest_.end(), std::greater<>());
  named_.reserve(count_);
}

void Naming::order_the_rest() {
  if (sorted_) return;
  std::sort(rest_.begin(), rest_.end());
  sorted_ = true;
  next_ = 0;
}

bool Naming::name_next() {
  std::string_view host;
  if (sorted_) {
    if (next_ == rest_.size()) return false;
    host = rest_[next_++];
  } else {
    if (rest_.empty()) return false;
    std::pop_heap(rest_.begin(), rest_.end(), std::greater<>());
    host = rest_.back();
    rest_.pop_back();
  }
  // The first spelling of a valid 8.3 name keeps it (an all-capital
  // spelling sorts first); everything else gets an alias.
  std::string dos;
  if (auto up = upper_83(host); up && kept_.insert(*up).second) {
    dos = std::move(*up);
  } else {
    dos = numbers_.next(host);
  }
  Entry& e = named_.emplace_back(Entry{std::string(host), std::move(dos)});
  by_dos_.emplace(e.dos, named_.size() - 1);
  return true;
}

const Entry* Naming::at(std::size_t i) {
  while (named_.size() <= i)
    if (!name_next()) return nullptr;
  return &named_[i];
}

const Entry* Naming::with_host(std::string_view host) {
  while (named_.empty() || named_.back().host < host)
    if (!name_next()) break;
  auto it = std::lower_bound(named_.begin(), named_.end(), host,
                             [](const Entry& e, std::string_view h) { return e.host < h; });
  return it != named_.end() && it->host == host ? &*it : nullptr;
}

const Entry* Naming::with_dos(std::string_view dos) {
  auto it = by_dos_.find(dos);
  if (it == by_dos_.end() && named_.size() < count_) {
    all();
    it = by_dos_.find(dos);
  }
  return it == by_dos_.end() ? nullptr : &named_[it->second];
}

const std::vector<Entry>& Naming::all() {
  order_the_rest();
  while (name_next()) {
  }
  return named_;
}

}  // namespace kal::host_names
