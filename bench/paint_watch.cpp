// nimbrel-bench-paint: spawns a program and reports how long until its window, found by title,
// first shows content (more than one colour), watching the X server's damage reports. Prints
// "<milliseconds> <pid>" and leaves the program running.
//   nimbrel-bench-paint <title> <timeout seconds> <program> [arguments...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <sys/select.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Steady clock, so only differences between readings are meaningful.
double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// IsViewable means the window and all its ancestors are mapped.
bool viewable(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// The viewable window with that title (GTK also names its unmapped leader window).
Window find_titled(Display* display, Window window, const std::string& title) {
  // Depth-first search: the window's own name first, then its children in XQueryTree order. The
  // first viewable match wins; 0 means none was found.
  char* name = nullptr;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    const bool same = title == name;
    XFree(name);
    if (same && viewable(display, window)) return window;
  }
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) found = find_titled(display, children[i], title);
  if (children != nullptr) XFree(children);
  return found;
}

// True when the window's visible area holds more than one colour.
bool shows_content(Display* display, Window window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) return false;
  int x = 0;
  int y = 0;
  Window child = 0;
  const Window root = DefaultRootWindow(display);
  XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
  // Reads from the root window at the window's screen position, so the image is what is actually
  // on screen there.
  XImage* image = XGetImage(display, root, x, y, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  const unsigned long first = XGetPixel(image, 0, 0);
  bool mixed = false;
  // Only every second row and column is sampled: for 1100 × 900 that is at most 550 × 450 pixels,
  // each compared with the top-left one.
  for (int row = 0; row < attributes.height && !mixed; row += 2) {
    for (int column = 0; column < attributes.width && !mixed; column += 2) {
      mixed = XGetPixel(image, column, row) != first;
    }
  }
  XDestroyImage(image);
  return mixed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: nimbrel-bench-paint <title> <timeout seconds> <program> [arguments...]\n");
    return 2;
  }
  const std::string title = argv[1];
  const double timeout_ms = std::atof(argv[2]) * 1000;
  Display* display = XOpenDisplay(nullptr);
  int event_base = 0;
  int error_base = 0;
  if (display == nullptr || XDamageQueryExtension(display, &event_base, &error_base) == 0) {
    std::fprintf(stderr, "nimbrel-bench-paint: no X display with the DAMAGE extension\n");
    return 1;
  }
  // NonEmpty reports once when damage goes from empty to non-empty; the subtract below empties it
  // again so the next drawing reports too.
  const Damage damage = XDamageCreate(display, DefaultRootWindow(display), XDamageReportNonEmpty);
  // XSync makes sure the damage object exists before the child starts and the clock runs.
  XSync(display, False);

  const double start = now_ms();
  const pid_t pid = fork();
  if (pid == 0) {
    close(ConnectionNumber(display));
    // The child's standard output goes to standard error so the caller's read of ours ends when we
    // exit, not when the child does.
    dup2(2, 1);  // the caller reads our standard output until it closes
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  Window window = 0;
  const int fd = ConnectionNumber(display);
  while (now_ms() - start < timeout_ms) {
    if (XPending(display) == 0) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(fd, &readable);
      // The 20 ms select timeout lets the loop check the deadline even when no events arrive.
      timeval wait{0, 20000};
      select(fd + 1, &readable, nullptr, nullptr, &wait);
      if (XPending(display) == 0) continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != event_base + XDamageNotify) continue;
    XDamageSubtract(display, damage, None, None);
    // The search repeats on each damage event until the window appears; after that the found
    // window is kept.
    if (window == 0) window = find_titled(display, DefaultRootWindow(display), title);
    if (window != 0 && shows_content(display, window)) {
      std::printf("%.1f %d\n", now_ms() - start, static_cast<int>(pid));
      return 0;
    }
  }
  std::fprintf(stderr, "nimbrel-bench-paint: no content in a window titled \"%s\"\n", title.c_str());
  // Prints the pid even on failure so the caller can still stop the program.
  std::printf("nan %d\n", static_cast<int>(pid));
  return 1;
}
