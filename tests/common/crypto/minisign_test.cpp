/*
 * Runs the minisign tool once per suite to make two unencrypted key pairs and to sign a message
 * holding a NUL and a 0xff byte, once prehashed and once with -l as legacy. Keys are handed to
 * verify_minisign as Base64 of the whole .pub file. The tests cover acceptance, tampering, a wrong
 * key, strict parsing of the signature file and the key, CRLF forms the tool accepts, and the fuzz
 * seeds.
 */
#include "common/crypto/minisign.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/crypto/base64.hpp"
#include "fakes/files.hpp"
#include "fakes/temp_dir.hpp"

namespace nimbrel::common::crypto {
namespace {

using testing::file_bytes;
using testing::put_file;

// Keys and signatures come from Debian's `minisign` tool at run time, so no secret key is kept
// in the repository.
class Minisign : public ::testing::Test {
 protected:
  // Suite state is static and built once. Every test reads the same key, message and signature
  // files, and TearDownTestSuite deletes the folder.
  static void SetUpTestSuite() {
    folder_ = new testing::TempDir();
    make_key("a");
    make_key("b");
    put_file(path("package"), message_text());
    run("minisign -S -s " + path("a.sec") + " -m " + path("package") + " -x " + path("hashed.minisig"));
    run("minisign -S -l -s " + path("a.sec") + " -m " + path("package") + " -x " + path("legacy.minisig"));
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  static std::string path(const std::string& name) { return (folder_->path() / name).string(); }
  // std::system returns 0 only when the shell command exits with status 0. The tool's output is
  // discarded.
  static void run(const std::string& command) { ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0) << command; }
  static void make_key(const std::string& name) {
    run("minisign -G -W -p " + path(name + ".pub") + " -s " + path(name + ".sec"));
  }
  // The explicit length keeps the embedded NUL and the bytes that follow it.
  static std::string message_text() { return std::string("Nimbrel package\0with\xff bytes", 26); }
  // The comment line is included, because ParsesThePublicKeyStrictly shows the key line alone is
  // refused.
  static std::string public_key(const std::string& name) {
    const std::string file = file_bytes(path(name + ".pub"));
    return base64_encode(std::vector<unsigned char>(file.begin(), file.end()));
  }
  static std::string signature(const std::string& name) { return file_bytes(path(name + ".minisig")); }

  static Status verify(const std::string& message, const std::string& signature_text, const std::string& key) {
    const std::vector<std::uint8_t> bytes(message.begin(), message.end());
    return verify_minisign(bytes, signature_text, key);
  }

  // Splits on '\n' and keeps any '\r'. A last piece with no trailing '\n' is dropped, so "a\nb"
  // gives {"a"}.
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      out.push_back(text.substr(start, end - start));
    }
    return out;
  }
  // Every "\n" of the text as "\r\n", as an editor or a transfer in text mode may leave it.
  static std::string with_crlf(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  }
  // Appends '\n' after every part, the last one included.
  static std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) text += part + "\n";
    return text;
  }
  // Flips one bit of the bytes behind a Base64 line and encodes them again, so the line stays
  // well-formed and only the signature is wrong.
  static std::string flip_decoded(const std::string& line, std::size_t index) {
    // value() throws on invalid Base64 and at() throws on an index out of range, so a bad case
    // stops at its own line.
    auto bytes = base64_decode_strict(line).value();
    bytes.at(index) ^= 0x01;
    return base64_encode(bytes);
  }

  static inline testing::TempDir* folder_ = nullptr;
};

// The decoded second line starts with two algorithm bytes, "ED" for prehashed and "Ed" for legacy.
TEST_F(Minisign, AcceptsPrehashedAndLegacySignaturesOfTheTool) {
  auto algorithm = [](const std::string& name) {
    const auto bytes = base64_decode_strict(lines(signature(name))[1]).value();
    return std::string(bytes.begin(), bytes.begin() + 2);
  };
  EXPECT_EQ(algorithm("hashed"), "ED");
  EXPECT_EQ(algorithm("legacy"), "Ed");
  EXPECT_TRUE(verify(message_text(), signature("hashed"), public_key("a")).ok());
  EXPECT_TRUE(verify(message_text(), signature("legacy"), public_key("a")).ok());
}

// Each signature must reject a one-bit change, an appended byte and an empty message.
TEST_F(Minisign, RefusesAChangedMessage) {
  for (const char* name : {"hashed", "legacy"}) {
    std::string message = message_text();
    message[3] ^= 0x01;
    EXPECT_FALSE(verify(message, signature(name), public_key("a")).ok()) << name;
    EXPECT_FALSE(verify(message_text() + "x", signature(name), public_key("a")).ok()) << name;
    EXPECT_FALSE(verify("", signature(name), public_key("a")).ok()) << name;
  }
}

// Lines are the untrusted comment, the signature, the trusted comment and the global signature.
// The trusted-comment cases fail even though the signature line itself is unchanged.
TEST_F(Minisign, RefusesAChangeToAnySignedPartOfTheSignatureFile) {
  const auto original = lines(signature("hashed"));
  ASSERT_EQ(original.size(), 4u);
  struct Case {
    const char* what;
    std::size_t line;
    std::string text;
  };
  const Case cases[] = {
      {"signature byte", 1, flip_decoded(original[1], 40)},
      {"key id byte", 1, flip_decoded(original[1], 3)},
      {"prehashed read as legacy", 1, "RW" + original[1].substr(2)},
      {"trusted comment", 2, original[2] + " "},
      {"trusted comment emptied", 2, "trusted comment: "},
      {"global signature byte", 3, flip_decoded(original[3], 10)},
      {"global signature of the legacy file", 3, lines(signature("legacy"))[3]},
  };
  for (const Case& c : cases) {
    auto changed = original;
    changed[c.line] = c.text;
    EXPECT_FALSE(verify(message_text(), joined(changed), public_key("a")).ok()) << c.what;
  }
}

// The first check fails on the key id. The forged key keeps a's comment line and a's first 10
// decoded bytes, then takes b's remaining bytes, so the id matches and the signature check is what
// fails.
TEST_F(Minisign, RefusesAnotherKeyEvenWithTheSameKeyId) {
  EXPECT_EQ(verify(message_text(), signature("hashed"), public_key("b")).error(), "signed with another key");

  // Key b's Ed25519 key under key a's id: the id matches, the key does not.
  const auto a = lines(file_bytes(path("a.pub")));
  const auto b = lines(file_bytes(path("b.pub")));
  auto a_bytes = base64_decode_strict(a[1]).value();
  const auto b_bytes = base64_decode_strict(b[1]).value();
  std::copy(b_bytes.begin() + 10, b_bytes.end(), a_bytes.begin() + 10);
  const std::string forged = joined({a[0], base64_encode(a_bytes)});
  const std::string key = base64_encode(std::vector<unsigned char>(forged.begin(), forged.end()));
  EXPECT_EQ(verify(message_text(), signature("hashed"), key).error(), "signature does not verify");
}

// Accepted: the file as written, with or without its final newline. Refused: extra lines, stray
// carriage returns, missing prefixes, a space in a Base64 line, truncated signatures and an
// unknown algorithm.
TEST_F(Minisign, ParsesTheSignatureFileStrictly) {
  const std::string text = signature("hashed");
  const auto original = lines(text);
  ASSERT_EQ(text.back(), '\n');
  struct Case {
    const char* what;
    std::string text;
    bool accepted;
  };
  auto truncated = [](const std::string& line, std::size_t size) {
    auto bytes = base64_decode_strict(line).value();
    bytes.resize(size);
    return bytes;
  };
  auto with_line = [&](std::size_t index, const std::string& line) {
    auto changed = original;
    changed[index] = line;
    return joined(changed);
  };
  const Case cases[] = {
      {"as written", text, true},
      {"without the final newline", text.substr(0, text.size() - 1), true},
      {"a second final newline", text + "\n", false},
      {"a line after the global signature", text + "extra\n", false},
      {"a carriage return inside a line", with_line(2, original[2] + "\rtimestamp:0"), false},
      {"two carriage returns before a line end", with_line(0, original[0] + "\r\r"), false},
      {"a second final line end after CRLF ones", with_crlf(text) + "\r\n", false},
      {"CRLF line ends and a changed trusted comment", with_crlf(with_line(2, original[2] + " ")), false},
      {"an untrusted comment without its prefix", with_line(0, "signature from minisign"), false},
      {"a trusted comment without its prefix", with_line(2, original[2].substr(9)), false},
      {"a signature line with a space", with_line(1, original[1] + " "), false},
      {"a truncated signature", with_line(1, base64_encode(truncated(original[1], 73))), false},
      {"a truncated global signature", with_line(3, base64_encode(truncated(original[3], 63))), false},
      {"an unknown algorithm", with_line(1, "RX" + original[1].substr(2)), false},
      {"an empty text", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(verify(message_text(), c.text, public_key("a")).ok(), c.accepted) << c.what;
  }
}

// Line ends the tool itself reads: a line may end in CRLF. Each form is checked with `minisign -V`
// first, so this stays what the tool accepts.
TEST_F(Minisign, AcceptsTheToolsSignaturesWithCrlfLineEnds) {
  for (const char* name : {"hashed", "legacy"}) {
    const std::string text = signature(name);
    const auto original = lines(text);
    // Every form is first run through the tool's -V check, so the test fails if the tool itself
    // rejects a form.
    const std::string forms[] = {
        with_crlf(text),
        with_crlf(text).substr(0, with_crlf(text).size() - 1),  // the last line ends in a lone "\r"
        with_crlf(text).substr(0, with_crlf(text).size() - 2),  // no final line end
        joined({original[0] + "\r", original[1], original[2] + "\r", original[3]}),  // mixed
    };
    for (std::size_t i = 0; i < std::size(forms); ++i) {
      const std::string file = path(std::string(name) + "-crlf-" + std::to_string(i) + ".minisig");
      put_file(file, forms[i]);
      run("minisign -V -q -p " + path("a.pub") + " -m " + path("package") + " -x " + file);
      EXPECT_TRUE(verify(message_text(), forms[i], public_key("a")).ok()) << name << " form " << i;
      EXPECT_FALSE(verify(message_text() + "x", forms[i], public_key("a")).ok()) << name << " form " << i;
    }
  }
}

// The fuzz target's seeds are real signed inputs: each one verifies.
TEST(MinisignSeeds, EverySeedOfTheFuzzCorpusVerifies) {
  // Each seed file holds the key, a NUL, the signature, a NUL and then the message. With no NUL at
  // all, key_end is npos and key_end + 1 wraps to 0, so the second search also fails and the
  // assertion stops the test.
  std::size_t seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(NIMBREL_SOURCE_DIR "/fuzz/corpus/minisign")) {
    const std::string input = file_bytes(entry.path());
    const std::size_t key_end = input.find('\0');
    const std::size_t signature_end = input.find('\0', key_end + 1);
    ASSERT_NE(signature_end, std::string::npos) << entry.path();
    const std::string message = input.substr(signature_end + 1);
    const std::vector<std::uint8_t> bytes(message.begin(), message.end());
    EXPECT_TRUE(verify_minisign(bytes, std::string_view(input).substr(key_end + 1, signature_end - key_end - 1),
                                std::string_view(input).substr(0, key_end))
                    .ok())
        << entry.path();
    ++seeds;
  }
  // Requires at least three seeds, so an empty corpus folder cannot pass.
  EXPECT_GE(seeds, 3u);
}

// Accepted: the whole .pub file, with or without its final newline, encoded in Base64. Refused:
// carriage returns, a blank line after, the key line alone, the bare unencoded key line, another
// algorithm, a truncated key, and text that is not Base64.
TEST_F(Minisign, ParsesThePublicKeyStrictly) {
  const std::string file = file_bytes(path("a.pub"));
  auto encoded = [](const std::string& text) {
    return base64_encode(std::vector<unsigned char>(text.begin(), text.end()));
  };
  const auto key_lines = lines(file);
  struct Case {
    const char* what;
    std::string key;
    bool accepted;
  };
  const Case cases[] = {
      {"the file", encoded(file), true},
      {"without the final newline", encoded(file.substr(0, file.size() - 1)), true},
      {"with a blank line after", encoded(file + "\n"), false},
      {"with carriage returns", encoded(key_lines[0] + "\r\n" + key_lines[1] + "\r\n"), false},
      {"the key line alone", encoded(key_lines[1] + "\n"), false},
      {"the bare key line", key_lines[1], false},
      {"another algorithm", encoded(key_lines[0] + "\nRX" + key_lines[1].substr(2) + "\n"), false},
      {"a truncated key", encoded(key_lines[0] + "\n" + key_lines[1].substr(0, 52) + "\n"), false},
      {"not Base64", "not a key", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(verify(message_text(), signature("hashed"), c.key).ok(), c.accepted) << c.what;
  }
}

}  // namespace
}  // namespace nimbrel::common::crypto
