#pragma once

#include <string>

namespace norvash {

struct LocalNotification;
struct NotificationChannel;

// The local notification service of the device and its runtime permission check. The desktop
// one (DesktopNotificationService) is used unless another is set. No call reports failure to
// the caller and none throws: a notification that cannot be shown is logged and dropped.
class NotificationService {
public:
    virtual ~NotificationService() = default;

    // Creates the channel, or renews it with these settings.
    virtual void RegisterChannel(const NotificationChannel& channel) = 0;
    virtual bool IsPermissionGranted(const std::string& permission) = 0;
    // Asks the user for the permission; the answer is not awaited.
    virtual void RequestPermission(const std::string& permission) = 0;
    // Shows the notification at its fire time, or at once when that has come.
    virtual void Send(const LocalNotification& notification) = 0;

    static NotificationService& Instance();
    // Another service (a test's, a platform's); none goes back to the desktop one.
    static void SetInstance(NotificationService* service) { instance_ = service; }

private:
    static inline NotificationService* instance_ = nullptr;
};

} // namespace norvash
