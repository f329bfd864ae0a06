#include "engine/services/LibnotifyDisplay.h"

#include "engine/services/NotificationChannel.h"

#include <libnotify/notify.h>

#include <memory>

namespace norvash {

namespace {

// D-Bus carries only UTF-8; text from the game server might not be, and GLib refuses such text.
std::string ValidUtf8(const std::string& text)
{
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return text;
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

} // namespace

LibnotifyDisplay::LibnotifyDisplay(std::string applicationName)
    : applicationName_(std::move(applicationName))
{ }

std::optional<std::string> LibnotifyDisplay::Show(
    const NotificationChannel& channel, const std::string& title, const std::string& text)
{
    if (!notify_is_initted() && !notify_init(applicationName_.c_str()))
        return "libnotify could not start";
    // libnotify queues the service's signals (a notification closed) on GLib's default context,
    // which nothing else runs in this client; run what is queued so it does not pile up.
    while (g_main_context_iteration(nullptr, FALSE)) { }

    std::string summary = ValidUtf8(title);
    std::string body = ValidUtf8(text);
    std::unique_ptr<NotifyNotification, decltype(&g_object_unref)> notification(
        notify_notification_new(summary.c_str(), body.c_str(), nullptr), &g_object_unref);
    notify_notification_set_app_name(notification.get(), applicationName_.c_str());
    if (!channel.id.empty())
        notify_notification_set_category(notification.get(), ValidUtf8(channel.id).c_str());
    notify_notification_set_urgency(notification.get(),
        channel.importance < NotificationChannel::importanceDefault ? NOTIFY_URGENCY_LOW : NOTIFY_URGENCY_NORMAL);
    GError* error = nullptr;
    if (!notify_notification_show(notification.get(), &error)) {
        std::string reason = error && error->message ? error->message : "no notification service";
        g_clear_error(&error);
        return reason;
    }
    return std::nullopt;
}

} // namespace norvash
