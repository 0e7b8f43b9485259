// The zlib and gzip framings: header checks, optional gzip fields, checksums and trailers.
#include <gtest/gtest.h>

#include "tests/unit/codec/codec_support.hpp"

namespace vyn::test {
namespace {

const std::string sample = "framed text, framed text, framed text";

// The capacity passed to run is only a first guess: if the encoder answers too_small, run calls it
// again with the size it reported.
Bytes raw_deflate(const Bytes& in) {
  Bytes out;
  run(compress::deflate_compress, in, out, in.size() + 64);
  return out;
}

// zlib stores its Adler-32 trailer most significant byte first, so 0x091E01DE goes out as 09 1E 01
// DE; the gzip trailer uses the opposite order, from put_le32.
void put_be32(Bytes& b, uint32_t v) {
  for (int k = 3; k >= 0; --k) b.push_back(uint8_t(v >> (8 * k)));
}
void put_le32(Bytes& b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> (8 * k)));
}

// The two header bytes go in as given while the body and trailer are valid for sample, so a
// refusal can only come from the header.
Bytes zlib_with(uint8_t cmf, uint8_t flg) {
  Bytes in = bytes_of(sample), out = {cmf, flg}, body = raw_deflate(in);
  out.insert(out.end(), body.begin(), body.end());
  put_be32(out, compress::adler32(in.data(), in.size()));
  return out;
}

TEST(Zlib, HeaderChecks) {
  // Read as one big-endian number, the two bytes must divide by 31: 0x789C is 30876 = 31 * 996,
  // while 0x7800 leaves a remainder of 30. 0x78BB is 31 * 997 and passes, so only its dictionary
  // bit, 0x20, can get it refused.
  struct Case {
    uint8_t cmf, flg;
    int status;
  } cases[] = {
      {0x78, 0x9C, compress::done},    {0x78, 0xDA, compress::done},
      {0x78, 0x01, compress::done},    {0x78, 0x00, compress::corrupt},  // check fails
      {0x79, 0x01, compress::corrupt},                                   // not deflate
      {0x78, 0xBB, compress::corrupt},                                   // preset dictionary
  };
  for (const Case& c : cases) {
    // The cast makes the trace print a number; a uint8_t would print as a character.
    SCOPED_TRACE(int(c.flg));
    Bytes out;
    EXPECT_EQ(run(compress::zlib_decompress, zlib_with(c.cmf, c.flg), out), c.status);
    if (c.status == compress::done) {
      EXPECT_EQ(out, bytes_of(sample));
    }
  }
}

TEST(Zlib, RefusesABadTrailerOrShortInput) {
  Bytes in = zlib_with(0x78, 0x9C), out;
  // The last byte is the low byte of the Adler-32, so the body still decodes in full and only the
  // checksum comparison can fail.
  in.back() ^= 1;
  EXPECT_EQ(run(compress::zlib_decompress, in, out), compress::corrupt);
  // After a valid header, 3, 0 is a complete empty block; one byte is left where the trailer needs
  // four.
  EXPECT_EQ(run(compress::zlib_decompress, Bytes{0x78, 0x9C, 3, 0, 0}, out), compress::corrupt);
}

// A gzip member with the given flags and optional fields around sample.
Bytes gzip_member(uint8_t flags, bool good_hcrc = true) {
  Bytes in = bytes_of(sample);
  Bytes out = {0x1F, 0x8B, 0x08, flags, 1, 2, 3, 4, 0, 3};
  // The optional fields have a fixed order in the stream, which is not that of their flag bits:
  // extra, name, comment, then header CRC. The extra field starts with its length in two bytes,
  // low byte first.
  if (flags & 4) {
    out.insert(out.end(), {3, 0, 'x', 'y', 'z'});
  }
  if (flags & 8) {
    for (char c : std::string("name.txt")) out.push_back(uint8_t(c));
    out.push_back(0);
  }
  if (flags & 16) {
    for (char c : std::string("a comment")) out.push_back(uint8_t(c));
    out.push_back(0);
  }
  // This must stay the last field, since the CRC covers every header byte before it. Only the low
  // 16 bits are stored, and the xor changes bit 0, which is among them, so the bad variant never
  // matches.
  if (flags & 2) {
    uint32_t crc = compress::crc32(out.data(), out.size()) ^ (good_hcrc ? 0 : 1);
    out.push_back(uint8_t(crc));
    out.push_back(uint8_t(crc >> 8));
  }
  Bytes body = raw_deflate(in);
  out.insert(out.end(), body.begin(), body.end());
  put_le32(out, compress::crc32(in.data(), in.size()));
  put_le32(out, uint32_t(in.size()));
  return out;
}

TEST(Gzip, OptionalHeaderFields) {
  for (uint8_t flags : {0, 2, 4, 8, 16, 8 | 16, 2 | 4 | 8 | 16}) {
    SCOPED_TRACE(int(flags));
    Bytes out;
    ASSERT_EQ(run(compress::gzip_decompress, gzip_member(flags), out), compress::done);
    EXPECT_EQ(out, bytes_of(sample));
  }
}

TEST(Gzip, RefusesBadMembers) {
  auto with = [](Bytes b, size_t at, uint8_t value) {
    b[at] = value;
    return b;
  };
  Bytes good = gzip_member(8);
  // Fourteen bytes are the 10-byte header and "name". Padding to 20 without a zero byte keeps the
  // input above the 18 bytes that a bare header and trailer take, so length alone does not explain
  // the refusal.
  Bytes no_nul = Bytes(good.begin(), good.begin() + 14);
  no_nul.resize(20, 'n');
  Bytes longer_isize = good, shorter_isize = good;
  // The fourth byte from the end is the low byte of ISIZE: 37 for sample, so these claim 38 and 36
  // with no carry to handle.
  longer_isize[longer_isize.size() - 4] += 1;
  shorter_isize[shorter_isize.size() - 4] -= 1;
  // ISIZE claiming 4 GB: refused without being believed.
  Bytes huge_isize = good;
  // run allocates whatever larger size comes back with corrupt, so a decoder that passed this
  // claim on would make the helper itself ask for 4 GB.
  std::fill(huge_isize.end() - 4, huge_isize.end(), 0xFF);
  // Offsets into a member: 1 is the second magic byte, 2 the method, 3 the flags, 10 the low byte
  // of the extra field's length, and size - 8 the first byte of the data CRC. The reserved-flag
  // case keeps bit 8 set so that the name still parses.
  struct Case {
    const char* name;
    Bytes in;
  } cases[] = {
      {"not gzip", with(good, 1, 0x8C)},
      {"not deflate", with(good, 2, 0x07)},
      {"reserved flag", with(good, 3, 32 | 8)},
      {"name without end", no_nul},
      {"header crc wrong", gzip_member(2, false)},
      {"extra field too long", with(gzip_member(4), 10, 200)},
      {"data crc wrong", with(good, good.size() - 8, uint8_t(good[good.size() - 8] ^ 1))},
      {"isize too big", longer_isize},
      {"isize too small", shorter_isize},
      {"isize 4 GB", huge_isize},
      {"too short", Bytes(good.begin(), good.begin() + 17)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    EXPECT_EQ(run(compress::gzip_decompress, c.in, out), compress::corrupt);
  }
}

TEST(Checksums, KnownValues) {
  Bytes check = bytes_of("123456789"), big(100000);
  // k * 7 alone would repeat every 256 bytes; the k / 251 term shifts the pattern as it goes.
  for (size_t k = 0; k < big.size(); ++k) big[k] = uint8_t(k * 7 + k / 251);
  EXPECT_EQ(compress::crc32(check.data(), 0), 0u);
  EXPECT_EQ(compress::adler32(check.data(), 0), 1u);
  EXPECT_EQ(compress::crc32(check.data(), check.size()), 0xCBF43926u);
  // The low half can be checked by hand: 1 plus the digits' codes 49 to 57, which add up to 477,
  // is 478, or 0x01DE.
  EXPECT_EQ(compress::adler32(check.data(), check.size()), 0x091E01DEu);
  // CRC-32 taken eight bytes at a time equals the byte-at-a-time CRC from every alignment, for
  // every tail length.
  for (size_t from = 0; from < 8; ++from)
    for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{15}, size_t{16},
                     size_t{17}, big.size() - 8}) {
      uint32_t c = 0xFFFFFFFFu;
      // The longest run is 99,992 bytes, so even from offset 7 it ends at 99,999, inside big.
      for (size_t k = from; k < from + n; ++k) {
        c ^= big[k];
        for (int b = 0; b < 8; ++b) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      }
      EXPECT_EQ(compress::crc32(big.data() + from, n), ~c) << from << " " << n;
    }
  // Adler-32 across many blocks equals the sums taken modulo 65,521 at every byte.
  // All-0xFF bytes give the largest sums a block can reach before it is reduced.
  for (const Bytes& in : {big, Bytes(20003, 0xFF)}) {
    uint32_t a = 1, b = 0;
    // b must add the a already updated by this byte. Both stay below 65,521 after each step, so
    // the sums cannot overflow 32 bits.
    for (uint8_t x : in) a = (a + x) % 65521, b = (b + a) % 65521;
    EXPECT_EQ(compress::adler32(in.data(), in.size()), b << 16 | a);
  }
}

}  // namespace
}  // namespace vyn::test
