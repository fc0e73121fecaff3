/*
 * Builds the cover page tab from a checkbox, a subject line, a message box and five sender fields.
 * The sender rows come from one table of label, CoverSender member and length limit, so the
 * constructor, restoreDefaults and settings all walk the same rows in the same order. The
 * constructor ends by calling restoreDefaults, so the tab starts with the cover off, its fields
 * disabled and the saved sender details filled in.
 */
#include "frontend/qt/cover_panel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/localization.h"

namespace vl {
namespace {

QString Q(const std::string &text) {
    return QString::fromStdString(text);
}

// label            field of CoverSender     longest text
const struct {
    const char *label;
    // A pointer to a CoverSender member, so one loop can copy each row both ways without naming
    // the fields.
    std::string CoverSender::*field;
    int maxLength;
} kSenderRows[] = {
    {TrLater("Your name:"), &CoverSender::name, 128},
    {TrLater("Company:"), &CoverSender::company, 128},
    {TrLater("Your fax number:"), &CoverSender::fax, 64},
    {TrLater("Your phone number:"), &CoverSender::phone, 64},
    {TrLater("Your e-mail address:"), &CoverSender::email, 128},
};

} // namespace

CoverPanel::CoverPanel(QWidget *parent) : QWidget(parent) {
    setObjectName("CoverPanel");
    auto *layout = new QVBoxLayout(this);
    on_ = new QCheckBox(Q(Tr("Send a cover page first")), this);
    layout->addWidget(on_);
    auto *form = new QFormLayout;
    subject_ = new QLineEdit(this);
    subject_->setMaxLength(128);
    form->addRow(Q(Tr("Subject:")), subject_);
    message_ = new QPlainTextEdit(this);
    message_->setTabChangesFocus(true);
    form->addRow(Q(Tr("Message:")), message_);
    // Five is the row count of kSenderRows; sender_[i] always pairs with row i.
    for (int i = 0; i < 5; ++i) {
        sender_[i] = new QLineEdit(this);
        sender_[i]->setMaxLength(kSenderRows[i].maxLength);
        form->addRow(Q(Tr(kSenderRows[i].label)), sender_[i]);
    }
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    restore_ = new QPushButton(Q(Tr("Restore Defaults")), this);
    buttons->addWidget(restore_);
    layout->addLayout(buttons);
    connect(on_, &QCheckBox::toggled, this, [this] { enableFields(); });
    connect(restore_, &QPushButton::clicked, this, [this] { restoreDefaults(); });
    restoreDefaults();
}

void CoverPanel::enableFields() {
    subject_->setEnabled(on_->isChecked());
    message_->setEnabled(on_->isChecked());
    for (QLineEdit *field : sender_)
        field->setEnabled(on_->isChecked());
}

void CoverPanel::restoreDefaults() {
    on_->setChecked(false);
    subject_->clear();
    message_->clear();
    // The sender fields are refilled from the saved preferences, not left with what was typed
    // before.
    const CoverSender sender = LoadCoverSender();
    for (int i = 0; i < 5; ++i)
        sender_[i]->setText(QString::fromStdString(sender.*kSenderRows[i].field));
    // setChecked(false) emits toggled only when the state changes, so this call also disables the
    // fields when the box was already off, as it is during construction.
    enableFields();
}

CoverRequestSettings CoverPanel::settings() const {
    CoverRequestSettings cover;
    cover.on = on_->isChecked();
    cover.subject = subject_->text().toStdString();
    cover.message = message_->toPlainText().toStdString();
    for (int i = 0; i < 5; ++i)
        cover.sender.*kSenderRows[i].field = sender_[i]->text().toStdString();
    return cover;
}

} // namespace vl
