/*
 * Builds a directory search section inside an existing window, found by widget tags: the
 * constructor attaches actions to the search field and both buttons, Start resets the section and
 * creates a DirectoryQuery whose answers come back through OnAnswer, and OnTyped passes each edit
 * of the search text to that query. results_ holds the last answer's people in row order, so
 * Selected maps the selected list rows back to people by index. Until Start finds at least one
 * configured directory, query_ stays empty and typing does nothing. AddDirectoryPeopleToBook loads
 * the configured book, saves each person through SaveIndividualEntry, and posts one change
 * notification only when something was written.
 */
#include "panels/fax/windows/fax_directory_section.h"

#include "panels/common/pde_alert.h"
#include "panels/fax/phonebook/fax_phonebook_entry_rules.h"
#include "panels/fax/phonebook/fax_phonebook_model.h"
#include "platform/folders.h"
#include "platform/widgets.h"

FaxDirectorySection::FaxDirectorySection(vl::Window *window, const DirectorySectionTags &tags,
                                         std::function<void(const People &)> addToList,
                                         std::function<void()> bookChanged)
    : window_(window), tags_(tags), addToList_(std::move(addToList)),
      bookChanged_(std::move(bookChanged)) {
    // Without a window no actions are attached, and Start also returns after clearing its state,
    // so the section stays inert.
    if (!window_)
        return;
    if (vl::Widget *search = window_->findWidget(tags_.search))
        search->setAction([this](vl::Widget &) { OnTyped(); });
    if (vl::Widget *add = window_->findWidget(tags_.addToList))
        add->setAction([this](vl::Widget &) {
            // The add-to-list callback runs only when at least one selected row maps to a person
            // in results_.
            if (People people = Selected(); !people.empty())
                addToList_(people);
        });
    if (vl::Widget *add = window_->findWidget(tags_.addToPhonebook))
        add->setAction([this](vl::Widget &) {
            // bookChanged_ is tested because it defaults to an empty function; it runs only when
            // AddDirectoryPeopleToBook reports that the book was written.
            if (People people = Selected(); !people.empty() &&
                                            AddDirectoryPeopleToBook(people, bundle_, table_) &&
                                            bookChanged_)
                bookChanged_();
        });
}

FaxDirectorySection::~FaxDirectorySection() = default;

void FaxDirectorySection::Start(const vl::Bundle *bundle, const std::string &table) {
    bundle_ = bundle;
    table_ = table;
    // The previous query is destroyed on every Start; a new one is made only when directories are
    // configured.
    query_.reset();
    results_.clear();
    if (!window_)
        return;
    // Directories are read again on each Start, so a change of settings between showings of the
    // window takes effect.
    std::vector<vl::DirectorySettings> directories = vl::ConfiguredDirectories();
    const bool any = !directories.empty();
    if (any)
        query_ = std::make_unique<vl::DirectoryQuery>(
            std::move(directories),
            [this](const std::string &text, const vl::DirectoryAnswer &answer) {
                OnAnswer(text, answer);
            });
    auto title = [&](int tag, const char *key) {
        if (vl::Widget *w = window_->findWidget(tag))
            w->setTitle(vl::LocalizedOrKey(bundle_, key, table_));
    };
    title(tags_.title, "Directory Search Title String");
    title(tags_.addToList, "Directory Add To List Button Ctrl");
    title(tags_.addToPhonebook, "Directory Add To Phonebook Button Ctrl");
    // With no directory, every part of the section is hidden, including the title; a later Start
    // that finds one shows them again.
    for (int tag : {tags_.title, tags_.search, tags_.status, tags_.results, tags_.addToList,
                    tags_.addToPhonebook})
        if (vl::Widget *w = window_->findWidget(tag))
            w->setHidden(!any);
    if (vl::Widget *search = window_->findWidget(tags_.search))
        search->setText("");
    if (vl::Widget *list = window_->findWidget(tags_.results))
        list->setRows({});
    SetStatus(any ? "Directory_Type_To_Search_ID" : "");
}

void FaxDirectorySection::OnTyped() {
    if (!query_)
        return;
    // The query receives every text, including the empty one. On empty, results_ is cleared along
    // with the list, so Selected cannot return people who are no longer shown.
    const std::string text = window_->findWidget(tags_.search)->text();
    query_->search(text);
    if (text.empty()) {
        results_.clear();
        window_->findWidget(tags_.results)->setRows({});
        SetStatus("Directory_Type_To_Search_ID");
    } else {
        SetStatus("Directory_Searching_ID");
    }
}

void FaxDirectorySection::OnAnswer(const std::string &, const vl::DirectoryAnswer &answer) {
    // Each answer replaces results_ completely, and the rows are built in the same order, so a
    // list row index is also an index into results_.
    results_ = answer.people;
    std::vector<std::vector<std::string>> rows;
    for (const vl::DirectoryPerson &p : results_)
        rows.push_back({p.name, p.company, p.fax, p.directory});
    window_->findWidget(tags_.results)->setRows(std::move(rows));
    // Failure wins over truncation, which wins over an empty result. For example, a truncated
    // answer holding 20 people shows Directory_Too_Many_ID with "20".
    if (answer.status != vl::DirectoryAnswer::Status::ok)
        SetStatus("Directory_Failed_ID", {answer.message});
    else if (answer.truncated)
        SetStatus("Directory_Too_Many_ID", {std::to_string(results_.size())});
    else if (results_.empty())
        SetStatus("Directory_None_ID");
    else
        SetStatus("Directory_Found_ID", {std::to_string(results_.size())});
}

void FaxDirectorySection::SetStatus(const std::string &key, const std::vector<std::string> &args) {
    if (vl::Widget *status = window_->findWidget(tags_.status))
        status->setTitle(key.empty()
                             ? std::string()
                             : vl::FormatWith(vl::LocalizedOrKey(bundle_, key, table_), args));
}

FaxDirectorySection::People FaxDirectorySection::Selected() const {
    People people;
    for (int row : window_->findWidget(tags_.results)->selectedRows())
        if (row >= 0 && size_t(row) < results_.size())
            people.push_back(results_[size_t(row)]);
    return people;
}

bool AddDirectoryPeopleToBook(const std::vector<vl::DirectoryPerson> &people,
                              const vl::Bundle *bundle, const std::string &table) {
    // A fresh model is loaded from the configured file on each call instead of reusing a window's
    // model.
    FaxPhonebookModel book;
    book.initialFaxPhoneBook();
    std::optional<std::string> path = book.getMyFaxFileNameFromConfig();
    bool valid = false;
    // A missing path, a missing file, a failed read, or a read that marks the file invalid all
    // show the same alert and write nothing.
    if (!path || !vl::FileExists(*path) || !book.readMyFaxFile(*path, &valid) || !valid) {
        vl::ShowErrorAlert(bundle, "Warning_Specified_File_Not_Valiable_Win_Title_ID",
                           "Warning_Specified_File_Not_Valiable_Win_Content_ID", {}, table);
        return false;
    }
    bool changed = false;
    for (const vl::DirectoryPerson &p : people) {
        // Each person starts from the initFax defaults; only the name, company, fax, phone and
        // mail come from the directory.
        Record entry = FaxPhonebookModel::initFax();
        entry.set(Name_Key, p.name);
        entry.set(Company_Key, p.company);
        entry.set(Address_Key, p.fax);
        entry.set(Tel_Key, p.phone);
        entry.set(Email_Key, p.mail);
        // false and nullptr save the person as a new plain fax entry, with no original to replace.
        EntrySaveResult saved = SaveIndividualEntry(book, entry, false, nullptr);
        if (saved.refusal) {
            vl::ShowCriticalAlert(
                bundle, saved.refusal->titleKey, "Directory_Entry_Refused_ID",
                {vl::DirectoryPersonLine(p), RefusalText(bundle, *saved.refusal, table)}, table);
            // A refusal that closes the window stops the remaining people; any other refusal skips
            // only this person.
            if (saved.refusal->closesWindow)
                break;
            continue;
        }
        changed = changed || saved.written;
    }
    // One notification covers the whole batch and is posted after all the saves.
    if (changed)
        book.postFaxPhonebookChanged(DFaxPhonebookModelChangedNotification);
    return changed;
}
