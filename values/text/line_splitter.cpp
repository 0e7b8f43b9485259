// values/text/line_splitter.cpp: the line splitter of read/lines, which never holds more of the
// input than the line it is gathering, and nothing of it when the input can be read again.
#include "values/text/line_splitter.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/os_frame.hpp"

namespace vyn::line_splitter {
namespace {

constexpr size_t first_room = size_t{1} << 16;
constexpr size_t heap_most = size_t{1} << 20;

}  // namespace

Splitter::~Splitter() {
  if (in_frame_) {
    alloc::virtual_free(held_);
  } else {
    std::free(held_);
  }
}

bool Splitter::feed(const char* bytes, size_t n) {
  const char* begin = bytes;
  const char* end = bytes + n;
  uint64_t base = fed_;
  fed_ += n;
  while (bytes < end) {
    auto* lf = static_cast<const char*>(std::memchr(bytes, '\n', static_cast<size_t>(end - bytes)));
    if (!lf) {
      if (open_size_ == 0) open_start_ = base + static_cast<uint64_t>(bytes - begin);
      return extend(bytes, static_cast<size_t>(end - bytes));
    }
    size_t length = static_cast<size_t>(lf - bytes);
    if (open_size_ > 0) {
      if (!end_open(bytes, length)) return false;
    } else {
      if (length > 0 && bytes[length - 1] == '\r') --length;
      if (length > max_line_) return false;
      take_(bytes, length);
    }
    bytes = lf + 1;
  }
  return true;
}

bool Splitter::finish() {
  if (open_size_ == 0) return true;
  open_last_ = 0;  // no LF: a CR at the end stays
  return hand_on(open_size_);
}

// The open line goes on with n more bytes, none an LF. It may pass max_line by the one CR that
// its LF would drop.
bool Splitter::extend(const char* bytes, size_t n) {
  if (n == 0) return true;
  if (open_size_ + n > max_line_ + 1) return false;
  if (!fetch_) gather(bytes, n);
  open_size_ += n;
  open_last_ = bytes[n - 1];
  return true;
}

// The open line ends after n more bytes, at an LF.
bool Splitter::end_open(const char* bytes, size_t n) {
  if (!extend(bytes, n)) return false;
  return hand_on(open_last_ == '\r' ? open_size_ - 1 : open_size_);
}

// The open line is closed before it is handed on, since take and fetch may throw.
bool Splitter::hand_on(size_t length) {
  if (length > max_line_) return false;
  open_size_ = 0;
  if (fetch_) {
    fetch_(open_start_, length);
  } else {
    take_(held_, length);
  }
  return true;
}

void Splitter::gather(const char* bytes, size_t n) {
  if (open_size_ + n > held_room_) {
    size_t room = std::max({held_room_ * 2, open_size_ + n, first_room});
    grow(std::min(room, max_line_ + 1));
  }
  std::memcpy(held_ + open_size_, bytes, n);
}

void Splitter::grow(size_t room) {
  if (room > heap_most) {
    grow_frame(room);
    return;
  }
  charge_.resize(room);
  void* grown = std::realloc(held_, room);
  if (!grown) {
    charge_.resize(held_room_);
    throw std::bad_alloc();
  }
  held_ = static_cast<char*>(grown);
  held_room_ = room;
}

// Filling fresh 4 KB pages costs a fault each, most of a long line's time; a frame asks for 2 MB
// pages, and grows by the system remapping its pages, so what it holds is never copied again.
void Splitter::grow_frame(size_t room) {
  if (in_frame_) {
    void* grown = alloc::virtual_resize(held_, room);
    if (!grown) throw std::bad_alloc();
    held_ = static_cast<char*>(grown);
  } else {
    auto* frame = static_cast<char*>(alloc::virtual_alloc(room, true));
    if (open_size_ > 0) std::memcpy(frame, held_, open_size_);
    std::free(held_);
    charge_.resize(0);
    held_ = frame;
    in_frame_ = true;
  }
  held_room_ = room;
}

}  // namespace vyn::line_splitter
