/*
 * Tests verify_update_bundle, which reads a gzipped tar and checks it against the bundle policy:
 * entry types, paths under one exact top folder, modes, the executable, the Info.plist and its
 * fields, and limits on entry count, entry sizes and decompressed bytes. Rule breaks give
 * invalid_package and size overruns give too_large. Most archives come from the Tar fixture; the
 * size tests build streams block by block with fixture::Gzip so that large zero content stays
 * small in memory. One test runs the system tar command to check real archives.
 */
#include "desktop_updates/bundle_policy.hpp"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include <unistd.h>

#include "desktop_updates/bundle_walk.hpp"
#include "desktop_updates/tar_fixture.hpp"

namespace nimbrel::desktop_updates {
namespace {

using common::Code;
using fixture::Tar;

const std::string kInfo = fixture::info_plist_xml("1.4.0");
// Path of the bundle executable; its file name must equal CFBundleExecutable, as the "wrong
// executable name" case shows.
constexpr const char* kExe = "Nimbrel.app/Contents/MacOS/nimbrel-desktop";

// Gives nullopt when the bundle is accepted and the error code otherwise. The default version
// matches kInfo, so a plist with any other version is refused.
std::optional<Code> verify(const std::vector<std::uint8_t>& gz, std::string_view version = "1.4.0") {
  auto result = verify_update_bundle(gz, version);
  if (result) return std::nullopt;
  return result.error();
}
std::optional<Code> verify(const Tar& tar) { return verify(fixture::gzip(tar.finished())); }

TEST(VerifyUpdateBundle, AcceptsXmlBinaryAndAsciiInfoPlists) {
  plist_t root = nullptr;
  // libplist turns the XML plist into its binary form, so the same keys are tried in XML, binary
  // and ASCII forms. The buffer from plist_to_bin is released with free.
  plist_from_xml(kInfo.data(), static_cast<std::uint32_t>(kInfo.size()), &root);
  char* bytes = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(root, &bytes, &length);
  std::string binary(bytes, length);
  std::free(bytes);
  plist_free(root);
  // ASCII-style plist with the three keys the policy reads: identifier, short version and
  // executable name.
  std::string ascii = "{ CFBundleIdentifier = app.nimbrel.desktop; CFBundleShortVersionString = \"1.4.0\";"
                      " CFBundleExecutable = nimbrel-desktop; }";
  for (const std::string& info : {kInfo, binary, ascii}) {
    EXPECT_EQ(verify(fixture::bundle(info).file("Nimbrel.app/Contents/Resources/a", "x")), std::nullopt);
  }
}

// One archive per rule; each is the passing bundle plus the one fault.
TEST(VerifyUpdateBundle, RefusesEachRuleBreak) {
  struct Case {
    const char* name;
    Tar tar;
  };
  // Returns a fresh passing bundle on each call, so every case carries exactly one fault.
  auto base = [] { return fixture::bundle(kInfo); };
  // The cases cover the tar type flags for hard link, symbolic link, character device, fifo and
  // contiguous file; path forms, including a top folder that differs only in case; names that
  // become duplicates after "//" and "./" collapse; special mode bits and a mode field that is not
  // octal; executable rules; and Info.plist size, parsing and field rules.
  std::vector<Case> cases = {
      {"symbolic link", base().raw({.name = "Nimbrel.app/link", .type = '2'}, "")},
      {"hard link", base().raw({.name = "Nimbrel.app/hard", .type = '1'}, "")},
      {"fifo", base().raw({.name = "Nimbrel.app/fifo", .type = '6'}, "")},
      {"character device", base().raw({.name = "Nimbrel.app/c", .type = '3'}, "")},
      {"contiguous file", base().file("Nimbrel.app/contig", "x", 0644, '7')},
      {"absolute path", base().file("/Nimbrel.app/x", "x")},
      {"dot-dot", base().file("Nimbrel.app/../x", "x")},
      {"dot-dot inside", base().file("Nimbrel.app/Contents/../../x", "x")},
      {"leading dot", base().file("./Nimbrel.app/x", "x")},
      {"other top folder", base().file("Other.app/x", "x")},
      {"root case", base().file("nimbrel.app/x", "x")},
      {"duplicate folder", base().folder("Nimbrel.app/Contents")},
      {"duplicate after normalising", base().file("Nimbrel.app//Contents/./MacOS/nimbrel-desktop", "x", 0755)},
      {"set-user-id executable", Tar().folder("Nimbrel.app/").file("Nimbrel.app/Contents/Info.plist", kInfo)
                                     .file(kExe, "#!", 04755)},
      {"set-group-id folder", base().folder("Nimbrel.app/Resources", 02755)},
      {"sticky folder", base().folder("Nimbrel.app/Resources", 01755)},
      {"unreadable mode", base().raw({.name = "Nimbrel.app/m", .mode_field = "0x44"}, "")},
      {"non-executable executable", Tar().file("Nimbrel.app/Contents/Info.plist", kInfo).file(kExe, "#!", 0644)},
      {"empty executable", Tar().file("Nimbrel.app/Contents/Info.plist", kInfo).file(kExe, "", 0755)},
      {"folder as executable", Tar().file("Nimbrel.app/Contents/Info.plist", kInfo).folder(kExe)},
      {"no executable", Tar().file("Nimbrel.app/Contents/Info.plist", kInfo)},
      {"no Info.plist", Tar().file(kExe, "#!", 0755)},
      {"Info.plist of 65,537 bytes",
       Tar().file("Nimbrel.app/Contents/Info.plist", kInfo + std::string(65537 - kInfo.size(), ' ')).file(kExe, "#!", 0755)},
      {"unparsable Info.plist", Tar().file("Nimbrel.app/Contents/Info.plist", "{ broken").file(kExe, "#!", 0755)},
      {"wrong identifier", fixture::bundle(fixture::info_plist_xml("1.4.0", "app.other"))},
      {"version with two groups", fixture::bundle(fixture::info_plist_xml("1.4"))},
      {"version differs", fixture::bundle(fixture::info_plist_xml("1.4.1"))},
      {"wrong executable name", fixture::bundle("{ CFBundleIdentifier = app.nimbrel.desktop; CFBundleShortVersionString = "
                                                "1.4.0; CFBundleExecutable = other; }")},
      {"version not a string", fixture::bundle("{ CFBundleIdentifier = app.nimbrel.desktop; CFBundleShortVersionString = "
                                               "(1.4.0); CFBundleExecutable = nimbrel-desktop; }")},
      {"Info.plist not a dictionary", fixture::bundle("( a )")},
  };
  // Every case must give invalid_package specifically; none counts as too_large.
  for (const auto& c : cases) EXPECT_EQ(verify(c.tar), Code::invalid_package) << c.name;
  // The 65,536-byte Info.plist still passes.
  EXPECT_EQ(verify(Tar().file("Nimbrel.app/Contents/Info.plist", kInfo + std::string(65536 - kInfo.size(), ' '))
                       .file(kExe, "#!", 0755)),
            std::nullopt);
}

TEST(VerifyUpdateBundle, CountsAtMost4096Entries) {
  Tar tar = fixture::bundle(kInfo);
  // The loop adds 4,091 files (5 to 4,095). The test relies on the bundle's own entries to bring
  // the total to exactly 4,096, which passes, and the one added after it is refused.
  for (int i = 5; i < 4096; ++i) tar.file("Nimbrel.app/Contents/Resources/f" + std::to_string(i), "");
  EXPECT_EQ(verify(tar), std::nullopt);
  tar.file("Nimbrel.app/one-more", "");
  EXPECT_EQ(verify(tar), Code::invalid_package);
}

// Large declared sizes whose zero content compresses to almost nothing.
TEST(VerifyUpdateBundle, RefusesSizesAboveTheCap) {
  const std::uint64_t first = 200'000'000;
  // 268,435,457 is 2^28 + 1. Counting the plist and the 10-byte executable, the declared contents
  // total one byte more than 2^28.
  const std::uint64_t second = 268'435'457 - first - kInfo.size() - 10;  // the executable holds 10 bytes
  fixture::Gzip gz;
  // Unterminated, so that further headers can follow the bundle's entries.
  gz.add(fixture::bundle(kInfo).unterminated());
  gz.add(fixture::header_block({.name = "Nimbrel.app/big1", .size = first})).zeros(first);
  gz.add(fixture::header_block({.name = "Nimbrel.app/big2", .size = second})).zeros(second + 512);
  gz.zeros(1024);
  EXPECT_EQ(verify(gz.finish()), Code::too_large);
}

// Entries at exactly the size limit pass with their headers and padding: the decompression cap
// leaves room for them. This stream reaches the cap itself, and its trailer is checked there too.
TEST(VerifyUpdateBundle, AcceptsEntriesAtTheSizeLimitWithTheirHeaders) {
  // big is chosen so that the plist, the 10-byte executable and this entry together fill
  // kMaxTotalEntrySize exactly.
  const std::uint64_t big = kMaxTotalEntrySize - kInfo.size() - 10;  // the executable holds 10 bytes
  const std::string head =
      fixture::bundle(kInfo).unterminated() + fixture::header_block({.name = "Nimbrel.app/big", .size = big});
  fixture::Gzip gz;
  // The decompressed stream is exactly kMaxDecompressedBytes long, so reaching the cap is not an
  // error in itself.
  gz.add(head).zeros(kMaxDecompressedBytes - head.size());  // content, padding, end blocks and more zeros
  auto package = gz.finish();
  EXPECT_EQ(verify(package), std::nullopt);
  package[package.size() - 6] ^= 1;  // the CRC
  EXPECT_EQ(verify(package), Code::invalid_package);
}

// A size field so large that adding it would wrap the total.
TEST(VerifyUpdateBundle, RefusesASizeThatWouldOverflow) {
  // Offset 124, length 12, is the size field of a ustar header.
  std::string header = fixture::header_block({.name = "Nimbrel.app/huge"});
  std::string size("\x80\0\0\0\xff\xff\xff\xff\xff\xff\xff\xff", 12);  // 2^64 - 1 in base-256
  header.replace(124, 12, size);
  // The header is resealed after the edit, so it is refused for its size rather than as a corrupt
  // header.
  fixture::reseal(header);
  EXPECT_EQ(verify(fixture::gzip(fixture::bundle(kInfo).unterminated() + header)), Code::too_large);
}

TEST(VerifyUpdateBundle, RefusesBrokenArchives) {
  // An archive without end blocks, empty input, and a gzip stream cut in half are all
  // invalid_package, not too_large.
  EXPECT_EQ(verify(fixture::gzip(fixture::bundle(kInfo).unterminated())), Code::invalid_package);
  EXPECT_EQ(verify(std::vector<std::uint8_t>{}), Code::invalid_package);
  auto gz = fixture::gzip(fixture::bundle(kInfo).finished());
  gz.resize(gz.size() / 2);
  EXPECT_EQ(verify(gz), Code::invalid_package);
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as raw bytes; if the file cannot be opened, the vector is empty.
  return {std::istreambuf_iterator<char>(in), {}};
}

// An archive made by GNU tar from a real folder passes.
TEST(VerifyUpdateBundle, AcceptsAnArchiveMadeByGnuTar) {
  auto folder = std::filesystem::path(::testing::TempDir()) / ("gnutar-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "Nimbrel.app/Contents/MacOS");
  // The 120-character folder name does not fit the 100-byte name field of a tar header. tar must
  // therefore add a long-name extension: its default long-name entry in the first run and pax
  // headers in the second.
  std::filesystem::create_directories(folder / "Nimbrel.app/Contents/Resources/" / std::string(120, 'r'));
  std::ofstream(folder / "Nimbrel.app/Contents/Info.plist") << kInfo;
  std::ofstream(folder / kExe) << "#!/bin/sh\n";
  // The policy requires execute bits on the executable, and the ofstream alone would not give
  // them.
  std::filesystem::permissions(folder / kExe, std::filesystem::perms(0755));
  std::string command = "tar -C '" + folder.string() + "' -czf '" + (folder / "p.tar.gz").string() + "' Nimbrel.app";
  // Needs a tar command on PATH; std::system returns 0 only if the command succeeded.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(verify(read_file(folder / "p.tar.gz")), std::nullopt);
  command = "tar -C '" + folder.string() + "' --format=pax -czf '" + (folder / "p.tar.gz").string() + "' Nimbrel.app";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(verify(read_file(folder / "p.tar.gz")), std::nullopt);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace nimbrel::desktop_updates
