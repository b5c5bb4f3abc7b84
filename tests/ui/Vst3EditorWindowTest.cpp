// The editor of the real VST3 module, attached to a host window under a real pointer on a private X
// server: a knob drag reaches the controller's component handler as one begin, performs and one end.

#include "ModulePaths.hpp"
#include "ParameterTable.hpp"
#include "Vst3EditorSession.hpp"
#include "Vst3Host.hpp"
#include "XvfbTools.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace plonvar;
using namespace plonvar::uitest;

namespace
{

using Edit = hosts::Vst3ComponentHandler::Edit;

// At host scale 1 the editor is 960 x 800: one pixel is one design unit.
constexpr int kOutputX = 735;
constexpr int kOutputY = 146;

TEST(Vst3EditorWindow, AKnobDragReachesTheComponentHandlerAsOneEdit)
{
    const std::string appData = ::testing::TempDir() + "plonvar-ui-vst3-appdata";
    setenv("APPDATA", appData.c_str(), 1);

    XvfbServer server(1280, 1024);
    ASSERT_TRUE(server.isRunning()) << server.error();
    hosts::Vst3Module module(hosts::vst3ModulePath());
    ASSERT_TRUE(module.isLoaded()) << module.error();
    hosts::Vst3Instance instance(module);
    ASSERT_TRUE(instance.isCreated()) << instance.error();
    ASSERT_TRUE(instance.start(48000.0, 256));
    const std::vector<v3_param_id> ids = instance.pluginParameterIds();
    ASSERT_GT(ids.size(), static_cast<size_t>(kParamOutput));
    const v3_param_id output = ids[kParamOutput];

    {
        Vst3EditorSession editor(instance);
        ASSERT_TRUE(editor.open(960, 800)) << editor.error();
        editor.pump(300);
        instance.componentHandler().clear();

        // 55 units up is a quarter of the range: Output from 0 dB to +9 dB.
        ASSERT_TRUE(dragFromTo(editor.window(), kOutputX, kOutputY, kOutputX + 10, kOutputY - 55, 8));
        editor.pump(500);

        const std::vector<Edit> edits = instance.componentHandler().edits();
        ASSERT_GE(edits.size(), 3u);
        EXPECT_EQ(edits.front().kind, Edit::kBegin);
        EXPECT_EQ(edits.back().kind, Edit::kEnd);
        for (size_t i = 0; i < edits.size(); ++i)
        {
            EXPECT_EQ(edits[i].id, output) << "edit " << i;
            if (i > 0 && i + 1 < edits.size())
            {
                EXPECT_EQ(edits[i].kind, Edit::kPerform) << "edit " << i;
            }
        }
        const double last = edits[edits.size() - 2].value;
        EXPECT_NEAR(instance.normalisedToPlain(output, last), 9.0, 1e-3);
        EXPECT_NEAR(instance.parameterNormalised(output), last, 1e-9) << "the controller took the value";

        mkdir(PLONVAR_UI_SCREENSHOT_DIR, 0755);
        Image image;
        EXPECT_TRUE(captureWindow(
            editor.window(), std::string(PLONVAR_UI_SCREENSHOT_DIR) + "/vst3-output-dragged.png", image));
    }
    instance.stop();
}

} // namespace
