#include "desktop/gtk/gtk_framework.hpp"
#include "lib/run.hpp"

int main(int argc, char** argv) {
  nimbrel::desktop::gtk::GtkFramework framework(argc, argv);
  nimbrel::lib::run(framework);
}
