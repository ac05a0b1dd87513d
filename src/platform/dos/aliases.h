#pragma once
// The DOS names of a folder's entries. In the order of the host names,
// valid 8.3 names keep their upper-case form, the first of several that
// are equal when upper-cased; every other entry gets the lowest free alias
// of its base name: MYLONG~1.TXT, MYLONG~2.TXT, ... The same folder always
// shows the same names.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dos/names.h"

namespace kal::host_names {

// The aliases of one folder, handed out in the order of the host names.
class AliasNumbers {
 public:
  // taken: the names already in use; each alias given is added.
  explicit AliasNumbers(std::unordered_set<std::string>& taken) : taken_(taken) {}
  std::string next(std::string_view host);

 private:
  std::unordered_set<std::string>& taken_;
  // Per shared start and extension (see next) the number to try next.
  std::unordered_map<std::string, long long> next_;
};

// One folder's entries, named in the order of the host names as far as
// they are asked for: a search that stops after the first few hundred of
// 20,000 names has named only those.
class Naming {
 public:
  // keep holds the storage that the host names point into.
  Naming(std::vector<std::string_view> hosts, std::shared_ptr<const void> keep);
  Naming(const Naming&) = delete;
  Naming& operator=(const Naming&) = delete;

  std::size_t size() const { return count_; }
  // Entry i in the order of the host names; nothing past the end.
  const Entry* at(std::size_t i);
  const Entry* with_host(std::string_view host);
  const Entry* with_dos(std::string_view dos);
  const std::vector<Entry>& all();

 private:
  bool name_next();
  void order_the_rest();

  std::shared_ptr<const void> keep_;
  std::size_t count_;
  // The names not yet named: a heap, or once all are wanted, sorted from
  // next_ on.
  std::vector<std::string_view> rest_;
  bool sorted_ = false;
  std::size_t next_ = 0;
  std::unordered_set<std::string> taken_;  // every valid 8.3 name, and the aliases given
  std::unordered_set<std::string> kept_;   // the 8.3 names given to their first spelling
  AliasNumbers numbers_{taken_};
  std::vector<Entry> named_;  // in order; never moves, as by_dos_ points into it
  std::unordered_map<std::string_view, std::size_t> by_dos_;
};

}  // namespace kal::host_names
