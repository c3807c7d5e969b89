// ccPlistText.h: the text of a property-list file as the XML parser is given
// it and as the XML printer makes it, so that what a file says reaches the
// readers unchanged and what the engine writes reads back the same.
#pragma once

#include <cstddef>
#include <string>

namespace tinyxml2 {
class XMLDocument;
}

// The XML parser drops a text that holds blanks alone (spaces, tabs, line
// breaks, vertical tabs, form feeds), so `<string> </string>` and `<key>\t</key>` read as empty. This
// returns the file's text with one blank of each such <string> or <key> (its
// first space or tab, else its first line break) written as a character
// reference (" " -> "&#32;"), which the parser reads back as that blank and
// which keeps the text from being dropped. Line breaks count as the parser
// counts them, so the lines it reports stay right; comments and character data
// sections are left alone.
std::string ccKeepBlankPlistTexts(const char* xml, std::size_t length);

// The document as text, every carriage return of its texts written as a
// character reference: XML readers turn "\r\n" and a lone "\r" into "\n", so a
// key or a string with one came back changed from the file.
std::string ccPrintPlistDocument(const tinyxml2::XMLDocument& document);
