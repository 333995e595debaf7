#pragma once
// What a right-click in the page offers. The page is no browser: WebKit's navigation entries
// (Back, Forward, Stop, Reload, which would reload the whole application) are never shown.
// Outside a text field there is no menu at all; in one only the editing entries stay.
#include <webkit2/webkit2.h>

namespace nimbrel::desktop::gtk {

// Whether a text field's menu keeps this entry: Cut, Copy, Paste and Select All only.
bool is_kept_editing_action(WebKitContextMenuAction action);

// Trims the menu WebKit proposes for a spot in the page (`editable`: a text field) to the kept
// entries; answers whether nothing is left to show.
bool trim_context_menu(WebKitContextMenu* menu, bool editable);

}  // namespace nimbrel::desktop::gtk
