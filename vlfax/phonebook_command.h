// "vlfax phonebook": the fax plug-in's phone book selection window on its
// own, on the current phone book. The fax panel shows it when the print
// session asks for the phone book alone (fax_recipient_request.h), under the
// queue's rules, and the print goes no further.
//
//   vl::QtDriver driver;
//   vl::PhonebookWindow book(driver);
//   if (!book.open({.ppd = "x.ppd"}, &error)) ...
//   book.run(&error);   // until the person closes the phone book
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace vl {

class PrintHost;
class QtDriver;

struct PhonebookRequest {
    std::string queue; // a fax queue of this driver; empty: the first one
    std::string ppd;   // or this PPD (no queue needed)
};

class PhonebookWindow {
  public:
    explicit PhonebookWindow(QtDriver &driver);
    ~PhonebookWindow();

    // The fax panel of the queue (or PPD); false and why when there is none.
    bool open(const PhonebookRequest &request, std::string *error);
    // Shows the phone book window until the person closes it; false and why
    // when it could not be shown (the queue allows no phone book).
    bool run(std::string *error);

  private:
    QtDriver &qt_;
    std::unique_ptr<PrintHost> host_;
};

// "vlfax phonebook [--printer QUEUE | --ppd FILE]"; without a display it
// refuses (status 1). 0 when the window was shown, 2 usage.
int RunPhonebookWindow(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

const char *PhonebookWindowUsage();

} // namespace vl
