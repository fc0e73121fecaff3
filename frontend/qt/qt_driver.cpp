// The Qt UI driver.
#include "frontend/qt/qt_driver.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "frontend/qt/qt_window.h"
#include "platform/localization.h"
#include "platform/main_queue.h"
#include "platform/status.h"

namespace vl {

namespace {

QString Q(const std::string &text) {
    return QString::fromStdString(text);
}

// A modal window's dialog: the close box and Escape close the headless
// window, which ends its session unless its code stopped it first.
class ModalDialog : public QDialog {
  public:
    ModalDialog(Window &window, QWidget *parent) : QDialog(parent), window_(window) {}
    void reject() override { window_.close(); }

  private:
    Window &window_;
};

bool IsCancel(const std::string &title) {
    return title == "Cancel" || title == Tr("Cancel");
}

} // namespace

QtDriver::QtDriver() {
    // Before the loop sleeps, see whether the code stopped the innermost
    // modal session (stopModal only sets a flag).
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, qApp,
                         [this] { checkStop(); });
    // Work from worker threads (directory searches) runs on this thread.
    vl::SetMainThreadWaker([] {
        QMetaObject::invokeMethod(
            qApp, [] { vl::RunPostedTasks(); }, Qt::QueuedConnection);
    });
    // Quitting the application closes every running modal window.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [this] {
        for (Session &s : sessions_)
            s.window->close();
    });
}

QtDriver::~QtDriver() {
    vl::SetMainThreadWaker({});
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        QObject::disconnect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, qApp, nullptr);
    QObject::disconnect(qApp, &QCoreApplication::aboutToQuit, qApp, nullptr);
    delete helpViewer_.data();
}

QWidget *QtDriver::topWindow() const {
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return sessions_.empty() ? mainWindow_ : sessions_.back().mirror->window();
}

QtWindow *QtDriver::currentWindow() const {
    return sessions_.empty() ? nullptr : sessions_.back().mirror;
}

QTextBrowser *QtDriver::helpViewer() const {
    return helpViewer_.data();
}

void QtDriver::checkStop() {
    if (!sessions_.empty() && sessions_.back().window->modalStopRequested())
        sessions_.back().loop->exit();
}

int QtDriver::runModal(Window &window) {
    ModalDialog dialog(window, topWindow());
    dialog.setWindowTitle(Q(window.title()));
    dialog.setWindowModality(Qt::ApplicationModal);
    auto *mirror = new QtWindow(window, &dialog);
    // The window grows with the dialog; its designed size is the least.
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mirror);
    dialog.setSizeGripEnabled(true);
    dialog.resize(mirror->designedSize());

    QEventLoop loop;
    sessions_.push_back({&window, mirror, &loop});
    window.beginModalSession();
    dialog.show();
    if (showHook_)
        showHook_(dialog, window.name());
    while (!window.modalStopRequested())
        loop.exec();
    sessions_.pop_back();
    dialog.hide();
    delete mirror; // gives the headless window its observer back
    return window.endModalSession();
}

int QtDriver::runAlert(const Alert &alert) {
    QMessageBox box(topWindow());
    box.setWindowTitle(Q(alert.title));
    box.setText(Q(alert.message));
    box.setInformativeText(Q(alert.informativeText));
    box.setTextFormat(Qt::PlainText);
    QPixmap icon;
    if (!alert.iconPath.empty() && icon.load(Q(alert.iconPath)))
        box.setIconPixmap(icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        box.setIcon(alert.style == AlertStyle::critical        ? QMessageBox::Critical
                    : alert.style == AlertStyle::informational ? QMessageBox::Information
                    : alert.style == AlertStyle::question      ? QMessageBox::Question
                                                               : QMessageBox::Warning);
    // The first button is the default (Return), "Cancel" (or a lone button)
    // answers Escape; the platform places them as in its other dialogs.
    std::vector<std::string> titles = alert.buttons;
    if (titles.empty())
        titles.push_back("OK");
    int escape = alert.escapeButton < int(titles.size()) ? alert.escapeButton : -1;
    if (escape < 0 && titles.size() == 1)
        escape = 0;
    for (size_t i = 0; escape < 0 && i < titles.size(); ++i)
        if (IsCancel(titles[i]))
            escape = static_cast<int>(i);
    std::vector<QPushButton *> buttons;
    for (size_t i = 0; i < titles.size(); ++i)
        buttons.push_back(box.addButton(Q(titles[i]), i == 0 ? QMessageBox::AcceptRole
                                                      : int(i) == escape
                                                          ? QMessageBox::RejectRole
                                                          : QMessageBox::ActionRole));
    box.setDefaultButton(buttons.front());
    if (escape >= 0)
        box.setEscapeButton(buttons[escape]);
    if (showHook_)
        showHook_(box, "alert");
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return static_cast<int>(i);
    return escape >= 0 ? escape : kAlertFirstButton;
}

std::optional<std::string> QtDriver::runFilePanel(const FilePanel &panel) {
    QFileDialog dialog(topWindow(), Q(panel.title), Q(panel.directory));
    // Qt's own dialog everywhere: the same on every desktop and in tests.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    bool save = panel.kind == FilePanel::Kind::save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!panel.allowedFileTypes.empty()) {
        QStringList patterns;
        for (const std::string &type : panel.allowedFileTypes)
            patterns << "*." + Q(type);
        dialog.setNameFilter(patterns.join(' '));
    }
    if (!panel.prompt.empty())
        dialog.setLabelText(QFileDialog::Accept, Q(panel.prompt));
    if (!panel.nameFieldLabel.empty())
        dialog.setLabelText(QFileDialog::FileName, Q(panel.nameFieldLabel));
    if (save && !panel.nameFieldValue.empty())
        dialog.selectFile(Q(panel.nameFieldValue));
    if (showHook_)
        showHook_(dialog, save ? "savePanel" : "openPanel");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    std::string path = dialog.selectedFiles().front().toStdString();
    // The open dialog's filter can be typed around; the types still hold.
    if (!save && !panel.allowedFileTypes.empty()) {
        std::string suffix = QFileInfo(Q(path)).suffix().toStdString();
        if (std::find(panel.allowedFileTypes.begin(), panel.allowedFileTypes.end(), suffix) ==
            panel.allowedFileTypes.end())
            return std::nullopt;
    }
    return path;
}

void QtDriver::beep() {
    ++beeps_;
    QApplication::beep();
}

int QtDriver::openHelpPage(const HelpRequest &request) {
    if (request.path.empty() || !QFileInfo::exists(Q(request.path)))
        return kFileNotFoundErr;
    // A viewer owned by the running modal window stays usable beside it.
    QWidget *owner = topWindow();
    if (!helpViewer_ || helpViewer_->parentWidget() != owner) {
        delete helpViewer_.data();
        helpViewer_ = new QTextBrowser(owner);
        helpViewer_->setWindowFlag(Qt::Window);
        helpViewer_->setAttribute(Qt::WA_DeleteOnClose);
        helpViewer_->setOpenExternalLinks(true); // web links go to the desktop's browser
        // On the screen of its owner, wholly: beside it where there is room.
        QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
        QSize size = QSize(640, 480).boundedTo(area.size());
        QPoint at = owner ? owner->frameGeometry().topRight() + QPoint(8, 0) : area.topLeft();
        at.setX(std::clamp(at.x(), area.left(), area.right() + 1 - size.width()));
        at.setY(std::clamp(at.y(), area.top(), area.bottom() + 1 - size.height()));
        helpViewer_->setGeometry(QRect(at, size));
    }
    QUrl url = QUrl::fromLocalFile(Q(request.path));
    if (!request.anchor.empty())
        url.setFragment(Q(request.anchor));
    helpViewer_->setWindowTitle(Q(request.bookName));
    helpViewer_->setSource(url);
    helpViewer_->show();
    helpViewer_->raise();
    if (showHook_)
        showHook_(*helpViewer_, "help");
    return kNoErr;
}

} // namespace vl
