/*
 * Remembers the answers to file lookups, misses included, in a list held by pc() and so shared by
 * its callers. A name is looked up on the host only when the list has no answer for it, whether
 * from an earlier question or put in directly.
 */
#include "util/found_files.h"

#include <utility>

#include "platform/pc.h"
#include "util/file_lookup.h"
#include "util/format.h"

namespace kal {

struct FoundFiles {
  struct Answer {
    Str name;   // upper case: a lookup does not mind the case
    Str found;  // empty when not found
  };
  std::vector<Answer> answers;
};

namespace {

using Answer = FoundFiles::Answer;

std::vector<Answer>& answers() { return pc().records.found_files.get().answers; }

// The pointer leads into the vector, so it holds only until the next answer is added.
const Answer* answer_for(const Str& key) {
  for (const Answer& a : answers())
    if (a.name == key) return &a;
  return nullptr;
}

}  // namespace

bool find_own_file(const Str& name, Str& result) {
  const Str key = ascii_upcase(name);
  if (const Answer* a = answer_for(key)) {
    // After a stored miss the caller gets its own spelling back, as file_lookup() leaves it.
    result = a->found.empty() ? name : a->found;
    return !a->found.empty();
  }
  const bool found = file_lookup(name, result);
  answers().push_back({key, found ? result : Str()});
  return found;
}

void keep_own_file(const Str& name, const Str& found) {
  const Str key = ascii_upcase(name);
  for (Answer& a : answers())
    if (a.name == key) {
      // Replaces the old answer, so each name keeps one entry.
      a.found = found;
      return;
    }
  answers().push_back({key, found});
}

std::vector<Str> own_files_found() {
  std::vector<Str> files;
  for (const Answer& a : answers())
    if (!a.found.empty()) files.push_back(a.found);
  return files;
}

}  // namespace kal
