// values/text/line_splitter.hpp: bytes that arrive in pieces, split into lines at LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/alloc_limit.hpp"

namespace vyn::line_splitter {

// One line's bytes without its LF and without one CR just before it; good until take returns.
using Take = std::function<void(const char* bytes, size_t length)>;
// Where such a line lies in the input, counted from its first byte, for a source that can be read
// again: the caller reads the line's bytes from there itself.
using Fetch = std::function<void(uint64_t offset, size_t length)>;

// A line inside one piece is handed to take where it lies. A line that spans pieces goes to fetch
// when there is one, so that nothing of it is held here; else it is gathered in the splitter's own
// buffer, which counts against the allocation cap: a heap buffer while it is short, an OS frame
// with 2 MB pages once it is long. take and fetch may throw.
class Splitter {
 public:
  // A line of more than max_line bytes is refused as soon as that many are seen.
  Splitter(size_t max_line, Take take, Fetch fetch = nullptr)
      : max_line_(max_line), take_(std::move(take)), fetch_(std::move(fetch)) {}
  ~Splitter();
  Splitter(const Splitter&) = delete;
  Splitter& operator=(const Splitter&) = delete;

  // Hands on every line the piece ends. False, handing on nothing more, once a line passes
  // max_line.
  bool feed(const char* bytes, size_t n);
  // Hands on the last line when the bytes did not end with LF; a CR at its end stays, as no LF
  // follows it. False when that line passes max_line.
  bool finish();

 private:
  bool extend(const char* bytes, size_t n);
  bool end_open(const char* bytes, size_t n);
  bool hand_on(size_t length);
  void gather(const char* bytes, size_t n);
  void grow(size_t room);
  void grow_frame(size_t room);

  size_t max_line_;
  Take take_;
  Fetch fetch_;
  uint64_t fed_ = 0;         // bytes of the pieces before the current one
  uint64_t open_start_ = 0;  // where the line still open at a piece's end began
  size_t open_size_ = 0;     // its bytes so far
  char open_last_ = 0;       // and its last byte, for the CR its LF drops
  char* held_ = nullptr;     // its bytes, when gathered
  size_t held_room_ = 0;
  bool in_frame_ = false;
  alloc::Scratch charge_;
};

}  // namespace vyn::line_splitter
