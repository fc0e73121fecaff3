// Nibs: our own small XML resource listing windows and their widgets.
//
//   <nib>
//     <window name="VLDFaxSetting_Default00" title="Fax" frame="0 0 480 300">
//       <widget kind="popUp" tag="1001" frame="20 20 200 22" autoenables="false">
//         <item title="Normal" represented="Normal" enabled="true"/>
//       </widget>
//       <widget kind="checkBox" tag="1002" frame="20 50 200 18" title="Send header"
//               value="1" enabled="false" hidden="false" text=""/>
//       <widget kind="tableView" tag="1003" frame="20 80 300 200">
//         <column title="Name"/><column title="Fax number"/>
//       </widget>
//     </window>
//   </nib>
//
// Frames are "x y width height" in pixels; a widget's frame counts from the
// top-left corner of its window's content, y downwards.
// kind is a WidgetKindName; tag, frame, title, text, value, enabled, hidden
// and autoenables (pop-ups: whether item enabled flags are ignored, default
// true) are optional; a table view's columns give its headings. A window without a name takes the
// nib's name. Nib contents are ours; only nib names and tags are fixed. The owner finds its outlets
// by tag (Window::findWidget). A window's default and cancel name the tags of the buttons Return
// and Escape press; a widget's return the button Return presses while it has focus.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/widgets.h"

namespace vl {

class Bundle;

class Nib {
  public:
    // The nib "<name>.nib" among the bundle's resources, its titles in the
    // person's language (the bundle's table "<name>", keyed by the English
    // title); nullptr (and a reason in *error) when missing or malformed.
    static std::unique_ptr<Nib> Load(const Bundle &bundle, const std::string &name,
                                     std::string *error = nullptr);
    static std::unique_ptr<Nib> LoadFile(const std::string &path, const std::string &name,
                                         std::string *error = nullptr);
    static std::unique_ptr<Nib> Parse(const std::string &xml, const std::string &name,
                                      std::string *error = nullptr);
    // As Parse, each title (windows, widgets, menu items) passed through translate.
    using Translate = std::function<std::string(const std::string &)>;
    static std::unique_ptr<Nib> Parse(const std::string &xml, const std::string &name,
                                      std::string *error, const Translate &translate);

    const std::string &name() const { return name_; }
    // The windows in file order (still owned by the nib).
    const std::vector<std::unique_ptr<Window>> &windows() const { return windows_; }
    // The window with that name, or the first window when name is empty;
    // nullptr when none. Borrowed.
    Window *window(const std::string &name = {}) const;
    // Moves a window out to the caller; nullptr when none (or already taken).
    std::unique_ptr<Window> takeWindow(const std::string &name = {});

  private:
    std::string name_;
    std::vector<std::unique_ptr<Window>> windows_;
};

} // namespace vl
