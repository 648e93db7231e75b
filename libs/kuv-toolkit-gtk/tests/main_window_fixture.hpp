// The shell's main window for a registered application, with a native tree
// mounted in its content and the window mapped: the start of the tests that
// open further windows beside it.
#pragma once

#include "app_fixture.hpp"

#include "../src/lib/toolkit_state.hpp"
#include "../src/shell/main_window.hpp"

#include <kuv/toolkit-gtk/native_tree.hpp>

#include <memory>

namespace kuv::gtk::testing {

class MainWindowTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        detail::toolkit_state().application = WeakRef<GApplication>(G_APPLICATION(application));
        detail::StartData start{AppConfig{}, [&](const MountRequest& request) {
                                    main_window = request.window;
                                    tree = std::make_unique<NativeTree>();
                                    main_root = tree->mount_root(request.content_host, request.width,
                                                                 request.content_height);
                                }};
        detail::present_main_window(std::move(start), application);
        ASSERT_NE(main_window, nullptr);
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(main_window)); }));
    }
    void TearDown() override {
        tree.reset();
        gtk_window_destroy(main_window);
        detail::toolkit_state().application = {};
    }

    std::unique_ptr<NativeTree> tree;
    GtkWindow* main_window = nullptr;
    NodeId main_root;
};

} // namespace kuv::gtk::testing
