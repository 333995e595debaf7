#include "reminders/schedule.hpp"
