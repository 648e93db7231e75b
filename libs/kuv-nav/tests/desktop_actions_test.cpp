/*
 * Checks how launcher entries are written as desktop-entry actions and how an argument is quoted
 * for an Exec line. The helpers read the generated text back: group_value picks a key from one
 * group, and exec_arguments splits an Exec value into arguments. The tests can thus compare what a
 * started program would receive, as well as the literal text.
 */
#include <kuv/nav/desktop_actions.hpp>
#include <kuv/nav/incoming.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace kuv {
namespace {

// The URL is carried in the id, behind the "shortcut:" prefix. The action number appears in no
// expectation.
MenuEntry shortcut(std::string title, std::string url) {
    MenuItem item;
    item.title = std::move(title);
    item.id = "shortcut:" + url;
    item.action = 7;
    return item;
}

// The arguments of an Exec value as a desktop reads them: string escapes
// first, then double quotes with their backslash escapes, then "%%".
std::vector<std::string> exec_arguments(std::string_view exec) {
    // The first pass undoes the string escapes of the file format. The text "\\$HOME" in quotes
    // becomes "\$HOME" here, and the second pass removes the other backslash to leave $HOME.
    std::string value;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) {
            const char next = exec[++i];
            value += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
        } else {
            value += exec[i];
        }
    }
    std::vector<std::string> arguments;
    std::string current;
    bool in_quotes = false;
    // Tells an empty quoted argument from no argument at all: a pair of quotes yields one empty
    // string, while a run of spaces yields nothing.
    bool started = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (in_quotes && c == '\\' && i + 1 < value.size()) {
            current += value[++i];
        } else if (c == '"') {
            in_quotes = !in_quotes;
            started = true;
        } else if (c == '%' && i + 1 < value.size() && value[i + 1] == '%') {
            current += value[++i];
        } else if (c == ' ' && !in_quotes) {
            if (started) arguments.push_back(std::exchange(current, {}));
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    // The last argument has no space after it to end it.
    if (started) arguments.push_back(current);
    return arguments;
}

// The value of `key` in the group named `group`.
std::string group_value(const std::string& text, std::string_view group, std::string_view key) {
    std::istringstream lines(text);
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
        // A header line switches the search on or off, because the action groups repeat the same
        // keys. A key that is missing gives an empty string.
        if (line.starts_with('[')) inside = line == "[" + std::string(group) + "]";
        else if (inside && line.starts_with(std::string(key) + "=")) return line.substr(key.size() + 1);
    }
    return {};
}

TEST(DesktopActions, EachShortcutBecomesAnActionThatHandsItsUrlToTheProgram) {
    // The second shortcut has quotes, a tab, a percent sign and query characters to escape. The
    // third has the first one's path under another scheme, so that their action names collide.
    const MenuModel entries{shortcut("New task", "ostrel://new-task"), MenuSeparator{},
                            shortcut("Open \"Today\"\tnow", "ostrel://list/today?x=1&y=50%"),
                            shortcut("Again", "other://new-task")};
    const std::string program = "/opt/my planner/bin/ostrel";
    const std::string text = shortcuts::desktop_actions(entries, program);

    // Action names come from the URL behind "://", with the other characters turned into hyphens:
    // "list/today?x=1&y=50%" becomes "list-today-x-1-y-50-". The second "new-task" gets the suffix
    // "-2".
    EXPECT_TRUE(text.starts_with("Actions=new-task;list-today-x-1-y-50-;new-task-2;\n")) << text;
    struct Case {
        std::string action;
        std::string name;
        std::string url;
    };
    for (const auto& [action, name, url] : std::vector<Case>{
             {"new-task", "New task", "ostrel://new-task"},
             {"list-today-x-1-y-50-", "Open \"Today\"\\tnow", "ostrel://list/today?x=1&y=50%"},
             {"new-task-2", "Again", "other://new-task"},
         }) {
        SCOPED_TRACE(action);
        const std::string group = "Desktop Action " + action;
        // group_value returns the raw value, so the tab is expected as a backslash and a "t".
        EXPECT_EQ(group_value(text, group, "Name"), name);
        const auto arguments = exec_arguments(group_value(text, group, "Exec"));
        ASSERT_FALSE(arguments.empty());
        // The program path contains a space and must still come back as one argument.
        EXPECT_EQ(arguments.front(), program);
        // What the program takes from its command line is the shortcut's URL, alone.
        const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
        EXPECT_EQ(documents::documents_from_arguments(rest), std::vector<std::string>{url});
    }
}

TEST(DesktopActions, EntriesThatAreNoShortcutsHaveNoDesktopForm) {
    // A plain item, a submenu that holds a shortcut and a shortcut without a URL all yield no
    // action. The result is then entirely empty, without an "Actions=" line.
    MenuItem plain;
    plain.title = "Preferences";
    plain.id = "preferences";
    const MenuModel entries{plain, MenuSeparator{}, Submenu{"More", {shortcut("Inside", "ostrel://x")}, {}},
                            shortcut("Empty", "")};
    EXPECT_EQ(shortcuts::desktop_actions(entries, "ostrel"), "");
}

TEST(DesktopActions, ExecArgumentsAreQuotedOnlyWhenTheRulesAskForIt) {
    struct Case {
        std::string argument;
        std::string written;
    };
    // A dollar sign needs a backslash inside the quotes, and the string escape doubles it, so the
    // file holds two. A literal backslash doubles twice and ends up as four. A percent sign is
    // doubled but needs no quotes, whereas an empty argument needs them to be seen at all.
    for (const auto& [argument, written] : std::vector<Case>{
             {"/usr/local/bin/ostrel", "/usr/local/bin/ostrel"},
             {"a b", "\"a b\""},
             {"50%", "50%%"},
             {"$HOME", "\"\\\\$HOME\""},
             {"back\\slash", "\"back\\\\\\\\slash\""},
             {"", "\"\""},
         }) {
        SCOPED_TRACE(argument);
        EXPECT_EQ(shortcuts::desktop_exec_argument(argument), written);
        // Reading the written form back must give the one original argument.
        EXPECT_EQ(exec_arguments(written), std::vector<std::string>{argument});
    }
}

} // namespace
} // namespace kuv
