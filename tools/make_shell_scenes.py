#!/usr/bin/env python3
"""Writes the first scene (the privacy gate), the menu scene and the plane selection screen
into content/scenes.

Boot: the gate shows its loading panel and loads build index 1 ten seconds later; the
consent step runs first, and full-screen ads and the gate wait for its answer.
MainAeroPlane: the menu; mode buttons open their level selection panel, a level button
picks a level, and Play shows the loading panel and starts the loader into the gameplay
scene; settings, exit, rewarded coins, the consent step and the music object live here too.
PlaneSelection: the plane selection screen, reached from the menu's Planes button; its
Back button loads the menu at once (the scene the name "MainMenu" stands for). Six planes,
all free for good; tests/fixtures/scenes/PlaneSelectionEightPlanes.json is the same screen
with two always-locked planes more, for the tests of those rules.
Run it again after changing the layout; the outputs are committed.
"""
import json
import os

from make_gameplay_scene import scene_text  # the one compact JSON form of the scene files

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "scenes")
# Mode 1 has its 30 levels; modes 2 to 4 count on without end, and 30 buttons show that.
LEVELS_PER_MODE = [30, 30, 30, 30]


def rect(anchor, pos, size):
    return {"type": "UiRect", "anchorMin": anchor, "anchorMax": anchor,
            "anchoredPosition": pos, "sizeDelta": size}


def stretch():
    return {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


PANEL = {"type": "Image", "color": [0.06, 0.12, 0.25, 1]}
# A full-screen panel of the menu: the menu's sky still shows through, the text reads over it.
VEIL = {"type": "Image", "color": [0.03, 0.07, 0.16, 0.8]}
# Settings and exit open over the main menu, which stays (its banner with it): a deeper veil.
DEEP_VEIL = {"type": "Image", "color": [0.03, 0.07, 0.16, 0.95]}
BUTTON = {"type": "Image", "color": [0.2, 0.5, 0.9, 1], "sprite": "button"}


def label(name, text, anchor=(0.5, 0.5), pos=(0, 0), size=(400, 60), font=34):
    return {"name": name, "tag": "UI",
            "components": [rect(list(anchor), list(pos), list(size)),
                           {"type": "Text", "text": text, "fontSize": font, "alignment": "MiddleCenter",
                            "color": [1, 1, 1, 1]}]}


def button(name, calls, anchor=(0.5, 0.5), pos=(0, 0), size=(240, 80), text=None, children=None, active=True,
           font=34):
    node = {"name": name, "tag": "UI",
            "components": [rect(list(anchor), list(pos), list(size)), dict(BUTTON),
                           {"type": "Button", "onClick": calls}]}
    if not active:
        node["active"] = False
    kids = list(children or [])
    if text is not None:
        kids.append(label("Label", text, size=size, font=font))
    if kids:
        node["children"] = kids
    return node


def call(target, op, argument=None):
    c = {"target": target, "call": op}
    if argument is not None:
        c["argument"] = argument
    return c


def image_node(name, anchor, pos, size, sprite, color=(1, 1, 1, 1), active=True):
    """A picture that lets touches through to what lies under it."""
    node = {"name": name, "tag": "UI",
            "components": [rect(list(anchor), list(pos), list(size)),
                           {"type": "Image", "sprite": sprite, "color": list(color), "raycastTarget": False}]}
    if not active:
        node["active"] = False
    return node


def coin_icon(anchor, pos, size=40):
    """The coin beside a balance: one look for money on every screen."""
    return image_node("CoinIcon", anchor, pos, (size, size), "coin", (1, 0.8, 0.2, 1))


def balance(text, anchor=(0.9, 0.93)):
    """A balance: the coin, then its text, read left to right over any backdrop."""
    return [coin_icon(anchor, (-70, 0)),
            {"name": "Coins", "tag": "UI",
             "components": [rect(list(anchor), [26, 0], [140, 60]),
                            {"type": "Text", "text": text, "fontSize": 34, "alignment": "MiddleLeft",
                             "color": [1, 1, 1, 1], "outline": 2}]}]


def logo(anchor, pos, size=(600, 150)):
    """The game's drawn logo (lettering, vapour trail and plane), not a label."""
    return image_node("Logo", anchor, pos, size, "logo")


def loading_panel(percent=True):
    """The logo over a bar that fills as the wait goes by. The loader writes its percentage
    beside the bar; the gate's panel has no number, only its moving bar."""
    children = [
        logo((0.5, 0.62), (0, 0), (760, 190)),
        # The track shows how far the bar has to go.
        {"name": "Track", "tag": "UI",
         "components": [rect([0.5, 0.2], [0, 0], [812, 42]), {"type": "Image", "color": [1, 1, 1, 0.18], "sprite": "bar"}]},
        {"name": "Bar", "tag": "UI",
         "components": [rect([0.5, 0.2], [0, 0], [800, 30]),
                        {"type": "Image", "fillAmount": 0, "color": [1, 0.8, 0.2, 1], "sprite": "bar"}]},
    ]
    if percent:
        children.append(label("Percent", "<size=150>0%</size>", (0.5, 0.2), (0, 130), size=(500, 170)))
    return {"name": "LoadingPanel", "tag": "UI", "active": False,
            "components": [stretch(), {"type": "Image", "color": [0.05, 0.1, 0.2, 1]}],
            "children": children}


def boot():
    return {
        "comment": "Written by tools/make_shell_scenes.py.",
        "objects": [
            {"name": "Analytics", "tag": "GameController", "components": [{"type": "FirebaseHandler"}]},
            # The MAX manager starts once a network has been seen; the AdMob manager serves
            # the banners; an app-open ad is asked for 7 seconds in.
            {"name": "Ads", "tag": "GameController",
             "components": [{"type": "Ads_Active"}, {"type": "AdsManagerWrapper", "enabled": False}]},
            {"name": "AdmobAds", "tag": "GameController",
             "components": [{"type": "AdmobAdsManager", "UseTestAds": True}]},
            {"name": "AppOpen", "tag": "GameController", "components": [{"type": "AppOpenShow"}]},
            # Consent comes before ads: the consent step runs here, at the very start; the
            # app-open ad and the gate wait while its form is on screen unanswered.
            {"name": "Consent", "tag": "GameController",
             "components": [{"type": "GDPRS", "TestDeviceHashedId": TEST_DEVICE}]},
            {"name": "Gate", "tag": "GameController",
             "components": [{"type": "PreScene", "LoadingPanel": "Canvas/LoadingPanel",
                             "privacyPanel": "Canvas/PrivacyPanel", "loadingBar": "Canvas/LoadingPanel/Bar",
                             "privacyPolicyUrl": PRIVACY_URL}]},
            {"name": "Canvas", "tag": "UI", "components": [{"type": "Canvas", "matchWidthOrHeight": 1}],
             "children": [
                 loading_panel(percent=False),
                 {"name": "PrivacyPanel", "tag": "UI", "active": False,
                  "components": [stretch(), dict(PANEL)],
                  "children": [
                      label("Notice", "We respect your privacy. Read our policy before you fly.", (0.5, 0.6),
                            size=(900, 80)),
                      button("AcceptButton", [call("Gate", "PreScene.PrivacyAccept")], (0.5, 0.35), (-150, 0),
                             text="Accept"),
                      button("ReadButton", [call("Gate", "PreScene.PrivacyRead")], (0.5, 0.35), (150, 0),
                             text="Read"),
                  ]},
             ]},
        ],
    }


PRIVACY_URL = "https://skyward.example/privacy"
MORE_APPS_URL = "https://skyward.example/store/developer"
RATE_US_URL = "https://skyward.example/store/skyward"
TEST_DEVICE = "A3F1C9E27B4D08561E9F2C7A5B3D1E04"
# The shipped plane list: planes 0 to 5, unlocked for good (the screen writes their flags
# at every creation), so each one shown can be flown and none costs the player anything.
PLANE_PRICES = [0, 0, 0, 0, 0, 0]
# A test fixture with planes from index 6 on, which are always locked: their buy button
# ends in the not-enough-coins notice and a video unlocks nothing.
FIXTURE_PLANE_PRICES = [0, 1000, 2000, 3000, 4000, 5000, 8000, 12000]
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "scenes")


def level_button_template():
    """What every level button shares. The label sits in the top half of the button; the
    lock of a closed level and the check of the chosen one share the bottom half, so neither
    hides the label. The chosen one is also ringed by a gold bar along its bottom edge."""
    node = button("LevelButton", [], (0.5, 0.78), (0, 0), (170, 88), children=[
        {"name": "Selected", "tag": "UI", "active": False,
         "components": [stretch()],
         "children": [
             {"name": "Bar", "tag": "UI",
              "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 0],
                              "anchoredPosition": [0, 5], "sizeDelta": [-12, 10]},
                             {"type": "Image", "color": [1, 0.8, 0.1, 1]}]},
             {"name": "Check", "tag": "UI",
              "components": [rect([0.5, 0], [0, 25], [34, 34]),
                             {"type": "Image", "color": [1, 0.85, 0.2, 1], "sprite": "check"}]}]},
        {"name": "Lock", "tag": "UI",
         "components": [rect([0.5, 0], [0, 22], [36, 36]),
                        {"type": "Image", "color": [0.08, 0.08, 0.12, 0.9], "sprite": "lock"}]},
        dict(label("Label", "Mission", (0.5, 1), (0, -24), size=(170, 40), font=26)),
        # The level's best result, once won: its stars at the bottom right, clear of the lock
        # and the check in the middle.
        {"name": "Stars", "tag": "UI", "active": False, "components": [rect([1, 0], [-38, 22], [54, 18])],
         "children": [image_node("Star%d" % (k + 1), (0.5, 0.5), ((k - 1) * 18, 0), (18, 18), "star",
                                 (0.1, 0.1, 0.14, 0.55)) for k in range(3)]},
    ])
    del node["name"]
    return node


def level_button(mode, index):
    ops = ["selectedLevel", "Mode2_selectedLevel", "Mode3_selectedLevel", "Mode4_selectedLevel"]
    col, row = index % 6, index // 6
    return {"name": "Level%d" % (index + 1), "template": "LevelButton",
            "components": [{"type": "UiRect", "anchoredPosition": [-450 + col * 180, -row * 98]},
                           {"type": "Button", "onClick": [
                               call("LevelSelection", "ZebLevelSelectionManager." + ops[mode], index)]}],
            "children": [{"name": "Label", "components": [{"type": "Text", "text": "Mission %d" % (index + 1)}]}]}


def selection_panel(mode):
    play_ops = ["play_LevelSelection", "Mode2_play_LevelSelection", "Mode3_play_LevelSelection",
                "Mode4_play_LevelSelection"]
    name = "LevelSelection%d" % (mode + 1)
    components = [stretch(), dict(VEIL), {"type": "PanelToggle"}]
    if mode == 0:
        components.append({"type": "prefsenabled"})  # counts how often the first list is shown
    return {"name": name, "tag": "UI", "active": False,
            "components": components,
            "children": [label("Title", MODE_NAMES[mode], (0, 1), (160, -50), size=(280, 60), font=42),
                         *balance("$ 0")]
            + [level_button(mode, i) for i in range(LEVELS_PER_MODE[mode])]
            + [button("Play", [call("LevelSelection", "ZebLevelSelectionManager." + play_ops[mode]),
                               call("Loader", "ZebAsync_Loading.loadButton")], (0.5, 0.08), text="Play"),
               button("Back", [call("Canvas/" + name, "PanelToggle.Hide"), call("Canvas/MainMenu", "PanelToggle.Show")],
                      (0.1, 0.08), text="Back"),
               button("UnlockVideo", [call("LevelSelection", "ZebLevelSelectionManager.Rewarded_Levels")],
                      (1, 0.08), (-166, 0), (300, 80), text="+1 level (video)", font=30)]}


def choice(name, calls, anchor, text):
    """One side of a pair of choices: the side in force is lit and carries the check mark
    (the panel's `SettingsView` keeps them so)."""
    node = button(name, calls, anchor, size=(270, 80), text=text)
    node["children"].insert(0, image_node("Mark", (0, 0.5), (26, 0), (32, 32), "check", (0.05, 0.08, 0.15, 1),
                                          active=False))
    return node


def toggle_switch():
    """A pill with a knob: left off, right on."""
    return {"name": "Switch", "tag": "UI",
            "components": [rect([1, 0.5], [-62, 0], [84, 42]),
                           {"type": "Image", "color": [0.1, 0.12, 0.18, 0.9], "sprite": "bar", "raycastTarget": False}],
            "children": [{"name": "Knob", "tag": "UI",
                          "components": [{"type": "UiRect", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5],
                                          "pivot": [0, 0.5], "anchoredPosition": [0, 0], "sizeDelta": [42, 42]},
                                         {"type": "Image", "color": [0.85, 0.87, 0.9, 1], "sprite": "disc",
                                          "raycastTarget": False}]}]}


def settings_panel():
    menu = "MainMenuHandler."
    panel = "Canvas/SettingPanel"
    invert = button("InvertPitch", [call(panel, "TiltSettingsPanel.ToggleInvertPitch")], (0.5, 0.31), size=(440, 80))
    invert["children"] = [label("Label", "Invert pitch: off", (0.5, 0.5), (-52, 0), size=(320, 80)), toggle_switch()]
    return {"name": "SettingPanel", "tag": "UI", "active": False,
            "components": [stretch(), dict(DEEP_VEIL), {"type": "PanelToggle"},
                           {"type": "TiltSettingsPanel", "SensitivityText": panel + "/Sensitivity",
                            "InvertPitchText": panel + "/InvertPitch/Label",
                            "SensitivitySlider": panel + "/SensitivitySlider"},
                           {"type": "SettingsView", "SoundOn": panel + "/SoundOn", "SoundOff": panel + "/SoundOff",
                            "Tilt": panel + "/Tilt", "Buttons": panel + "/Buttons",
                            "InvertPitch": panel + "/InvertPitch"},
                           {"type": "TiltStatus", "notice": panel + "/TiltUnavailable",
                            "tiltButton": panel + "/Tilt"}],
            "children": [
                label("Title", "Settings", (0, 1), (160, -50), size=(280, 60)),
                row_label("SoundLabel", "Sound", 0.75),
                choice("SoundOn", [call("Menu", menu + "SoundON")], (0.35, 0.75), "Sound on"),
                choice("SoundOff", [call("Menu", menu + "SoundOff")], (0.65, 0.75), "Sound off"),
                row_label("SteeringLabel", "Steering", 0.6),
                choice("Tilt", [call("Menu", menu + "TiltControl")], (0.35, 0.6), "Tilt"),
                choice("Buttons", [call("Menu", menu + "ButtonsControl")], (0.65, 0.6), "Buttons"),
                button("SensitivityDown", [call(panel, "TiltSettingsPanel.SensitivityDown")],
                       (0.3, 0.45), size=(80, 80), text="-"),
                label("Sensitivity", "Tilt sensitivity 100%", (0.5, 0.45), (0, 18), size=(400, 44), font=30),
                {"name": "SensitivitySlider", "tag": "UI",
                 "components": [rect([0.5, 0.45], [0, -36], [300, 22]),
                                {"type": "Image", "color": [1, 0.8, 0.2, 1], "sprite": "bar"},
                                {"type": "Slider", "minValue": 50, "maxValue": 200, "wholeNumbers": True,
                                 "value": 100,
                                 "onValueChanged": [call(panel, "TiltSettingsPanel.SetSensitivity")]}]},
                button("SensitivityUp", [call(panel, "TiltSettingsPanel.SensitivityUp")],
                       (0.7, 0.45), size=(80, 80), text="+"),
                invert,
                button("Privacy", [call("Menu", menu + "Privacy")], (0.2, 0.18), text="Privacy"),
                button("RateUs", [call("Menu", menu + "rateUs")], (0.4, 0.18), text="Rate us"),
                button("MoreApps", [call("Menu", menu + "moreApps")], (0.6, 0.18), text="More apps"),
                button("Consent", [call("Menu", menu + "Show_Consent")], (0.8, 0.18), text="Ad consent"),
                button("Close", [call(panel, "PanelToggle.Hide")], (0.92, 0.9), size=(100, 80),
                       text="X"),
                dict(label("TiltUnavailable", "Tilt is unavailable on this device: steer with the buttons",
                           (0.5, 0.06), size=(900, 50), font=28), active=False),
            ]}


def row_label(name, text, y):
    node = label(name, text, (0.35, y), (-250, 0), size=(220, 60))
    node["components"][1]["alignment"] = "MiddleRight"
    return node


def idle_warning():
    """The warning of the menu's idle-touch interstitial, from 11 seconds without a touch."""
    return {"name": "IdleWarning", "tag": "UI", "active": False,
            # Between the level lists' Back and Play, under the menu's bottom row: it covers
            # no button on any of the menu's screens.
            "components": [rect([0.3, 0], [0, 28], [260, 48]), {"type": "Image", "color": [0, 0, 0, 0.6]}],
            "children": [{"name": "Fill", "tag": "UI",
                          "components": [stretch(), {"type": "Image", "fillAmount": 0, "color": [1, 0.8, 0.2, 0.8]}]},
                         dict(label("Text", "SHOWING AD IN 5", size=(260, 48), font=26), active=False)]}


# Each mode by what its levels ask of the player, with the picture the painter draws of it.
MODE_NAMES = ["Missions", "Landings", "Marker Run", "Hill Country"]
MODE_PICTURES = ["mode_missions", "mode_landings", "mode_marker", "mode_hills"]


MENU_SKY = "sky_golden"
# The gameplay scene's ground and lake (tools/make_gameplay_scene.py): 129 samples 32 m apart,
# 60 m high at the top, laid as its Terrain object lays them.
GROUND_SPACING = 32.0
GROUND_HEIGHT = 60.0


def valley():
    water = json.load(open(os.path.join(ROOT, "AircraftPropeller4Axis.json")))
    lake = next(o for o in water["objects"] if o["name"] == "Water")
    return {"name": "Valley", "children": [
        {"name": "Terrain", "position": [0, 0, 0], "rotation": [0, -90, 0],
         "scale": [GROUND_SPACING, 1, -GROUND_SPACING],
         "components": [{"type": "MeshFromHeightMap", "HeightMap": "heightmaps/gameplay.pgm",
                         "MaxHeight": GROUND_HEIGHT},
                        {"type": "MeshRenderer", "mesh": "terrain"}]},
        {"name": "Water", "position": lake["position"], "components": [{"type": "MeshRenderer", "mesh": "water"}]}]}


def mode_card(m):
    """A mode button: its picture above its name, on a dark card that reads over the sky."""
    node = button("Mode%d" % (m + 1), [call("Menu", "MainMenuHandler.Select_mode", m),
                                       call("Menu", "MainMenuHandler.ModePlay"),
                                       call("Canvas/MainMenu", "PanelToggle.Hide")],
                  (0.5, 0.5), (-405 + m * 270, -15), (250, 200))
    node["components"][1] = {"type": "Image", "color": [0.04, 0.09, 0.2, 0.82], "sprite": "button"}
    node["children"] = [image_node("Picture", (0.5, 1), (0, -72), (226, 124), MODE_PICTURES[m]),
                        label("Name", MODE_NAMES[m], (0.5, 0), (0, 34), size=(240, 50), font=32)]
    return node


def menu():
    mode_buttons = [mode_card(m) for m in range(4)]
    sel = "Canvas/LevelSelection%d"
    return {
        "comment": "Written by tools/make_shell_scenes.py.",
        "templates": {"LevelButton": level_button_template()},
        "objects": [
            {"name": "Menu", "tag": "GameController",
             "components": [{"type": "MainMenuHandler", "MainMenu_Panel": "Canvas/MainMenu",
                             "LevelSelction_Panel": sel % 1, "LevelSelction_Panel2": sel % 2,
                             "LevelSelction_Panel3": sel % 3, "LevelSelction_Panel4": sel % 4,
                             "Loading_Panel": "Canvas/LoadingPanel", "Plane": "MenuPlane",
                             "SettingPanel": "Canvas/SettingPanel", "ExitPanel": "Canvas/ExitPanel",
                             "SoundController": "SoundController", "CoinText": "Canvas/MainMenu/Coins",
                             "moreAppsUrl": MORE_APPS_URL, "rateUsUrl": RATE_US_URL,
                             "privacyPolicyUrl": PRIVACY_URL, "planeSelectionScene": "PlaneSelection"},
                            {"type": "AdiconLink"}]},
            # The menu's ads: the banner at the top from the first screen on, and an
            # interstitial after 17 seconds without a touch.
            {"name": "MenuAds", "tag": "GameController",
             "components": [{"type": "TouchDetector", "Showing_ad": "Canvas/IdleWarning",
                             "fill": "Canvas/IdleWarning/Fill", "text": "Canvas/IdleWarning/Text"}]},
            {"name": "LevelSelection", "tag": "GameController",
             "components": [{"type": "LevelStars"}, {"type": "ZebLevelSelectionManager",
                             "Levels": [sel % 1 + "/Level%d" % (i + 1) for i in range(LEVELS_PER_MODE[0])],
                             "Mode2_Levels": [sel % 2 + "/Level%d" % (i + 1) for i in range(LEVELS_PER_MODE[1])],
                             "Mode3_Levels": [sel % 3 + "/Level%d" % (i + 1) for i in range(LEVELS_PER_MODE[2])],
                             "Mode4_Levels": [sel % 4 + "/Level%d" % (i + 1) for i in range(LEVELS_PER_MODE[3])],
                             "EarningText": sel % 1 + "/Coins", "EarningText2": sel % 2 + "/Coins",
                             "EarningText3": sel % 3 + "/Coins", "EarningText4": sel % 4 + "/Coins"}]},
            {"name": "Loader", "tag": "GameController",
             "components": [{"type": "ZebAsync_Loading", "loadingSlider": "Canvas/LoadingPanel/Bar",
                             "loadingText": "Canvas/LoadingPanel/Percent"}]},
            # The consent step runs on every entry into the menu; the consent button asks again.
            {"name": "Consent", "tag": "GameController",
             "components": [{"type": "GDPRS", "TestDeviceHashedId": TEST_DEVICE}]},
            # The background music: the first one survives every load, a later one is removed.
            {"name": "SoundController", "tag": "Music",
             "components": [{"type": "AudioSource", "clip": "music", "loop": True, "volume": 0.6},
                            {"type": "sound_Controller"}]},
            # The player's plane, as saved on the plane selection screen, flying its loop over
            # the gameplay valley under a sky, filmed by a camera that drifts round it.
            {"name": "MenuPlane", "tag": "Player", "active": False, "position": [0, 2, 10],
             "rotation": [0, 150, 0],
             "components": [{"type": "MeshRenderer", "mesh": "plane_0"}, {"type": "PlaneLivery"}]},
            {"name": "Backdrop", "tag": "GameController",
             "components": [{"type": "MenuFlyby", "plane": "MenuPlane", "camera": "MenuCamera",
                             "center": [260, 135, -120], "radius": 90, "speed": 24, "skybox": MENU_SKY,
                             "cameraDistance": 55, "screenOffset": [-0.62, 0.7]}]},
            {"name": "MenuCamera", "tag": "MainCamera", "position": [0, 150, -40],
             "components": [{"type": "Camera", "fieldOfView": 50, "nearClipPlane": 0.5, "farClipPlane": 9000}]},
            valley(),
            {"name": "Canvas", "tag": "UI",
             "components": [{"type": "Canvas", "matchWidthOrHeight": 1},
                            {"type": "BackKey",
                             "buttons": ["Canvas/SettingPanel/Close", "Canvas/ExitPanel/No"]
                             + ["Canvas/LevelSelection%d/Back" % (m + 1) for m in range(4)]
                             + ["Canvas/MainMenu/ExitButton"],
                             "blockers": ["Canvas/LoadingPanel"]}],
             "children": [
                 {"name": "MainMenu", "tag": "UI",
                  "components": [stretch(), {"type": "ShowBanner"}, {"type": "PanelToggle"}],
                  "children": [logo((0.5, 1), (0, -178), (600, 140)),
                               *balance("$0"),
                               button("PlayButton", [call("Menu", "MainMenuHandler.Select_mode", 0),
                                                     call("Menu", "MainMenuHandler.Play_Btn")], (0.5, 0),
                                      (-135, 200), text="Play"),
                               button("PlanesButton", [call("Menu", "MainMenuHandler.Planes_Btn")], (0.5, 0),
                                      (135, 200), text="Planes"),
                               button("RewardedCoins", [call("Menu", "MainMenuHandler.Rewarded_Coins")],
                                      (0.9, 0.8), text="+500 (video)"),
                               button("SettingsButton", [call("Menu", "MainMenuHandler.SettingBtn")], (0.1, 0), (0, 104),
                                      text="Settings"),
                               button("ExitButton", [call("Menu", "MainMenuHandler.Exit")], (0.9, 0), (0, 104), text="Exit"),
                               button("MoreGamesButton", [call("Menu", "AdiconLink.AdIconLink")], (0.5, 0), (0, 104),
                                      text="More games")]
                  + mode_buttons},
                 settings_panel(),
                 {"name": "ExitPanel", "tag": "UI", "active": False,
                  "components": [stretch(), dict(DEEP_VEIL)],
                  "children": [label("Question", "Leave the game?", (0.5, 0.65)),
                               button("Yes", [call("Menu", "MainMenuHandler.Exit_Yes")], (0.4, 0.5), text="Yes"),
                               button("No", [call("Menu", "MainMenuHandler.ExitNo")], (0.6, 0.5), text="No")]},
             ] + [selection_panel(m) for m in range(4)] + [loading_panel(), idle_warning()]},
        ],
    }


def plane_selection(prices=PLANE_PRICES):
    planes = ["Showroom/Plane%d" % i for i in range(len(prices))]
    info = ("Every plane here is free: pick one and press Fly this plane." if len(prices) <= 6 else
            "Planes are bought with coins from missions, or unlocked by a video.")
    screen = "ZebPlayerSelection."
    return {
        "comment": "Written by tools/make_shell_scenes.py.",
        "objects": [
            {"name": "PlaneSelection", "tag": "GameController",
             "components": [{"type": "ZebPlayerSelection", "PlayerList": planes, "PlayersPrice": prices,
                             "totalEarningTxt": "Canvas/Coins", "PlayerPrice": "Canvas/Price",
                             "playButton": "Canvas/Play", "Lock": "Canvas/Lock", "BuyButton": "Canvas/Buy",
                             "RewardButton": "Canvas/Video", "insuficientCash": "Canvas/InsufficientCash",
                             "chosenMark": "Canvas/Chosen", "MainMenu": "MainAeroPlane"}]},
            showroom_camera(),
            {"name": "Showroom", "position": [0, 2, 10],
             "children": [{"name": "Plane%d" % i, "tag": "Player", "active": False, "rotation": [0, 150, 0],
                           "components": [{"type": "MeshRenderer", "mesh": "plane_%d" % i}]}
                          for i in range(len(prices))]},
            {"name": "Canvas", "tag": "UI",
             "components": [{"type": "Canvas", "matchWidthOrHeight": 1},
                            {"type": "BackKey",
                             "buttons": ["Canvas/InfoPanel", "Canvas/InsufficientCash/Ok", "Canvas/Back"]}],
             "children": [
                 # Below the top banner's strip, between the "?" and "+100 coins" buttons.
                 label("Title", "Choose your plane", (0.5, 0.8), size=(600, 80)),
                 *balance("$ 0"),
                 label("Price", "Free", (0.5, 0.25), size=(300, 60)),
                 # The player's plane: a gold check and "Your plane" beside what it costs.
                 {"name": "Chosen", "tag": "UI", "active": False,
                  "components": [rect([0.5, 0.25], [215, 0], [250, 60])],
                  "children": [{"name": "Check", "tag": "UI",
                                "components": [rect([0, 0.5], [24, 0], [44, 44]),
                                               {"type": "Image", "color": [1, 0.85, 0.2, 1], "sprite": "check"}]},
                               dict(label("Label", "Your plane", (0, 0.5), (130, 0), size=(190, 60), font=30),
                                    )]},
                 button("Previous", [call("PlaneSelection", screen + "Previousplayer")], (0.1, 0.5), size=(120, 120),
                        text="<"),
                 button("Next", [call("PlaneSelection", screen + "NextPlayer")], (0.9, 0.5), size=(120, 120),
                        text=">"),
                 button("Play", [call("PlaneSelection", screen + "Play")], (0.5, 0.1), text="Fly this plane"),
                 {"name": "Lock", "tag": "UI", "active": False,
                  "components": [rect([0.5, 0.25], [-120, 0], [60, 60]),
                                 {"type": "Image", "color": [0.1, 0.1, 0.15, 0.9], "sprite": "lock"}]},
                 button("Buy", [call("PlaneSelection", screen + "ShowDialogs")], (0.4, 0.1), active=False, text="Buy"),
                 button("Video", [call("PlaneSelection", screen + "showvideo")], (0.6, 0.1), active=False,
                        text="Unlock (video)"),
                 button("FreeCash", [call("PlaneSelection", screen + "Freecash")], (0.9, 0.8), text="+100 coins"),
                 button("Info", [call("PlaneSelection", screen + "EnableMenu", "Canvas/InfoPanel")], (0.1, 0.8),
                        size=(100, 80), text="?"),
                 button("Back", [call("PlaneSelection", screen + "Bact_To_MainMenu")], (0.1, 0.93), size=(160, 70),
                        text="Back"),
                 # A tap anywhere on it, or the back key, closes it.
                 {"name": "InfoPanel", "tag": "UI", "active": False,
                  "components": [rect([0.5, 0.5], [0, 0], [700, 300]), dict(PANEL),
                                 {"type": "Button", "onClick": [call("Canvas/InfoPanel", "PanelToggle.Hide")]},
                                 {"type": "PanelToggle"}],
                  "children": [label("Text", info, size=(660, 200)),
                               label("Hint", "Tap to close", (0.5, 0.1), size=(660, 40), font=24)]},
                 {"name": "InsufficientCash", "tag": "UI", "active": False,
                  "components": [rect([0.5, 0.5], [0, 0], [700, 300]), dict(PANEL)],
                  "children": [label("Text", "Not enough coins for this plane.", (0.5, 0.65), size=(660, 80)),
                               button("Ok", [call("PlaneSelection", screen + "Wait")], (0.5, 0.25), text="OK")]},
             ]},
        ],
    }


def showroom_camera():
    """The camera that looks at the shown plane (at 0, 2, 10) from in front and a little
    above, so the plane selection shows the plane itself, whole, between its buttons."""
    return {"name": "ShowroomCamera", "tag": "MainCamera", "position": [0, 2.3, -9], "rotation": [0, 0, 0],
            "components": [{"type": "Camera", "fieldOfView": 50, "nearClipPlane": 0.3, "farClipPlane": 2000}]}


def with_click_sounds(scene):
    """Every button that does something when clicked also plays the UI click, from a sound
    object of the scene's own."""
    def walk(node):
        for c in node.get("components", []):
            if c["type"] == "Button" and c.get("onClick"):
                c["onClick"].append({"target": "UiSound", "call": "AudioSource.Play"})
        for child in node.get("children", []):
            walk(child)

    for root in scene["objects"]:
        walk(root)
    scene["objects"].append({"name": "UiSound", "tag": "GameController",
                             "components": [{"type": "AudioSource", "clip": "click", "playOnAwake": False,
                                             "volume": 0.6}]})
    return scene


def with_sound_setting(scene):
    """The player's sound switch applies from the first frame of a run that starts here."""
    scene["objects"].insert(0, {"name": "SoundSetting", "tag": "GameController",
                                "components": [{"type": "SoundSetting"}]})
    return scene


def main():
    fixture = with_click_sounds(plane_selection(FIXTURE_PLANE_PRICES))
    fixture["comment"] = ("Written by tools/make_shell_scenes.py: a test fixture, the plane selection screen with "
                          "eight planes (the shipped one has six).")
    for folder, name, scene in ((ROOT, "Boot", with_click_sounds(boot())),
                                (ROOT, "MainAeroPlane", with_click_sounds(menu())),
                                (ROOT, "PlaneSelection", with_click_sounds(plane_selection())),
                                (FIXTURES, "PlaneSelectionEightPlanes", fixture)):
        os.makedirs(folder, exist_ok=True)
        scene = with_sound_setting(scene)
        with open(os.path.join(folder, name + ".json"), "w") as f:
            f.write(scene_text(scene))


if __name__ == "__main__":
    main()
