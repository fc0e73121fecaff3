/*
 * Sends one Notify call to the freedesktop notification service on the session bus and waits up to
 * two seconds for the reply. No session bus gives false before any call is made.
 */
#include "frontend/qt/desktop_notification.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

namespace vl {

bool ShowDesktopNotification(const std::string &summary, const std::string &body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // A plain call, without introspecting the service first.
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                       "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    call << QStringLiteral("vlfax") << 0u << QStringLiteral("vlfax")
         << QString::fromStdString(summary) << QString::fromStdString(body) << QStringList()
         << QVariantMap() << -1;
    // Only a normal reply counts; an error reply, a missing service or the two-second timeout all
    // give false.
    return bus.call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}

} // namespace vl
