#include <gtk/gtk.h>
#include "desktop/xdg/system.hpp"
#include "desktop/ports.hpp"
#include "desktop/gtk/bridge.hpp"
#include "common/result.hpp"
#include "page_call.hpp"
