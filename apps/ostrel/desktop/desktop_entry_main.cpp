// Writes the planner's desktop entry at build time: its name, icon and
// program, and one action per launcher shortcut, taken from the same table
// the running planner claims URLs from.
//
//   ostrel-desktop-entry APP_ID PROGRAM OUTPUT
#include <ostrel/planner_catalog.hpp>

#include <kuv/base/app_dirs.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/localization/lookup.hpp>
#include <kuv/nav/desktop_actions.hpp>
#include <kuv/nav/shortcuts.hpp>

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The main group; the catalog is English only, and so are these lines.
std::string main_group(std::string_view app_id, std::string_view program) {
    const std::string exec = kuv::shortcuts::desktop_exec_argument(program);
    return fmt::format("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Version=1.4\n"
                       "Name={}\n"
                       "GenericName=Planner\n"
                       "Comment=Tasks, lists and notes, kept on this computer and synced through WebDAV\n"
                       "Icon={}\n"
                       "Exec={}\n"
                       "TryExec={}\n"
                       "Terminal=false\n"
                       "StartupNotify=true\n"
                       "Categories=Office;ProjectManagement;\n"
                       "Keywords=task;todo;note;list;planner;reminder;\n",
                       kuv::localization::localize("app_title"), app_id, exec, exec);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s APP_ID PROGRAM OUTPUT\n", argv[0]);
        return 2;
    }
    const std::string_view app_id = argv[1];
    // The desktop matches the window to the entry by the application id.
    if (app_id != kuv::default_app_id) {
        std::fprintf(stderr, "the entry is named %s but the program runs as %.*s\n", argv[1],
                     static_cast<int>(kuv::default_app_id.size()), kuv::default_app_id.data());
        return 1;
    }
    kuv::localization::install_app_catalogs("en", ostrel::planner_catalog());
    const std::string text = main_group(app_id, argv[2]) + kuv::shortcuts::desktop_actions(
                                                               kuv::shortcuts::launcher_entries(), argv[2]);
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
