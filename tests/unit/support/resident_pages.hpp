// tests/unit/support/resident_pages.hpp: how many pages of a series frame's free space are mapped
// in (the page table's present bit, what resident memory counts), for the collector's tests.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/series.hpp"

namespace vyn::test {

// Pages present from the page holding the frame's bump to its end; 0 when the page table cannot
// be read.
inline size_t resident_free_pages(const alloc::SeriesFrame* f) {
  FILE* map = std::fopen("/proc/self/pagemap", "rb");
  if (!map) return 0;
  size_t pages = 0;
  uintptr_t from = alloc::round_to(reinterpret_cast<uintptr_t>(f->bump), alloc::page_size);
  for (uintptr_t at = from; at < reinterpret_cast<uintptr_t>(f->end); at += alloc::page_size) {
    uint64_t entry = 0;
    if (std::fseek(map, static_cast<long>(at / alloc::page_size * 8), SEEK_SET) != 0) break;
    if (std::fread(&entry, 8, 1, map) == 1) pages += entry >> 63;
  }
  std::fclose(map);
  return pages;
}

}  // namespace vyn::test
