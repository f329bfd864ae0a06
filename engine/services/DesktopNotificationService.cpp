/*
 * Shows a notification at once when its time has come and otherwise keeps it in pending_ until a
 * frame reaches that time. Send joins the frame loop when something has to wait, and OnFrameStart
 * leaves it once nothing does. Show calls the display directly or posts the call to the worker,
 * and TakePending empties the queue into the caller's hands.
 */
#include "engine/services/DesktopNotificationService.h"

#include "engine/core/Log.h"
#include "engine/loop/FrameLoop.h"
#include "engine/loop/Time.h"
#include "engine/services/LibnotifyDisplay.h"
#include "engine/services/LocalNotification.h"
#include "engine/services/ServiceWorker.h"

#include <algorithm>

namespace norvash {

DesktopNotificationService& DesktopNotificationService::Default()
{
    if (!default_)
        default_ = new DesktopNotificationService(std::make_unique<LibnotifyDisplay>(), &ServiceWorker::Instance());
    return *default_;
}

DesktopNotificationService::DesktopNotificationService(
    std::unique_ptr<NotificationDisplay> display, ServiceWorker* worker)
    : display_(std::move(display))
    , worker_(worker)
{ }

DesktopNotificationService::~DesktopNotificationService()
{
    FrameLoop::RemoveService(this);
}

void DesktopNotificationService::RegisterChannel(const NotificationChannel& channel)
{
    // Registering an id again replaces its channel, also for notifications already waiting, since
    // they keep only the id.
    channels_.insert_or_assign(channel.id, channel);
}

void DesktopNotificationService::Send(const LocalNotification& notification)
{
    using namespace std::chrono;
    double delay = duration<double>(notification.fireTime - system_clock::now()).count();
    if (delay <= 0) {
        Show(notification.channelId, notification.title, notification.text);
        return;
    }
    // A fire time 90 seconds ahead, sent when the real-time clock reads 10, is due at 100. The
    // fire time is kept as well because it decides the order of showing.
    pending_.push_back({ Time::RealTime() + delay, notification.fireTime, notification.channelId, notification.title,
        notification.text });
    // In the frame loop while something waits to be shown.
    FrameLoop::AddService(this);
}

void DesktopNotificationService::OnFrameStart()
{
    if (pending_.empty())
        return;
    double now = Time::RealTime();
    // Those due are shown in the order of the fire times asked for, those of one time in the
    // order sent.
    std::vector<Pending> due;
    // Due entries leave pending_ before the first is shown, so showing never happens in the middle
    // of this walk.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->due <= now) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    std::stable_sort(
        due.begin(), due.end(), [](const Pending& a, const Pending& b) { return a.fireTime < b.fireTime; });
    for (const Pending& p : due)
        Show(p.channelId, p.title, p.text);
    if (pending_.empty())
        FrameLoop::RemoveService(this);
}

std::vector<DueNotification> DesktopNotificationService::TakePending()
{
    std::stable_sort(
        pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) { return a.fireTime < b.fireTime; });
    std::vector<DueNotification> taken;
    // The channel is looked up now and copied in, so the result can be used without this service.
    for (Pending& p : pending_)
        taken.push_back({ ChannelOf(p.channelId), std::move(p.title), std::move(p.text), p.fireTime });
    pending_.clear();
    FrameLoop::RemoveService(this);
    return taken;
}

NotificationChannel DesktopNotificationService::ChannelOf(const std::string& channelId) const
{
    auto it = channels_.find(channelId);
    if (it != channels_.end())
        return it->second;
    // An id that was never registered still gets a channel, with just the id set, so the
    // notification is not dropped.
    NotificationChannel channel;
    channel.id = channelId;
    return channel;
}

void DesktopNotificationService::Show(const std::string& channelId, const std::string& title, const std::string& text)
{
    NotificationChannel channel = ChannelOf(channelId);
    if (!worker_) {
        if (auto failure = display_->Show(channel, title, text))
            Log::Error("Notification not shown: " + *failure);
        return;
    }
    // The task shares ownership of the display and holds its own channel and texts, so it can run
    // even after this service is destroyed. A failure is returned as a line for the worker instead
    // of being logged inside the task.
    worker_->Post([display = display_, channel = std::move(channel), title, text] {
        std::vector<ServiceWorker::Line> lines;
        if (auto failure = display->Show(channel, title, text))
            lines.push_back({ LogLevel::Error, "Notification not shown: " + *failure });
        return lines;
    });
}

} // namespace norvash
