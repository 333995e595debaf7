// The right-click menu's trimming, over menus built here from WebKit's own entries.
#include "desktop/gtk/context_menu.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace nimbrel::desktop::gtk {
namespace {

// Reads the stock action of each top-level item in order, so any separator or submenu item left
// after trimming shows up in the comparison.
std::vector<WebKitContextMenuAction> actions_of(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuAction> actions;
  for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
    actions.push_back(webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data)));
  }
  return actions;
}

// What WebKit proposes, navigation and editing entries mixed, with separators and a submenu.
WebKitContextMenu* proposed_menu() {
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (auto action : {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
                      WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD}) {
    webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(action));
  }
  webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
  for (auto action : {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
                      WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_DELETE}) {
    webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(action));
  }
  webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
  webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL));
  webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT));
  // The submenu item must vanish too: the trimmed text-field menu is expected to hold only the
  // four editing actions.
  WebKitContextMenu* submenu = webkit_context_menu_new();
  webkit_context_menu_append(submenu, webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_RELOAD));
  webkit_context_menu_append(menu, webkit_context_menu_item_new_with_submenu("Input Methods", submenu));
  return menu;
}

// Passes every value of WebKit's action enum through is_kept_editing_action, so any further action
// that passed the check would break the expected set. Requiring more than 40 values makes sure the
// walk really covered the enum.
TEST(ContextMenu, KeepsExactlyTheFourEditingActionsOfAllOfWebKits) {
  GEnumClass* actions = G_ENUM_CLASS(g_type_class_ref(WEBKIT_TYPE_CONTEXT_MENU_ACTION));
  std::set<int> kept;
  for (guint i = 0; i < actions->n_values; ++i) {
    const auto action = static_cast<WebKitContextMenuAction>(actions->values[i].value);
    if (is_kept_editing_action(action)) kept.insert(action);
  }
  EXPECT_GT(actions->n_values, 40u);
  // The class reference is released only after the last read of its values.
  g_type_class_unref(actions);
  EXPECT_EQ(kept, (std::set<int>{WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
                                 WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}));
}

TEST(ContextMenu, ATextFieldKeepsItsEditingEntriesInOrderAndNothingElse) {
  g_autoptr(WebKitContextMenu) menu = proposed_menu();
  // False means the trimmed menu is still to be shown. DELETE, INSPECT_ELEMENT, the navigation
  // entries, the separators and the submenu are all dropped.
  EXPECT_FALSE(trim_context_menu(menu, true));
  EXPECT_EQ(actions_of(menu), (std::vector<WebKitContextMenuAction>{
                                  WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
                                  WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}));
}

TEST(ContextMenu, ShowsNothingOutsideATextFieldOrWhenNoEditingEntryIsLeft) {
  g_autoptr(WebKitContextMenu) page = proposed_menu();
  // Outside a text field the answer is true, meaning no menu, even though the proposal holds
  // editing entries.
  EXPECT_TRUE(trim_context_menu(page, false));

  g_autoptr(WebKitContextMenu) navigation = webkit_context_menu_new();
  webkit_context_menu_append(navigation, webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_RELOAD));
  webkit_context_menu_append(navigation, webkit_context_menu_item_new_separator());
  // A text field whose menu has no editing entry is suppressed as well, and its leftover separator
  // is removed, leaving zero items.
  EXPECT_TRUE(trim_context_menu(navigation, true));
  EXPECT_EQ(webkit_context_menu_get_n_items(navigation), 0u);
}

}  // namespace
}  // namespace nimbrel::desktop::gtk
