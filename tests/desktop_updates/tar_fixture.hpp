/*
 * Builds tar archives and gzip streams in memory for the package tests. header_block turns a
 * Header into one 512-byte ustar block, and Tar appends such blocks with their contents, padded to
 * 512-byte boundaries. finished adds the two zero blocks that end an archive, while unterminated
 * leaves them off. Gzip compresses pieces through one deflate stream, and gzip, info_plist_xml and
 * bundle combine these into a minimal bundle package.
 */
#pragma once
// Hand-made tar archives for the package tests: each header is written field by field, so a test
// can make what no archiver would (contiguous files, bad checksums, odd numbers).
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::desktop_updates::fixture {

// Describes one header; unset fields give a regular file of mode 0644 with a POSIX magic.
struct Header {
  std::string name;
  std::uint64_t size = 0;
  char type = '0';
  std::uint32_t mode = 0644;
  std::string prefix;
  bool gnu = false;           // GNU magic instead of POSIX
  // Raises the stored checksum by one, so a reader sees a mismatch.
  bool break_checksum = false;
  std::string mode_field;     // raw mode field, when set
};

// Writes the checksum field for the block as it stands, off by `error`.
inline void reseal(std::string& block, unsigned error = 0) {
  unsigned sum = 0;
  // Tar sums the block with its 8-byte checksum field read as spaces, so the field is blanked
  // before summing.
  std::memset(block.data() + 148, ' ', 8);
  for (unsigned char c : block) sum += c;
  char number[16];
  // Six octal digits and snprintf's NUL fill 7 bytes, leaving the eighth a space; a sum of 4000 is
  // written "007640".
  std::snprintf(number, sizeof number, "%06o", sum + error);
  std::memcpy(block.data() + 148, number, 7);
}

inline std::string header_block(const Header& h) {
  std::string block(512, '\0');
  // Names over 100 bytes are cut, and a name of exactly 100 has no NUL after it.
  std::memcpy(block.data(), h.name.data(), std::min<std::size_t>(h.name.size(), 100));
  char number[16];
  if (h.mode_field.empty()) {
    // Seven octal digits plus the NUL fill the 8-byte field, so 0644 becomes "0000644".
    std::snprintf(number, sizeof number, "%07o", h.mode);
    std::memcpy(block.data() + 100, number, 8);
  } else {
    std::memcpy(block.data() + 100, h.mode_field.data(), std::min<std::size_t>(h.mode_field.size(), 8));
  }
  std::memcpy(block.data() + 108, "0001750", 8);
  std::memcpy(block.data() + 116, "0001750", 8);
  // Eleven octal digits plus the NUL fill the 12-byte size field, so a size of 10 becomes
  // "00000000012".
  std::snprintf(number, sizeof number, "%011llo", static_cast<unsigned long long>(h.size));
  std::memcpy(block.data() + 124, number, 12);
  std::memcpy(block.data() + 136, "14567123456", 12);
  block[156] = h.type;
  // The GNU magic is "ustar" with two spaces and a NUL; the POSIX one is "ustar", a NUL and
  // version "00".
  std::memcpy(block.data() + 257, h.gnu ? "ustar  \0" : "ustar\0" "00", 8);
  std::memcpy(block.data() + 345, h.prefix.data(), std::min<std::size_t>(h.prefix.size(), 155));
  // Sealed last, after every other field is written, since the sum covers the whole block.
  reseal(block, h.break_checksum ? 1 : 0);
  return block;
}

// Pads to the next 512-byte boundary: 600 bytes get 424 zeros, and 1024 get none.
inline void pad(std::string& tar) { tar.append((512 - tar.size() % 512) % 512, '\0'); }

class Tar {
 public:
  // The size in h is not checked against content, so a header may announce a length other than
  // what follows.
  Tar& raw(const Header& h, std::string_view content) {
    bytes_ += header_block(h);
    bytes_ += content;
    pad(bytes_);
    return *this;
  }
  Tar& file(std::string name, std::string_view content, std::uint32_t mode = 0644, char type = '0') {
    return raw({.name = std::move(name), .size = content.size(), .type = type, .mode = mode}, content);
  }
  Tar& folder(std::string name, std::uint32_t mode = 0755) {
    return raw({.name = std::move(name), .type = '5', .mode = mode}, "");
  }
  // Writes a pax extended header; passing 'g' makes it a global one.
  Tar& pax(std::string_view records, char type = 'x') {
    return raw({.name = "PaxHeaders/x", .size = records.size(), .type = type}, records);
  }
  // GNU long name: the name and its NUL become the data of a "././@LongLink" entry of type 'L',
  // which names the entry after it.
  Tar& long_name(std::string name) {
    name.push_back('\0');
    return raw({.name = "././@LongLink", .size = name.size(), .type = 'L', .gnu = true}, name);
  }
  std::string unterminated() const { return bytes_; }
  // Two zero blocks, 1024 bytes, end the archive.
  std::string finished() const { return bytes_ + std::string(1024, '\0'); }

 private:
  std::string bytes_;
};

// A pax record with its length prefix.
inline std::string pax_record(std::string_view key, std::string_view value) {
  std::size_t body = key.size() + value.size() + 3;  // " ", "=", "\n"
  // A record's length counts its own digits. For key "path" and value "a", body is 8 and length 9,
  // giving "9 path=a\n". When the digits push the length into one more digit, one is added: body
  // 98 gives 100, which has three digits, so 101.
  std::size_t length = body + std::to_string(body).size();
  if (std::to_string(length).size() != std::to_string(body).size()) ++length;
  return std::to_string(length) + " " + std::string(key) + "=" + std::string(value) + "\n";
}

// Streams pieces through one gzip member, so that a large, mostly-zero archive need not be held.
class Gzip {
 public:
  // Uses compression level 1, and window bits 16+MAX_WBITS make deflate write a gzip wrapper
  // instead of a zlib one.
  Gzip() { deflateInit2(&z_, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY); }
  ~Gzip() { deflateEnd(&z_); }
  Gzip& add(std::string_view piece) {
    run(piece, Z_NO_FLUSH);
    return *this;
  }
  Gzip& zeros(std::uint64_t count) {
    // Feeds zeros one mebibyte at a time, so a huge run costs only its compressed output in
    // memory.
    std::string chunk(1 << 20, '\0');
    while (count > 0) {
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, chunk.size()));
      add(std::string_view(chunk).substr(0, n));
      count -= n;
    }
    return *this;
  }
  std::vector<std::uint8_t> finish() {
    // Z_FINISH with no input flushes what remains and writes the gzip trailer.
    run({}, Z_FINISH);
    return out_;
  }

 private:
  void run(std::string_view in, int flush) {
    // deflate only reads through next_in; the cast just meets zlib's non-const pointer type.
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z_.avail_in = static_cast<uInt>(in.size());
    unsigned char buffer[65536];
    int status;
    do {
      z_.next_out = buffer;
      z_.avail_out = sizeof buffer;
      status = deflate(&z_, flush);
      out_.insert(out_.end(), buffer, buffer + (sizeof buffer - z_.avail_out));
    } while (z_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  }
  z_stream z_{};
  std::vector<std::uint8_t> out_;
};

inline std::vector<std::uint8_t> gzip(std::string_view bytes) { return Gzip().add(bytes).finish(); }

// The identifier is a parameter, so a test can give a bundle a different one; the version sets
// CFBundleShortVersionString.
inline std::string info_plist_xml(std::string_view version, std::string_view identifier = "app.nimbrel.desktop") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\"><dict>\n"
         "<key>CFBundleIdentifier</key><string>" + std::string(identifier) + "</string>\n"
         "<key>CFBundleShortVersionString</key><string>" + std::string(version) + "</string>\n"
         "<key>CFBundleExecutable</key><string>nimbrel-desktop</string>\n"
         "</dict></plist>\n";
}

// The smallest bundle that passes, with the Info.plist given; more entries may follow.
inline Tar bundle(std::string_view info_plist) {
  Tar tar;
  // Folders come before their entries, and the executable is a shell script of mode 0755.
  tar.folder("Nimbrel.app/").folder("Nimbrel.app/Contents/").file("Nimbrel.app/Contents/Info.plist", info_plist)
      .folder("Nimbrel.app/Contents/MacOS/").file("Nimbrel.app/Contents/MacOS/nimbrel-desktop", "#!/bin/sh\n", 0755);
  return tar;
}

}  // namespace nimbrel::desktop_updates::fixture
