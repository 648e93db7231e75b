#include <ostrel/views/servers_page.hpp>

#include "views/message_text.hpp"

#include <ostrel/accounts/accounts.hpp>

#include <kuv/base/secret.hpp>
#include <kuv/pieces/button.hpp>
#include <kuv/pieces/card.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/labeled.hpp>
#include <kuv/pieces/list.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/scroll.hpp>
#include <kuv/reactive/owner.hpp>

#include <string>

namespace ostrel {
namespace {

struct ConnectForm {
    kuv::Owner page;
    kuv::Signal<std::string> url;
    kuv::Signal<std::string> username;
    // The field's cell keeps the typed password as a secret, wiped when replaced.
    kuv::Signal<kuv::Secret> password;
};

// The password field shows and writes the secret's text.
kuv::Binding<std::string> password_binding(kuv::Signal<kuv::Secret> password) {
    const auto text_of = [](const kuv::Secret& secret) { return std::string(secret.as_text().value_or("")); };
    return {[password, text_of] { return text_of(password.get()); },
            [password, text_of] { return text_of(password.get_untracked()); },
            [password](std::string typed) {
                password.set(kuv::Secret::from_text(typed));
                kuv::wipe_string(typed);
            }};
}

kuv::Flag idle(const Scene& scene) {
    return [scene] { return !scene.syncing.get(); };
}

// The password stays in its field until the server is connected, so a
// refused connection can be tried again without typing it anew; then it
// leaves the field, unless another was typed meanwhile. Leaving the page
// wipes it with the page's signals.
void connect(const Scene& scene, const ConnectForm& form) {
    const kuv::Secret typed = form.password.get_untracked();
    (void)server_url_check(scene, form.url.get_untracked(), form.username.get_untracked(), typed,
                           [page = form.page, password = form.password, typed] {
                               if (!kuv::owner_is_alive(page)) return;
                               if (password.get_untracked().view() == typed.view()) password.set(kuv::Secret());
                           });
}

kuv::AnyPieceBox connect_section(const Scene& scene, const ConnectForm& form) {
    return kuv::erase(kuv::section(
        kuv::group(kuv::label(message_text("server_intro")).wrap(),
                   // A form, so the three fields line up after the widest title.
                   kuv::form(kuv::group(
                       kuv::labeled(message_text("server_url"), kuv::TextField::of(form.url) | kuv::id("server_url")),
                       kuv::labeled(message_text("username"), kuv::TextField::of(form.username) | kuv::id("server_user")),
                       kuv::labeled(message_text("password"), kuv::TextField(password_binding(form.password)).secure()
                                                                  | kuv::id("server_password")))),
                   kuv::button(message_text("connect"), [scene, form] { connect(scene, form); }, idle(scene))
                           .style(kuv::ButtonAppearance::Suggested)
                       | kuv::id("connect")),
        message_text("connect_server")));
}

kuv::AnyPieceBox server_row(const Scene& scene, kuv::RowSignals<ServerEntry, std::string> row) {
    const auto entry = row.item;
    // A stack, so a long address never squeezes the user name or the button.
    return kuv::erase(kuv::column(kuv::label([entry] { return entry.get().first; }),
                                  kuv::label([entry] { return entry.get().second; }),
                                  kuv::button(message_text("disconnect"),
                                              [scene, entry] {
                                                  const auto [url, username] = entry.get_untracked();
                                                  remove_server(scene, url, username);
                                              },
                                              idle(scene))));
}

kuv::AnyPieceBox servers_section(const Scene& scene) {
    using Rows = kuv::List<ServerEntry, std::string>;
    auto rows = Rows(kuv::ListSource<ServerEntry, std::string>([scene] { return scene.servers.get(); },
                                                               [](const ServerEntry& entry) { return entry.first; }),
                     [scene](kuv::RowSignals<ServerEntry, std::string> row) { return server_row(scene, std::move(row)); })
                    .empty([] {
                        // The row that stands in for servers reads as its message.
                        return kuv::erase(kuv::label(message_text("no_servers")).wrap().dim() | kuv::padding(12.0)
                                          | kuv::fill(kuv::FillAxis::Horizontal)
                                          | kuv::accessibility_label(message_text("no_servers")));
                    });
    auto sync_now = kuv::button(message_text("sync_now"), [scene] { start_sync(scene); },
                                [scene] { return !scene.syncing.get() && !scene.servers.get().empty(); })
                    | kuv::id("sync_now");
    return kuv::erase(kuv::section(
        // Filling the width: a list is as wide as its rows only once it has
        // laid them out, and at no width it lays out none.
        kuv::group(std::move(rows) | kuv::accessibility_label(message_text("servers")) | kuv::fill(kuv::FillAxis::Horizontal),
                   std::move(sync_now),
                   kuv::label([scene] { return scene.sync_status.get(); }).wrap()),
        message_text("servers")));
}

} // namespace

kuv::AnyPieceBox servers_page(const Scene& scene) {
    const kuv::Owner owner = kuv::current_owner();
    const ConnectForm form{owner, kuv::create_signal(owner, std::string()), kuv::create_signal(owner, std::string()),
                           kuv::create_signal(owner, kuv::Secret())};
    return kuv::erase(
        kuv::scroll(kuv::erase(kuv::column(connect_section(scene, form), servers_section(scene)) | kuv::padding(16.0))));
}

} // namespace ostrel
