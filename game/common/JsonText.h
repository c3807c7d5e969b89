// JsonText.h: the small JSON pieces the utility API needs: reading a
// command's "type" and quoting text inserted into a hand-built reply.
#ifndef GAME_COMMON_JSONTEXT_H
#define GAME_COMMON_JSONTEXT_H

#include <string>

// The integer "type" member of a JSON command object. Anything that is not an
// object with a numeric "type" that fits an int reads as 0: text that does not
// parse, a missing key, a string, a boolean, null, an array. Fractions truncate
// toward zero. A null command reads as 0.
int jsonCommandType(const char* json);

// text as a JSON string literal, quotes included. Quote, backslash and control
// characters are escaped; bytes that are not valid UTF-8 become U+FFFD, so the
// reply stays well-formed whatever the text holds.
std::string jsonQuoted(const std::string& text);

#endif
