// Which machines get web views drawn on the CPU: those whose only OpenGL is a software one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../temp_folder.h"
#include "framework/gtk/gtk_rendering.h"

namespace {

namespace fs = std::filesystem;

// A device file decides unless the setting does: "1" and "true" force software drawing despite a
// render node, while "0", "false", an empty text and null leave the choice to the devices.
TEST(Rendering, SoftwareGlOnlyWithoutAGraphicsDeviceOrWhenAskedFor) {
    const struct {
        const char* name;
        std::vector<const char*> devices;  // under dev/
        const char* always_software;
        bool software;
    } cases[] = {
        {"no dri folder", {}, nullptr, true},
        {"a display card alone renders nothing", {"dri/card0"}, nullptr, true},
        {"a render node", {"dri/card0", "dri/renderD128"}, nullptr, false},
        {"NVIDIA's control device", {"nvidiactl"}, nullptr, false},
        {"asked for, with a device", {"dri/renderD128"}, "1", true},
        {"asked for with true", {"dri/renderD128"}, "true", true},
        {"turned off with 0", {"dri/renderD128"}, "0", false},
        {"turned off with false", {"dri/renderD128"}, "false", false},
        {"empty is unset", {"dri/renderD128"}, "", false},
    };
    for (const auto& c : cases) {
        // Constructed anew for each row, so devices made for one row do not count in the next.
        test_files::TempFolder dev("marlix-dev");
        for (const char* device : c.devices) {
            // Makes the dri folder where the name has one; otherwise the parent is the temporary
            // folder itself. Ordinary one-byte files are enough here, no real device nodes are
            // needed.
            fs::create_directories((dev.path() / device).parent_path());
            std::ofstream(dev.path() / device).put('\0');
        }
        EXPECT_EQ(framework::gtk::software_gl_only(dev.path(), c.always_software), c.software) << c.name;
    }
}

}  // namespace
