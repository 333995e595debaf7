/*
 * Filters the context menu WebKit proposes. trim_context_menu answers true outside a text field so
 * that the menu is hidden. Inside a text field it removes every entry that is_kept_editing_action
 * does not keep.
 */
#include "desktop/gtk/context_menu.hpp"

#include <vector>

namespace nimbrel::desktop::gtk {

bool is_kept_editing_action(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return true;
    default:
      return false;
  }
}

bool trim_context_menu(WebKitContextMenu* menu, bool editable) {
  if (!editable) return true;
  // Separators and submenus (input methods, spelling) carry no kept action either.
  std::vector<WebKitContextMenuItem*> dropped;
  for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    if (!is_kept_editing_action(webkit_context_menu_item_get_stock_action(entry))) dropped.push_back(entry);
  }
  for (WebKitContextMenuItem* entry : dropped) webkit_context_menu_remove(menu, entry);
  // A text field whose menu held none of the four kept actions ends empty, and answering true
  // hides it, just as outside a field.
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace nimbrel::desktop::gtk
