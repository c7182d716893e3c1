// DailyScreens: what the menu asks of the two daily reward screens (the seven-day calendar and
// the day reward popup) without depending on them: whether each one's panel is showing. The
// question is the menu's, so it lives here; the screens in game/rewards answer it, and the menu
// includes nothing of theirs.
//
// The screens register a question when they are created in a menu scene; until one has (or
// when it was cleared), its panel counts as not showing, so the menu behaves as if no daily
// screen were up. Main loop only.
#pragma once

#include <functional>

namespace game::dailyscreens {

using PanelShowing = std::function<bool()>;

// The seven-day calendar's `dailyrewardPanel` is showing.
void setCalendarPanelQuery(PanelShowing query);
bool calendarPanelShowing();

// The day reward popup's `dailyrewardPanel` is showing.
void setPopupPanelQuery(PanelShowing query);
bool popupPanelShowing();

}  // namespace game::dailyscreens
