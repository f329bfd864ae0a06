/*
 * Tests LibnotifyDisplay against a session bus that cannot be reached and against a real one. The
 * real one exists only in a child process: RealSessionBus runs this binary again under
 * dbus-run-session, with kOnBusVariable set and a filter for the LibnotifyDisplayOnBus test, then
 * judges the child's exit status and output. The variable decides which tests skip, which also
 * keeps the child from starting a child of its own. Inside the child, NotificationServer answers
 * D-Bus calls on its own thread while the test thread calls Show and waits for what arrived.
 */
#include "engine/services/LibnotifyDisplay.h"
#include "engine/core/Log.h"
#include "engine/services/NotificationChannel.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/ScopedEnv.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

namespace norvash {
namespace {

// The bus test runs this binary again inside its own session bus, with this variable set.
constexpr const char* kOnBusVariable = "NORVASH_TEST_ON_SESSION_BUS";

TEST(LibnotifyDisplayTest, WithoutSessionBusReturnsTheReasonAndLogsNothing)
{
    if (std::getenv(kOnBusVariable))
        GTEST_SKIP() << "runs outside the private session bus";
    // No socket exists at this path, so connecting fails even on a desktop that has a working
    // session bus.
    test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/norvash-test-bus");
    std::vector<std::string> lines;
    // Logging is switched on and captured, as otherwise an empty list of lines would prove
    // nothing.
    Log::SetEnabled(true);
    Log::SetSink([&](LogLevel, std::string_view line) { lines.emplace_back(line); });
    LibnotifyDisplay display;
    std::optional<std::string> failure = display.Show({ .id = "norvash_channel" }, "title", "text");
    // The sink above refers to the local lines, so it is replaced before the first ASSERT, which
    // may leave the function.
    Log::SetSink([](LogLevel, std::string_view) {});
    Log::SetEnabled(false);
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->empty());
    EXPECT_TRUE(lines.empty()) << "it may run off the frame thread, which does not write the log";
}

// A notification service on the session bus that records the notifications it is sent, as a
// desktop's notification daemon would receive them.
class NotificationServer {
public:
    struct Received {
        std::string appName, summary, body, category;
        // Stays -1 when the notification carries no urgency hint of type byte, which tells a
        // missing hint from urgency 0.
        int urgency = -1;
    };

    NotificationServer()
    {
        // Started in the constructor's body because thread_ is the first member declared: started
        // in the initializer list, the thread could use ready_ and mutex_ before they are
        // constructed.
        thread_ = std::thread([this] { Run(); });
        // Run sets the promise after it has written loop_ and started_, so both can be read
        // without a lock once this wait is over.
        ready_.get_future().wait();
    }
    ~NotificationServer()
    {
        g_main_loop_quit(loop_);
        // The thread uses the members of this object until it ends, so it is joined before they
        // are destroyed.
        thread_.join();
    }
    bool Started() const { return started_; }

    // Returns a copy of the first notification and leaves it in the list, or nullopt after 10
    // seconds. The condition is tested before waiting, so a notification that came earlier is
    // found at once.
    std::optional<Received> WaitForOne()
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return !received_.empty(); }))
            return std::nullopt;
        return received_.front();
    }

private:
    // GDBus checks the arguments of incoming calls against this description before OnCall sees
    // them. The inputs of Notify must therefore agree with the format string that unpacks them
    // there.
    static constexpr const char* kInterface = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>)";

    // Static because GDBus takes a plain function pointer; self is the server that was passed at
    // registration. It runs on the server's thread, and every branch has to answer the invocation,
    // or the caller would wait until its call times out.
    static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
    {
        auto* server = static_cast<NotificationServer*>(self);
        std::string name = method;
        if (name == "Notify") {
            const gchar *app, *icon, *summary, *body;
            guint32 replaces;
            GVariant *actions, *hints;
            gint32 timeout;
            // "&s" lends pointers into parameters, so the strings are not freed, while "@" hands
            // out new references, which is why actions and hints are released below.
            g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions,
                &hints, &timeout);
            Received r { app, summary, body, "", -1 };
            const gchar* category = nullptr;
            // The category string points into hints, so it is copied into r before hints is
            // released.
            if (g_variant_lookup(hints, "category", "&s", &category))
                r.category = category;
            guchar urgency = 0;
            if (g_variant_lookup(hints, "urgency", "y", &urgency))
                r.urgency = urgency;
            g_variant_unref(actions);
            g_variant_unref(hints);
            {
                std::lock_guard lock(server->mutex_);
                server->received_.push_back(r);
            }
            server->changed_.notify_all();
            // Notify is declared to return one unsigned number, the id of the notification; 1
            // serves for all of them.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
        } else if (name == "GetCapabilities") {
            // "^as" reads the array up to its closing null pointer.
            const gchar* caps[] = { "body", nullptr };
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
        } else if (name == "GetServerInformation") {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "test", "norvash", "1", "1.2"));
        } else {
            // CloseNotification is left for this branch; it has no output arguments, so an empty
            // reply fits.
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    void Run()
    {
        // GDBus delivers calls in the context that is the thread's default when the object is
        // registered. It must be pushed before that, or OnCall would not run in this thread's
        // loop.
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        loop_ = g_main_loop_new(context, FALSE);
        GDBusConnection* connection = nullptr;
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterface, nullptr);
        if (gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            // Opens a connection of its own instead of the one that g_bus_get_sync shares within a
            // process. When opened by address, it needs both flags to authenticate as a client and
            // to register with the bus.
            connection = g_dbus_connection_new_for_address_sync(address,
                GDBusConnectionFlags(
                    G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
            g_free(address);
        }
        if (connection && info) {
            static const GDBusInterfaceVTable vtable = { &NotificationServer::OnCall, nullptr, nullptr, {} };
            g_dbus_connection_register_object(
                connection, "/org/freedesktop/Notifications", info->interfaces[0], &vtable, this, nullptr, nullptr);
            // The name is requested after the object is registered, so whoever finds the name can
            // already call it. A failed call or any other result leaves started_ false, which the
            // test reports through Started.
            GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            if (reply) {
                guint32 result = 0;
                g_variant_get(reply, "(u)", &result);
                started_ = result == 1; // the primary owner
                g_variant_unref(reply);
            }
        }
        // Reached on failure too, since the constructor would otherwise wait for ever.
        ready_.set_value();
        g_main_loop_run(loop_);
        if (connection)
            g_object_unref(connection);
        if (info)
            g_dbus_node_info_unref(info);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    std::thread thread_;
    std::promise<void> ready_;
    GMainLoop* loop_ = nullptr;
    bool started_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Received> received_;
};

TEST(LibnotifyDisplayOnBus, NotificationReachesTheSessionBusService)
{
    if (!std::getenv(kOnBusVariable))
        GTEST_SKIP() << "runs inside the private session bus of LibnotifyDisplayTest.RealSessionBus";
    NotificationServer server;
    ASSERT_TRUE(server.Started()) << "could not own org.freedesktop.Notifications";

    LibnotifyDisplay display;
    NotificationChannel channel { .id = "norvash_channel", .name = "Default Channel" };
    // The markup in the body must arrive unchanged. The channel's id travels as the category hint,
    // and its default importance becomes urgency 1.
    ASSERT_EQ(display.Show(channel, "Привет", "Body <b>text</b>"), std::nullopt);
    auto received = server.WaitForOne();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->appName, "Norvash");
    EXPECT_EQ(received->summary, "Привет");
    EXPECT_EQ(received->body, "Body <b>text</b>");
    EXPECT_EQ(received->category, "norvash_channel");
    EXPECT_EQ(received->urgency, 1) << "normal";
}

TEST(LibnotifyDisplayTest, RealSessionBus)
{
    if (std::getenv(kOnBusVariable))
        GTEST_SKIP() << "already on the private session bus";
    if (std::system("command -v dbus-run-session >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "dbus-run-session is not installed: no session bus can be started";
    // Gives the full path of the running binary, whatever the working directory and the name it
    // was started by.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The shell sets the variable for this one command, and the quotes keep a path with spaces
    // together. Standard error is merged in because the output is searched for messages below.
    std::string command = std::string(kOnBusVariable) + "=1 dbus-run-session -- '" + self
        + "' --gtest_filter=LibnotifyDisplayOnBus.* 2>&1";
    std::FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[4096];
    // Reads to the end before pclose, as a child that filled the pipe would block and never exit.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, child))
        output.append(buffer, n);
    int status = ::pclose(child);
    // Checked before the status: a bus that cannot start also ends the command with an error, but
    // says nothing about the display.
    if (output.find("Failed to start message bus") != std::string::npos)
        GTEST_SKIP() << "no session bus could be started here:\n" << output;
    EXPECT_EQ(status, 0) << output;
    // Status 0 alone is not enough, because a run whose only test was skipped, or whose filter
    // matched nothing, also ends with 0.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

} // namespace
} // namespace norvash
