#pragma once
// The fixed tables of the Ribbon: the built-in English line, which field
// labels which control, the pictures of the language codes, the language
// menu's XML and the toggles each language choice re-asks.
#include <string>
#include <string_view>
#include <vector>

namespace addin {

// The 34 English fields joined by ";".
extern const std::u16string englishLine;

// The language table field that labels a control id; -1 for any other id.
int labelField(std::u16string_view controlId);

// The bitmap resource of a two-character code: the tiles 101-111 of the
// eleven languages, 112 for "Up" when the update button's picture is asked,
// 101 for anything else.
int pictureResource(std::u16string_view code, bool withListPicture);

// The code a control id names: its characters 4 and 5, after "btn" (fewer
// when the id is shorter).
std::u16string_view controlCode(std::u16string_view controlId);

// The language menu's content, the same text every time.
const std::u16string& languageMenuXml();

// The ids of the ten other toggles that a language's choice re-asks, in
// order.
std::vector<std::u16string> otherToggles(std::u16string_view code);

} // namespace addin
