// Nib loading: windows and widgets from our XML resource.
#include "platform/nib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <pugixml.hpp>

#include "platform/bundle.h"
#include "platform/folders.h"

namespace vl {

namespace {

// Linear search over the twelve kinds a nib may name, compared with WidgetKindName; an empty or
// unknown name gives nullopt and the load fails.
std::optional<WidgetKind> KindFromName(const std::string &name) {
    static const WidgetKind kinds[] = {
        WidgetKind::button,    WidgetKind::checkBox,    WidgetKind::popUp,
        WidgetKind::radio,     WidgetKind::textField,   WidgetKind::secureTextField,
        WidgetKind::label,     WidgetKind::box,         WidgetKind::timePicker,
        WidgetKind::tableView, WidgetKind::searchField, WidgetKind::view,
    };
    for (WidgetKind k : kinds)
        if (name == WidgetKindName(k))
            return k;
    return std::nullopt;
}

// A missing or empty frame succeeds and leaves r as it was, so the widget or window keeps the Rect
// default.
bool ParseFrame(const char *text, Rect &r) {
    if (!text || !*text)
        return true;
    int n = 0;
    // The trailing " %n" lets whitespace follow the four numbers, and text[n] must then be the
    // end: "0 0 480 300" gives 4 with n at the terminator, while "0 0 480 300 x" or "1 2 3" fails.
    return sscanf(text, "%lf %lf %lf %lf %n", &r.x, &r.y, &r.width, &r.height, &n) == 4 &&
           text[n] == '\0';
}

// Base 10 only; false for an empty text, trailing characters ("12a") or a value outside a 32-bit
// int ("3000000000"), and out is then left unchanged.
bool ParseInt(const char *text, int &out) {
    if (!text || !*text)
        return false;
    char *end = nullptr;
    long v = strtol(text, &end, 10);
    if (*end || v < -2147483647L - 1 || v > 2147483647L)
        return false;
    out = static_cast<int>(v);
    return true;
}

// A missing attribute gives the fallback without touching ok; an unrecognised word gives the
// fallback and clears ok. ok is only ever cleared, so one flag can collect several calls.
bool ParseBool(const pugi::xml_attribute &a, bool fallback, bool &ok) {
    if (!a)
        return fallback;
    std::string v = a.value();
    if (v == "true" || v == "1" || v == "yes")
        return true;
    if (v == "false" || v == "0" || v == "no")
        return false;
    ok = false;
    return fallback;
}

} // namespace

std::unique_ptr<Nib> Nib::Parse(const std::string &xml, const std::string &name,
                                std::string *error) {
    // The identity translation: titles stay as the XML gives them.
    return Parse(xml, name, error, [](const std::string &text) { return text; });
}

std::unique_ptr<Nib> Nib::Parse(const std::string &xml, const std::string &name, std::string *error,
                                const Translate &translate) {
    // Every failure discards the whole nib, windows already built included, and leaves a reason
    // prefixed with the nib's name.
    auto fail = [&](const std::string &why) -> std::unique_ptr<Nib> {
        if (error)
            *error = "nib \"" + name + "\": " + why;
        return nullptr;
    };
    pugi::xml_document doc;
    pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size());
    if (!r)
        return fail(std::string("not XML: ") + r.description());
    // Only the first <nib> child of the document is read.
    pugi::xml_node root = doc.child("nib");
    if (!root)
        return fail("no <nib> element");

    auto nib = std::unique_ptr<Nib>(new Nib());
    nib->name_ = name;
    for (pugi::xml_node wn : root.children("window")) {
        std::string wname = wn.attribute("name").value();
        // The title goes through translate; the name does not, since owners look windows up by it.
        auto window = std::make_unique<Window>(wname.empty() ? name : wname,
                                               translate(wn.attribute("title").value()));
        Rect windowFrame;
        if (!ParseFrame(wn.attribute("frame").value(), windowFrame))
            return fail("bad frame of window \"" + window->name() + "\"");
        window->setFrame(windowFrame);
        // Both tags stay 0 when their attribute is absent; an attribute that is present but empty
        // or not an integer fails the load.
        int defaultTag = 0, cancelTag = 0;
        if ((wn.attribute("default") && !ParseInt(wn.attribute("default").value(), defaultTag)) ||
            (wn.attribute("cancel") && !ParseInt(wn.attribute("cancel").value(), cancelTag)))
            return fail("bad default or cancel button of window \"" + window->name() + "\"");
        window->setDefaultButtonTag(defaultTag);
        window->setCancelButtonTag(cancelTag);
        for (pugi::xml_node gn : wn.children("widget")) {
            std::string kindName = gn.attribute("kind").value();
            auto kind = KindFromName(kindName);
            if (!kind)
                return fail("unknown widget kind \"" + kindName + "\"");
            int tag = 0;
            // Tag 0 when absent; the later error messages identify the widget by this tag.
            if (gn.attribute("tag") && !ParseInt(gn.attribute("tag").value(), tag))
                return fail("bad tag \"" + std::string(gn.attribute("tag").value()) + "\"");
            Rect frame;
            if (!ParseFrame(gn.attribute("frame").value(), frame))
                return fail("bad frame of tag " + std::to_string(tag));
            auto w = std::make_unique<Widget>(*kind, tag, frame);
            w->setTitle(translate(gn.attribute("title").value()));
            // Unlike the title, text is set as written, without translation.
            w->setText(gn.attribute("text").value());
            // One flag for the three attributes, hence one shared error message.
            bool ok = true;
            w->setEnabled(ParseBool(gn.attribute("enabled"), true, ok));
            w->setHidden(ParseBool(gn.attribute("hidden"), false, ok));
            w->setAutoenablesItems(ParseBool(gn.attribute("autoenables"), true, ok));
            if (!ok)
                return fail("bad enabled/hidden/autoenables of tag " + std::to_string(tag));
            for (pugi::xml_node in : gn.children("item")) {
                w->addItem(translate(in.attribute("title").value()),
                           in.attribute("represented").value());
                bool itemOk = true;
                // The item just added is the last one, at index size - 1.
                w->setItemEnabled(static_cast<int>(w->items().size()) - 1,
                                  ParseBool(in.attribute("enabled"), true, itemOk));
                if (!itemOk)
                    return fail("bad item of tag " + std::to_string(tag));
            }
            // Set even when empty, so a widget without <column> children gets no headings.
            std::vector<std::string> columns;
            for (pugi::xml_node cn : gn.children("column"))
                columns.push_back(translate(cn.attribute("title").value()));
            w->setColumnTitles(std::move(columns));
            // Only set when present, so the widget's own return-button default stays otherwise;
            // the same holds for value below.
            if (gn.attribute("return")) {
                int t = 0;
                if (!ParseInt(gn.attribute("return").value(), t))
                    return fail("bad return button of tag " + std::to_string(tag));
                w->setReturnButtonTag(t);
            }
            if (gn.attribute("value")) {
                int v = 0;
                if (!ParseInt(gn.attribute("value").value(), v))
                    return fail("bad value of tag " + std::to_string(tag));
                w->setIntValue(v);
            }
            window->addWidget(std::move(w));
        }
        nib->windows_.push_back(std::move(window));
    }
    // A well-formed <nib> with no <window> children is still an error.
    if (nib->windows_.empty())
        return fail("no window");
    return nib;
}

std::unique_ptr<Nib> Nib::LoadFile(const std::string &path, const std::string &name,
                                   std::string *error) {
    // Reads a path directly and parses without translation, unlike Load.
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        if (error)
            *error = "cannot read " + path;
        return nullptr;
    }
    return Parse(*bytes, name, error);
}

std::unique_ptr<Nib> Nib::Load(const Bundle &bundle, const std::string &name, std::string *error) {
    auto path = bundle.pathForResource(name, "nib");
    if (!path) {
        if (error)
            *error = "no nib \"" + name + "\" in " + bundle.path();
        return nullptr;
    }
    auto bytes = ReadWholeFile(*path);
    if (!bytes) {
        if (error)
            *error = "cannot read " + *path;
        return nullptr;
    }
    // The nib's texts are English; <lang>.lproj/<name>.strings gives them in
    // the person's language.
    return Parse(*bytes, name, error, [&](const std::string &text) {
        // Empty texts skip the lookup; others use the English text as both key and fallback, in
        // the table named after the nib.
        return text.empty() ? text : bundle.localizedString(text, text, name);
    });
}

// First match in file order; null slots left behind by takeWindow are skipped, so an empty name
// then finds the first window not yet taken.
Window *Nib::window(const std::string &name) const {
    for (const auto &w : windows_)
        if (w && (name.empty() || w->name() == name))
            return w.get();
    return nullptr;
}

// Moving out leaves a null slot in windows_, so the same window cannot be taken twice and
// windows() may then hold nulls.
std::unique_ptr<Window> Nib::takeWindow(const std::string &name) {
    for (auto &w : windows_)
        if (w && (name.empty() || w->name() == name))
            return std::move(w);
    return nullptr;
}

} // namespace vl
