// GameSettings.h: a game folder's own settings file, game.json: the game's id, title,
// version, description, icon and window, read before the game's scripts run.
#ifndef PROJ_LINUX_GAMESETTINGS_H
#define PROJ_LINUX_GAMESETTINGS_H

#include <string>
#include <vector>

// What game.json says, with the defaults filled in for every key it leaves out.
struct GameSettings {
    // Lower-case letters, digits and dashes: the name of the game's package and of its
    // folders. The folder's name made so when not given.
    std::string id;
    bool idGiven = false;
    // The window's title; the folder's name when not given.
    std::string title;
    std::string version = "0.0.0";
    std::string description;
    // The icon: a PNG file in the game folder, by its path there ("" for none), and its
    // pixels (RGBA, straight alpha, rows from the top).
    std::string icon;
    std::vector<unsigned char> iconPixels;
    int iconWidth = 0;
    int iconHeight = 0;
    // The window: its shape (scaled down to fit the display), whether it covers the
    // display and whether the player may resize it.
    int width = 640;
    int height = 1136;
    bool sizeGiven = false;
    bool fullscreen = false;
    bool resizable = true;
};

// The largest window side game.json may ask for, as the command line.
constexpr int kGameSettingsMaxSide = 16384;

// The folder name made into an id: lower-case, each run of other characters a dash, no
// dash at either end; "game" when nothing is left.
std::string gameIdFromFolderName(const std::string& name);

// Reads <folder>/game.json into settings. A folder without one keeps every default.
// False, with error naming the file, the line and column of the mistake, and the key,
// when the file cannot be read, is not a JSON object, or holds a key that is unknown,
// of the wrong kind or out of range.
bool loadGameSettings(const std::string& folder, GameSettings& settings, std::string& error);

#endif
