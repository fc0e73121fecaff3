// The filter's message table: a format is looked up by its own text in
// <MessageFolder>/<language>.lproj/Localizable.strings ("key" = "value";
// lines), the text itself serving as default.
#pragma once

#include <string>

namespace vl {

// Chooses the table for a language such as "ja", "ja_JP" or "ja_JP.UTF-8";
// an empty language means no table.
void SetMessageLanguage(const std::string &language);

// The translated format, or the format itself. A translation is only taken
// when its conversions agree with the original's, so a faulty table cannot
// make the arguments be read as the wrong types.
const char *LocalizedFormat(const char *format);

} // namespace vl
