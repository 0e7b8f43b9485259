// values/text/file_lines.cpp: read/lines. The file is read a piece at a time and each line is
// decoded and appended as it is met, so the file is never whole in memory: only its lines are.
#include "values/text/file_lines.hpp"

#include <algorithm>

#include "core/error.hpp"
#include "core/series.hpp"
#include "core/stack.hpp"
#include "platform/file_io.hpp"
#include "values/series/block.hpp"
#include "values/text/line_splitter.hpp"
#include "values/text/string_storage.hpp"

namespace vyn::file {
namespace {

// The most bytes one series holds: the longest line, and the most cells of the block.
constexpr size_t series_most = 0x7FFFFFF0u;
constexpr size_t piece = size_t{1} << 20;

// The block doubles as it fills, as far as a series holds and no further.
void room_for_line(Cell* out) {
  NodeId node = series_node(*out);
  SeriesBuffer* b = buffer_of(node);
  if (b->tail + sizeof(Cell) <= b->size) return;
  if (b->tail + sizeof(Cell) > series_most) fire(Err::internal_no_memory);
  size_t size = std::min<size_t>(size_t{b->size} * 2, series_most);
  alloc::expand_series_copy(node, static_cast<uint32_t>(size));
}

// The line is on the stack while the block grows.
void append_line(Cell* out, Cell* line) {
  room_for_line(out);
  block::append_copy(*out, *line);
}

void append_bytes(Cell* out, const char* bytes, size_t length) {
  stack::Mark mark;
  auto n = static_cast<uint32_t>(length);
  append_line(out, string::load_utf8_checked(unicode::outside(bytes), n));
}

// A line that spans pieces is read again, straight into its string's buffer: no copy of it is
// gathered, and one too long to hold is refused before anything is made for it.
void append_read_again(Cell* out, Cell* file, os::PieceReader& reader, uint64_t offset,
                       size_t length) {
  stack::Mark mark;
  Cell* text = string::make_at(stack::push_unset(), static_cast<uint32_t>(length));
  SeriesBuffer* b = buffer_of(series_node(*text));
  if (!reader.read_again(offset, b->data(), length)) fire(Err::access_cannot_open, {*file});
  b->tail = static_cast<uint32_t>(length);
  append_line(out, text_of_read(text, static_cast<uint32_t>(length)));
}

}  // namespace

Cell* text_of_read(Cell* out, uint32_t length) {
  SeriesBuffer* b = buffer_of(series_node(*out));
  if (string::all_ascii({reinterpret_cast<const char*>(b->data()), length})) return out;
  NodeId bytes = series_node(*out);
  Cell* text = string::load_utf8_checked(unicode::in_series(bytes, 0), length);
  *out = make_none();  // the bytes go at once, as a platform buffer of them would
  alloc::release_big_series(bytes);
  return text;
}

// One string per line; a CR before the LF goes, and a final LF adds no empty line.
Cell* lines_read(Cell* file, const std::string& path, int64_t seek, int64_t part) {
  os::PieceReader reader(path, seek, part, piece);
  if (!reader.opened()) fire(Err::access_cannot_open, {*file});
  Cell* out = block::make_at(stack::push_unset(), 16);
  line_splitter::Fetch fetch;
  if (reader.rereadable()) {
    fetch = [&](uint64_t offset, size_t length) {
      append_read_again(out, file, reader, offset, length);
    };
  }
  line_splitter::Splitter splitter(
      series_most, [out](const char* bytes, size_t length) { append_bytes(out, bytes, length); },
      std::move(fetch));
  for (std::string_view p = reader.next(); !p.empty(); p = reader.next()) {
    if (!splitter.feed(p.data(), p.size())) fire(Err::internal_no_memory);
  }
  if (reader.failed()) fire(Err::access_cannot_open, {*file});
  if (!splitter.finish()) fire(Err::internal_no_memory);
  // Nothing read (an empty file, a seek past the end, /part 0) is an empty string, /lines or not.
  if (reader.done() == 0) return string::load_utf8_checked(unicode::outside(""), 0);
  return out;
}

}  // namespace vyn::file
