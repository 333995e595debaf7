#include "lib/run.hpp"
#include "desktop/headless/headless_framework.hpp"
