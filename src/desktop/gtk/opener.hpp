#pragma once
#include "desktop/ports.hpp"

namespace nimbrel::desktop::gtk {

// Opens URLs with the user's default handler through GIO, which, unlike gtk_show_uri_on_window,
// reports a failure to launch.
class GioOpener final : public Opener {
 public:
  Status open_url(std::string_view url) override;
};

}  // namespace nimbrel::desktop::gtk
