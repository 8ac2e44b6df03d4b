// The door's test harness (doorkit/sim.h) on the scenario runner: a fresh kit for every run,
// and the run's results in plain strings.
#include <doorkit/sim.h>

#include "kit/session/kit_reset.h"
#include "platform/screen/screen.h"
#include "platform/sim/scenario.h"
#include "platform/sim/sim.h"

using namespace doorkit;

namespace {

// Byte n of a row's text and byte n of its attributes describe the same cell; all 80 columns are
// kept, trailing blanks included.
door_sim::screen_image image_of(const doorkit::screen_model& screen)
{
    door_sim::screen_image image;
    for (const auto& row : screen.cells) {
        std::string& text = image.rows.emplace_back();
        std::string& attributes = image.attributes.emplace_back();
        for (const doorkit::screen_cell& cell : row) {
            text.push_back(static_cast<char>(cell.character));
            attributes.push_back(static_cast<char>(cell.attribute));
        }
    }
    return image;
}

} // namespace

door_sim::result door_sim::run(const scenario& scene)
{
    scenario fresh = scene;
    // The copy's hook calls the one in `scene`; calling `fresh.before` here would recurse into
    // itself. The reference holds because the run ends before this function returns.
    fresh.before = [&scene] {
        doorkit::door_kit_reset();
        if (scene.before)
            scene.before();
    };
    const scenario_result r = run_scenario(fresh);

    result out{r.exit_code,
               r.line_output,
               {},
               r.files_written,
               r.sysop_text,
               image_of(r.screen),
               {},
               r.elapsed};
    // The map's key is the name in upper case; the result goes by the name as created or last
    // written.
    for (const auto& [key, file] : r.files)
        out.files[file.name] = file.data;
    // Snapshots are not in `r`; the simulated machine holds them until the next sim_reset.
    for (const doorkit::screen_model& snapshot : sim().snapshots)
        out.snapshots.push_back(image_of(snapshot));
    return out;
}
