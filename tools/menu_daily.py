"""The menu's two daily reward screens, for tools/make_menu.py: the seven-day calendar
(DailyReward) and the day reward popup (DailyRewardReward), each a popup of the menu canvas with
its script object, its reward sound and the fields that name its parts.

Each day card shows what the day gives: the coin icon and the amount, or the car's picture and
name on the car days. The two screens pay from their own tables, which differ from day 4 on.

Calendar day k, under Canvas/CalendarPanel/Card/Days/Day<k>:
    Claim   the claimable look, a button claiming day k; its fourth child (the CLAIM badge)
            hides while the day is offered for a video, when the video mark stands in for it
    Tag     the video mark, shown while the day is offered for a video
    Off     the look of a day that cannot be claimed (claimed, or not yet due): stored on
Popup day k, under Canvas/DayRewardPanel/Card/Days/Day<k>:
    Offer   the look of the day on offer; its first child, the BONUS mark, shows once a claim has
            put the following day on offer behind a video
    Lock    the lock on every day not on offer: stored on
"""
from ui_kit import (B, BL, BR, C, DIM, GREEN, INK, KEY, L, MUTED, T, TL, TOUCH, TR, WHITE,
                    YELLOW, Controller, blocker, box, close_button, icon, image, node, outline,
                    popup_card, stretch, text, video_button)

CALENDAR = Controller("DailyReward")
POPUP = Controller("DailyRewardReward")
SOUND = "sounds/reward.wav"

# What each day gives, day 1 first: coins, or ("car", garage index).
CALENDAR_DAYS = [500, 1000, ("car", 2), 3000, 5000, 10000, ("car", 5)]
POPUP_DAYS = [500, 1000, ("car", 2), 2000, 3000, 4000, ("car", 5)]

DAY_W, DAY_H, DAY_GAP, DAYS_TOP = 150, 290, 14, 134
GLOW = "#4f6a86ff"   # the day that can be taken stands out lighter than the others
VEIL = "#141c25b3"   # over a day that cannot
PLATE = "#dfe6eeff"  # behind a car's picture, so dark cars read too


def day_rect(k):
    left = -(7 * DAY_W + 6 * DAY_GAP) // 2
    return box(T, left + (k - 1) * (DAY_W + DAY_GAP), DAYS_TOP, DAY_W, DAY_H)


def gift(reward, cars):
    """What a day card shows of its reward. `cars` is (name, colour) by garage index."""
    if isinstance(reward, tuple):
        name, colour = cars[reward[1]]
        return [node("Picture", box(T, -65, 58, 130, 84), image(PLATE), children=[
                    icon("Car", stretch(12, 2, 12, 0), "car", colour)]),
                text("Name", box(T, -70, 148, 140, 56), name, 20, WHITE, wrap=True)]
    return [icon("Coin", box(T, -40, 60, 80, 80), "coin"),
            text("Amount", box(T, -70, 152, 140, 46), str(reward), 34)]


def badge(name, colour, words, ink, video=False, active=True):
    """The strip at the foot of a day card that says what pressing it does."""
    children = [text("Label", stretch(46 if video else 0, 0, 0, 2), words, 20, ink)]
    if video:
        children.insert(0, icon("Video", box(TL, 10, 9, 30, 30), "video"))
    return node(name, box(B, -62, -60, 124, 46), image(colour), children=children,
                active=active)


def sparkle(name, x, size):
    return icon(name, box(TL if x >= 0 else TR, x, 8, size, size), "star", YELLOW)


def calendar_day(k, reward, cars):
    claim = CALENDAR.button("Claim", stretch(), GLOW, "claimReward", k, active=False, children=[
        outline("Frame", YELLOW, 5),
        sparkle("Sparkle", 10, 22),
        sparkle("Star", -40, 30),
        badge("Badge", YELLOW, "CLAIM", INK),  # child 3: gives way to the video mark
    ])
    # The claimable look lies under what the day gives, its glow a background the picture and
    # the amount stay clear over; the video mark and the veil come on top.
    return node(f"Day{k}", day_rect(k), image(KEY), children=[
        claim,
        text("Day", box(T, -70, 10, 140, 36), f"DAY {k}", 24, MUTED),
        *gift(reward, cars),
        badge("Tag", GREEN, "VIDEO", WHITE, video=True, active=False),
        node("Off", stretch(), image(VEIL)),
    ])


def popup_day(k, reward, cars):
    offer = node("Offer", stretch(), image(GLOW), active=False, children=[
        badge("Bonus", GREEN, "BONUS", WHITE, video=True, active=False),  # child 0
        outline("Frame", YELLOW, 5),
        sparkle("Star", -40, 30),
    ])
    return node(f"Day{k}", day_rect(k), image(KEY), children=[
        offer,  # under what the day gives, as in the calendar
        text("Day", box(T, -70, 10, 140, 36), f"DAY {k}", 24, MUTED),
        *gift(reward, cars),
        node("Lock", stretch(), image(VEIL), children=[
            icon("Icon", box(T, -26, 66, 52, 52), "lock")]),
    ])


def heading(words, hint):
    return [text("Title", box(T, -300, 20, 600, 64), words, 44, YELLOW),
            text("Hint", box(T, -330, 82, 660, 36), hint, 24, MUTED)]


def back(ctl, call):
    return ctl.icon_button("Back", box(TL, 16, 16, TOUCH, TOUCH), KEY, "back", call)


CARD_RECT = box(C, -610, -290, 1220, 580)
FOOT = -16 - TOUCH  # the buttons along the card's foot


def calendar_panel(cars):
    return node("CalendarPanel", stretch(), active=False, children=[
        blocker(DIM),
        popup_card(CARD_RECT, [
            *heading("DAILY REWARD", "A new gift every day you play"),
            back(CALENDAR, "backRewardBtn"),
            close_button(CALENDAR, "closewatchAdPanel"),
            node("Days", stretch(), children=[
                calendar_day(k, r, cars) for k, r in enumerate(CALENDAR_DAYS, 1)]),
            video_button(CALENDAR, "Watch", box(BL, 40, FOOT, 400, TOUCH), "watchadbtnclick",
                         "EXTRA GIFT", "a video for the daily gift"),
            # Covered by the next-day offer's button while that offer is up.
            text("Later", box(BR, -440, FOOT, 400, TOUCH), "Come back tomorrow for the next gift",
                 24, MUTED, "right", wrap=True),
            video_button(CALENDAR, "NextDay", box(BR, -440, FOOT, 400, TOUCH),
                         "watchadbtnNextclick", "NEXT DAY NOW", "tomorrow's gift for a video",
                         active=False),
        ]),
    ])


def popup_panel(cars):
    return node("DayRewardPanel", stretch(), active=False, children=[
        blocker(DIM),
        popup_card(CARD_RECT, [
            *heading("DAILY GIFT", "Claim today's gift, then watch a video for the next"),
            back(POPUP, "backRewardBtn"),
            close_button(POPUP, "closeRewardPanel"),
            node("Days", stretch(), children=[
                popup_day(k, r, cars) for k, r in enumerate(POPUP_DAYS, 1)]),
            # Claim and watch share one place: only one of them shows at a time.
            POPUP.button("Claim", box(B, -200, FOOT, 400, TOUCH), YELLOW, "giveSecondDayreward",
                         children=[text("Label", stretch(), "CLAIM", 40, INK)]),
            video_button(POPUP, "Watch", box(B, -200, FOOT, 400, TOUCH), "watchadbtnclick",
                         "NEXT GIFT", "watch a video", active=False),
        ]),
    ])


def openers():
    """The main panel's left column: the day reward popup and the calendar, opened by hand."""
    def opener(ctl, name, y, call, picture, words, hint):
        return ctl.button(name, box(TL, 16, y, 284, 110), KEY, call, children=[
            icon("Icon", box(L, 16, -32, 64, 64), picture, YELLOW),
            text("Label", box(TL, 92, 14, 180, 40), words, 28, WHITE, "left"),
            text("Hint", box(TL, 92, 58, 180, 36), hint, 22, MUTED, "left")])
    return [opener(POPUP, "DailyGift", 150, "showPanel", "star", "DAILY GIFT", "claim today"),
            opener(CALENDAR, "Calendar", 276, "openRewardPanel", "check", "CALENDAR",
                   "7 daily rewards")]


def script_objects(canvas):
    """The two script objects with their reward sounds; `canvas` is the canvas's path."""
    def days(panel, part):
        return [f"{canvas}/{panel}/Card/Days/Day{k}/{part}" for k in range(1, 8)]

    def sound():
        return node("RewardSound", {"type": "AudioSource",
                                    "fields": {"clip": SOUND, "volume": 1.0}})
    calendar = f"{canvas}/CalendarPanel"
    popup = f"{canvas}/DayRewardPanel"
    return [
        node("DailyReward", {"type": "DailyReward", "fields": {
            "rewards": days("CalendarPanel", "Claim"),
            "disableRewards": days("CalendarPanel", "Off"),
            "adTag": days("CalendarPanel", "Tag"),
            "rewardswatchAD": calendar + "/Card/Watch",
            "watchadnext": calendar + "/Card/NextDay",
            "dailyrewardPanel": calendar,
            "rewardsound": "DailyReward/RewardSound",
        }}, children=[sound()]),
        node("DailyRewardReward", {"type": "DailyRewardReward", "fields": {
            "rewards": days("DayRewardPanel", "Offer"),
            "locks": days("DayRewardPanel", "Lock"),
            "rewardswatchAD": popup + "/Card/Watch",
            "claimBtn": popup + "/Card/Claim",
            "dailyrewardPanel": popup,
            "rewardsound": "DailyRewardReward/RewardSound",
        }}, children=[sound()]),
    ]
