// values/text/file_lines.hpp: read/lines of a file, split into lines a piece at a time as read.
#pragma once

#include <cstdint>
#include <string>

#include "core/cell.hpp"

namespace vyn::file {

// The string in out holds length bytes as read: they are its text already when all are ASCII;
// else the text is decoded from them into a new string, and their buffer goes at once. Answers
// the text (a new stack cell, or out).
Cell* text_of_read(Cell* out, uint32_t length);

// The file's lines from seek, at most part bytes (< 0: all): a block of strings, one per line, or
// an empty string when nothing was read. Raises access/cannot-open with the file.
Cell* lines_read(Cell* file, const std::string& path, int64_t seek, int64_t part);

}  // namespace vyn::file
