// GameInfoMain.cpp: game-info DIR prints what the game folder's game.json says, with
// every default filled in, one "key=value" a line, for the packaging script: the script
// then needs no JSON reader of its own, and the checks are exactly those of the client.
// A bad game.json is refused with the client's message and exit status 2.
#include <cstdio>
#include <filesystem>
#include <string>

#include "GameSettings.h"
#include "support/ccUtf8Check.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: game-info DIR: prints the settings of the game in DIR\n");
        return 2;
    }
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(argv[1], ec).lexically_normal();
    GameSettings settings;
    std::string error;
    const std::string given = folder.filename().empty() ? folder.parent_path().string() : folder.string();
    if (!loadGameSettings(given, settings, error)) {
        std::fprintf(stderr, "game-info: %s\n", error.c_str());
        return 2;
    }
    // Without a title in game.json the folder's name is the title, and nothing checked
    // it: a line break in it would add lines of its own to what this prints (an id, a
    // version) and to the files made from them, and bytes that are not UTF-8 (a name
    // in an older 8-bit encoding) would make a package whose fields and menu entry
    // Debian's and the desktop's tools refuse to read.
    bool printable = ccIsUtf8(settings.title);
    for (const char c : settings.title) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) printable = false;
    }
    if (!printable) {
        std::fprintf(stderr,
                     "game-info: %s: the folder's name, the game's title without a \"title\" in game.json, "
                     "holds a line break, another control character or bytes that are not UTF-8: give "
                     "game.json a title\n",
                     given.c_str());
        return 2;
    }
    std::printf("id=%s\ntitle=%s\nversion=%s\ndescription=%s\nicon=%s\nicon_width=%d\nicon_height=%d\n",
                settings.id.c_str(), settings.title.c_str(), settings.version.c_str(),
                settings.description.c_str(), settings.icon.c_str(), settings.iconWidth, settings.iconHeight);
    return 0;
}
