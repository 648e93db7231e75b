/* A GDBus peer for the tests, with one role per run:
 *   gdbus_peer watcher ADDRESS
 *       owns org.kde.StatusNotifierWatcher and prints "registered SERVICE"
 *       for every RegisterStatusNotifierItem call;
 *   gdbus_peer silent ADDRESS
 *       owns dev.tamberly.Silent, whose method Hang on /Silent never answers;
 *   gdbus_peer big-endian ADDRESS DESTINATION
 *       calls dev.tamberly.Echo.Echo on DESTINATION's /Echo with a
 *       big-endian message and prints the reply's body.
 * Each role prints "ready" once it is set up. */
#include <gio/gio.h>
#include <stdio.h>
#include <string.h>

/* No out arguments are declared, so the reply to a registration is empty. GDBus checks incoming
   arguments against this XML, which is why the handler can unpack one string without testing the
   type. */
static const char watcher_xml[] =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
    "</interface></node>";

static const char silent_xml[] =
    "<node><interface name='dev.tamberly.Silent'><method name='Hang'/></interface></node>";

static void on_watcher_call(GDBusConnection* connection, const char* sender, const char* path, const char* interface,
                            const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                            gpointer data) {
    (void)connection, (void)sender, (void)path, (void)interface, (void)method, (void)data;
    const char* service = NULL;
    /* The "&s" form borrows the string from parameters, so service must not be freed and is valid
       only as long as parameters lives. */
    g_variant_get(parameters, "(&s)", &service);
    printf("registered %s\n", service);
    /* With stdout on a pipe, the line would sit in the buffer and the test reading it would wait,
       hence the flush after each print. */
    fflush(stdout);
    g_dbus_method_invocation_return_value(invocation, NULL);
}

static void on_silent_call(GDBusConnection* connection, const char* sender, const char* path, const char* interface,
                           const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                           gpointer data) {
    (void)connection, (void)sender, (void)path, (void)interface, (void)method, (void)parameters, (void)data;
    /* Keeping the invocation without answering it is the point. */
    g_object_ref(invocation);
}

/* Exports the object first and requests the name second, so a client that sees the name appear
   also finds the object. Failures return 1; after "ready" the main loop keeps the process serving. */
static int serve(GDBusConnection* connection, const char* xml, const char* path, const char* name,
                 GDBusInterfaceMethodCallFunc handler) {
    GError* error = NULL;
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, &error);
    /* The two NULL entries are the property getter and setter, which neither interface needs.
       GDBus copies the table, so a local variable is enough. */
    GDBusInterfaceVTable vtable = {handler, NULL, NULL, {0}};
    /* The short circuit keeps interfaces[0] from being read when the XML did not parse, and either
       failure leaves error set for the message. */
    if (!info || !g_dbus_connection_register_object(connection, path, info->interfaces[0], &vtable, NULL, NULL, &error)) {
        fprintf(stderr, "cannot export %s: %s\n", path, error->message);
        return 1;
    }
    /* Flag 4 asks the bus not to queue this connection behind a present owner; -1 selects the
       default timeout. */
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, NULL, &error);
    if (!reply) {
        fprintf(stderr, "cannot own %s: %s\n", name, error->message);
        return 1;
    }
    g_variant_unref(reply);
    /* Calls that arrive between this line and the loop are not lost: GDBus queues them on the main
       context until the loop runs. */
    printf("ready\n");
    fflush(stdout);
    /* Handlers are dispatched from this loop. Nothing quits it, so the peer serves until its
       process is ended. */
    g_main_loop_run(g_main_loop_new(NULL, FALSE));
    return 0;
}

static int call_big_endian(GDBusConnection* connection, const char* destination) {
    GError* error = NULL;
    GDBusMessage* call = g_dbus_message_new_method_call(destination, "/Echo", "dev.tamberly.Echo", "Echo");
    GVariantBuilder dict;
    g_variant_builder_init(&dict, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&dict, "{sv}", "answer", g_variant_new_int64(-42));
    g_variant_builder_add(&dict, "{sv}", "ratio", g_variant_new_double(0.5));
    /* The values expose wrong byte order, width or sign: 513 is 0x0201 and would come out as 258
       if its bytes were swapped, 4000000000 does not fit a signed 32-bit integer, and the next two
       do not fit 32 bits at all. Their casts matter because varargs are read at the width the
       format names. This call also consumes the dict builder. */
    g_dbus_message_set_body(call, g_variant_new("(ynqiuxtdsoga{sv}(bv))", 7, -2, 513, -70000, 4000000000u,
                                                (gint64)-5000000000, (guint64)9000000000u, 1.25, "grüße", "/a/b",
                                                "a{sv}", &dict, TRUE, g_variant_new_string("inner")));
    /* The body is held in host order and converted when the message is serialized, so the order
       has to be set before sending. */
    g_dbus_message_set_byte_order(call, G_DBUS_MESSAGE_BYTE_ORDER_BIG_ENDIAN);
    /* Printed before the call, so that a test waiting for "ready" finds the reply's body on the
       next line. */
    printf("ready\n");
    fflush(stdout);
    GDBusMessage* reply = g_dbus_connection_send_message_with_reply_sync(
        connection, call, G_DBUS_SEND_MESSAGE_FLAGS_NONE, 5000, NULL, NULL, &error);
    /* An error reply is still a non-NULL message; g_dbus_message_to_gerror returns TRUE for it and
       fills error, so both failures have a text to print. */
    if (!reply || g_dbus_message_to_gerror(reply, &error)) {
        fprintf(stderr, "call failed: %s\n", error->message);
        return 1;
    }
    gchar* text = g_variant_print(g_dbus_message_get_body(reply), TRUE);
    printf("%s\n", text);
    g_free(text);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    GError* error = NULL;
    /* The first flag runs the client side of the authentication, the second sends Hello, without
       which a bus gives no unique name and accepts no other calls. */
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        argv[2], G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION, NULL,
        NULL, &error);
    if (!connection) {
        fprintf(stderr, "cannot connect: %s\n", error->message);
        return 1;
    }
    if (strcmp(argv[1], "watcher") == 0)
        return serve(connection, watcher_xml, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher", on_watcher_call);
    if (strcmp(argv[1], "silent") == 0) return serve(connection, silent_xml, "/Silent", "dev.tamberly.Silent", on_silent_call);
    /* A missing destination falls through to exit status 2, like an unknown role. */
    if (strcmp(argv[1], "big-endian") == 0 && argc == 4) return call_big_endian(connection, argv[3]);
    return 2;
}
