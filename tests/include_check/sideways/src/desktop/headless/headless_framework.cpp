#include "desktop/gtk/bridge.hpp"
