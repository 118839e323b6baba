#!/usr/bin/env python3
"""Writes the first scene (the privacy gate) and the menu scene into content/scenes.

Boot: the gate shows its loading panel and loads build index 1 ten seconds later.
MainAeroPlane: the menu; mode buttons open their level selection panel, a level button
picks a level, and Play shows the loading panel and starts the loader into the gameplay
scene. Run it again after changing the layout; the outputs are committed.
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "scenes")
LEVELS_PER_MODE = [30, 12, 10, 10]


def rect(anchor, pos, size):
    return {"type": "UiRect", "anchorMin": anchor, "anchorMax": anchor,
            "anchoredPosition": pos, "sizeDelta": size}


def stretch():
    return {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


PANEL = {"type": "Image", "color": [0.06, 0.12, 0.25, 1]}
BUTTON = {"type": "Image", "color": [0.2, 0.5, 0.9, 1], "sprite": "button"}


def label(name, text, anchor=(0.5, 0.5), pos=(0, 0), size=(400, 60), font=34):
    return {"name": name, "tag": "UI",
            "components": [rect(list(anchor), list(pos), list(size)),
                           {"type": "Text", "text": text, "fontSize": font, "alignment": "MiddleCenter",
                            "color": [1, 1, 1, 1]}]}


def button(name, calls, anchor=(0.5, 0.5), pos=(0, 0), size=(240, 80), text=None, children=None):
    node = {"name": name, "tag": "UI",
            "components": [rect(list(anchor), list(pos), list(size)), dict(BUTTON),
                           {"type": "Button", "onClick": calls}]}
    kids = list(children or [])
    if text is not None:
        kids.append(label("Label", text, size=size))
    if kids:
        node["children"] = kids
    return node


def call(target, op, argument=None):
    c = {"target": target, "call": op}
    if argument is not None:
        c["argument"] = argument
    return c


def loading_panel():
    return {"name": "LoadingPanel", "tag": "UI", "active": False,
            "components": [stretch(), {"type": "Image", "color": [0.05, 0.1, 0.2, 1]}],
            "children": [
                {"name": "Bar", "tag": "UI",
                 "components": [rect([0.5, 0.2], [0, 0], [800, 30]),
                                {"type": "Image", "fillAmount": 0, "color": [1, 0.8, 0.2, 1]}]},
                label("Percent", "<size=150>0%</size>", (0.5, 0.3)),
            ]}


def boot():
    return {
        "comment": "Written by tools/make_shell_scenes.py.",
        "objects": [
            {"name": "Analytics", "tag": "GameController", "components": [{"type": "FirebaseHandler"}]},
            {"name": "Ads", "tag": "GameController", "components": [{"type": "AdsManagerWrapper"}]},
            {"name": "Gate", "tag": "GameController",
             "components": [{"type": "PreScene", "LoadingPanel": "Canvas/LoadingPanel",
                             "privacyPanel": "Canvas/PrivacyPanel"}]},
            {"name": "Canvas", "tag": "UI", "components": [{"type": "Canvas", "matchWidthOrHeight": 1}],
             "children": [
                 loading_panel(),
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


def level_button(mode, index):
    ops = ["selectedLevel", "Mode2_selectedLevel", "Mode3_selectedLevel", "Mode4_selectedLevel"]
    col, row = index % 6, index // 6
    return button("Level%d" % (index + 1), [call("LevelSelection", "ZebLevelSelectionManager." + ops[mode], index)],
                  (0.5, 0.78), (-450 + col * 180, -row * 100), (160, 84), children=[
                      {"name": "Selected", "tag": "UI", "active": False,
                       "components": [stretch(), {"type": "Image", "color": [1, 0.8, 0.2, 0.6], "sprite": "button"}]},
                      {"name": "Lock", "tag": "UI",
                       "components": [stretch(), {"type": "Image", "color": [0, 0, 0, 0.55], "sprite": "lock"}]},
                      label("Label", "Mission %d" % (index + 1), size=(160, 40), font=26),
                  ])


def selection_panel(mode):
    play_ops = ["play_LevelSelection", "Mode2_play_LevelSelection", "Mode3_play_LevelSelection",
                "Mode4_play_LevelSelection"]
    name = "LevelSelection%d" % (mode + 1)
    return {"name": name, "tag": "UI", "active": False,
            "components": [stretch(), dict(PANEL)],
            "children": [label("Title", "Mode %d" % (mode + 1), (0.5, 0.93)),
                         label("Coins", "$ 0", (0.9, 0.93), size=(200, 60))]
            + [level_button(mode, i) for i in range(LEVELS_PER_MODE[mode])]
            + [button("Play", [call("LevelSelection", "ZebLevelSelectionManager." + play_ops[mode]),
                               call("Loader", "ZebAsync_Loading.loadButton")], (0.5, 0.08), text="Play")]}


def menu():
    mode_buttons = [
        button("Mode%d" % (m + 1), [call("Menu", "MainMenuHandler.Select_mode", m),
                                    call("Menu", "MainMenuHandler.ModePlay")],
               (0.5, 0.5), (-390 + m * 260, -60), text="Mode %d" % (m + 1))
        for m in range(4)]
    sel = "Canvas/LevelSelection%d"
    return {
        "comment": "Written by tools/make_shell_scenes.py.",
        "objects": [
            {"name": "Menu", "tag": "GameController",
             "components": [{"type": "MainMenuHandler", "MainMenu_Panel": "Canvas/MainMenu",
                             "LevelSelction_Panel": sel % 1, "LevelSelction_Panel2": sel % 2,
                             "LevelSelction_Panel3": sel % 3, "LevelSelction_Panel4": sel % 4,
                             "Loading_Panel": "Canvas/LoadingPanel", "Plane": "MenuPlane",
                             "SettingPanel": "Canvas/SettingPanel", "ExitPanel": "Canvas/ExitPanel",
                             "CoinText": "Canvas/MainMenu/Coins"}]},
            {"name": "LevelSelection", "tag": "GameController",
             "components": [{"type": "ZebLevelSelectionManager",
                             "Levels": [sel % 1 + "/Level%d" % (i + 1) for i in range(LEVELS_PER_MODE[0])],
                             "Mode2_Levels": [sel % 2 + "/Level%d" % (i + 1) for i in range(LEVELS_PER_MODE[1])],
                             "Mode3_Levels": [sel % 3 + "/Level%d" % (i + 1) for i in range(LEVELS_PER_MODE[2])],
                             "Mode4_Levels": [sel % 4 + "/Level%d" % (i + 1) for i in range(LEVELS_PER_MODE[3])],
                             "EarningText": sel % 1 + "/Coins", "EarningText2": sel % 2 + "/Coins",
                             "EarningText3": sel % 3 + "/Coins", "EarningText4": sel % 4 + "/Coins"}]},
            {"name": "Loader", "tag": "GameController",
             "components": [{"type": "ZebAsync_Loading", "loadingSlider": "Canvas/LoadingPanel/Bar",
                             "loadingText": "Canvas/LoadingPanel/Percent"}]},
            {"name": "MenuPlane", "tag": "Player", "active": False, "position": [0, 2, 10]},
            {"name": "Canvas", "tag": "UI",
             "components": [{"type": "Canvas", "matchWidthOrHeight": 1},
                            {"type": "BackKey", "button": "Canvas/MainMenu/ExitButton",
                             "blockers": ["Canvas/ExitPanel", "Canvas/LoadingPanel"]}],
             "children": [
                 {"name": "MainMenu", "tag": "UI", "components": [stretch(), dict(PANEL)],
                  "children": [label("Title", "SKYWARD", (0.5, 0.8), size=(600, 120), font=96),
                               label("Coins", "$0", (0.9, 0.93), size=(200, 60)),
                               button("PlayButton", [call("Menu", "MainMenuHandler.Play_Btn")], (0.5, 0.5),
                                      (0, 80), text="Play"),
                               button("SettingsButton", [call("Menu", "MainMenuHandler.SettingBtn")], (0.1, 0.1),
                                      text="Settings"),
                               button("ExitButton", [call("Menu", "MainMenuHandler.Exit")], (0.9, 0.1), text="Exit")]
                  + mode_buttons},
                 {"name": "SettingPanel", "tag": "UI", "active": False,
                  "components": [stretch(), dict(PANEL),
                                 {"type": "TiltStatus", "notice": "Canvas/SettingPanel/TiltUnavailable",
                                  "tiltButton": "Canvas/SettingPanel/Tilt"}],
                  "children": [button("Tilt", [call("Menu", "MainMenuHandler.TiltControl")], (0.5, 0.6), text="Tilt"),
                               button("Buttons", [call("Menu", "MainMenuHandler.ButtonsControl")], (0.5, 0.4),
                                      text="Buttons"),
                               dict(label("TiltUnavailable", "Tilt is unavailable on this device: steer with the buttons",
                                          (0.5, 0.25), size=(900, 60), font=30), active=False)]},
                 {"name": "ExitPanel", "tag": "UI", "active": False,
                  "components": [stretch(), dict(PANEL)],
                  "children": [button("Yes", [call("Menu", "MainMenuHandler.Exit_Yes")], (0.4, 0.5), text="Yes"),
                               button("No", [call("Menu", "MainMenuHandler.ExitNo")], (0.6, 0.5), text="No")]},
             ] + [selection_panel(m) for m in range(4)] + [loading_panel()]},
        ],
    }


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


def main():
    for name, scene in (("Boot", with_click_sounds(boot())), ("MainAeroPlane", with_click_sounds(menu()))):
        with open(os.path.join(ROOT, name + ".json"), "w") as f:
            json.dump(scene, f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
