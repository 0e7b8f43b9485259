// platform/file_io.hpp: the file and directory operations of the file! actions, over POSIX paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyn::os {

// Reads the file's bytes from offset seek (< 0: the start), at most part bytes (< 0: all), into
// memory the caller gives: room(n) is called once, with what the file holds from seek (at most
// part), and answers space for n bytes. An offset past the end gives no bytes. A file that cannot
// seek (a pipe) skips to the offset by reading. Answers the count read, or nothing when the file
// cannot be opened or read. A regular file with a size is read straight into that memory; a pipe,
// a device or one of the system's own files (which tell no size) is read to its end (or the
// part's) first, through the same open.
std::optional<size_t> read_part_into(const std::string& path, int64_t seek, int64_t part,
                                     const std::function<uint8_t*(size_t)>& room);

// A file opened once and read from offset seek a piece at a time, at most part bytes in all (the
// bytes read_part_into would give, but up to the end the file has when that is reached), so that a
// file of any size passes through one piece's memory. A regular file with a size can read again
// what it has handed out; a stream (a pipe, a device, the system's own files) cannot, and skips to
// the offset by reading.
class PieceReader {
 public:
  PieceReader(const std::string& path, int64_t seek, int64_t part, size_t piece);
  ~PieceReader();
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;

  bool opened() const { return fd_ >= 0; }
  // The next piece, good until the next call; empty at the end, or after a read error.
  std::string_view next();
  bool failed() const { return failed_; }
  // Bytes handed out so far.
  uint64_t done() const { return done_; }
  bool rereadable() const { return rereadable_; }
  // Reads n bytes handed out before again, from the offset'th; false when they cannot all be read.
  bool read_again(uint64_t offset, uint8_t* out, size_t n);

 private:
  size_t want();

  int fd_ = -1;
  bool rereadable_ = false;
  bool failed_ = false;
  int64_t start_ = 0;  // the file's offset of the first byte handed out
  int64_t skip_ = 0;   // bytes a stream still has to drop
  int64_t part_;
  uint64_t done_ = 0;
  size_t piece_ = 0;
  std::unique_ptr<char[]> buffer_;
};

enum class WriteMode { truncate, append, at_offset };
// How a write ended: error is 0 when every byte reached the file (closing included), else the
// system's error number; opened is false when the file could not be opened at all.
struct WriteResult {
  int error = 0;
  bool opened = true;
  explicit operator bool() const { return error == 0; }
};
// Writes the bytes; at_offset writes from offset without truncating.
WriteResult write_bytes(const std::string& path, const std::string& bytes, WriteMode mode,
                        int64_t offset);
WriteResult write_raw(const std::string& path, const uint8_t* bytes, size_t size, WriteMode mode,
                      int64_t offset);
// The system's text for an error number ("No space left on device").
std::string error_text(int error);

// The names in the directory (without "." and ".."), a "/" after each subdirectory, in the order
// the system gives them, as the bytes they are; nothing when the directory cannot be listed or
// the listing fails part way.
std::optional<std::vector<std::string>> list_dir(const std::string& path);

struct FileInfo {
  bool directory = false;
  int64_t size = 0;
  int64_t modified = 0;  // seconds since 1970-01-01 UTC
};
std::optional<FileInfo> stat_path(const std::string& path);

// Removes a directory when directory is set, else a file; false on failure.
bool remove_path(const std::string& path, bool directory);
bool rename_path(const std::string& from, const std::string& to);
// The current directory, ending with "/"; empty when it cannot be read.
std::string current_dir();

}  // namespace vyn::os
