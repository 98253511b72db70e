// The property window of a real LV2 plug-in that ships presets (x42's
// autotune, fat1): one control per control input port with the range
// lv2info gives, and its presets moving the controls to the values of the
// plug-in's preset data.

#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "AudioEffects/plugins/PlugInProperties.h"
#include "Lv2TestFolder.h"
#include "platform/testing/TestPaths.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QCheckBox>
#include <QComboBox>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSlider>

#include <cmath>
#include <fstream>
#include <iterator>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

// The port values of the preset labelled `label` in the bundle's presets.ttl.
std::map<std::string, double> PresetValues(const std::string& label)
{
    // Reads the file as text instead of parsing the Turtle syntax, and relies on the way the
    // bundle is laid out: a preset's values have to follow its label.
    std::ifstream in("/usr/lib/lv2/fat1.lv2/presets.ttl");
    std::string const text((std::istreambuf_iterator<char>(in)), {});
    size_t const at = text.find("rdfs:label \"" + label + "\"");
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_NE(at, std::string::npos) << label;
    // The search starts at the label, so the next match belongs to the following preset and closes
    // this block. The last preset has no successor and runs to the end of the file.
    size_t const end = text.find("a pset:Preset", at);
    std::string const block = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::map<std::string, double> values;
    // Matches a symbol followed by its value, in that order: lv2:symbol "x" ; pset:value 0.5 gives
    // the entry x = 0.5. Signs and exponents are accepted.
    QRegularExpression const pair(R"re(lv2:symbol\s+"(\w+)"\s*;\s*pset:value\s+([-0-9.eE]+))re");
    for (auto it = pair.globalMatch(QString::fromStdString(block)); it.hasNext();) {
        QRegularExpressionMatch const m = it.next();
        values[m.captured(1).toStdString()] = std::stod(m.captured(2).toStdString());
    }
    return values;
}

// Takes one plug-in from registration to its closed window, checking the controls against lv2info
// and the presets against the bundle's own file, so neither side is compared with itself.
TEST(PlugInProperties, ShowsEveryControlWithItsRangeAndPresetsMoveThem)
{
    Lv2TestFolder folder;
    InitPlugInHost();
    FilterGraph* graph = nullptr;
    CreatePlugInGraph(&graph, nullptr, kGraphRealtime, kGraphMaster);
    int number = 0;
    ASSERT_EQ(FindRegisteredPlugIn(PlugInClsidOfUri(kAutotuneUri), number), 0);
    // FindRegisteredPlugIn gives the registry position plus one, while InsertPlugIn counts from 0.
    // Position 3 is thus found as 4 and inserted as 2.
    ASSERT_EQ(InsertPlugIn(graph, -1, number - 2), 0);
    ASSERT_EQ(OpenPlugInProperties(graph, 0), 0);
    // The graph owns the node, so this pointer and the reference to the controls below hold only
    // until the graph is destroyed.
    PInNode* node = graph->nodes[0].get();
    PlugInPropertiesDialog* window = node->propertyWindow;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "x42-Autotune");

    Lv2Info const info = Lv2TestFolder::Info(kAutotuneUri);
    const std::vector<PlugInControlPort>& controls = node->Instance()->Controls();
    // Equal sizes are required first: the loop below then finds a control without an lv2info
    // entry, and the size rules out an entry without a control.
    ASSERT_EQ(controls.size(), info.controls.size());
    for (size_t i = 0; i < controls.size(); ++i) {
        auto const it = info.controls.find(controls[i].symbol);
        ASSERT_NE(it, info.controls.end()) << controls[i].symbol;
        EXPECT_NEAR(controls[i].minimum, it->second.first, 1e-4) << controls[i].symbol;
        EXPECT_NEAR(controls[i].maximum, it->second.second, 1e-4) << controls[i].symbol;
        QWidget* widget = window->ControlWidget(i);
        // qobject_cast gives null for a widget of another class, so a toggled port must have a
        // check box and any other port a slider.
        EXPECT_TRUE(controls[i].toggled ? qobject_cast<QCheckBox*>(widget) != nullptr
                                        : qobject_cast<QSlider*>(widget) != nullptr)
            << controls[i].symbol;
    }

    QComboBox* presets = window->PresetBox();
    std::vector<std::string> labels;
    for (int i = 0; i < presets->count(); ++i)
        labels.push_back(presets->itemText(i).toStdString());
    // Compares the order as well as the names.
    EXPECT_EQ(labels, info.presets);

    for (const std::string& label : info.presets) {
        window->ChoosePreset(presets->findText(QString::fromStdString(label)));
        std::map<std::string, double> const values = PresetValues(label);
        // With no values the loop below would check nothing and the preset would pass unseen.
        ASSERT_FALSE(values.empty());
        for (const auto& [symbol, value] : values) {
            size_t i = 0;
            // The index ends at the size when no control has the symbol, and the assertion stops
            // the test before it is used.
            while (i < controls.size() && controls[i].symbol != symbol)
                ++i;
            ASSERT_LT(i, controls.size()) << symbol;
            // The slider divides the range into 1000 steps, so the value shown may be off by half
            // a step: over a range of 0 to 1 that is 0.0005. The plug-in itself must get the
            // preset's value at float precision, unrounded by the slider.
            double const step = (controls[i].maximum - controls[i].minimum) / 1000.0;
            EXPECT_NEAR(window->ShownValue(i), value, step / 2 + 1e-6) << label << " " << symbol;
            EXPECT_FLOAT_EQ(node->Instance()->ControlValue(i), float(value)) << label << " " << symbol;
        }
    }

    // The folder has to exist before the save, which does not create it. An existing one is no
    // error.
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(window->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/plug-in-properties.png"));

    // Closing remembers the placement in the node.
    window->close();
    // The node lets go of the window when it closes, so the local window pointer must not be used
    // from here on.
    EXPECT_EQ(node->propertyWindow, nullptr);
    ASSERT_TRUE(node->placement.has_value());
    EXPECT_GT(node->placement->normal.right, node->placement->normal.left);
    DestroyPlugInGraph(&graph, true);
}

// Beside the mixer: right of it where the screen has room, else left of it,
// else above or below it, 8 pixels apart; on a screen too small for any,
// where most of the window shows, moved onto the screen.
TEST(PlugInProperties, TheWindowOpensBesideItsOwnerWhereTheScreenHasRoom)
{
    struct Case {
        const char* name;
        QRect owner;
        QSize size;
        QPoint expected;
    };
    // The screen is 1024 wide and 738 high, and each case below takes away the places tried before
    // the one it names.
    QRect const screen(0, 0, 1024, 738);
    // Right: 503 + 8 = 511, and 511 + 436 still fits. Left: 520 - 8 - 436 = 76. Above: 304 - 8 -
    // 141 = 155. Below: 400 + 8 = 408. In the last case the place above would start at 200 - 8 -
    // 300 = -108 and show 192 rows, more than the 130 left below, so it wins and is moved down to
    // 0.
    Case const cases[] = {
        { "right", QRect(0, 304, 503, 434), QSize(436, 141), QPoint(511, 304) },
        { "left", QRect(520, 304, 503, 434), QSize(436, 141), QPoint(76, 304) },
        { "above", QRect(100, 304, 900, 434), QSize(436, 141), QPoint(100, 155) },
        { "below", QRect(100, 0, 900, 400), QSize(436, 141), QPoint(100, 408) },
        { "none: most shown, on the screen", QRect(0, 200, 1000, 400), QSize(436, 300), QPoint(0, 0) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceBeside(c.owner, c.size, screen), c.expected) << c.name;
}

} // namespace
