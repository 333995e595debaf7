// Numbers are read and written the same whatever the process's locale: GTK sets the user's
// locale at start-up, and a comma locale reads "1.5" as 1 through plain strtod.
#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <string>

#include "common/json_reader.hpp"
#include "fakes/temp_dir.hpp"

namespace nimbrel::common {
namespace {

// A comma locale compiled into a folder of its own (the system may have none generated), made the
// process's locale for the scope.
class CommaLocale {
 public:
  CommaLocale() {
    const std::string compiled = (folder_.path() / "de_DE.UTF-8").string();
    const std::string command = "localedef -i de_DE -f UTF-8 '" + compiled + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return;
    locpath_.emplace("LOCPATH", folder_.path().string());
    active_ = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && std::string(localeconv()->decimal_point) == ",";
  }
  ~CommaLocale() { setlocale(LC_ALL, "C"); }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  bool active() const { return active_; }

 private:
  testing::TempDir folder_;
  std::optional<testing::ScopedEnv> locpath_;
  bool active_ = false;
};

TEST(JsonInACommaLocale, NumbersReadAndWriteAsInTheCLocale) {
  const CommaLocale locale;
  if (!locale.active()) {
    const char* ci = std::getenv("CI");
    ASSERT_FALSE(ci != nullptr && std::string(ci) != "" && std::string(ci) != "false")
        << "no comma locale could be made (localedef and Debian's locales package)";
    GTEST_SKIP() << "no comma locale could be made (localedef and Debian's locales package)";
  }
  const std::string text = "[1.5,25.0,-0.25,1e-07,123456.789,-2.5e+300,7]";
  const double expected[] = {1.5, 25.0, -0.25, 1e-7, 123456.789, -2.5e300, 7};

  auto plain = read_json(R"([1.5, 2.5e1, -0.25, 1E-7, 123456.789, -25e299, 7])");
  ASSERT_TRUE(plain) << plain.error();
  ASSERT_EQ(plain->size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ((*plain)[i].get<double>(), expected[i]) << i;
  EXPECT_EQ(plain->dump(), text);

  auto secret = read_secret_json(R"({"weight": 72.35, "hours": 16.5})");
  ASSERT_TRUE(secret) << secret.error();
  EXPECT_EQ((*secret)["weight"].get<double>(), 72.35);
  EXPECT_EQ(secret->dump(), R"({"weight":72.35,"hours":16.5})");
}

}  // namespace
}  // namespace nimbrel::common
