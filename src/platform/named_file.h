#pragma once
// A file named on the command line, read whole in one go: the pager file
// that --show and --extract read back. Only a regular file is read, since a
// device or a pipe may never end.

#include <cstdint>
#include <string>
#include <vector>

namespace kal {

enum class NamedFile { read, missing, unreadable, folder, not_a_file };

// Fills bytes with the file's contents as they are when it is opened.
NamedFile read_named_file(const std::string& name, std::vector<std::uint8_t>& bytes);

}  // namespace kal
