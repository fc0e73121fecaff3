/*
 * Subscribes to the print system's job notifications on the system bus and hands them over in
 * batches. listen() connects a Receiver's slot to the three job signals, and the Receiver keeps
 * the queue name, job id and state from each one. wait() runs a local event loop until the
 * timeout, 50 ms after the first signal arrives, or until the stop flag is set. The destructor
 * disconnects the same signals.
 */
#include "frontend/qt/scheduler_signals.h"

#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

namespace vl {

namespace {

// The destructor disconnects the same path, interface and members that listen() connects, so both
// rely on these.
const char *const kPath = "/org/cups/cupsd/Notifier";
const char *const kInterface = "org.cups.cupsd.Notifier";
const char *const kMembers[] = {"JobCreated", "JobState", "JobCompleted"};

} // namespace

// Lives in the thread that listens: the bus's signals are queued to it and
// taken in wait()'s event loop.
class SchedulerSignals::Receiver : public QObject {
    Q_OBJECT
  public:
    std::vector<SchedulerSignal> received;
    std::function<void()> first; // called when the first one comes

  public slots:
    void take(const QDBusMessage &message) {
        // text, printer-uri, printer-name, printer-state, printer-state-reasons,
        // printer-is-accepting-jobs, job-id, job-state, job-state-reasons,
        // job-name, job-impressions-completed
        QList<QVariant> args = message.arguments();
        // Signals with fewer than eight arguments are dropped without ending a wait, since the job
        // state is at index 7.
        if (args.size() < 8)
            return;
        // Only the signal that makes the list non-empty calls first, so the 50 ms grace is
        // scheduled once per wait.
        if (received.empty() && first)
            first();
        received.push_back({.queue = args[2].toString().toStdString(),
                            .job = int(args[6].toUInt()),
                            .state = int(args[7].toUInt())});
    }
};

SchedulerSignals::SchedulerSignals() = default;

SchedulerSignals::~SchedulerSignals() {
    if (receiver_)
        for (const char *member : kMembers)
            QDBusConnection::systemBus().disconnect({}, kPath, kInterface, member, receiver_.get(),
                                                    SLOT(take(QDBusMessage)));
}

bool SchedulerSignals::listen(std::string *error) {
    if (!QCoreApplication::instance()) {
        *error = "no Qt application for D-Bus";
        return false;
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        *error = "no system bus: " + bus.lastError().message().toStdString();
        return false;
    }
    receiver_ = std::make_unique<Receiver>();
    for (const char *member : kMembers)
        if (!bus.connect({}, kPath, kInterface, member, receiver_.get(),
                         SLOT(take(QDBusMessage)))) {
            *error = "the system bus refuses to pass the print system's signals";
            // On the first refusal the receiver is dropped, so wait() returns nothing and the
            // destructor skips the disconnect.
            receiver_.reset();
            return false;
        }
    return true;
}

std::vector<SchedulerSignal> SchedulerSignals::wait(int seconds,
                                                    const volatile sig_atomic_t *stop) {
    if (!receiver_)
        return {};
    // Signals already queued are returned at once without running the loop.
    if (receiver_->received.empty()) {
        QEventLoop loop;
        QTimer::singleShot(std::chrono::seconds(seconds), &loop, &QEventLoop::quit);
        // 50 ms more for the signals that come with the first.
        receiver_->first = [&loop] { QTimer::singleShot(50, &loop, &QEventLoop::quit); };
        QTimer stopping;
        QObject::connect(&stopping, &QTimer::timeout, &loop, [&] {
            if (stop && *stop)
                loop.quit();
        });
        // The flag is polled every 100 ms, so a wait ends about that long after the flag is set.
        if (stop)
            stopping.start(100);
        loop.exec();
        receiver_->first = nullptr;
    }
    std::vector<SchedulerSignal> taken;
    // Swapping hands over the batch and leaves the receiver's list empty for the next wait.
    taken.swap(receiver_->received);
    return taken;
}

} // namespace vl

#include "scheduler_signals.moc"
