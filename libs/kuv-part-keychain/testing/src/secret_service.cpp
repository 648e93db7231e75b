/*
 * Brings up a private D-Bus session bus and a gnome-keyring daemon for tests, all inside a
 * temporary directory. The constructor writes the bus configuration, starts the bus, reads back
 * its address, publishes it in the environment and only then starts the keyring, as each step
 * needs the one before. Members are destroyed in reverse order: the keyring goes before the bus,
 * and the directory both use goes last.
 */
#include <kuv/part-keychain/testing/secret_service.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

// GLib, GObject and libsecret keep process-lifetime allocations (type
// system, bus connection) that leak checking would report. Every test that
// starts the service links this file, and these suppressions with it.
extern "C" const char* __lsan_default_suppressions() {
    // The LeakSanitizer runtime finds this function by its C name; each line of the text is one
    // suppression.
    return "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\nleak:libsecret-1.so\n";
}

namespace kuv::keychain::testing {

using kuv::testing::ChildProcess;
using namespace std::chrono_literals;

SecretService::SecretService() {
    auto dir = m_dir.path();
    std::filesystem::create_directories(dir / "home");
    std::filesystem::create_directories(dir / "run");
    // Mode 0700, which the XDG rules demand of a runtime directory.
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // dbus-daemon reads it. With unix:dir= the daemon picks the socket name itself, which is why
    // the address has to be read from its output.
    std::ofstream(dir / "bus.conf") << "<busconfig><type>session</type><listen>unix:dir=" << dir.string()
                                    << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                       "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                       "<allow own=\"*\"/>"
                                       "</policy></busconfig>";
    m_bus.emplace(ChildProcess::start(
        {"dbus-daemon", "--nofork", "--print-address=1", "--config-file=" + (dir / "bus.conf").string()}));
    auto address = m_bus->read_line(20s);
    if (!address) throw std::runtime_error("dbus-daemon gave no address");
    m_address = *address;
    // Must precede start_keyring: the gdbus commands there and in call() are given no address and
    // find the bus through this variable.
    m_env.set("DBUS_SESSION_BUS_ADDRESS", m_address);
    start_keyring();
}

void SecretService::start_keyring() {
    auto dir = m_dir.path();
    // The daemon reads the unlock password from standard input. Home, password and bus address are
    // the same on each start, so a restarted keyring finds its earlier data.
    m_keyring.emplace(ChildProcess::start(
        {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
        {.env = {"HOME=" + (dir / "home").string(), "XDG_RUNTIME_DIR=" + (dir / "run").string(),
                 "XDG_DATA_HOME=" + (dir / "home/data").string(), "DBUS_SESSION_BUS_ADDRESS=" + m_address},
         .stdin_text = "keyring-test-password"}));
    // Starting the process does not mean the service is ready, so this waits for its bus name.
    // gdbus gives up after 20 seconds, inside the 30 allowed for the process.
    auto waited = ChildProcess::start({"gdbus", "wait", "--session", "--timeout", "20", "org.freedesktop.secrets"});
    if (waited.wait(30s) != 0) throw std::runtime_error("the keyring did not appear on the bus");
}

// The bus and the directory stay, so start_keyring can be called again afterwards.
void SecretService::stop_keyring() { m_keyring.reset(); }

bool SecretService::call(std::vector<std::string> arguments) {
    std::vector<std::string> argv = {"gdbus", "call", "--session", "--dest", "org.freedesktop.secrets"};
    // The caller's arguments follow the destination, so they supply the object path, the method
    // and its parameters.
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto call = ChildProcess::start(argv);
    return call.wait(20s) == 0;
}

}  // namespace kuv::keychain::testing
