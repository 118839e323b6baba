// A screen written as a scene file: every UI type and field loads through the scene loader,
// the loaded controls work, and broken UI fields are reported with their object path.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/scene_loader.h"
#include "engine/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Writes a small content folder to disk and puts UI scene files through the scene loader in two
// ways. The first test loads one screen into a running world, reads the controls back by object
// path, then taps the button and touches the slider to see their bindings change other controls.
// The second gives short component snippets to the scene checker, with no world, and looks for a
// message at a given object. The folder has to outlive the world that reads it; declaring it first
// ensures this, as locals are destroyed in reverse order.
struct ContentFolder {
    ContentFolder() : dir(test::freshTempDir("ui-content")) {
        test::registerTestTypes();
        std::filesystem::create_directories(dir / "scenes");
        write("build_list.json", R"(["main"])");
    }
    ~ContentFolder() { std::filesystem::remove_all(dir); }
    // The parent folder must already exist, because ofstream creates files but not directories;
    // the constructor makes scenes first for that reason. Writing the same name again replaces the
    // text.
    void write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    std::filesystem::path dir;
};

// The button binding carries its own argument, "Go!", while the slider binding names none and so
// passes on the slider's value. The fill amounts 1.5 and -0.2 are out of range, yet they load as 1
// and 0 instead of failing.
constexpr const char* kScreen = R"({"objects": [
  {"name": "Hud", "components": [{"type": "Canvas", "referenceResolution": [1280, 720],
                                  "matchWidthOrHeight": 0.5, "sortOrder": 2}],
   "children": [
    {"name": "Panel", "components": [
      {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-40, -40]},
      {"type": "Image", "color": [0, 0, 0, 0.5], "fillAmount": 1.5, "raycastTarget": false}]},
    {"name": "Progress", "components": [
      {"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 20]},
      {"type": "Image", "sprite": "bar", "fillAmount": -0.2, "raycastTarget": false}]},
    {"name": "Label", "components": [
      {"type": "UiRect", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
       "anchoredPosition": [0, -20], "sizeDelta": [400, 80]},
      {"type": "Text", "text": "Fuel <size=150>46%</size>", "fontSize": 40, "color": [1, 1, 1, 1],
       "alignment": "MiddleCenter"}]},
    {"name": "Go", "components": [
      {"type": "UiRect", "anchorMin": [1, 0], "anchorMax": [1, 0], "anchoredPosition": [-100, 100],
       "sizeDelta": [120, 120]},
      {"type": "Image", "color": [0.2, 0.6, 1, 1]},
      {"type": "Button", "onClick": [{"target": "Hud/Label", "call": "Text.setText", "argument": "Go!"}]}]},
    {"name": "Volume", "components": [
      {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
       "anchoredPosition": [100, 100], "sizeDelta": [200, 40]},
      {"type": "Slider", "minValue": 0, "maxValue": 1, "value": 0.25, "wholeNumbers": false,
       "interactable": true, "onValueChanged": [{"target": "Hud/Progress", "call": "Image.setFillAmount"}]}]}
   ]}
]})";

TEST(UiScene, AScreenLoadsFromAFileAndItsControlsWork) {
    ContentFolder c;
    c.write("scenes/main.json", kScreen);
    test::TestWorld w(c.dir);
    // This has to stop the test on failure, since the lines below dereference the objects they
    // look up.
    ASSERT_TRUE(w->scenes().loadScene("main")) << (w.log->lines.empty() ? "" : w.log->lines[0].text);

    auto* canvas = w->find("Hud")->getComponent<Canvas>();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->sortOrder, 2);
    EXPECT_FLOAT_EQ(canvas->matchWidthOrHeight, 0.5f);
    // The anchors stretch the panel over the 1280 by 720 canvas and sizeDelta takes 40 off each
    // dimension, giving 1240 by 680 with a margin of 20 on each side.
    EXPECT_EQ(w->find("Hud/Panel")->getComponent<UiRect>()->rect(), (Rect{{20, 20}, {1240, 680}}));
    auto* panel = w->find("Hud/Panel")->getComponent<Image>();
    EXPECT_FLOAT_EQ(panel->fillAmount(), 1.0f);
    EXPECT_EQ(panel->color, Vec4(0, 0, 0, 0.5f));
    auto* progress = w->find("Hud/Progress")->getComponent<Image>();
    EXPECT_FLOAT_EQ(progress->fillAmount(), 0.0f);
    EXPECT_EQ(progress->sprite, "bar");
    auto* label = w->find("Hud/Label")->getComponent<Text>();
    EXPECT_EQ(label->plainText(), "Fuel 46%");
    ASSERT_EQ(label->runs().size(), 2u);
    EXPECT_EQ(label->runs()[1], (TextRun{"46%", 150}));
    // Text outside the markup takes the label's fontSize of 40.
    EXPECT_EQ(label->runs()[0].size, 40.0f);
    EXPECT_EQ(label->alignment, TextAlignment::MiddleCenter);
    // The anchor is the middle of the top edge, (640, 720), and the offset moves it to (640, 700).
    // Pivot (0.5, 1) puts the label's top centre there, so left is 640 - 200 = 440 and bottom is
    // 700 - 80 = 620, with y growing upwards.
    EXPECT_EQ(w->find("Hud/Label")->getComponent<UiRect>()->rect(), (Rect{{440, 620}, {400, 80}}));
    auto* volume = w->find("Hud/Volume")->getComponent<Slider>();
    EXPECT_FLOAT_EQ(volume->value(), 0.25f);

    // The button sits 100 units in from the bottom-right corner.
    EXPECT_TRUE(w->ui().tap({1180, 100}));
    // The tap has run the binding by the time it returns, so no frame is needed first.
    EXPECT_EQ(label->plainText(), "Go!");
    // A finger on the slider drives the progress bar through the binding.
    w->input().beginTouch(0, {250, 120});
    // The slider starts at x = 100 and is 200 wide, so a touch at x = 250 gives (250 - 100) / 200
    // = 0.75.
    w->frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(volume->value(), 0.75f);
    EXPECT_FLOAT_EQ(progress->fillAmount(), 0.75f);
    w->input().endTouch(0);
    w->frame(1.0f / 60.0f);
    EXPECT_EQ(w.log->count("", LogLevel::Error), 0);
}

TEST(UiScene, BrokenUiFieldsAreReportedWithTheirObject) {
    struct Case {
        // One or more component objects, separated by commas, spliced into the component list of
        // W. The cases about binding arguments put the target component in the same list, so the
        // binding finds it and fails on its argument.
        const char* components;
        // Matched as a part of the reported message, so a fragment is enough.
        const char* message;
    };
    const std::vector<Case> cases = {
        {R"({"type": "UiRect", "anchor": [0, 0]})", "UiRect.anchor: unknown field"},
        {R"({"type": "UiRect", "anchorMin": [0]})", "UiRect.anchorMin: expected array of 2 numbers"},
        {R"({"type": "Button", "rect": [0, 0, 10, 10]})", "Button.rect: unknown field"},
        {R"({"type": "Canvas", "matchWidthOrHeight": 2})", "Canvas.matchWidthOrHeight: must be from 0 to 1"},
        {R"({"type": "Canvas", "referenceResolution": [0, 720]})", "Canvas.referenceResolution: must be two positive numbers"},
        {R"({"type": "Canvas", "sortOrder": 1.5})", "Canvas.sortOrder: expected integer"},
        {R"({"type": "Image", "fillAmount": "full"})", "Image.fillAmount: expected number"},
        {R"({"type": "Image", "color": [1, 1, 1]})", "Image.color: expected array of 4 numbers"},
        {R"({"type": "Text", "alignment": "Centre"})", "Text.alignment: expected UpperLeft"},
        {R"({"type": "Text", "fontSize": -3})", "Text.fontSize: must be a positive number"},
        {R"({"type": "Text", "text": 46})", "Text.text: expected string"},
        {R"({"type": "Text"}, {"type": "Slider", "onValueChanged": [{"target": "Screen/W", "call": "Text.setText"}]})",
         "Slider.onValueChanged: binding Text.setText must take a number or nothing"},
        {R"({"type": "Image"}, {"type": "Slider", "onValueChanged": [{"target": "Screen/W", "call": "Image.setFillAmount", "argument": 1}]})",
         "may not name one"},
        {R"({"type": "Slider", "onValueChanged": {"target": "Screen/W"}})", "Slider.onValueChanged: expected array of bindings"},
        {R"({"type": "Slider", "value": true})", "Slider.value: expected number"},
    };
    for (const Case& bc : cases) {
        SCOPED_TRACE(bc.components);
        ContentFolder c;
        c.write("scenes/main.json", std::string(R"({"objects": [{"name": "Screen", "components": [{"type": "Canvas"}],
            "children": [{"name": "W", "components": [)") + bc.components + "]}]}]}");
        auto problems = SceneLoader::check(c.dir / "scenes" / "main.json", c.dir);
        std::string all;
        bool found = false;
        for (const SceneProblem& p : problems) {
            all += p.text() + "\n";
            // Path and message must match in the same problem. Other problems may be reported
            // beside it without failing the case.
            if (p.objectPath == "Screen/W" && p.message.find(bc.message) != std::string::npos) found = true;
        }
        EXPECT_TRUE(found) << all;
    }
}

}  // namespace
}  // namespace sky
