#include "desktop/gtk/page_call.hpp"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

namespace nimbrel::desktop::gtk {
namespace {

// Messages are built by a real JavaScript engine, as the page builds them.
class PageCall : public ::testing::Test {
 protected:
  ~PageCall() override {
    for (auto* value : values_) g_object_unref(value);
    g_object_unref(context_);
  }
  JSCValue* eval(const char* script) {
    values_.push_back(jsc_context_evaluate(context_, script, -1));
    return values_.back();
  }

  JSCContext* context_ = jsc_context_new();
  std::vector<JSCValue*> values_;
};

TEST_F(PageCall, ReadsTheCommandName) {
  auto command = call_command(eval("({cmd: 'read_state', args: '{}'})"));
  ASSERT_TRUE(command);
  EXPECT_EQ(*command, "read_state");
}

TEST_F(PageCall, RefusesAMessageWithoutAStringCommand) {
  for (const char* script : {"'read_state'", "null", "undefined", "[1]", "({})", "({cmd: 1})", "({cmd: null})",
                             "({cmd: {toString() { return 'x'; }}})", "({cmd: 'read_state\\u0000x'})"}) {
    auto command = call_command(eval(script));
    ASSERT_FALSE(command) << script;
    EXPECT_EQ(command.error().rfind("invalid command message", 0), 0u) << command.error();
  }
}

TEST_F(PageCall, ReadsTheArgumentsFromTheirJsonText) {
  auto args = call_arguments(
      eval("({cmd: 'c', args: JSON.stringify({n: 1.5, s: 'a\"b\\u0000', o: {k: [1, null, true]}, z: null, u: undefined})})"),
      "c");
  ASSERT_TRUE(args);
  // Each member keeps its own text for its decoder.
  ASSERT_TRUE(args->find("n"));
  EXPECT_EQ(*args->find("n"), "1.5");
  EXPECT_EQ(*args->find("s"), R"("a\"b\u0000")");
  EXPECT_EQ(*args->find("o"), R"({"k":[1,null,true]})");
  EXPECT_EQ(*args->find("z"), "null");
  EXPECT_FALSE(args->find("u"));  // undefined is absent, as in JSON
}

TEST_F(PageCall, MissingArgumentsAreAnEmptySet) {
  auto args = call_arguments(eval("({cmd: 'c'})"), "c");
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
  for (const auto& c : cases) {
    auto args = call_arguments(eval(c.script), "c");
    ASSERT_FALSE(args) << c.script;
    EXPECT_EQ(args.error().substr(0, std::string(c.error).size()), c.error) << c.script;
  }
}

}  // namespace
}  // namespace nimbrel::desktop::gtk
