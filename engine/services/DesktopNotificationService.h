#pragma once

#include "engine/loop/FramePlatform.h"
#include "engine/services/NotificationChannel.h"
#include "engine/services/NotificationService.h"

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace norvash {

class NotificationDisplay;
class ServiceWorker;

// A notification with its channel, due at its fire time.
struct DueNotification {
    NotificationChannel channel;
    std::string title;
    std::string text;
    std::chrono::system_clock::time_point fireTime;

    bool operator==(const DueNotification&) const = default;
};

// Local notifications on a desktop. A desktop has no notification permission, so the check
// always finds it granted. A notification whose fire time has come is shown at once; a later
// one waits on the frame loop's real-time clock and is shown in the first frame at or after its
// time while the client runs. Those still waiting when the client ends are handed over
// (TakePending, NotificationHandOver), as a phone's service shows them after the app is gone.
class DesktopNotificationService final : public NotificationService, public FrameService {
public:
    // The service that shows through libnotify, on the service worker (a D-Bus call may block).
    static DesktopNotificationService& Default();
    // The default service if it has been made; none otherwise.
    static DesktopNotificationService* DefaultIfMade() { return default_; }

    // Shows through display: on worker when one is given, else at once on the calling thread,
    // logging the reason when it could not.
    explicit DesktopNotificationService(std::unique_ptr<NotificationDisplay> display, ServiceWorker* worker = nullptr);
    ~DesktopNotificationService() override;

    void RegisterChannel(const NotificationChannel& channel) override;
    bool IsPermissionGranted(const std::string&) override { return true; }
    void RequestPermission(const std::string&) override { }
    void Send(const LocalNotification& notification) override;

    void OnFrameStart() override;

    // Notifications waiting for their time.
    size_t PendingCount() const { return pending_.size(); }
    // Takes the notifications still waiting, in the order they fall due, with their channels.
    std::vector<DueNotification> TakePending();

private:
    struct Pending {
        double due; // on the real-time clock
        std::chrono::system_clock::time_point fireTime;
        std::string channelId;
        std::string title;
        std::string text;
    };
    NotificationChannel ChannelOf(const std::string& channelId) const;
    void Show(const std::string& channelId, const std::string& title, const std::string& text);

    std::shared_ptr<NotificationDisplay> display_;
    ServiceWorker* worker_;
    std::map<std::string, NotificationChannel, std::less<>> channels_;
    std::vector<Pending> pending_;

    // Made at first use and never freed, so that no order of destruction at exit can reach
    // the frame loop after it is gone.
    static inline DesktopNotificationService* default_ = nullptr;
};

} // namespace norvash
