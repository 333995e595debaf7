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
  auto command = call_command(eval("({cmd: 'read_state', args: {}})"));
  ASSERT_TRUE(command);
  EXPECT_EQ(*command, "read_state");
}

TEST_F(PageCall, RefusesAMessageWithoutAStringCommand) {
  for (const char* script : {"'read_state'", "null", "undefined", "[1]", "({})", "({cmd: 1})", "({cmd: null})",
                             "({cmd: {toString() { return 'x'; }}})"}) {
    auto command = call_command(eval(script));
    ASSERT_FALSE(command) << script;
    EXPECT_EQ(command.error().rfind("invalid command message", 0), 0u) << command.error();
  }
}

TEST_F(PageCall, KeepsEachArgumentAsItsOwnJsonText) {
  auto args = call_arguments(
      eval("({cmd: 'c', args: {n: 1.5, s: 'a\"b', o: {k: [1, null, true]}, z: null, u: undefined, f() {}}})"), "c");
  ASSERT_TRUE(args);
  EXPECT_EQ(args->find("n"), "1.5");
  EXPECT_EQ(args->find("s"), R"("a\"b")");
  EXPECT_EQ(args->find("o"), R"({"k":[1,null,true]})");
  EXPECT_EQ(args->find("z"), "null");
  EXPECT_EQ(args->find("u"), std::nullopt);  // undefined is absent, as in JSON
  EXPECT_EQ(args->find("f"), std::nullopt);
}

TEST_F(PageCall, MissingArgumentsAreAnEmptySet) {
  auto args = call_arguments(eval("({cmd: 'c'})"), "c");
  ASSERT_TRUE(args);
  EXPECT_EQ(args->find("anything"), std::nullopt);
}

TEST_F(PageCall, RefusesArgumentsThatAreNotAPlainObject) {
  for (const char* script : {"({cmd: 'c', args: null})", "({cmd: 'c', args: [1, 2]})", "({cmd: 'c', args: 'text'})",
                             "({cmd: 'c', args: 3})", "({cmd: 'c', args() {}})"}) {
    auto args = call_arguments(eval(script), "c");
    ASSERT_FALSE(args) << script;
    EXPECT_EQ(args.error(), "invalid args for command `c`: expected an object");
  }
}

TEST_F(PageCall, RefusesAnArgumentWithoutAJsonForm) {
  auto args = call_arguments(eval("({cmd: 'c', args: {big: 10n}})"), "c");
  ASSERT_FALSE(args);
  EXPECT_EQ(args.error(), "invalid args `big` for command `c`: not representable as JSON");
  EXPECT_EQ(jsc_context_get_exception(context_), nullptr);
}

}  // namespace
}  // namespace nimbrel::desktop::gtk
