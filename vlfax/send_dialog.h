// "vlfax send" as the fax dialog: a request without recipients, on a desktop.
#pragma once

#include <iosfwd>
#include <string>

#include "frontend/qt/fax_dialog.h"
#include "vlfax/send_request.h"

namespace vl {

// Pages of a PDF (pdfinfo), a PostScript file (its %%Pages comment) or an
// image (1); 0 when unknown.
int CountPages(const std::string &file);

// Shows the dialog for the request; answers the exit status (0 sent, 1
// failed or cancelled, 2 usage).
int RunFaxDialog(const SendRequest &req, std::ostream &out, std::ostream &err);
// The same for a dialog request, in the program's QApplication; a job sent
// goes into the fax journal.
int RunFaxDialog(const FaxDialogRequest &request, std::ostream &out, std::ostream &err);

} // namespace vl
