/*
 * Tests the tar walker over gzip streams. Each test builds an archive as text with the tar
 * fixture, gzips it, and drains it through GzipReader and TarWalker. The tests check entry types,
 * paths, modes, content, and how long-name and pax headers apply. Malformed tar, broken gzip and a
 * stream that runs past its byte cap must all end in Code::invalid_package. The last test reads
 * tar number fields directly through read_tar_number.
 */
#include "desktop_updates/tar_walk.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "desktop_updates/tar_fixture.hpp"

namespace nimbrel::desktop_updates {
namespace {

using common::Code;
using fixture::Header;
using fixture::Tar;

// Everything one walk produced. entries and contents stay index-aligned, and error holds the code
// of the first failure, after which nothing more is read.
struct Walked {
  std::vector<TarEntry> entries;
  std::vector<std::string> contents;
  std::optional<Code> error;
};

// Drains the walker. next() yields an error, an empty optional at the archive's end, or an entry
// whose content read_content hands out in pieces until it returns 0. An entry is kept only once
// its content is read in full, so a failure mid-content leaves it out of entries. cap bounds the
// decompressed bytes GzipReader gives out, and the default 1 << 30 lies far above any archive
// here.
Walked walk(const std::vector<std::uint8_t>& gz, std::uint64_t cap = 1 << 30) {
  GzipReader stream(gz, cap);
  TarWalker walker(stream);
  Walked out;
  for (;;) {
    auto next = walker.next();
    if (!next) {
      out.error = next.error();
      return out;
    }
    if (!*next) return out;
    std::string content;
    std::uint8_t buffer[7];  // small, to cross block edges
    for (;;) {
      auto got = walker.read_content(buffer);
      if (!got) {
        out.error = got.error();
        return out;
      }
      if (*got == 0) break;
      content.append(reinterpret_cast<char*>(buffer), *got);
    }
    out.entries.push_back(**next);
    out.contents.push_back(content);
  }
}

// Gzips a tar built as text, then walks it under the default cap.
Walked walk(const std::string& tar) { return walk(fixture::gzip(tar)); }

TEST(TarWalk, ReportsEveryTypeAsWritten) {
  Tar tar;
  // Ten flags: '0', a NUL, then '1' to '7' and 'S'. The NUL entry is named "ez" instead of "e"
  // plus a NUL. Both '0' and NUL read as regular, and 'S' reads as other.
  const std::string flags = std::string("0") + '\0' + "1234567S";
  for (char flag : flags) tar.raw({.name = std::string("e") + (flag ? flag : 'z'), .type = flag}, "");
  auto walked = walk(tar.finished());
  ASSERT_FALSE(walked.error);
  std::vector<EntryType> types;
  for (const auto& e : walked.entries) types.push_back(e.type);
  EXPECT_EQ(types, (std::vector<EntryType>{EntryType::regular, EntryType::regular, EntryType::hard_link,
                                           EntryType::symbolic_link, EntryType::character_device, EntryType::block_device,
                                           EntryType::directory, EntryType::fifo, EntryType::contiguous, EntryType::other}));
}

TEST(TarWalk, ReadsContentModeAndPrefix) {
  Tar tar;
  // 1000 bytes span two 512-byte blocks and, with the 7-byte buffer in walk, many reads. 04755
  // checks that the set-user-ID bit survives in mode. The prefix field is joined to the name with
  // a slash.
  tar.file("a", std::string(1000, 'x'), 04755).raw({.name = "b", .size = 3, .prefix = "dir/sub"}, "abc");
  auto walked = walk(tar.finished());
  ASSERT_FALSE(walked.error);
  ASSERT_EQ(walked.entries.size(), 2u);
  EXPECT_EQ(walked.contents[0], std::string(1000, 'x'));
  EXPECT_EQ(walked.entries[0].mode, 04755u);
  EXPECT_EQ(walked.entries[1].path, "dir/sub/b");
  EXPECT_EQ(walked.contents[1], "abc");
}

// An unreadable mode is the caller's to judge; the walk goes on.
TEST(TarWalk, ReportsAnUnreadableMode) {
  // "07x4" is not octal, so mode is empty, yet entry b after it still comes through.
  auto walked = walk(Tar().raw({.name = "a", .mode_field = "07x4"}, "").file("b", "").finished());
  ASSERT_FALSE(walked.error);
  ASSERT_EQ(walked.entries.size(), 2u);
  EXPECT_FALSE(walked.entries[0].mode);
}

TEST(TarWalk, AppliesLongNamesAndPaxRecordsAsNoEntries) {
  // 162 characters, more than the 100-byte ustar name field holds, so the fixture writes a
  // long-name header first.
  std::string long_path = "Nimbrel.app/" + std::string(150, 'n');
  Tar tar;
  tar.long_name(long_path).file("short", "1");
  // The fractional mtime "1.5" must be accepted. On the next line, the pax size overrides the
  // header's size of 0, so three bytes are read for "sized".
  tar.pax(fixture::pax_record("path", "from/pax") + fixture::pax_record("mtime", "1.5")).file("ignored", "2");
  tar.pax(fixture::pax_record("size", "3")).raw({.name = "sized", .size = 0}, "abc");
  tar.file("after", "4");
  auto walked = walk(tar.finished());
  ASSERT_FALSE(walked.error);
  ASSERT_EQ(walked.entries.size(), 4u);
  EXPECT_EQ(walked.entries[0].path, long_path);
  EXPECT_EQ(walked.entries[1].path, "from/pax");
  EXPECT_EQ(walked.contents[2], "abc");
  EXPECT_EQ(walked.entries[3].path, "after");  // local records apply to one entry only
}

TEST(TarWalk, AppliesGlobalRecordsToEveryLaterEntry) {
  Tar tar;
  // 'g' marks a global pax header. Its path applies to both a and b, and the test checks the later
  // one.
  tar.pax(fixture::pax_record("path", "same"), 'g').file("a", "").file("b", "");
  auto walked = walk(tar.finished());
  ASSERT_FALSE(walked.error);
  ASSERT_EQ(walked.entries.size(), 2u);
  EXPECT_EQ(walked.entries[1].path, "same");
}

TEST(TarWalk, ReportsPaxSparseFilesAsOther) {
  Tar tar;
  // A GNU sparse marker among the pax records turns an otherwise regular file into
  // EntryType::other.
  tar.pax(fixture::pax_record("GNU.sparse.major", "1")).file("a", "");
  auto walked = walk(tar.finished());
  ASSERT_EQ(walked.entries.size(), 1u);
  EXPECT_EQ(walked.entries[0].type, EntryType::other);
}

TEST(TarWalk, RefusesMalformedArchives) {
  Header good{.name = "a"};
  // Each case must end in invalid_package specifically, not in just any error.
  auto refused = [](const std::string& tar) { return walk(tar).error == Code::invalid_package; };
  EXPECT_TRUE(refused(Tar().raw({.name = "a", .break_checksum = true}, "").finished()));
  EXPECT_TRUE(refused(Tar().raw(good, "").unterminated()));                                // no end blocks
  EXPECT_TRUE(refused(Tar().raw(good, "").unterminated() + std::string(512, '\0')));       // one end block
  EXPECT_TRUE(refused(Tar().raw({.name = "a", .size = 600}, "short").unterminated()));     // content cut short
  EXPECT_TRUE(refused(Tar().pax("5 a=\n").finished()));                                   // wrong record length
  // "1x" is not a number, so the size record is refused.
  EXPECT_TRUE(refused(Tar().pax(fixture::pax_record("size", "1x")).file("a", "").finished()));
  EXPECT_TRUE(refused(Tar().pax(fixture::pax_record("path", "x")).finished()));           // header without entry
  // Two long-name headers in a row before a single entry.
  EXPECT_TRUE(refused(Tar().long_name("a").long_name("b").file("c", "").finished()));
  std::string v7 = fixture::header_block(good);
  // Offset 257 holds the 6-byte ustar magic and the 2-byte version. Zeroing them and resealing the
  // checksum leaves a header that is valid except for the missing magic.
  std::memset(v7.data() + 257, 0, 8);
  fixture::reseal(v7);
  EXPECT_TRUE(refused(v7 + std::string(1024, '\0')));  // no ustar magic
  std::string after_end = Tar().finished() + fixture::header_block(good);
  EXPECT_FALSE(refused(after_end));  // what follows the end blocks is never read as entries
}

TEST(TarWalk, RefusesBrokenGzip) {
  auto gz = fixture::gzip(Tar().file("a", "x").finished());
  auto truncated = gz;
  // Dropping the last four bytes cuts into the gzip trailer's length field, so the member ends
  // early.
  truncated.resize(gz.size() - 4);
  EXPECT_EQ(walk(truncated).error, Code::invalid_package);
  auto corrupt = gz;
  corrupt[gz.size() - 6] ^= 1;  // the CRC
  EXPECT_EQ(walk(corrupt).error, Code::invalid_package);
  auto twice = gz;
  twice.insert(twice.end(), gz.begin(), gz.end());  // a second member
  EXPECT_EQ(walk(twice).error, Code::invalid_package);
  // Three bytes are not a gzip header at all.
  EXPECT_EQ(walk(std::vector<std::uint8_t>{'n', 'o', 't'}).error, Code::invalid_package);
}

TEST(TarWalk, StreamEndsAtTheCap) {
  auto gz = fixture::gzip(Tar().file("a", "x").finished());
  // The archive is exactly 2048 bytes: a header, one content block padded from 1 byte, and two end
  // blocks. A cap of 2048 holds it all, while 2047 stops before the last end block is complete.
  EXPECT_FALSE(walk(gz, 512 * 4).error);
  EXPECT_EQ(walk(gz, 512 * 4 - 1).error, Code::invalid_package);  // end blocks beyond the cap: cut short
}

// The trailer is checked where the member ends, also when that is exactly at the cap; a member
// that goes on past the cap is cut, however well-formed the archive before it.
TEST(TarWalk, ChecksTheTrailerAtTheCap) {
  const std::string tar = Tar().file("a", "x").finished();  // 2,048 bytes
  auto corrupt = fixture::gzip(tar);
  corrupt[corrupt.size() - 6] ^= 1;  // the CRC
  // At cap 2048 the member ends right at the cap, and at 2560 well before it. In both cases the
  // CRC is checked and fails.
  EXPECT_EQ(walk(corrupt, 512 * 4).error, Code::invalid_package);
  EXPECT_EQ(walk(corrupt, 512 * 5).error, Code::invalid_package);
  const auto padded = fixture::gzip(tar + std::string(512, '\0'));  // an archiver's record padding
  // The padded archive is 2560 bytes. It passes at cap 2560 and fails at 2559. At 2048 it fails
  // even though its end blocks lie inside the cap, because the member goes on past the cap.
  EXPECT_FALSE(walk(padded, 512 * 5).error);
  EXPECT_EQ(walk(padded, 512 * 5 - 1).error, Code::invalid_package);
  EXPECT_EQ(walk(padded, 512 * 4).error, Code::invalid_package);
  auto padded_corrupt = padded;
  padded_corrupt[padded.size() - 6] ^= 1;
  // This already fails at 2048 for the padding past the cap, whatever the CRC.
  EXPECT_EQ(walk(padded_corrupt, 512 * 4).error, Code::invalid_package);
}

// A pax size just below 2^64: with its padding it would wrap to nothing skipped, and the entry's
// own content would be read as the next header.
TEST(TarWalk, RefusesASizeThatCannotBeSkipped) {
  const std::string inner = fixture::header_block({.name = "inner"});
  const auto gz = fixture::gzip(
      Tar().pax(fixture::pax_record("size", "18446744073709551609")).raw({.name = "outer"}, inner).finished());
  GzipReader stream(gz, 1 << 20);
  TarWalker walker(stream);
  auto outer = walker.next();
  ASSERT_TRUE(outer && *outer);
  EXPECT_EQ((*outer)->size, 18446744073709551609u);
  auto after = walker.next();
  // If next() wrongly returned an entry, the message names its path, which would be "inner" if the
  // content were read as a header.
  ASSERT_FALSE(after) << (*after ? (*after)->path : "the end");
  EXPECT_EQ(after.error(), Code::invalid_package);
}

TEST(ReadTarNumber, ReadsOctalAndBase256Strictly) {
  // Wraps text as bytes for read_tar_number, which returns an empty optional when it refuses the
  // field.
  auto number = [](std::string text) {
    return read_tar_number(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  };
  EXPECT_EQ(number(std::string("0000644\0", 8)), 0644u);
  // Leading spaces and trailing space or NUL terminators are allowed around the digits.
  EXPECT_EQ(number(std::string("  644 \0\0", 8)), 0644u);
  // Eleven digits with no terminator also read.
  EXPECT_EQ(number("77777777777"), 077777777777u);
  // A first byte of 0x80 marks base-256: the remaining eleven bytes form a big-endian number, here
  // 0x010000.
  EXPECT_EQ(number(std::string("\x80\0\0\0\0\0\0\0\0\x01\x00\x00", 12)), 65536u);
  // Refused: no digits at all, the digit 8, a space inside the digits, a sign, an all-0xff field,
  // and a base-256 value of 1 followed by ten zero bytes, which is 2^80 and beyond 64 bits.
  for (std::string bad : {std::string(8, '\0'), std::string("0000648\0", 8), std::string("00 644\0\0", 8),
                          std::string("-000644\0", 8), std::string("\xff\xff\xff\xff\xff\xff\xff\xff", 8),
                          std::string("\x80\x01\0\0\0\0\0\0\0\0\0\0", 12)}) {
    EXPECT_FALSE(number(bad)) << bad;
  }
}

}  // namespace
}  // namespace nimbrel::desktop_updates
