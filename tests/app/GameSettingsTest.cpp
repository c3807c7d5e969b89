// GameSettingsTest.cpp: game.json as a developer writes it: defaults for every key left
// out, every mistake named with its file, line and column and key; and the client
// starting with the settings (or refusing to start, with status 2).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GameSettings.h"
#include "support/ChildProcess.h"
#include "support/SmallPng.h"

namespace fs = std::filesystem;

namespace {

// Checks loadGameSettings and gameIdFromFolderName against game folders built on disk, then runs
// the client executable on such folders. The fixture gives each test its own temporary folder dir,
// which makeGame fills with a script and, if asked, a game.json. The loader fills a GameSettings
// and an error text: where it succeeds the tests compare the fields, where it refuses they compare
// the text. The last two tests go through a child process instead and judge it by exit status,
// output, screenshot size and the files it leaves.
class GameSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/game-settings-XXXXXX";
        // mkdtemp writes the folder's real name over the X's, so it needs the string's own
        // writable buffer; dir is set from it only once the folder exists.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw on a failed removal, so cleaning up
        // cannot fail a test.
        fs::remove_all(dir, ec);
    }

    // A game folder named name, with game.json holding json (none when null) and
    // script/Main.lua holding code.
    fs::path makeGame(const std::string& name, const char* json, const std::string& code = "") {
        const fs::path game = dir / name;
        fs::create_directories(game / "script");
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the loader or the child process reads it.
        std::ofstream(game / "script/Main.lua") << code;
        // Null and "" differ: null leaves game.json out, which is allowed, while "" would write an
        // empty file, which is not JSON.
        if (json != nullptr) std::ofstream(game / "game.json") << json;
        return game;
    }

    fs::path dir;
};

TEST_F(GameSettingsTest, AFolderWithoutGameJsonKeepsEveryDefault) {
    const fs::path game = makeGame("My Game_2", nullptr);
    GameSettings settings;
    std::string error;
    ASSERT_TRUE(loadGameSettings(game.string(), settings, error)) << error;
    // The id is derived from the folder name: letters go to lower case, and the space and the
    // underscore each become a hyphen. The title keeps the name as it stands.
    EXPECT_EQ(settings.id, "my-game-2");
    EXPECT_FALSE(settings.idGiven);
    EXPECT_EQ(settings.title, "My Game_2");
    EXPECT_EQ(settings.version, "0.0.0");
    EXPECT_EQ(settings.description, "");
    EXPECT_EQ(settings.icon, "");
    EXPECT_EQ(settings.width, 640);
    EXPECT_EQ(settings.height, 1136);
    // sizeGiven tells a default of 640x1136 from the same numbers written in game.json.
    EXPECT_FALSE(settings.sizeGiven);
    EXPECT_FALSE(settings.fullscreen);
    EXPECT_TRUE(settings.resizable);
}

TEST_F(GameSettingsTest, FolderNamesBecomeIds) {
    const struct {
        const char* folder;
        const char* id;
    } cases[] = {
        {"samples", "samples"},   {"My Game", "my-game"},       {"--Über  Spiel--", "ber-spiel"},
        {"x", "x-game"},          {"日本", "game"},               {"a.b_c", "a-b-c"},
    };
    // The odd names show the rules: in "--Über  Spiel--" the Ü is dropped, the two spaces make one
    // hyphen and the outer hyphens go, leaving "ber-spiel". "x" alone is shorter than the two
    // characters an id needs and gets "-game" added; "日本" leaves nothing, so the id is "game".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(gameIdFromFolderName(c.folder), c.id);
    }
}

TEST_F(GameSettingsTest, EveryKeyIsRead) {
    writeTwoPixelPng(dir / "icon.png");
    // Written by an editor that starts UTF-8 files with a byte order mark.
    const fs::path game = makeGame("game", "\xEF\xBB\xBF" R"({
  "id": "star-miner-2", "title": "Star Miner 2 — 星", "version": "1.4.0+b2~rc1",
  "description": "Dig for stars",
  "icon": "icon.png",
  "window": { "width": 480, "height": 720, "fullscreen": true, "resizable": false }
})");
    // The icon has to be inside the game folder before loading, since the loader checks the path
    // and reads the pixels.
    fs::rename(dir / "icon.png", game / "icon.png");
    GameSettings settings;
    std::string error;
    ASSERT_TRUE(loadGameSettings(game.string(), settings, error)) << error;
    EXPECT_EQ(settings.id, "star-miner-2");
    EXPECT_TRUE(settings.idGiven);
    EXPECT_EQ(settings.title, "Star Miner 2 — 星");
    EXPECT_EQ(settings.version, "1.4.0+b2~rc1");
    EXPECT_EQ(settings.description, "Dig for stars");
    EXPECT_EQ(settings.icon, "icon.png");
    EXPECT_EQ(settings.width, 480);
    EXPECT_EQ(settings.height, 720);
    EXPECT_TRUE(settings.sizeGiven);
    EXPECT_TRUE(settings.fullscreen);
    EXPECT_FALSE(settings.resizable);
    // The icon's pixels in straight alpha, as a window icon wants them.
    ASSERT_EQ(settings.iconWidth, 2);
    ASSERT_EQ(settings.iconHeight, 1);
    // One opaque red pixel and one white pixel at alpha 128. With premultiplied alpha the second
    // would read 128, 128, 128, 128, so the 255s tell the two forms apart.
    const std::vector<unsigned char> pixels = {255, 0, 0, 255, 255, 255, 255, 128};
    EXPECT_EQ(settings.iconPixels, pixels);
}

TEST_F(GameSettingsTest, EachMistakeIsNamedWithItsLineColumnAndKey) {
    fs::create_directories(dir / "game/res");
    // The name ends in .png but the bytes begin as a GIF, so the refusal has to come from the
    // content.
    std::ofstream(dir / "game/res/not-a-png.png") << "GIF89a";
    std::ofstream(dir / "game/res/huge.png") << "";
    // 16 << 20 is 16777216 bytes, exactly 16 MiB; one byte more is the smallest size past the
    // limit.
    fs::resize_file(dir / "game/res/huge.png", (16u << 20) + 1);  // sparse: costs no disk
    // This image exists and is a good PNG, so refusing "../outside.png" can only be about where it
    // lies.
    writeTwoPixelPng(dir / "outside.png");
    // Lines and columns count from 1 and point at the value, even for an unknown key: in { "id": 7
    // } the 7 is the ninth character, hence 1:9. A duplicate key is reported at the second key
    // itself, 1:17 in its case.
    const struct {
        const char* json;
        const char* named;       // after "FILE:"
        // Cases that leave this out search for "", which is found in any text, so the second check
        // passes for them.
        const char* also = "";  // further on in the message
    } cases[] = {
        // Not JSON at all, or not one object.
        {"{\n  \"title\": \"x\",\n}\n", "3:1: not JSON"},
        {"{\n  \"title\": \"x\"\n  \"version\": \"1\"\n}", "3:3: not JSON: Missing ',' or '}'"},
        {"{ \"title\": 'x' }", "1:12: not JSON"},
        {"{}\n{}", "2:1: not JSON"},
        {"{ \"title\": \"a\", \"title\": \"b\" }", "1:17: not JSON: Duplicate key: 'title'"},
        {"\n[1, 2]", "2:1: not a JSON object"},
        {"", "1:1: not JSON"},
        // Keys of the wrong kind or out of range.
        {"{\n\n  \"id\": \"Star Miner\"\n}", "3:9: id: 'Star Miner' must be 2 to 64 lower-case letters"},
        {"{ \"id\": \"-x\" }", "1:9: id: '-x' must be"},
        {"{ \"id\": 7 }", "1:9: id: must be a text in quotes, got 7"},
        {"{\n \"title\": \"\"\n}", "2:11: title: must not be empty"},
        {"{\n \"title\": \"two\\nlines\"\n}", "2:11: title: must be UTF-8 text on one line"},
        {"{ \"title\": \"\xff\xfe\" }", "1:12: title: must be UTF-8 text on one line"},
        {"{ \"version\": \"v1\" }", "1:14: version: 'v1' must start with a digit"},
        {"{ \"version\": \"1.0-1\" }", "1:14: version: '1.0-1' must start with a digit"},
        {"{ \"version\": 1.0 }", "1:14: version: must be a text in quotes, got 1.0"},
        {"{ \"description\": [\"x\"] }", "1:18: description: must be a text in quotes"},
        {"{ \"icon\": \"res/missing.png\" }", "1:11: icon: ", "res/missing.png is not a file"},
        {"{ \"icon\": \"res/not-a-png.png\" }", "1:11: icon: ", "res/not-a-png.png is not a PNG image"},
        {"{ \"icon\": \"res/huge.png\" }", "1:11: icon: ", "res/huge.png is larger than 16 MiB"},
        {"{ \"icon\": \"../outside.png\" }", "1:11: icon: '../outside.png' must be a path inside the game folder"},
        {"{ \"icon\": \"/etc/hostname\" }", "1:11: icon: '/etc/hostname' must be a path inside"},
        {"{\n  \"window\": 640\n}", "2:13: window: must be an object"},
        {"{ \"window\": {\n    \"width\": \"wide\", \"height\": 10 } }",
         "2:14: window.width: must be a whole number of pixels 1..16384, got \"wide\""},
        {"{ \"window\": { \"width\": 10, \"height\": 0 } }", "1:38: window.height: must be a whole number"},
        {"{ \"window\": { \"width\": 16385, \"height\": 10 } }", "1:24: window.width: must be a whole number"},
        {"{ \"window\": { \"width\": 10.5, \"height\": 10 } }", "1:24: window.width: must be a whole number"},
        {"{ \"window\": { \"width\": 10 } }", "1:13: window: has a width but no height"},
        {"{ \"window\": {\n \"fullscreen\": \"yes\" } }", "2:16: window.fullscreen: must be true or false"},
        {"{ \"window\": { \"resizable\": 1 } }", "1:28: window.resizable: must be true or false, got 1"},
        {"{ \"window\": { \"depth\": 24 } }", "1:24: window.depth: unknown key"},
        {"{\n  \"titel\": \"x\"\n}", "2:12: titel: unknown key (known: id, title, version"},
        // The first mistake in the file is the one named.
        {"{\n  \"version\": \"x\",\n  \"title\": 3\n}", "2:14: version: 'x' must start with a digit"},
        {"{ \"window\": { \"resizable\": 0, \"fullscreen\": 0 } }", "1:28: window.resizable: must be"},
    };
    const std::string file = (dir / "game/game.json").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Each case replaces the file of the one before; truncating keeps the tail of a longer
        // text from staying behind.
        std::ofstream(dir / "game/game.json", std::ios::trunc) << c.json;
        // Settings and error are new for each case, so a message left from the last one cannot
        // satisfy the checks.
        GameSettings settings;
        std::string error;
        EXPECT_FALSE(loadGameSettings((dir / "game").string(), settings, error));
        // rfind with position 0 can match only at the start, so this asks that the message begin
        // with the path, the position and the key.
        EXPECT_EQ(error.rfind(file + ":" + c.named, 0), 0u) << error;
        EXPECT_NE(error.find(c.also), std::string::npos) << error;
    }
}

TEST_F(GameSettingsTest, AGameJsonThatIsNoFileIsRefused) {
    const fs::path game = makeGame("game", nullptr);
    // A folder takes the name game.json. A missing file means defaults, but something there that
    // cannot be read as a file is an error, and with no text to point into it carries no line or
    // column.
    fs::create_directories(game / "game.json");
    GameSettings settings;
    std::string error;
    EXPECT_FALSE(loadGameSettings(game.string(), settings, error));
    EXPECT_EQ(error, (game / "game.json").string() + ": not a file");
}

// The client itself: a mistake stops the start before a window opens, a good file gives
// the window's size, which the command line overrides, and the id names the player's
// folders.
TEST_F(GameSettingsTest, TheClientStartsWithTheGamesSettings) {
    const fs::path bad = makeGame("bad", "{\n  \"window\": { \"width\": -3, \"height\": 10 }\n}");
    ChildRun run = runCapturingOutput(GAME_EXECUTABLE, {"--headless", "--frames", "1", bad.string()});
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find((bad / "game.json").string() + ":2:24: window.width: must be a whole number"),
              std::string::npos)
        << run.output;
    // The client's output must not mention a surface size, which is taken as the sign that it
    // stopped before opening a window.
    EXPECT_EQ(run.output.find("surface size"), std::string::npos) << "a window opened:\n" << run.output;

    // The folder is called "good folder" and the id "good-game", so the checks at the end can tell
    // which of them named the player's folder. The script stores and flushes a value to make
    // UserDefault.plist appear, then runs a scene so there is a frame to capture.
    const fs::path good = makeGame("good folder", R"({ "id": "good-game", "window": { "width": 48, "height": 72 } })",
                                   "CCUserDefault:sharedUserDefault():setIntegerForKey('runs', 1)\n"
                                   "CCUserDefault:sharedUserDefault():flush()\n"
                                   "CCDirector:sharedDirector():runWithScene(CCScene:create())\n");
    // Without extra arguments the window takes 48x72 from game.json; with --size 30x20 the command
    // line wins over it.
    const struct {
        std::vector<std::string> extra;
        const char* size;
    } cases[] = {{{}, "48x72"}, {{"--size", "30x20"}, "30x20"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Each case writes a screenshot of its own, so the second cannot pass on the picture left
        // by the first.
        const fs::path shot = dir / (std::string(c.size) + ".png");
        std::vector<std::string> args = {"--headless", "--frames", "1", "--screenshot", shot.string(), good.string()};
        // The extra options come after the game folder, so --size has to be accepted behind the
        // path as well.
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        run = runCapturingOutput(GAME_EXECUTABLE, args);
        // Stops here on failure, as there may be no screenshot for pngSize to read.
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(pngSize(shot), c.size);
    }
    EXPECT_TRUE(fs::exists(fs::path(std::getenv("XDG_CONFIG_HOME")) / "game-client/good-game/UserDefault.plist"));
    EXPECT_FALSE(fs::exists(fs::path(std::getenv("XDG_CONFIG_HOME")) / "game-client/good folder"));
}

TEST_F(GameSettingsTest, FullscreenAndWindowFlagsAreOneOrTheOther) {
    const fs::path game = makeGame("game", nullptr);
    const ChildRun run =
        runCapturingOutput(GAME_EXECUTABLE, {"--fullscreen", "--window", "--headless", game.string()});
    // The clash is refused even with --headless, and with the same status 2 as a mistake in
    // game.json.
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("--fullscreen and --window: give one of them"), std::string::npos) << run.output;
}

}  // namespace
