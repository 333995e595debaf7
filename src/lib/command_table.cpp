#include <array>

#include "lib/backup_commands.hpp"
#include "lib/clear_state.hpp"
#include "lib/dispatcher.hpp"
#include "lib/open_publication.hpp"
#include "lib/options_commands.hpp"
#include "lib/shell_commands.hpp"
#include "lib/state_commands.hpp"
#include "reminders/replace_reminders.hpp"

namespace nimbrel::lib {

std::span<const CommandEntry> command_table() {
  static constexpr std::array kCommands{
      CommandEntry{"quit_app", Run::inline_call, quit_app},
      CommandEntry{"read_state", Run::inline_call, read_state},
      CommandEntry{"commit_state", Run::inline_call, commit_state},
      CommandEntry{"clear_state", Run::inline_call, clear_state},
      CommandEntry{"read_backup", Run::blocking, read_backup},
      CommandEntry{"save_backup", Run::blocking, save_backup},
      CommandEntry{"replace_reminders", Run::inline_call, reminders::replace_reminders},
      CommandEntry{"desktop_options", Run::inline_call, desktop_options},
      CommandEntry{"set_desktop_options", Run::inline_call, set_desktop_options},
      CommandEntry{"system_time_zone", Run::inline_call, system_time_zone},
      CommandEntry{"open_publication", Run::inline_call, open_publication},
  };
  return kCommands;
}

}  // namespace nimbrel::lib
