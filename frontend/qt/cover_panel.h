// The fax dialog's cover page tab: on or off, subject, message, and the
// sender's details, which come from and go back to the person's preferences
// (host/cover_settings.h). Restore Defaults turns the cover off, empties the
// subject and message and takes the saved sender's details again.
#pragma once

#include <QWidget>

#include <string>

#include "host/cover_settings.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vl {

class CoverPanel : public QWidget {
  public:
    explicit CoverPanel(QWidget *parent = nullptr);

    CoverRequestSettings settings() const;
    void restoreDefaults();

    QCheckBox *coverBox() const { return on_; }
    QLineEdit *subjectField() const { return subject_; }
    QPlainTextEdit *messageField() const { return message_; }
    QLineEdit *senderField(int i) const { return sender_[i]; } // name, company, fax, phone, e-mail
    QPushButton *restoreButton() const { return restore_; }

  private:
    void enableFields();
    QCheckBox *on_;
    QLineEdit *subject_;
    QPlainTextEdit *message_;
    QLineEdit *sender_[5];
    QPushButton *restore_;
};

} // namespace vl
