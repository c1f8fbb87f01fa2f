// Tables already evaluated, by the text of their expression. A host that builds one graph per
// worker creates the same lookup-table filter once per worker; a long expression takes seconds to
// evaluate into 65,536 entries, and this makes every creation after the first a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Pellix {

// Copies the table of (text, size) into `table` when one is kept; false otherwise.
bool findTable(const std::string& text, size_t size, uint8_t* table);
// Keeps a copy of a table just evaluated. The cache holds a few dozen tables at most (the least
// recently used go first); it is safe to use from several threads at once.
void keepTable(const std::string& text, size_t size, const uint8_t* table);

}  // namespace Pellix
