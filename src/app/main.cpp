#include <cstdio>
#include <string_view>
#include <vector>

#include "desktop/gtk/gtk_framework.hpp"
#include "lib/command_line.hpp"
#include "lib/run.hpp"

int main(int argc, char** argv) {
  // Answered before GTK or the single-instance check see the arguments.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (auto text = nimbrel::lib::informational_text(args)) {
    std::fputs(text->c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  nimbrel::desktop::gtk::GtkFramework framework(argc, argv);
  // GTK has taken its own options out; any other argument is named and then has no effect: a
  // first launch starts as without it, a second one still hands over to the running instance.
  const std::vector<std::string_view> rest(argv + 1, argv + argc);
  std::fputs(nimbrel::lib::ignored_arguments_text(rest, nimbrel::desktop::gtk::is_framework_option).c_str(), stderr);
  nimbrel::lib::run(framework);
}
