/*
 * Maps each command name the page may call to its handler and to how the desktop layer runs it:
 * inline, or as blocking work kept off the main thread. The invoke handler passes this table to
 * the desktop layer's dispatch on every call, so a command missing from it goes back to that layer
 * unanswered.
 */
#include <array>

#include "lib/backup_commands.hpp"
#include "lib/clear_state.hpp"
#include "lib/dispatcher.hpp"
#include "lib/open_publication.hpp"
#include "lib/options_commands.hpp"
#include "lib/shell_commands.hpp"
#include "lib/state_commands.hpp"
#include "lib/update_command.hpp"
#include "private_logging/backup_files.hpp"
#include "private_logging/convert_legacy.hpp"
#include "private_logging/logging_request.hpp"
#include "private_logging/share_card_command.hpp"
#include "reminders/replace_reminders.hpp"

namespace nimbrel::lib {

std::span<const desktop::CommandEntry> command_table() {
  // Static constexpr, so the array is built at compile time and the span returned below stays
  // valid for the whole run.
  static constexpr std::array kCommands{
      desktop::CommandEntry{"quit_app", desktop::Run::inline_call, quit_app},
      desktop::CommandEntry{"read_state", desktop::Run::inline_call, read_state},
      desktop::CommandEntry{"commit_state", desktop::Run::inline_call, commit_state},
      // Waits for the tracker's lock, which a tracker request holds while it writes: never on the
      // main thread.
      desktop::CommandEntry{"clear_state", desktop::Run::blocking, clear_state},
      desktop::CommandEntry{"read_backup", desktop::Run::blocking, read_backup},
      desktop::CommandEntry{"save_backup", desktop::Run::blocking, save_backup},
      desktop::CommandEntry{"replace_reminders", desktop::Run::inline_call, reminders::replace_reminders},
      desktop::CommandEntry{"desktop_options", desktop::Run::inline_call, desktop_options},
      desktop::CommandEntry{"set_desktop_options", desktop::Run::inline_call, set_desktop_options},
      desktop::CommandEntry{"system_time_zone", desktop::Run::inline_call, system_time_zone},
      desktop::CommandEntry{"open_publication", desktop::Run::inline_call, open_publication},
      desktop::CommandEntry{"logging_request", desktop::Run::blocking, private_logging::logging_request},
      desktop::CommandEntry{"logging_read_backup", desktop::Run::blocking, private_logging::logging_read_backup},
      desktop::CommandEntry{"logging_save_backup", desktop::Run::blocking, private_logging::logging_save_backup},
      desktop::CommandEntry{"logging_convert_legacy", desktop::Run::blocking, private_logging::logging_convert_legacy},
      desktop::CommandEntry{"logging_share_card", desktop::Run::blocking, private_logging::logging_share_card},
      desktop::CommandEntry{"desktop_update", desktop::Run::blocking, desktop_update},
  };
  // The array converts to a span over all its entries; callers get a view and never a copy of the
  // table.
  return kCommands;
}

}  // namespace nimbrel::lib
