#include "engine/services/LibnotifyDisplay.h"

#include "engine/core/SharedLibrary.h"
#include "engine/services/NotificationChannel.h"

#include <libnotify/notify.h>

#include <memory>

namespace norvash {

namespace {

// The libnotify and GLib functions this display calls, taken from libnotify at run time (GLib's
// come from the libraries libnotify itself loads).
struct NotifyApi {
    decltype(&::notify_is_initted) is_initted;
    decltype(&::notify_init) init;
    decltype(&::notify_notification_new) notification_new;
    decltype(&::notify_notification_set_app_name) set_app_name;
    decltype(&::notify_notification_set_category) set_category;
    decltype(&::notify_notification_set_urgency) set_urgency;
    decltype(&::notify_notification_show) show;
    decltype(&::g_utf8_validate) utf8_validate;
    decltype(&::g_utf8_make_valid) utf8_make_valid;
    decltype(&::g_free) free;
    decltype(&::g_main_context_iteration) main_context_iteration;
    decltype(&::g_object_unref) object_unref;
    decltype(&::g_clear_error) clear_error;
};

// Opens libnotify and takes its functions; null with the reason when it cannot.
const NotifyApi* Load(const std::vector<std::string>& names, std::string& error)
{
    SharedLibrary library = SharedLibrary::Open(names);
    if (!library.IsOpen()) {
        error = "libnotify could not be loaded: " + library.Error();
        return nullptr;
    }
    auto api = std::make_unique<NotifyApi>();
    library.Bind(api->is_initted, "notify_is_initted");
    library.Bind(api->init, "notify_init");
    library.Bind(api->notification_new, "notify_notification_new");
    library.Bind(api->set_app_name, "notify_notification_set_app_name");
    library.Bind(api->set_category, "notify_notification_set_category");
    library.Bind(api->set_urgency, "notify_notification_set_urgency");
    library.Bind(api->show, "notify_notification_show");
    library.Bind(api->utf8_validate, "g_utf8_validate");
    library.Bind(api->utf8_make_valid, "g_utf8_make_valid");
    library.Bind(api->free, "g_free");
    library.Bind(api->main_context_iteration, "g_main_context_iteration");
    library.Bind(api->object_unref, "g_object_unref");
    library.Bind(api->clear_error, "g_clear_error");
    if (!library.Error().empty()) {
        error = "libnotify could not be used: " + library.Error();
        return nullptr;
    }
    return api.release();
}

OnDemandLibrary<NotifyApi>::Loader LoaderOf(std::vector<std::string> names)
{
    return [names = std::move(names)](std::string& error) { return Load(names, error); };
}

// Never freed: see OnDemandLibrary. A notification that cannot be shown reports the reason.
OnDemandLibrary<NotifyApi>& TheLibrary()
{
    static auto* library = new OnDemandLibrary<NotifyApi>(LoaderOf(LibnotifyDisplay::DefaultLibraryNames()));
    return *library;
}

// libnotify's functions, opening the library at the first call; null with the reason when it
// cannot be opened.
const NotifyApi* Api(std::string& error)
{
    return TheLibrary().Get(&error);
}

// D-Bus carries only UTF-8; text from the game server might not be, and GLib refuses such text.
std::string ValidUtf8(const NotifyApi& api, const std::string& text)
{
    if (api.utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return text;
    gchar* valid = api.utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(valid);
    api.free(valid);
    return result;
}

} // namespace

std::vector<std::string> LibnotifyDisplay::DefaultLibraryNames()
{
    return { NORVASH_LIBNOTIFY };
}

void LibnotifyDisplay::SetLibraryNames(std::vector<std::string> names)
{
    TheLibrary().Reset(LoaderOf(std::move(names)));
}

bool LibnotifyDisplay::LibraryOpened()
{
    return TheLibrary().IfReady() != nullptr;
}

LibnotifyDisplay::LibnotifyDisplay(std::string applicationName)
    : applicationName_(std::move(applicationName))
{ }

std::optional<std::string> LibnotifyDisplay::Show(
    const NotificationChannel& channel, const std::string& title, const std::string& text)
{
    std::string unavailable;
    const NotifyApi* api = Api(unavailable);
    if (!api)
        return unavailable;
    if (!api->is_initted() && !api->init(applicationName_.c_str()))
        return "libnotify could not start";
    // libnotify queues the service's signals (a notification closed) on GLib's default context,
    // which nothing else runs in this client; run what is queued so it does not pile up.
    while (api->main_context_iteration(nullptr, FALSE)) { }

    std::string summary = ValidUtf8(*api, title);
    std::string body = ValidUtf8(*api, text);
    std::unique_ptr<NotifyNotification, decltype(api->object_unref)> notification(
        api->notification_new(summary.c_str(), body.c_str(), nullptr), api->object_unref);
    api->set_app_name(notification.get(), applicationName_.c_str());
    if (!channel.id.empty())
        api->set_category(notification.get(), ValidUtf8(*api, channel.id).c_str());
    api->set_urgency(notification.get(),
        channel.importance < NotificationChannel::importanceDefault ? NOTIFY_URGENCY_LOW : NOTIFY_URGENCY_NORMAL);
    GError* error = nullptr;
    if (!api->show(notification.get(), &error)) {
        std::string reason = error && error->message ? error->message : "no notification service";
        api->clear_error(&error);
        return reason;
    }
    return std::nullopt;
}

} // namespace norvash
