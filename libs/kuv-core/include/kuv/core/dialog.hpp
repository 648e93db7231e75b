// The question a piece asks the user (an alert, a text prompt, a file
// chooser) and the answer that comes back. The same records travel to the
// tree, into the pending-presentation table and to automation scripts: the
// answer arrives as a `DialogAnswered` event, and a question withdrawn with
// `WindowTree::cancel_dialog` is answered `Dismissed`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kuv {

enum class ButtonRole : std::uint8_t { Default = 0, Cancel = 1, Destructive = 2 };

struct DialogButton {
    std::string label;
    ButtonRole role = ButtonRole::Default;
    friend bool operator==(const DialogButton&, const DialogButton&) = default;
};

struct AlertRequest {
    std::string title;
    std::optional<std::string> message;
    std::vector<DialogButton> buttons;
    std::uint8_t option = 0;  // read by the renderer only
    friend bool operator==(const AlertRequest&, const AlertRequest&) = default;
};

struct PromptRequest {
    std::string title;
    std::string placeholder;
    std::string initial_text;
    std::string confirm_label;
    std::string cancel_label;
    std::optional<std::string> message;
    friend bool operator==(const PromptRequest&, const PromptRequest&) = default;
};

struct OpenFileRequest {
    std::string title;
    std::vector<std::string> extensions;
    bool multiple = false;
    friend bool operator==(const OpenFileRequest&, const OpenFileRequest&) = default;
};

struct OpenFolderRequest {
    std::string title;
    friend bool operator==(const OpenFolderRequest&, const OpenFolderRequest&) = default;
};

struct SaveFileRequest {
    std::string title;
    std::string initial_name;
    std::string extra;  // read by the renderer only
    std::vector<std::string> extensions;
    friend bool operator==(const SaveFileRequest&, const SaveFileRequest&) = default;
};

using DialogRequest = std::variant<AlertRequest, PromptRequest, OpenFileRequest, OpenFolderRequest, SaveFileRequest>;

namespace dialog_result {
struct Response {
    std::int64_t index = 0;  // position of the chosen button
    friend bool operator==(const Response&, const Response&) = default;
};
struct Text {
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
};
struct Files {
    std::vector<std::string> paths;
    friend bool operator==(const Files&, const Files&) = default;
};
struct Dismissed {
    friend bool operator==(const Dismissed&, const Dismissed&) = default;
};
} // namespace dialog_result

// Variant order is fixed: Response 0, Text 1, Files 2, Dismissed 3.
using DialogResult =
    std::variant<dialog_result::Response, dialog_result::Text, dialog_result::Files, dialog_result::Dismissed>;

} // namespace kuv
