// A stand-in for the desktop's notification service on a test's private
// session bus: each Notify call is appended to the file named, one line
// "summary<TAB>body", and answered as the service does.
//   notification_recorder FILE
#include <QCoreApplication>
#include <QFile>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

namespace {

class Recorder : public QDBusVirtualObject {
  public:
    explicit Recorder(QString path) : path_(std::move(path)) {}
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &bus) override {
        QList<QVariant> args = message.arguments();
        if (message.member() == "Notify" && args.size() == 8) {
            QFile file(path_);
            if (file.open(QIODevice::Append))
                file.write((args[3].toString() + "\t" + args[4].toString() + "\n").toUtf8());
            bus.send(message.createReply(QVariant::fromValue(++count_)));
            return true;
        }
        if (message.member() == "GetCapabilities") {
            bus.send(message.createReply(QVariant::fromValue(QStringList{"body"})));
            return true;
        }
        return false;
    }

  private:
    QString path_;
    uint count_ = 0;
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    Recorder recorder(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject("/org/freedesktop/Notifications", &recorder) ||
        !bus.registerService("org.freedesktop.Notifications"))
        return 1;
    return app.exec();
}
