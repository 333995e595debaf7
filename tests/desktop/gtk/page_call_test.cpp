/*
 * Tests how a page's message object, built by a real JavaScriptCore context, becomes a command
 * name and a set of arguments. call_command reads `cmd` under a length cap. call_arguments takes
 * the `args` JSON text unread, under a limit counted in UTF-16 code units. read_arguments then
 * parses that text into members, each of which keeps its raw JSON text. The tests also check,
 * through the process's resident memory, that overlong strings are refused before conversion, and
 * that take_wiped_text copies a GBytes and zeroes its buffer before releasing it.
 */
#include "desktop/gtk/page_call.hpp"

#include <gtest/gtest.h>
#include <jsc/jsc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string_view>

#include "desktop/arguments.hpp"

namespace nimbrel::desktop::gtk {
namespace {

// Messages are built by a real JavaScript engine, as the page builds them.
class PageCall : public ::testing::Test {
 protected:
  // Every value made through eval is owned here and is released, with the context, when each test
  // ends.
  ~PageCall() override {
    for (auto* value : values_) g_object_unref(value);
    g_object_unref(context_);
  }
  JSCValue* eval(const char* script) {
    values_.push_back(jsc_context_evaluate(context_, script, -1));
    return values_.back();
  }

  // The arguments as the dispatcher reads them.
  static common::Result<Arguments> read_call(JSCValue* message) {
    // SIZE_MAX lifts the length limit, so these tests exercise only the parsing. When there is no
    // text to take, as with a missing `args`, the empty set from call_arguments is returned as it
    // is.
    auto args = call_arguments(message, "c", SIZE_MAX);
    if (!args) return args;
    if (auto text = args->take_unread()) return read_arguments(std::move(*text), "c");
    return args;
  }

  // The process's resident memory.
  static long resident_bytes() {
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    // /proc/self/statm gives the total size and then the resident size, both in pages, so the
    // second field times the page size gives bytes.
    statm >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
  }

  JSCContext* context_ = jsc_context_new();
  std::vector<JSCValue*> values_;
};

TEST_F(PageCall, ReadsTheCommandName) {
  auto command = call_command(eval("({cmd: 'read_state', args: '{}'})"), 64);
  ASSERT_TRUE(command);
  EXPECT_EQ(*command, "read_state");
}

TEST_F(PageCall, RefusesAMessageWithoutAStringCommand) {
  // Each of these must fail: a bare string, null, undefined, an array, an object without `cmd`, a
  // non-string `cmd`, an object whose toString would yield text, and a name with an embedded NUL.
  for (const char* script : {"'read_state'", "null", "undefined", "[1]", "({})", "({cmd: 1})", "({cmd: null})",
                             "({cmd: {toString() { return 'x'; }}})", "({cmd: 'read_state\\u0000x'})"}) {
    auto command = call_command(eval(script), 64);
    ASSERT_FALSE(command) << script;
    EXPECT_EQ(command.error().rfind("invalid command message", 0), 0u) << command.error();
  }
}

TEST_F(PageCall, ReadsTheArgumentsFromTheirJsonText) {
  auto args = read_call(
      eval("({cmd: 'c', args: JSON.stringify({n: 1.5, s: 'a\"b\\u0000', o: {k: [1, null, true]}, z: null, u: undefined})})"));
  ASSERT_TRUE(args);
  // Each member keeps its own text for its decoder.
  ASSERT_TRUE(args->find("n"));
  EXPECT_EQ(*args->find("n"), "1.5");
  // The member text is the JSON as JSON.stringify wrote it, with escapes intact, not the decoded
  // string.
  EXPECT_EQ(*args->find("s"), R"("a\"b\u0000")");
  EXPECT_EQ(*args->find("o"), R"({"k":[1,null,true]})");
  EXPECT_EQ(*args->find("z"), "null");
  EXPECT_FALSE(args->find("u"));  // undefined is absent, as in JSON
}

TEST_F(PageCall, MissingArgumentsAreAnEmptySet) {
  auto args = read_call(eval("({cmd: 'c'})"));
  ASSERT_TRUE(args);
  EXPECT_FALSE(args->find("anything"));
}

TEST_F(PageCall, RefusesArgumentsThatAreNotTheTextOfAnObject) {
  const struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"({cmd: 'c', args: null})", "invalid args for command `c`: expected the JSON text of an object"},
      {"({cmd: 'c', args: {a: 1}})", "invalid args for command `c`: expected the JSON text of an object"},
      {"({cmd: 'c', args: 3})", "invalid args for command `c`: expected the JSON text of an object"},
      {"({cmd: 'c', args: '[1, 2]'})", "invalid args for command `c`: expected the JSON text of an object"},
      {"({cmd: 'c', args: 'text'})", "invalid args for command `c`: "},
      {"({cmd: 'c', args: '{\"a\":1} {}'})", "invalid args for command `c`: "},
      {"({cmd: 'c', args: '{\"a\":1,\"a\":2}'})", "invalid args for command `c`: duplicate key `a`"},
      {"({cmd: 'c', args: '{\"a\":[1,}'})", "invalid args for command `c`: "},
      {"({cmd: 'c', args: '{\"x\\\\u0000y\":1}'})", "invalid args for command `c`: an argument name holds NUL"},
      {"({cmd: 'c', args: '{\"a\":1,\\u0000\"b\":2}'})", "invalid args for command `c`: "},
  };
  // Only the prefix of each error is compared, so cases whose parser message can vary list just
  // its common start.
  for (const auto& c : cases) {
    auto args = read_call(eval(c.script));
    ASSERT_FALSE(args) << c.script;
    EXPECT_EQ(args.error().substr(0, std::string(c.error).size()), c.error) << c.script;
  }
}

TEST_F(PageCall, ACommandNameLongerThanAnyIsRefusedUnread) {
  // The cap is inclusive: 64 characters pass and 65 fail.
  EXPECT_TRUE(call_command(eval("({cmd: 'x'.repeat(64)})"), 64));
  auto command = call_command(eval("({cmd: 'x'.repeat(65)})"), 64);
  ASSERT_FALSE(command);
  EXPECT_EQ(command.error(), "invalid command message: `cmd` is longer than any command");
}

TEST_F(PageCall, TheArgumentsAreConvertedUnreadUpToTheirLimit) {
  auto args = call_arguments(eval("({cmd: 'c', args: '{\"a\":1}'})"), "c", 7);
  ASSERT_TRUE(args);
  EXPECT_FALSE(args->find("a"));  // read by the dispatcher, not here
  const auto text = args->take_unread();
  ASSERT_TRUE(text);
  EXPECT_EQ(std::string_view(*text), R"({"a":1})");

  // Code units, not bytes: "é" is one unit and two bytes.
  EXPECT_TRUE(call_arguments(eval("({cmd: 'c', args: '{\"a\":\"\u00e9\"}'})"), "c", 9));
  // The text {"a":12} is eight code units, one over the limit of 7, while {"a":1} at exactly 7
  // passed above.
  auto longer = call_arguments(eval("({cmd: 'c', args: '{\"a\":12}'})"), "c", 7);
  ASSERT_FALSE(longer);
  EXPECT_EQ(longer.error(), "invalid args for command `c`: longer than 7 characters");
}

TEST_F(PageCall, AnOverlongTextIsRefusedBeforeItIsConverted) {
  // A string of 2^27 characters joined from halves: the engine keeps it as a rope until something
  // converts it, and then holds the joined 128 MiB for as long as the string lives.
  JSCValue* message = eval("let text = 'x'.repeat(1 << 20); for (let i = 0; i < 7; i++) text += text; ({cmd: text, args: text})");
  const long before = resident_bytes();
  auto command = call_command(message, 64);
  auto args = call_arguments(message, "c", 1 << 20);
  // Converting either string would add about 128 MiB, well beyond the 64 MiB of growth allowed.
  // Staying under it shows that both were refused from their length alone.
  EXPECT_LT(resident_bytes() - before, 64L << 20) << "the text was converted";
  ASSERT_FALSE(command);
  ASSERT_FALSE(args);
  // The limit appears in the error as the decimal value of 1 << 20.
  EXPECT_EQ(args.error(), "invalid args for command `c`: longer than 1048576 characters");
}


// The engine hands each text over in a GBytes over a buffer of its own allocator, released
// through its own function: by then the buffer must hold only zeros.
TEST(TakeWipedText, CopiesTheTextAndZeroesTheBufferBeforeItIsReleased) {
  // Records what the release function saw: how many times it ran, and whether every byte of the
  // buffer was zero at that moment.
  struct Held {
    std::string buffer;
    int releases = 0;
    bool zeroed = false;
  };
  const auto release = +[](gpointer data) {
    auto* held = static_cast<Held*>(data);
    ++held->releases;
    held->zeroed = std::all_of(held->buffer.begin(), held->buffer.end(), [](char c) { return c == 0; });
  };
  // The cases are a nested JSON text, a text with an embedded NUL that must be copied by length
  // rather than up to the NUL, and an empty text.
  for (const std::string_view text : {std::string_view(R"({"request":"{\"op\":\"unlock\",\"secret\":\"a passphrase\"}"})"),
                                      std::string_view("nul\0inside", 11), std::string_view()}) {
    Held held{.buffer = std::string(text)};
    // The GBytes borrows held.buffer and calls release on held when its last reference goes, so
    // take_wiped_text itself must drop that reference for releases to reach 1.
    GBytes* bytes = g_bytes_new_with_free_func(held.buffer.data(), held.buffer.size(), release, &held);
    const common::SecureString taken = take_wiped_text(bytes);
    EXPECT_EQ(std::string_view(taken.data(), taken.size()), text);
    EXPECT_EQ(held.releases, 1) << "the text was not released";
    EXPECT_TRUE(held.zeroed) << "released unwiped: " << text.size() << " bytes";
  }
}

}  // namespace
}  // namespace nimbrel::desktop::gtk
