// Tables already evaluated, by a key naming their expression, kind and depth. A host that builds
// one graph per worker creates the same lookup-table filter once per worker; a long expression
// takes seconds to evaluate into 65,536 entries (and a table of two 10-bit samples has 2^20), and
// this makes every creation after the first share the table the first one made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Pellix {

using TableBytes = std::shared_ptr<const std::vector<uint8_t>>;

// The table kept under `key`, or null.
TableBytes findTable(const std::string& key);
// Keeps a table just evaluated. The cache holds a few dozen tables and some tens of megabytes at
// most (the least recently used go first; filters hold on to theirs); it is safe to use from
// several threads at once.
void keepTable(const std::string& key, TableBytes table);

}  // namespace Pellix
