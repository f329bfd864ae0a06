/*
 * Picks the service set through SetInstance, else the desktop default, anew at each call.
 */
#include "engine/services/NotificationService.h"

#include "engine/services/DesktopNotificationService.h"

namespace norvash {

NotificationService& NotificationService::Instance()
{
    if (instance_)
        return *instance_;
    return DesktopNotificationService::Default();
}

} // namespace norvash
