#!/usr/bin/env python3
"""Writes the menu scenes as JSON into assets/scenes (and the settings panel they share with the
level's pause panel into assets/prefabs): "Loading", "Home" and "MAinMenu" (the same
main menu, reached from play and from the level picker), "CarChooseScene 1", "LevelSelection",
"SceneChooseScreen" (the career entry), "FreeMode" (the free ride) and "HoverPark" (the hover vehicle's
free drive). The scenes are generated so
that ten level buttons, three train views and the shared look stay consistent; edit this file and
run it from the repository root:

    python3 tools/menu_scenes.py
"""
import json, math, sys, os

OUT = sys.argv[1] if len(sys.argv) > 1 else "assets/scenes"
CLICK = os.environ.get("CLICK", "click")  # audio clip name; "" leaves it out
RENDER = os.environ.get("RENDER", "1") == "1"  # 0: leave out cameras, meshes and lights

# ---- palette -----------------------------------------------------------------------------------
NAVY = "#1d3557"
NAVY_DIM = "#1d3557e6"
CREAM = "#f1faee"
TEAL = "#457b9d"
SKY = "#a8dadc"
RED = "#e63946"
GREEN = "#2a9d8f"
YELLOW = "#f4a261"
GOLD = "#e9c46a"
SHADE = "#000000aa"
WHITE = "#ffffff"
# Corner radii in canvas units: buttons, dialog boxes and cards, the square level tiles.
BUTTON_RADIUS = 10
PANEL_RADIUS = 16
LEVEL_RADIUS = 14
# A phone's banner strip runs across the top 50 units of the screen; what must stay visible and
# pressable under it on the bannered screens starts this far down.
BANNER_CLEAR = 56
# Every bannered screen shares its top row below the strip: the Back button in the left corner
# and the title between the corners (narrow enough to leave the corners free on the smallest canvas, 615 units across at
# the largest text size). The screens are laid out to fit down to 324 units high (a 19.5:9 phone
# at the largest text size).
TOP_ROW = BANNER_CLEAR + 22  # the row's middle, down from the top
TITLE_BOX = (330, 44)
ROW_BELOW = BANNER_CLEAR + 46  # where what comes under the top row may start


def title(caption, size=34):
    return label("Title", caption, size, NAVY, (0.5, 1), (0, -TOP_ROW), TITLE_BOX, bold=True)


def corner(anchor_x, x, width):
    # Rectangle of a corner button of the top row (anchor_x 0: left, 1: right).
    return rect((anchor_x, 1), (x, -TOP_ROW), (width, 40))


RENDER_TYPES = {"Camera", "MeshRenderer", "Light", "RenderSettings"}


def obj(name, components=None, children=None, active=True, tag=None, position=None, rotation=None, scale=None,
        layer=None):
    if not RENDER:
        components = [c for c in (components or []) if c["type"] not in RENDER_TYPES]
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if not active:
        o["active"] = False
    if position is not None:
        o["position"] = position
    if rotation is not None:
        o["rotation"] = rotation
    if scale is not None:
        o["scale"] = scale
    o["components"] = components or []
    if children:
        o["children"] = children
    return o


def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 40), pivot=(0.5, 0.5), stretch=False):
    if stretch:
        return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}
    return {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def image(color, raycast=True, radius=0):
    c = {"type": "Image", "color": color}
    if radius:
        c["cornerRadius"] = radius
    if not raycast:
        c["raycastTarget"] = False
    return c


def text(s, size=20, color=CREAM, align="MiddleCenter", bold=False):
    c = {"type": "Text", "text": s, "fontSize": size, "color": color, "alignment": align, "raycastTarget": False}
    if bold:
        c["fontStyle"] = "Bold"
    return c


def label(name, s, size=20, color=CREAM, anchor=(0.5, 0.5), pos=(0, 0), box=(300, 40), align="MiddleCenter",
          bold=False, active=True):
    return obj(name, [rect(anchor, pos, box), text(s, size, color, align, bold)], active=active)


def fill_label(s, size=20, color=CREAM, bold=True):
    return obj("Text", [rect(stretch=True), text(s, size, color, "MiddleCenter", bold)])


def icon(name, sprite, anchor=(0, 0.5), pos=(24, 0), size=(26, 26), active=True):
    # One of the interface icons (tools/ui_icons.py), white, tinted by nothing: it sits on buttons.
    return obj(name, [rect(anchor, pos, size), {"type": "Image", "color": WHITE, "sprite": sprite,
                                                "raycastTarget": False, "preserveAspect": True}], active=active)


def bind(target, op, arg=None):
    b = {"target": target, "op": op}
    if arg is not None:
        b["arg"] = arg
    return b


def nav_keys(**flags):
    # How the keyboard and the controller treat a widget: back (Escape, B), start (Start),
    # preferred (the focus's first stop), skip (never focused).
    return [dict({"type": "NavKeys"}, **flags)] if flags else []


def button(name, caption, anchor, pos, size, on_click, color=TEAL, text_size=22, text_color=CREAM, extra=None,
           active=True, nav=None):
    children = (extra or []) + [fill_label(caption, text_size, text_color)]
    return obj(name, [rect(anchor, pos, size), image(color, radius=BUTTON_RADIUS), {"type": "Button", "onClick": on_click}]
               + nav_keys(**(nav or {})), children, active=active)


def canvas(name, children, order=0, active=True):
    return obj(name, [{"type": "Canvas", "sortingOrder": order}], children, active=active)


def backdrop(color):
    return obj("Background", [rect(stretch=True), image(color, raycast=False)])


def loading_picture(name="LoadingImage", caption="Loading..."):
    # A full-screen picture shown in the frame that asks for the next scene.
    return obj(name, [rect(stretch=True), image(NAVY)], [
        obj("Rails", [rect((0.5, 0.5), (0, -40), (360, 6)), image(GOLD, raycast=False)]),
        label("Caption", caption, 30, CREAM, (0.5, 0.5), (0, 10), (400, 60), bold=True),
    ], active=False)


def main_camera(position, rotation, clear="Skybox", background=NAVY, click=True):
    comps = [{"type": "Camera", "clearFlags": clear, "backgroundColor": background, "fieldOfView": 50}]
    # Button feedback plays on the main camera's audio source.
    comps.append({"type": "AudioSource", "playOnAwake": False})
    comps.append({"type": "AudioListener"})
    return obj("Main Camera", comps, tag="MainCamera", position=position, rotation=rotation)


def sun():
    return obj("Sun", [{"type": "Light"}], rotation=[50, -30, 0])


MUSIC = "music_loop"


def scene(comment, objects, music=True):
    # Every menu scene carries the log console (off unless debug.console) and the screenshot key,
    # and, but for the rides and the ad test panel, the menu music (one loop across the menus).
    if music:
        objects = objects + [obj("MenuMusic", [{"type": "MenuMusic", "clip": MUSIC}])]
    objects = objects + [{"prefab": "LogConsole", "name": "LogConsole"}]
    return {"comment": comment + " Generated by tools/menu_scenes.py.", "objects": objects}


def write(name, doc):
    path = os.path.join(OUT, name + ".json")
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")
    print("wrote", path)


def click_field():
    return {"clickSound": CLICK} if CLICK else {}


# ---- 3D world (the renderer's models and materials) ----------------------------------------------
def mesh(name, shape, position, scale=None, rotation=None, material=None, color=None, shadows=True):
    c = {"type": "MeshRenderer", "mesh": shape}
    if material:
        c["material"] = material
    if color:
        c["color"] = color
    if not shadows:
        c["castShadows"] = False
    return obj(name, [c], position=position, scale=scale, rotation=rotation)


def prefab(name, prefab_name, position, rotation=None):
    if not RENDER:
        return obj(name, position=position)
    o = {"name": name, "prefab": prefab_name, "position": position}
    if rotation is not None:
        o["rotation"] = rotation
    return o


# ---- the player's trains ------------------------------------------------------------------------
# The trains, their cars and the car spacing are set once, in the level builder (tools/content/
# trains.h and assets/levels/world.json); the menus read them from what it writes: the gameplay
# scene's "Trains" and the train prefabs.
ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


def load_player_trains():
    with open(os.path.join(ASSETS, "scenes", "GamePlay.json")) as f:
        trains = next(o for o in json.load(f)["objects"] if o["name"] == "Trains")["children"]
    out = []
    for t in trains:
        with open(os.path.join(ASSETS, "prefabs", t["prefab"] + ".json")) as f:
            cars = json.load(f)["objects"][0]["children"]
        out.append({"name": t["name"], "prefab": t["prefab"], "material": cars[0]["components"][0]["material"],
                    "cars": [(c["name"], c["position"][2]) for c in cars], "looks": [looks(c) for c in cars]})
    return out


def looks(o):
    # What a car of a train prefab shows: its drawn objects (body and wheels) without what drives
    # them, for a train that stands in a menu backdrop.
    out = {"name": o["name"]}
    for k in ("position", "rotation", "scale"):
        if k in o:
            out[k] = o[k]
    comps = [c for c in o.get("components", []) if c["type"] == "MeshRenderer"]
    if comps:
        out["components"] = comps
    kids = [looks(c) for c in o.get("children", [])]
    kids = [k for k in kids if "components" in k or "children" in k]
    if kids:
        out["children"] = kids
    return out


PLAYER = load_player_trains()
CAR_OFFSETS = PLAYER[0]["cars"]  # (name, offset along the train) of the locomotive and its coaches


def train_model(train):
    # A player train's locomotive and first coach on the track, nose towards +z, as the train
    # prefab draws them (body and wheels).
    if not RENDER:
        return [obj("Locomotive", position=[0, 0.58, 0]), obj("Coach", position=[0, 0.58, CAR_OFFSETS[1][1]])]
    cars = []
    for look, name in zip(train["looks"][:2], ("Locomotive", "Coach")):
        car = dict(look, name=name)
        car["position"] = [0, 0.58, look["position"][2]]
        cars.append(car)
    return cars


def world(station=True):
    parts = [
        obj("RenderSettings", [{"type": "RenderSettings", "skybox": "SkyDay"}]),
        obj("Sun", [{"type": "Light", "color": "#fff4e0", "intensity": 0.8}], rotation=[50, -35, 0]),
        mesh("Ground", "plane", [0, 0, 0], scale=[900, 1, 900], material="Grass", shadows=False),
        obj("Track", [], [prefab(f"Rail{i}", "TrackSection", [0, 0, -115 + 10 * i]) for i in range(24)]),
    ]
    if station:
        parts += [prefab("Platform", "Platform", [3.6, 0, 8]), prefab("StationHouse", "StationHouse", [9.2, 0.9, 8])]
    trees = [("TreePine", [-14, 0, 10]), ("TreeRound", [-12, 0, -62]), ("TreePine", [-18, 0, -35]),
             ("TreeRound", [16, 0, -30]), ("TreePine", [22, 0, 20]), ("Bush", [-7, 0, 2]), ("Bush", [8, 0, -12]),
             ("TreeRound", [-25, 0, 30]), ("TreePine", [-30, 0, -5])]
    parts.append(obj("Trees", [], [prefab(f"Tree{i}", n, p) for i, (n, p) in enumerate(trees)]))
    return parts


# ---- Loading -----------------------------------------------------------------------------------
def loading_scene():
    return scene("Boot screen: normal game speed, ad networks started, screen kept awake, main menu 3 s later.", [
        main_camera([0, 1, -10], [0, 0, 0], clear="SolidColor", background=NAVY),
        canvas("Canvas", [
            backdrop(NAVY),
            label("Title", "Whistlestop", 64, CREAM, (0.5, 0.5), (0, 60), (600, 90), bold=True),
            label("Tagline", "drive the train from station to station", 22, SKY, (0.5, 0.5), (0, -5), (600, 40)),
            obj("Rails", [rect((0.5, 0.5), (0, -70), (360, 6)), image(GOLD, raycast=False)]),
            label("Status", "Loading...", 20, CREAM, (0.5, 0), (0, 40), (300, 30)),
        ]),
        obj("Loading", [{"type": "Loading", "SceneName": "MAinMenu", "Iron_Source_Manager_": "MediationEvents"}]),
        cross_promo(),
    ])


# ---- Cross-promotion -----------------------------------------------------------------------------
def cross_promo():
    # The promotion handler and its dialog, kept across loads from the first scene on. The dialog is
    # hidden at start; its animator pops it open on "Open" and hides it when the closing clip ends.
    root = "/CrossPromo/PromoCanvas/PromoDialog"
    panel = root + "/Panel"
    dialog = obj("PromoDialog", [rect(stretch=True), image(SHADE),
                                 {"type": "Animator", "controller": "PromoDialog", "unscaledTime": True},
                                 {"type": "ItemView", "icon": panel + "/Icon", "appName": panel + "/AppName",
                                  "btn": panel + "/Get"}], [
        obj("Panel", [rect((0.5, 0.5), (0, -30), (440, 320)), image(NAVY, radius=PANEL_RADIUS)], [
            obj("Border", [rect((0.5, 1), (0, -3), (440, 6)), image(GOLD, raycast=False)]),
            label("Header", "More games from us", 22, SKY, (0.5, 1), (0, -34), (400, 36), bold=True),
            obj("Icon", [rect((0.5, 0.5), (0, 28), (116, 116)),
                         {"type": "Image", "color": WHITE, "raycastTarget": False, "preserveAspect": True}]),
            label("AppName", "", 26, CREAM, (0.5, 0.5), (0, -56), (420, 40), bold=True),
            button("Get", "Get it", (0.5, 0), (0, 42), (200, 52), [bind("/CrossPromo", "_Cross_Promo_Button_Click")],
                   color=GREEN, text_size=26),
            button("Close", "X", (1, 1), (-26, -28), (40, 40), [bind("/CrossPromo", "hideDialog")], color=RED,
                   text_size=22),
        ]),
    ])
    return obj("CrossPromo", [
        {"type": "Cross_Promo_Handler", "logOn": True, "configFileUrl": "", "ItemView_": root,
         "AdScreenHandler_": "/CrossPromo"},
        {"type": "AdScreenHandler", "dialogAnimator": [root]},
    ], [canvas("PromoCanvas", [dialog], order=40)])


# ---- Main menu ---------------------------------------------------------------------------------
def menu_scene(name):
    m = "/MainMenu"
    # The column fills the room under the top row: Play 52 high, the others 44, 8 apart.
    col = lambda i: (0, 27) if i == 0 else (0, -29 - (i - 1) * 52)
    return scene("Main menu: Play, More, Privacy, Exit with its confirmation, back to the boot screen.", [
        main_camera([-16, 7, -26], [12, 30, 0]),
        obj("World", [], world() + [obj("Train", [], train_model(PLAYER[0]), position=[0, 0, -2])]),
        canvas("Canvas", [
            # The title stands in the top row between the corner buttons, below the strip where
            # a phone shows its banner.
            label("Title", "Whistlestop", 40, NAVY, (0.5, 1), (0, -TOP_ROW), (300, 48), bold=True),
            button("PlayButton", "Play", (0.5, 0.5), col(0), (240, 52), [bind(m, "PlayButton_OnClickListener")],
                   color=RED, text_size=28, nav={"preferred": True}),
            button("MoreButton", "More games", (0.5, 0.5), col(1), (240, 44), [bind(m, "MoreButton_OnClickListener")]),
            button("PrivacyButton", "Privacy", (0.5, 0.5), col(2), (240, 44), [bind(m, "Privacy")]),
            # Escape on the menu asks whether to leave, and again answers No.
            button("ExitButton", "Exit", (0.5, 0.5), col(3), (240, 44), [bind(m, "Open")], nav={"back": True}),
            button("BackButton", "< Back", (0, 1), (70, -TOP_ROW), (120, 40), [bind(m, "back")], color=NAVY,
                   text_size=18),
            button("SettingsButton", "Settings", (1, 1), (-80, -TOP_ROW), (140, 40),
                   [bind("/SettingsPanel", "Open")], color=NAVY, text_size=18),
            ad_test_entry(),
            obj("ExitPanel", [rect(stretch=True), image(SHADE)], [
                obj("Box", [rect((0.5, 0.5), (0, 0), (420, 200)), image(NAVY, radius=PANEL_RADIUS)], [
                    label("Question", "Leave the station for today?", 24, CREAM, (0.5, 1), (0, -50), (400, 50)),
                    button("YesButton", "Yes", (0.5, 0), (-90, 45), (140, 48),
                           [bind(m, "Exit_YesButton_OnClickListener")], color=RED),
                    button("NoButton", "No", (0.5, 0), (90, 45), (140, 48),
                           [bind(m, "Exit_NoButton_OnClickListener"), bind(m, "Close")], color=GREEN,
                           nav={"back": True, "preferred": True}),
                ]),
            ], active=False),
        ]),
        obj("MainMenu", [dict({"type": "MainMenu"}, **click_field()),
                         {"type": "PanelSwitch", "panel": "/Canvas/ExitPanel"},
                         {"type": "AdTestSwitch", "entry": "/Canvas/AdTestButton"}]),
        {"prefab": "SettingsPanel", "name": "SettingsPanel"},
    ])


# ---- Train picker ------------------------------------------------------------------------------
# (name, material, title, note) of each train, in the player's order.
TRAINS = [(p["name"], p, title, note) for p, (title, note) in zip(PLAYER, [
    ("Green Train", "always open"),
    ("Red Train", "opens after level 2"),
    ("Yellow Train", "opens after level 5"),
])]


def train_view(name, train, title, note, active):
    # The view's object name is the train's name; its caption canvas shows and hides with it.
    return obj(name, [], train_model(train) + [
        canvas("Caption", [
            # Under the top row, narrow enough to keep clear of Previous and Next, on a light plate:
            # on a small or very wide screen the caption reaches down over the train's roof.
            obj("Plate", [rect((0.5, 1), (0, -ROW_BELOW - 32), (380, 64)),
                          image("#f1faeed9", raycast=False, radius=PANEL_RADIUS)]),
            label("Name", title, 28, NAVY, (0.5, 1), (0, -ROW_BELOW - 19), (360, 34), bold=True),
            label("Note", note, 18, NAVY, (0.5, 1), (0, -ROW_BELOW - 49), (360, 24)),
        ], order=1),
    ], active=active)


def lock_dialog(name, train, level):
    p = "/Picker"
    return obj(name, [rect(stretch=True), image(SHADE)], [
        obj("Box", [rect((0.5, 0.5), (0, 0), (440, 210)), image(NAVY, radius=PANEL_RADIUS)], [
            label("Title", f"The {train} is locked", 26, CREAM, (0.5, 1), (0, -40), (420, 40), bold=True),
            label("Hint", f"Complete level {level} to unlock it.", 20, SKY, (0.5, 1), (0, -90), (420, 40)),
            button("CancelButton", "OK", (0.5, 0), (0, 45), (160, 48), [bind(p, "Cancel_Btn")], color=TEAL,
                   nav={"back": True}),
        ]),
    ], active=False)


def train_picker_scene():
    p = "/Picker"
    views = [train_view(n, c, t, note, i == 0) for i, (n, c, t, note) in enumerate(TRAINS)]
    return scene("Train picker: three trains, Next/Previous, the lock button and the lock dialogs.", [
        main_camera([19, 5.5, -4], [12, -90, 0]),
        obj("World", [], world(station=False)),
        obj("Views", [], views),
        canvas("Canvas", [
            title("Choose your train", 30),
            button("PreviousButton", "<", (0, 0.5), (60, 0), (70, 90), [bind(p, "Previous_SwitchCar")], text_size=40),
            button("NextButton", ">", (1, 0.5), (-60, 0), (70, 90), [bind(p, "Next_SwitchCar")], text_size=40),
            # On a locked train Play still opens the lock dialog; it only looks unavailable.
            obj("PlayButton", [rect((0.5, 0), (0, 50), (220, 56)), image(RED, radius=BUTTON_RADIUS),
                               {"type": "Button", "onClick": [bind(p, "Play_Btn_Selection")]},
                               {"type": "NavKeys", "preferred": True},
                               {"type": "LockedPlayLook", "LockButton": "/Canvas/LockButton",
                                "LockIcon": "/Canvas/PlayButton/LockIcon"}],
                [icon("LockIcon", "IconLock", (0, 0.5), (30, 0), (28, 28), active=False), fill_label("Play", 28)]),
            button("FreeModeButton", "Free ride", (0, 0), (100, 40), (160, 44), [bind(p, "Goes_Free_Mode")],
                   color=NAVY, text_size=18),
            obj("HoverParkButton", [rect((0, 0), (100, 92), (160, 44)), image(NAVY, radius=BUTTON_RADIUS),
                                    {"type": "Button", "onClick": [bind("/Canvas/HoverParkButton", "Load")]},
                                    {"type": "SceneSwitch", "SceneName": "HoverPark",
                                     "loadingImage": "/LoadingCanvas/LoadingImage"}], [fill_label("Hover park", 18)]),
            button("CareerButton", "Career", (1, 0), (-100, 40), (160, 44), [bind(p, "Goes_Career_Mode")],
                   color=NAVY, text_size=18),
            button("LockButton", "Locked", (0.5, 0.5), (0, -40), (180, 60), [bind(p, "LockDialogue_Btn")],
                   color=SHADE, text_size=24, active=False, extra=[icon("Icon", "IconLock", pos=(30, 0), size=(30, 30))]),
            obj("BackButton", [corner(0, 70, 120), image(NAVY, radius=BUTTON_RADIUS),
                               {"type": "Button", "onClick": [bind("/Canvas/BackButton", "Load")]},
                               {"type": "SceneSwitch", "SceneName": "MAinMenu",
                                "loadingImage": "/LoadingCanvas/LoadingImage"}], [fill_label("< Back", 18)]),
            lock_dialog("RedTrainLocked", "red train", 2),
            lock_dialog("YellowTrainLocked", "yellow train", 5),
        ]),
        canvas("LoadingCanvas", [loading_picture()], order=10),
        obj("Picker", [{"type": "CarSelectionScript",
                        "CarSelectionCamra": [f"/Views/{n}" for n, *_ in TRAINS],
                        "Loading_image": "/LoadingCanvas/LoadingImage",
                        "MainCanves": "/Canvas",
                        "Dailouge": "/Canvas/RedTrainLocked",
                        "Dialouge2": "/Canvas/YellowTrainLocked",
                        "LockDialogues_Btn": "/Canvas/LockButton"}]),
    ])


# ---- Level picker ------------------------------------------------------------------------------
def level_button(n):
    # Two rows of five 100-unit tiles, centred in the room under the top row.
    col, row = (n - 1) % 5, (n - 1) // 5
    pos = (-232 + col * 116, -ROW_BELOW / 2 + 56 - row * 112)
    lock = obj("Lock", [rect(stretch=True), image("#1d3557cc", raycast=False, radius=LEVEL_RADIUS)], [
        label("LockText", "locked", 16, GOLD, (0.5, 0), (0, 16), (96, 24)),
        icon("LockIcon", "IconLock", (1, 1), (-18, -18), (24, 24)),
    ])
    num = obj("Number", [rect(stretch=True), text(str(n), 44, CREAM, "MiddleCenter", True)])
    return obj(f"Level{n}", [rect((0.5, 0.5), pos, (100, 100)), image(GREEN, radius=LEVEL_RADIUS),
                             {"type": "Button", "onClick": [bind("/MissionSelection", "myBtnUpFunctions", n),
                                                            bind("/LockHint", "Pressed", n)]}],
               [lock, num])


def level_picker_scene():
    return scene("Level picker: ten level buttons; the first child of each is its lock overlay.", [
        main_camera([0, 1, -10], [0, 0, 0], clear="SolidColor", background=SKY),
        canvas("Canvas", [
            backdrop(SKY),
            title("Choose a level"),
            obj("Levels", [rect(stretch=True)], [level_button(n) for n in range(1, 11)]),
            # Shown for a moment after a press on a locked level.
            obj("LockHintPanel", [rect((0.5, 0), (0, 50), (600, 36)), image("#1d3557e6", raycast=False, radius=BUTTON_RADIUS)],
                [label("Line", "", 18, GOLD, (0.5, 0.5), (0, 0), (580, 30), bold=True)], active=False),
            button("BackButton", "< Back", (0, 1), (70, -TOP_ROW), (120, 40), [bind("/MissionSelection",
                   "BackButton_OnClickListener")], color=NAVY, text_size=18),
        ]),
        canvas("LoadingCanvas", [loading_picture()], order=10),
        obj("MissionSelection", [dict({"type": "MissionSelection"}, **click_field(), **{
            "loadingImage": "/LoadingCanvas/LoadingImage",
            "BackButton": "/Canvas/BackButton",
            "Buttons": [f"/Canvas/Levels/Level{n}" for n in range(1, 11)]})]),
        obj("LockHint", [{"type": "LockedLevelHint", "Panel": "/Canvas/LockHintPanel", "Hint": "/Canvas/LockHintPanel/Line",
                          "Buttons": [f"/Canvas/Levels/Level{n}" for n in range(1, 11)]}]),
    ])


# ---- Career entry ------------------------------------------------------------------------------
def career_scene():
    c = "/Career"

    def go(name, caption, target, anchor, pos, size, color=TEAL, text_size=22):
        return obj(name, [rect(anchor, pos, size), image(color, radius=BUTTON_RADIUS),
                          {"type": "Button", "onClick": [bind(f"/Canvas/{name}", "Load")]},
                          {"type": "SceneSwitch", "SceneName": target, "loadingImage": "/LoadingCanvas/LoadingImage"}],
                   [fill_label(caption, text_size)])

    def card(i, train, colour, name, note):
        # The status line is filled by CareerSummary from the lock keys. The cards sit midway
        # between the texts under the top row and the buttons along the bottom.
        return obj(train, [rect((0.5, 0.5), (-200 + 200 * i, -46), (186, 100)), image(NAVY, raycast=False, radius=PANEL_RADIUS)], [
            obj("Stripe", [rect((0.5, 1), (0, -6), (174, 8)), image(colour, raycast=False)]),
            label("Name", name, 22, CREAM, (0.5, 1), (0, -27), (176, 28), bold=True),
            label("State", "", 20, GOLD, (0.5, 0.5), (0, -7), (176, 26), bold=True),
            label("Note", note, 14, SKY, (0.5, 0), (0, 15), (176, 20)),
        ])

    colours = [GREEN, RED, YELLOW]
    return scene("Career entry: progress so far, the trains open, Continue to the highest open level.", [
        main_camera([0, 1, -10], [0, 0, 0], clear="SolidColor", background=SKY),
        canvas("Canvas", [
            backdrop(SKY),
            title("Career", 36),
            label("Completed", "", 22, NAVY, (0.5, 1), (0, -ROW_BELOW - 15), (560, 30), bold=True),
            label("Open", "", 18, NAVY, (0.5, 1), (0, -ROW_BELOW - 43), (560, 24)),
            obj("Trains", [rect(stretch=True)],
                [card(i, n, colours[i], t, note) for i, (n, _, t, note) in enumerate(TRAINS)]),
            # Side by side along the bottom.
            button("ContinueButton", "Continue", (0.5, 0), (-140, 38), (260, 52), [bind(c, "Continue")],
                   color=RED, text_size=24),
            go("LevelsButton", "Choose a level", "LevelSelection", (0.5, 0), (140, 38), (260, 52)),
            go("BackButton", "< Back", "CarChooseScene 1", (0, 1), (70, -TOP_ROW), (120, 40), NAVY, 18),
        ]),
        canvas("LoadingCanvas", [loading_picture()], order=10),
        obj("Career", [{"type": "CareerSummary",
                        "CompletedText": "/Canvas/Completed",
                        "OpenText": "/Canvas/Open",
                        "ContinueText": "/Canvas/ContinueButton/Text",
                        "TrainStates": [f"/Canvas/Trains/{n}/State" for n, *_ in TRAINS],
                        "Loading_image": "/LoadingCanvas/LoadingImage"}]),
    ])


# ---- Free ride ---------------------------------------------------------------------------------
def throttle(trains, value):
    # The same throttle as in play: a vertical slider the SliderController reads every frame, with
    # the drive keys moving it; Escape presses the home button.
    def stretch(name, size, children=None, comps=None):
        return obj(name, [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                           "anchoredPosition": [0, 0], "sizeDelta": size}] + (comps or []), children)
    fill = obj("Fill", [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0.5], "pivot": [0.5, 0.5],
                         "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}, image("#43a047e6", raycast=False)])
    handle = obj("Handle", [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0.5],
                             "anchoredPosition": [0, 0], "sizeDelta": [10, 22]}, image("#fdd835", raycast=False)])
    return obj("Throttle", [rect((0, 0), (40, 40), (64, 210), pivot=(0, 0)), image("#1b2a35cc", radius=BUTTON_RADIUS),
                            {"type": "Slider", "minValue": 0, "maxValue": 1, "value": value,
                             "direction": "BottomToTop", "fillRect": "./FillArea/Fill",
                             "handleRect": "./HandleArea/Handle"},
                            {"type": "SliderController", "SliderObject": ".", "AllTrain": trains},
                            {"type": "DriveKeys", "throttle": ".", "pauseButton": "/Canvas/HomeButton"},
                            # The drive keys move it already: the focus passes it by.
                            {"type": "NavKeys", "skip": True}], [
        stretch("FillArea", [-16, -16], [fill]),
        stretch("HandleArea", [0, -24], [handle]),
        label("Caption", "THROTTLE", 13, WHITE, (0.5, 1), (0, 16), (100, 22), bold=True),
    ])


# The loop: two straights along z at x = +/-LOOP_RADIUS joined by half circles. The trains start on
# the right-hand straight, heading +z, so the prefabs' straight line of cars stands on the rails.
LOOP_RADIUS = 38.3        # twelve 10-unit track sections make each half circle
LOOP_HALF_STRAIGHT = 50.0
NODE_STEP = 5.0           # node spacing on the straights; 5 degrees on the curves
TRAIN_Z = -20.0           # where the locomotive stands
PLAYER_TRAINS = [(p["name"], p["prefab"]) for p in PLAYER]


def r3(v):
    return [round(v[0], 3), round(v[1], 3), round(v[2], 3)]


def loop_nodes(y):
    r, h = LOOP_RADIUS, LOOP_HALF_STRAIGHT
    steps = int(2 * h / NODE_STEP)
    pts = [(r, -h + NODE_STEP * k) for k in range(steps)]
    pts += [(r * math.cos(math.radians(d)), h + r * math.sin(math.radians(d))) for d in range(0, 180, 5)]
    pts += [(-r, h - NODE_STEP * k) for k in range(steps)]
    pts += [(r * math.cos(math.radians(d)), -h + r * math.sin(math.radians(d))) for d in range(180, 360, 5)]
    # A closed track never targets its last node, so the last one repeats the first.
    pts.append(pts[0])
    return [r3([x, y, z]) for x, z in pts]


def loop_rails():
    r, h = LOOP_RADIUS, LOOP_HALF_STRAIGHT
    rails = []
    for side, x in (("R", r), ("L", -r)):
        for k in range(int(2 * h / 10)):
            rails.append(prefab(f"Straight{side}{k}", "TrackSection", [x, 0, -h + 5 + 10 * k]))
    mid_r = r * math.cos(math.radians(7.5))
    for name, cz, first in (("North", h, 0), ("South", -h, 180)):
        for k in range(12):
            deg = first + 15 * k + 7.5
            a = math.radians(deg)
            rails.append(prefab(f"{name}{k}", "TrackSection", r3([mid_r * math.cos(a), 0, cz + mid_r * math.sin(a)]),
                                rotation=[0, round(-deg, 3), 0]))
    return rails


def free_ride_scene():
    nodes = loop_nodes(0.58)
    start_x = LOOP_RADIUS
    straight_nodes = int(2 * LOOP_HALF_STRAIGHT / NODE_STEP)

    def ahead(z):
        # The first straight node in front of a car at z.
        k = int(math.floor((z + LOOP_HALF_STRAIGHT) / NODE_STEP)) + 1
        assert 0 < k < straight_nodes
        return k

    def player_train(name, prefab_name):
        overrides = {}
        for car, dz in CAR_OFFSETS:
            k = ahead(TRAIN_Z + dz)
            overrides[car] = {"WayPath": {"path": "/Loop", "objectToMoveTowards": f"/Loop/N{k:03}",
                                          "currentNodeIndex": k}}
        return {"prefab": prefab_name, "name": name, "active": False, "position": [start_x, 0.58, TRAIN_Z],
                "rotation": [0, 0, 0], "overrides": overrides}

    trees = [("TreePine", [0, 0, 0]), ("TreeRound", [8, 0, 6]), ("TreePine", [-9, 0, -5]), ("Bush", [4, 0, -10]),
             ("TreeRound", [-14, 0, 40]), ("TreePine", [12, 0, -46]), ("Bush", [-20, 0, -30]),
             ("TreeRound", [62, 0, 20]), ("TreePine", [-60, 0, -25]), ("TreePine", [-58, 0, 45]),
             ("TreeRound", [58, 0, -70]), ("TreePine", [20, 0, 105]), ("TreeRound", [-25, 0, -105]),
             ("Bush", [-46, 0, 10]), ("Bush", [46, 0, 60])]
    trains = [f"/Trains/{n}" for n, _ in PLAYER_TRAINS]
    # The fixed follow camera of play, far enough back to see the whole train on the curves. It
    # starts where it will stand behind the train's camera anchor, so the first frame does not swoop.
    follow_distance, follow_height = 60, 15.5
    anchor_z = TRAIN_Z + 30
    camera = obj("FollowCamera", [{"type": "Camera", "fieldOfView": 60},
                                  {"type": "SmoothFollow", "distance": follow_distance, "height": follow_height},
                                  {"type": "AudioSource", "playOnAwake": False}, {"type": "AudioListener"}],
                 tag="MainCamera", position=[start_x + 2.5, 2.58 + follow_height, anchor_z - follow_distance],
                 rotation=[round(math.degrees(math.atan2(follow_height, follow_distance)), 2), 0, 0])

    def corner_button(name, caption, anchor, pos, target):
        return obj(name, [rect(anchor, pos, (140, 40)), image(NAVY, radius=BUTTON_RADIUS),
                          {"type": "Button", "onClick": [bind(f"/Canvas/{name}", "Load")]},
                          {"type": "SceneSwitch", "SceneName": target, "loadingImage": "/LoadingCanvas/LoadingImage"}],
                   [fill_label(caption, 18)])

    return scene("Free ride: the chosen train round a loop of track on the throttle alone; no clock, no stations.", music=False, objects=[
        camera,
        obj("RenderSettings", [{"type": "RenderSettings", "skybox": "SkyDay"}]),
        obj("Sun", [{"type": "Light", "color": "#fff4e0", "intensity": 0.8}], rotation=[50, -35, 0]),
        mesh("Ground", "plane", [0, 0, 0], scale=[900, 1, 900], material="Grass", shadows=False),
        mesh("Pond", "plane", [0, 0.03, 0], scale=[26, 1, 60], material="Water", shadows=False),
        obj("Rails", [], loop_rails()),
        obj("Loop", [{"type": "WayPoints", "isCircular": True}],
            [obj(f"N{i:03}", [{"type": "DrawWaypoints"}], position=p) for i, p in enumerate(nodes)]),
        obj("Trains", [], [player_train(n, p) for n, p in PLAYER_TRAINS]),
        obj("Station", [], [prefab("Platform", "Platform", [LOOP_RADIUS + 3.6, 0, 20]),
                            prefab("StationHouse", "StationHouse", [LOOP_RADIUS + 9.2, 0.9, 20])]),
        obj("Trees", [], [prefab(f"Tree{i}", n, p) for i, (n, p) in enumerate(trees)]),
        canvas("Canvas", [
            label("Title", "Free ride", 30, NAVY, (0.5, 1), (0, -30), (400, 44), bold=True),
            label("TrainName", "", 20, NAVY, (0.5, 1), (0, -62), (400, 28)),
            label("Hint", "Push the throttle to drive  -  Esc: home", 15, NAVY, (0.5, 0), (0, 22), (500, 24)),
            throttle(trains, 0),
            corner_button("HomeButton", "Home", (0, 1), (80, -30), "Home"),
            corner_button("TrainsButton", "Change train", (1, 1), (-80, -30), "CarChooseScene 1"),
            corner_button("HoverParkButton", "Hover park", (1, 1), (-80, -78), "HoverPark"),
        ]),
        canvas("LoadingCanvas", [loading_picture()], order=10),
        obj("FreeRide", [{"type": "FreeRideController", "Trains": trains, "TrainName": "/Canvas/TrainName"}]),
    ])


# ---- Hover park --------------------------------------------------------------------------------
# The hover vehicle's free drive: open ground walled in, ramps, a lake to skim across, cones to
# weave through. The vehicle's body is on layer 8, "Characters" (assets/layers.json), which its
# own probes leave out; its four hover points sit inside its box, level with its centre.
HOVER_START = [0, 2.2, -6]
HOVER_DROP_TILT = [0, 0, 24]  # it drops in rolled and rights itself as it settles
PARK_HALF = 110
WEDGE = ([[-0.5, -0.5, -0.5], [0.5, -0.5, -0.5], [-0.5, -0.5, 0.5], [0.5, -0.5, 0.5], [-0.5, 0.5, -0.5],
          [0.5, 0.5, -0.5]],
         [0, 1, 3, 0, 3, 2, 0, 4, 5, 0, 5, 1, 4, 2, 3, 4, 3, 5, 0, 2, 4, 1, 5, 3])


def hover_car():
    points = [[-0.85, 0, 1.45], [0.85, 0, 1.45], [-0.85, 0, -1.45], [0.85, 0, -1.45]]
    return obj("HoverCar", [
        {"type": "RigidBody", "mass": 10, "drag": 2, "angularDrag": 2.5},
        {"type": "BoxCollider", "size": [2.0, 0.6, 3.6]},
        {"type": "HoverCarControl", "m_hoverForce": 40, "m_StabilizedHoverHeight": 3,
         "HoverPoints": [f"/HoverCar/HoverPoint{i}" for i in range(4)],
         "m_forwardAcl": 250, "m_backwardAcl": 62.5, "m_turnStrength": 40},
        {"type": "HoverAdvancedControls", "JumpForce": 130},
        {"type": "AudioSource", "clip": "engine_hum", "loop": True, "volume": 0.7, "pitch": 0.5},
        {"type": "VehicleSound", "minPitch": 0.5, "maxPitch": 1.0, "maxSpeed": 8},
    ], [mesh("Model", "HoverCar", [0, 0, 0])] +
       [obj(f"HoverPoint{i}", position=p) for i, p in enumerate(points)] +
       [obj("CamAnchor", tag="cam", position=[0, 1, 0])],
       tag="car", position=HOVER_START, rotation=HOVER_DROP_TILT, layer=8)


def ramp(name, position, size, yaw):
    # A wedge, low end towards where yaw turns -z; its collider is the same wedge.
    return obj(name, [{"type": "MeshRenderer", "mesh": "wedge", "material": "Concrete"},
                      {"type": "MeshCollider", "vertices": WEDGE[0], "triangles": WEDGE[1]}],
               position=[position[0], size[1] / 2, position[1]], rotation=[0, yaw, 0], scale=size)


def park_walls():
    h, t = 1.2, 1.0
    sides = [("North", [0, h / 2, PARK_HALF], [2 * PARK_HALF + t, h, t]),
             ("South", [0, h / 2, -PARK_HALF], [2 * PARK_HALF + t, h, t]),
             ("East", [PARK_HALF, h / 2, 0], [t, h, 2 * PARK_HALF]),
             ("West", [-PARK_HALF, h / 2, 0], [t, h, 2 * PARK_HALF])]
    return [obj(n, [{"type": "MeshRenderer", "mesh": "box", "material": "Kerb"}, {"type": "BoxCollider"}],
                position=p, scale=sc) for n, p, sc in sides]


def stick_pad():
    # The on-screen stick on a pad the player can drag to where the thumb rests; the stick takes
    # its own presses, the pad's rim and grip move the pad.
    knob = obj("Knob", [rect((0.5, 0.5), (0, 0), (64, 64)),
                        {"type": "Image", "sprite": "Knob", "color": CREAM, "raycastTarget": False}])
    stick = obj("Stick", [rect((0.5, 0.5), (0, -14), (150, 150)), {"type": "Image", "sprite": "Knob", "color": "#1d355799"},
                          {"type": "Joystick", "handle": "/Canvas/StickPad/Stick/Knob"}], [knob])
    grip = label("Grip", "drag to move", 12, SKY, (0.5, 1), (0, -12), (170, 18))
    return obj("StickPad", [rect((0, 0), (112, 112), (190, 206)), image("#1d355755"), {"type": "Draggable"}],
               [grip, stick])


def hover_park_scene():
    trees = [("TreePine", [-30, 0, -40]), ("TreeRound", [34, 0, -28]), ("TreePine", [60, 0, 40]),
             ("TreeRound", [-70, 0, -70]), ("Bush", [14, 0, -20]), ("TreePine", [-85, 0, 60]),
             ("TreeRound", [80, 0, -80]), ("Bush", [-18, 0, 6]), ("TreePine", [90, 0, 90]),
             ("TreeRound", [-95, 0, -20]), ("Bush", [40, 0, 70]), ("TreePine", [5, 0, -95])]
    cones = [obj(f"Cone{i}", [{"type": "MeshRenderer", "mesh": "cone", "material": "Marker"},
                              {"type": "BoxCollider", "size": [0.7, 1, 0.7]}],
                 position=[30 + (4 if i % 2 else -4), 0.5, -10 - 12 * i], scale=[0.8, 1, 0.8]) for i in range(6)]
    park = "/HoverPark"
    camera = obj("FollowCamera", [{"type": "Camera", "fieldOfView": 60},
                                  {"type": "SmoothFollow", "distance": 9, "height": 2.0},
                                  {"type": "AudioSource", "playOnAwake": False}, {"type": "AudioListener"}],
                 tag="MainCamera", position=[HOVER_START[0], HOVER_START[1] + 3.0, HOVER_START[2] - 9],
                 rotation=[10, 0, 0])
    jump = obj("JumpButton", [rect((1, 0), (-95, 95), (120, 120)), image(RED),
                              {"type": "Button", "onClick": [bind("/Canvas/JumpButton", "Jump")]},
                              {"type": "HoverAdvanced_CS", "jumpforce": 130}], [fill_label("Jump", 26)])
    return scene("Hover park: the hover vehicle's free drive over open ground, ramps and a lake; "
                 "stick or keys, a jump button, Home.", music=False, objects=[
        camera,
        obj("RenderSettings", [{"type": "RenderSettings", "skybox": "SkyDay"}]),
        obj("Sun", [{"type": "Light", "color": "#fff4e0", "intensity": 0.8}], rotation=[50, -35, 0]),
        obj("Ground", [{"type": "MeshCollider", "size": [2 * PARK_HALF + 20, 2 * PARK_HALF + 20]}],
            [mesh("Grass", "plane", [0, 0, 0], scale=[600, 1, 600], material="Grass", shadows=False)]),
        obj("Lake", [{"type": "MeshCollider", "size": [40, 34]}],
            [mesh("Water", "plane", [0, 0, 0], scale=[40, 1, 34], material="Water", shadows=False)],
            position=[-38, 0.03, 30]),
        obj("Ramps", [], [ramp("Ramp1", [0, 24], [6, 1.6, 10], 180), ramp("Ramp2", [-38, 58], [8, 2.4, 14], 180),
                          ramp("Ramp3", [45, 30], [7, 2.0, 12], -90), ramp("Ramp4", [-20, -40], [6, 1.2, 9], 0)]),
        obj("Cones", [], cones),
        obj("Walls", [], park_walls()),
        obj("Trees", [], [prefab(f"Tree{i}", n, p) for i, (n, p) in enumerate(trees)]),
        hover_car(),
        # The arrows, WASD, Space and the left stick drive the vehicle here, so no widget takes the
        # focus; Escape and the controller's B still press Home, the screen's back widget.
        obj("Canvas", [{"type": "Canvas", "sortingOrder": 0}] + nav_keys(skip=True), [
            label("Title", "Hover park", 30, NAVY, (0.5, 1), (0, -28), (400, 44), bold=True),
            obj("Gauge", [rect((0.5, 1), (0, -72), (300, 34)), image("#1d3557b3"), {"type": "Draggable"}],
                [label("Readout", "", 18, CREAM, (0.5, 0.5), (0, 0), (290, 30), bold=True)]),
            label("KeysHint", "W/S or Up/Down: drive   A/D or Left/Right: turn   Space: jump   R: reset   Esc: home", 15, NAVY,
                  (0.5, 1), (0, -104), (700, 24)),
            stick_pad(),
            jump,
            obj("HomeButton", [rect((0, 1), (80, -30), (140, 40)), image(NAVY),
                               {"type": "Button", "onClick": [bind("/Canvas/HomeButton", "Load")]},
                               {"type": "SceneSwitch", "SceneName": "Home", "loadingImage": "/LoadingCanvas/LoadingImage"}]
                + nav_keys(back=True), [fill_label("Home", 18)]),
            button("ResetButton", "Reset", (1, 1), (-80, -30), (140, 40), [bind(park, "Reset")], color=NAVY, text_size=18),
        ]),
        canvas("LoadingCanvas", [loading_picture()], order=10),
        obj("HoverPark", [{"type": "HoverParkController", "Vehicle": "/HoverCar", "DesktopOnly": ["/Canvas/KeysHint"], "Readout": "/Canvas/Gauge/Readout"}]),
    ])


# ---- Ads ---------------------------------------------------------------------------------------
def ad_switchboard(**switches):
    # The scene's ad switchboard: what it shows, hides and preloads when it starts.
    return obj("AdsManager", [dict({"type": "All_Ads_Manager"}, **switches)])


def with_ads(doc, **switches):
    doc["objects"].insert(len(doc["objects"]) - 1, ad_switchboard(**switches))
    return doc


def ad_test_entry():
    # Main-menu entry to the ad test panel; AdTestSwitch shows it when debug.ad_test_panel is on.
    # At the bottom: the banner strip covers the top of the screen.
    return obj("AdTestButton", [rect((1, 0), (-90, 30), (140, 40)), image(NAVY, radius=BUTTON_RADIUS),
                                {"type": "Button", "onClick": [bind("/Canvas/AdTestButton", "Load")]},
                                {"type": "SceneSwitch", "SceneName": "AdTest"}],
               [fill_label("Ad test", 18)], active=False)


# Every operation of the test panel, in the order of its buttons: (operation, caption, bound value).
AD_TEST_BUTTONS = [
    ("Show_Banner", "Show banner", None), ("Hide_Banner", "Hide banner", None),
    ("Request_Interstitial", "Load AdMob interstitial", None), ("Show_Interstitial", "Show interstitial", None),
    ("admbr", "Rewarded video", None), ("admob_rewa", "AdMob rewarded", None),
    ("pause_over", "Break-point ad", None), ("show_kestrel_vid", "Kestrel video", None),
    ("iron_banner", "ironSource banner", None), ("iron_inter_load", "Load ironSource inter.", None),
    ("iron_inter", "Show ironSource inter.", None), ("iron_rewar", "ironSource rewarded", None),
    ("firewalll", "Offerwall", None), ("Show_cb", "Show cb", None),
    ("Show_cb_Rewarded", "Show cb rewarded", None), ("Show_Adcolony", "Show Adcolony", None),
    ("Load", "Reload this panel", "AdTest"),
]


def ad_test_scene():
    t = "/AdTest"
    cols, w, h, gap = 4, 180, 40, 10
    buttons = []
    for i, (op, caption, arg) in enumerate(AD_TEST_BUTTONS):
        col, row = i % cols, i // cols
        pos = (-(cols - 1) * (w + gap) / 2 + col * (w + gap), 110 - row * (h + gap))
        buttons.append(button(op, caption, (0.5, 0.5), pos, (w, h), [bind(t, op, arg)], text_size=15))
    # The rewarded-video button a scene of the game would carry, through the switchboard.
    buttons.append(button("Play_Rewarded_Videos", "Rewarded (switchboard)", (0.5, 0.5), (0, 110 - 5 * (h + gap)),
                          (w + 40, h), [bind("/AdsManager", "Play_Rewarded_Videos", 1)], color=GREEN, text_size=15))
    return scene("Ad test panel: one button per facade operation, for trying every network and chain on a device.", music=False, objects=[
        main_camera([0, 1, -10], [0, 0, 0], clear="SolidColor", background=SKY),
        canvas("Canvas", [
            backdrop(SKY),
            label("Title", "Ad test panel", 26, NAVY, (0.5, 1), (0, -72), (600, 34), bold=True),
            obj("Buttons", [rect(stretch=True)], buttons),
            button("BackButton", "< Back", (0, 0), (80, 30), (140, 40), [bind(t, "Load", "MAinMenu")], color=NAVY,
                   text_size=18),
        ]),
        obj("AdTest", [{"type": "Test1"}]),
        ad_switchboard(is_Rewarded_Add=True),
    ])


# ---- Settings panel (a prefab: the main menus and the level's pause panel carry it) -------------
def slider(name, pos, size, value, preferred=False):
    return obj(name, [rect((0.5, 0.5), pos, size), image("#0f1f33", radius=6),
                      {"type": "Slider", "minValue": 0, "maxValue": 100, "wholeNumbers": True, "value": value,
                       "fillRect": "./FillArea/Fill", "handleRect": "./HandleArea/Handle"}]
               + nav_keys(**({"preferred": True} if preferred else {})), [
        obj("FillArea", [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                          "anchoredPosition": [0, 0], "sizeDelta": [-8, -8]}], [
            obj("Fill", [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                          "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}, image(GREEN, raycast=False)]),
        ]),
        obj("HandleArea", [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                            "anchoredPosition": [0, 0], "sizeDelta": [-16, 0]}], [
            obj("Handle", [{"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                            "anchoredPosition": [0, 0], "sizeDelta": [16, 8]}, image(GOLD, raycast=False)]),
        ]),
    ])


def settings_panel_prefab():
    root = "/SettingsPanel"
    row_y = [92, 38, -16, -70]

    def caption(name, s, y):
        return label(name, s, 22, CREAM, (0.5, 0.5), (-150, y), (150, 40), align="MiddleLeft", bold=True)

    def stepper(name, title, y, prev_op, next_op, value):
        return obj(name, [rect((0.5, 0.5), (0, y), (460, 48))], [
            caption("Caption", title, 0),
            button("Previous", "<", (0.5, 0.5), (-20, 0), (44, 40), [bind(root, prev_op)], text_size=24),
            label("Value", value, 22, GOLD, (0.5, 0.5), (70, 0), (130, 40), bold=True),
            button("Next", ">", (0.5, 0.5), (160, 0), (44, 40), [bind(root, next_op)], text_size=24),
        ])

    def volume(name, title, y):
        return obj(name, [rect((0.5, 0.5), (0, y), (460, 48))], [
            caption("Caption", title, 0),
            slider("Slider", (58, 0), (200, 28), 100, preferred=name == "Music"),
            label("Value", "100%", 20, GOLD, (0.5, 0.5), (196, 0), (70, 40), align="MiddleRight", bold=True),
        ])

    box = obj("Box", [rect((0.5, 0.5), (0, 0), (500, 340)), image(NAVY, radius=PANEL_RADIUS)], [
        label("Title", "Settings", 30, GOLD, (0.5, 1), (0, -34), (400, 44), bold=True),
        volume("Music", "Music", row_y[0]),
        volume("Sound", "Sound", row_y[1]),
        stepper("Camera", "Camera", row_y[2], "PreviousCamera", "NextCamera", "Follow"),
        stepper("TextSize", "Text size", row_y[3], "PreviousTextSize", "NextTextSize", "Normal"),
        button("DoneButton", "Done", (0.5, 0), (0, 40), (180, 48), [bind(root, "Close")], color=GREEN, text_size=24,
               nav={"back": True}),
    ])
    panel = obj("SettingsPanel", [{"type": "Canvas", "sortingOrder": 40},
                                  dict({"type": "SettingsPanel",
                                        "Panel": root + "/Panel",
                                        "MusicSlider": root + "/Panel/Box/Music/Slider",
                                        "SoundSlider": root + "/Panel/Box/Sound/Slider",
                                        "MusicValue": root + "/Panel/Box/Music/Value",
                                        "SoundValue": root + "/Panel/Box/Sound/Value",
                                        "CameraValue": root + "/Panel/Box/Camera/Value",
                                        "TextSizeValue": root + "/Panel/Box/TextSize/Value"}, **click_field())], [
        obj("Panel", [rect(stretch=True), image(SHADE)], [box], active=False),
    ])
    return {"comment": "The settings panel: music and sound volumes, the driving view, the text size. "
                       "Generated by tools/menu_scenes.py.", "objects": [panel]}


def write_prefab(name, doc):
    folder = os.path.join(OUT, "..", "prefabs")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name + ".json")
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")
    print("wrote", os.path.normpath(path))


write_prefab("SettingsPanel", settings_panel_prefab())
write("Loading", loading_scene())
# The switchboards: the banner on the menus and pickers, off while driving; the interstitials
# preloaded on the menus, ahead of the break-point ads of play and the result screen.
MENU_ADS = dict(show_Banner=True, preload_Admob_Interstitial=True, preload_Iron_Interstitial=True)
write("Home", with_ads(menu_scene("Home"), **MENU_ADS))
write("MAinMenu", with_ads(menu_scene("MAinMenu"), **MENU_ADS))
write("CarChooseScene 1", with_ads(train_picker_scene(), show_Banner=True))
write("LevelSelection", with_ads(level_picker_scene(), show_Banner=True, is_Rewarded_Add=True))
write("SceneChooseScreen", with_ads(career_scene(), show_Banner=True))
write("FreeMode", with_ads(free_ride_scene(), hide_Banner=True))
write("HoverPark", with_ads(hover_park_scene(), hide_Banner=True))
write("AdTest", ad_test_scene())
