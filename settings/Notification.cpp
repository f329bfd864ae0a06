/*
 * Registers the channel, asks for the permission if it is missing, then hands the service a
 * notification carrying that channel's id, so the channel is known by the time it is sent.
 */
#include "settings/Notification.h"

#include "engine/services/LocalNotification.h"
#include "engine/services/NotificationService.h"

#include <chrono>

namespace norvash {

NotificationChannel Notification::Channel()
{
    NotificationChannel channel;
    channel.id = channelId;
    channel.name = "Default Channel";
    channel.description = "Generic notifications";
    channel.importance = NotificationChannel::importanceDefault;
    return channel;
}

void Notification::show(const std::string& title, const std::string& text, int32_t time)
{
    NotificationService& service = NotificationService::Instance();
    service.RegisterChannel(Channel());
    if (!service.IsPermissionGranted(permission))
        service.RequestPermission(permission);
    LocalNotification notification;
    notification.title = title;
    notification.text = text;
    // A negative time gives a moment already past: -5 means five seconds ago.
    notification.fireTime = std::chrono::system_clock::now() + std::chrono::seconds(time);
    notification.channelId = channelId;
    service.Send(notification);
}

} // namespace norvash
