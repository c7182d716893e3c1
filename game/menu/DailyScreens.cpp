/*
 * Holds one replaceable callback per daily screen in function-local statics, built on first use,
 * so registering does not depend on the order in which globals are initialised.
 */
#include "game/menu/DailyScreens.h"

namespace game::dailyscreens {

namespace {
PanelShowing& calendar() {
  static PanelShowing q;
  return q;
}
PanelShowing& popup() {
  static PanelShowing q;
  return q;
}
}  // namespace

void setCalendarPanelQuery(PanelShowing query) { calendar() = std::move(query); }
// Tested before the call because calling an empty std::function throws.
bool calendarPanelShowing() { return calendar() && calendar()(); }

void setPopupPanelQuery(PanelShowing query) { popup() = std::move(query); }
bool popupPanelShowing() { return popup() && popup()(); }

}  // namespace game::dailyscreens
