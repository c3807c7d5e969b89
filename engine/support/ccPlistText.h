// ccPlistText.h: the text of a property-list file made ready for the XML
// parser, so that what the file says reaches the readers unchanged.
#pragma once

#include <cstddef>
#include <string>

// The XML parser drops a text that holds blanks alone (spaces, tabs, line
// breaks), so `<string> </string>` and `<key>\t</key>` read as empty. This
// returns the file's text with the first blank of each such <string> or <key>
// written as a character reference (" " -> "&#32;"), which the parser reads
// back as that blank and which keeps the text from being dropped. Everything
// else, line breaks included, stays as it was; comments and character data
// sections are left alone.
std::string ccKeepBlankPlistTexts(const char* xml, std::size_t length);
