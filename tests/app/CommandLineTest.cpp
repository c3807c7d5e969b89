// CommandLineTest.cpp: the game executable as a user meets it: its help, its errors
// for bad flags and game folders, a display that does not answer, and a quiet log
// without a sound card.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "support/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

// Each entry of env is a NAME=value string. Tests whose outcome depends on the display, video
// driver or sound settings pass them here, and the others leave env out.
ChildRun runGame(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    return runCapturingOutput(GAME_EXECUTABLE, args, env);
}

// Counts matches that do not overlap, since each search resumes behind the last match: "aa" occurs
// once in "aaa". part must not be empty, because an empty one matches again at the same place and
// the loop would not end. Case matters, which the display test relies on.
size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Each test works in a fresh temporary folder of its own, so the games, links and screenshots of
// one test cannot satisfy or disturb the checks of another.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/command-line-XXXXXX";
        // mkdtemp writes the unique name over the six X in place, so it needs a writable buffer
        // and pattern holds the real path only afterwards. If it fails, the test body is skipped
        // and dir stays empty.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // The error code overload does not throw for a file system error. TearDown also runs after
        // a failed SetUp, and then the empty path names nothing to remove.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A game folder holding script/Main.lua with the code.
    fs::path makeGame(const std::string& name, const std::string& code) {
        // name may hold several levels, such as "closed/game", as the missing parents are created
        // too.
        const fs::path game = dir / name;
        fs::create_directories(game / "script");
        // The temporary stream is closed at the end of this statement, so the script is written
        // out in full before a test starts the game on it.
        std::ofstream(game / "script/Main.lua") << code;
        return game;
    }

    fs::path dir;
};

// The texts are searched for literally, so a flag, range or default that is reworded in the help
// has to be changed here as well. Both spellings of the flag must give the full text and exit with
// 0, as asking for help is no error.
TEST_F(CommandLineTest, HelpListsEveryFlagWithItsDefaultAndRange) {
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        const ChildRun run = runGame({flag});
        EXPECT_EQ(run.status, 0) << run.output;
        for (const char* text : {"--resources DIR", "--size WxH", "--fullscreen", "--headless", "--frames N",
                                 "--screenshot FILE", "--input FILE", "--record FILE", "--realtime", "--update-references",
                                 "--dev", "--watch", "--profile FILE", "1..16384", "1..2147483647",
                                 "$XDG_STATE_HOME/game-client/GAME/logs/", "~/.local/state",
                                 "$XDG_STATE_HOME/game-client/GAME/crashes/",
                                 "default: 640x1136", "Exit status", "touch down|move|up|cancel ID X Y",
                                 "key down|up NAME", "mouse wheel DX", "mouse down|up BUTTON X Y", "mouse move X Y",
                                 "connect|disconnect ID", "pad down|up ID BUTTON", "ID AXIS VALUE",
                                 "focus lost|gained", "resize W H [SECONDS]"}) {
            EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
        }
    }
}

TEST_F(CommandLineTest, BadFlagsAreNamedInTheError) {
    // A screenshot that could not be written would be found out only after the whole run.
    std::ofstream(dir / "plain") << "a file";
    // Two ways for a screenshot's folder to be unusable: here the parent is absent, while in
    // inFile the parent exists but is a plain file. Each has its own message.
    const std::string noFolder = (dir / "missing/shot.png").string();
    const std::string inFile = (dir / "plain/shot.png").string();
    // Each case pairs the arguments with the part of the output that must name the mistake. Values
    // lie just past or far outside what is accepted: 16385 is one more than the 16384 in the help,
    // and the twenty nines of --frames do not fit even a 64-bit integer.
    const struct {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--size=640x1136"}, "'--size=640x1136': --size takes its value after a space, --size 640x1136"},
        {{"--frames=30", "--headless"}, "'--frames=30': --frames takes its value after a space, --frames 30"},
        {{"one", "stray"}, "unexpected argument 'stray'"},
        {{"--resources", "one", "stray"}, "unexpected argument 'stray'"},
        {{"one", "--resources", "two"}, "the game folder is given twice"},
        {{"", "--headless"}, "the game folder '' is empty"},
        {{"--resources", ""}, "--resources needs a folder"},
        {{"--size", "640"}, "--size '640'"},
        {{"--size", "16385x10"}, "--size '16385x10'"},
        {{"--size", "+20x10z"}, "--size '+20x10z'"},
        {{"--frames", "99999999999999999999"}, "--frames '99999999999999999999'"},
        {{"--frames"}, "--frames needs a value"},
        {{"--screenshot", "x.png", "--headless"}, "--screenshot needs --frames"},
        {{"--headless", "--frames", "2", "--screenshot", noFolder},
         "--screenshot '" + noFolder + "': the folder " + (dir / "missing").string() + " does not exist"},
        {{"--headless", "--frames", "2", "--screenshot", inFile},
         "--screenshot '" + inFile + "': " + (dir / "plain").string() + " is not a folder"},
        {{"--input"}, "--input needs a value"},
        {{"--input", "a.input", "--input", "b.input"}, "--input is given twice"},
        {{"--update-references"}, "--update-references needs --input"},
        {{"--record", noFolder}, "--record '" + noFolder + "': the folder " + (dir / "missing").string() +
                                     " does not exist"},
        {{"--record", dir.string()}, "--record '" + dir.string() + "' is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        const ChildRun run = runGame(c.args);
        // Status 2 stands for a command line or game folder that is refused, as opposed to 3 for a
        // script that fails.
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.named), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("--help"), std::string::npos) << run.output;
    }
}

TEST_F(CommandLineTest, AGameFolderWithoutMainLuaIsRefusedBeforeAnyWindowOpens) {
    fs::create_directories(dir / "no-script");
    makeGame("misnamed", "");
    // Only the case of the first letter differs, so this case needs a file system that tells
    // Main.lua from main.lua.
    fs::rename(dir / "misnamed/script/Main.lua", dir / "misnamed/script/main.lua");
    // The second folder is typed with a trailing slash, yet the expected path has a single one:
    // "no-script/" must be reported as no-script/script/Main.lua.
    const struct {
        std::string given;  // as typed
        std::string named;  // the full path the message must hold
    } cases[] = {
        {(dir / "missing").string(), (dir / "missing").string()},
        {(dir / "no-script").string() + "/", (dir / "no-script/script/Main.lua").string()},
        {(dir / "misnamed").string(), (dir / "misnamed/script/Main.lua").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const ChildRun run = runGame({"--headless", "--frames", "2", "--resources", c.given});
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.named), std::string::npos) << run.output;
        // The log's "surface size" text serves as the sign that a window was made. It must be
        // absent even though the arguments are otherwise fit for a run.
        EXPECT_EQ(run.output.find("surface size"), std::string::npos) << "a window opened:\n" << run.output;
    }

    // A relative folder is named by its full path too.
    const std::string cwd = fs::current_path().string();
    // The working directory belongs to the whole test process. It is put back straight after the
    // run, before the checks and before TearDown deletes the folder it points to.
    fs::current_path(dir);
    const ChildRun run = runGame({"--headless", "--frames", "2", "--resources", "missing"});
    fs::current_path(cwd);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find((dir / "missing").string()), std::string::npos) << run.output;
}

// A game folder, its Main.lua or the folder of a file the run writes that is there but
// cannot be reached is named with the reason: a loop of symbolic links (or, for a user
// other than root, a folder on the path that the user may not search) was said to be a
// folder that does not exist, or a missing Main.lua.
TEST_F(CommandLineTest, AFolderThatCannotBeReachedIsNamedWithTheReason) {
    const fs::path looped = dir / "looped";
    // The link's target is its own path, so following it never arrives anywhere and the system
    // reports too many levels of links.
    fs::create_directory_symlink(looped, looped);
    const fs::path mainLooped = makeGame("main-looped", "");
    fs::remove(mainLooped / "script/Main.lua");
    // A relative target is resolved from the folder that holds the link, so this Main.lua points
    // to itself. The game folder can be reached here and only its script cannot.
    fs::create_symlink("Main.lua", mainLooped / "script/Main.lua");
    const fs::path game = makeGame("game", "");
    // The screenshot command stands on the first line of the input file, which is why the message
    // expected below begins with shot.input:1.
    std::ofstream(dir / "shot.input") << "2 screenshot " << (looped / "shot.png").string() << "\n";
    // The reason is taken from the standard library rather than spelled out, so the expected text
    // follows the wording of the platform.
    const std::string loop = std::make_error_code(std::errc::too_many_symbolic_link_levels).message();
    const std::string shot = (looped / "shot.png").string();
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    // A vector rather than an array, because one more case is added below when the user is not
    // root.
    std::vector<Case> cases = {
        {{looped.string()}, "the game folder " + looped.string() + " cannot be reached: " + loop},
        {{mainLooped.string()}, "the game folder " + mainLooped.string() + ": its script/Main.lua (" +
                                    (mainLooped / "script/Main.lua").string() + ") cannot be reached: " + loop},
        {{"--screenshot", shot, game.string()},
         "--screenshot '" + shot + "': the folder " + looped.string() + " cannot be reached: " + loop},
        {{"--record", (looped / "play.input").string(), game.string()},
         "the folder " + looped.string() + " cannot be reached: " + loop},
        {{"--input", (dir / "shot.input").string(), game.string()},
         "shot.input:1: screenshot " + shot + ": its folder " + looped.string() + " cannot be reached: " + loop},
    };
    // Root may search every folder.
    const fs::path closed = dir / "closed";
    // The game is made before the permissions are narrowed, since nothing could be created inside
    // afterwards. Write permission alone lacks the search bit, so looking up closed/game is
    // denied.
    if (geteuid() != 0) {
        makeGame("closed/game", "");
        fs::permissions(closed, fs::perms::owner_write);
        cases.push_back({{(closed / "game").string()},
                         "the game folder " + (closed / "game").string() + " cannot be reached: " +
                             std::make_error_code(std::errc::permission_denied).message()});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        // The common flags come first and the case's own follow. The small size and two frames
        // keep a run short should a bad folder be accepted by mistake.
        std::vector<std::string> args = {"--headless", "--frames", "2", "--size", "16x16"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ChildRun run = runGame(args);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.named), std::string::npos) << run.output;
        // Finding the right reason is not enough: the output must not also claim that the folder
        // or script is absent, when it is there but out of reach.
        EXPECT_EQ(run.output.find("does not exist"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("is missing"), std::string::npos) << run.output;
    }
    // The folder exists only if the case for ordinary users ran. Its permissions must come back
    // before TearDown, which could not otherwise list and delete what is inside.
    if (fs::exists(closed)) fs::permissions(closed, fs::perms::owner_all);
}

// The error and its traceback name Main.lua as they name modules, by its path
// in the game's folder; the closing line gives the full path.
TEST_F(CommandLineTest, AFailingMainLuaIsNamedInTheGameFolderAndByItsFullPath) {
    const fs::path game = makeGame("failing", "\n\nerror('broken on purpose')");
    const ChildRun run = runGame({"--headless", "--frames", "2", "--size", "16x16", "--resources", game.string()});
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_NE(run.output.find("[LUA ERROR] script/Main.lua:3: broken on purpose\nstack traceback:\n"
                              "\tscript/Main.lua:3: in main chunk"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find((game / "script/Main.lua").string() + " did not run to its end"), std::string::npos)
        << run.output;
}

TEST_F(CommandLineTest, ADisplayThatDoesNotAnswerIsSaidOnceBeforeRunningHeadless) {
    // A display number nobody serves.
    int number = 9100 + static_cast<int>(getpid() % 500);
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
    // With process id 1234 the search starts at 9100 + 234 = 9334 and moves up while a socket file
    // of that number exists. Starting from the process id keeps test processes running side by
    // side mostly apart.
    const std::string display = ":" + std::to_string(number);
    const fs::path game = makeGame("quiet", "");
    const fs::path shot = dir / "shot.png";
    // --headless is left out on purpose, so that the game tries the display first. The other two
    // variables are blanked so that DISPLAY is what leads it to a display.
    const ChildRun run = runGame({"--frames", "2", "--size", "16x24", "--screenshot", shot.string(), "--resources",
                                  game.string()},
                                 {"SDL_VIDEODRIVER=", "WAYLAND_DISPLAY=", "DISPLAY=" + display});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(countOf(run.output, "cannot open the display DISPLAY=" + display + "; running headless"), 1u)
        << run.output;
    // The message holds the lower-case word once, as DISPLAY= does not match it. A total of 1
    // therefore means that no other line speaks of the display, and the names of this test's
    // folders must not contain the word.
    EXPECT_EQ(countOf(run.output, "display"), 1u) << run.output;
    // The picture shows that the run went on to draw its frames after falling back, rather than
    // just ending with status 0.
    EXPECT_TRUE(fs::exists(shot)) << run.output;
}

// --headless draws off-screen whatever video driver the environment names: SDL took the
// environment's SDL_VIDEODRIVER over the engine's choice, so a shell's x11 opened a
// window on its display (and failed, exit status 1, without one).
TEST_F(CommandLineTest, HeadlessDrawsOffScreenWhateverVideoDriverTheEnvironmentNames) {
    const fs::path game = makeGame("headless", "CCDirector:sharedDirector():runWithScene(CCScene:create())");
    // Each driver writes a picture of its own name, so one left by an earlier round cannot make a
    // later round pass.
    for (const char* driver : {"x11", "wayland", "dummy"}) {
        SCOPED_TRACE(driver);
        const fs::path shot = dir / (std::string(driver) + ".png");
        // Both display variables are blanked, which leaves x11 and wayland no server to connect
        // to. A run that followed the environment's choice would thus fail here even on a desktop
        // machine.
        const ChildRun run = runGame({"--headless", "--frames", "2", "--size", "16x24", "--screenshot", shot.string(),
                                      game.string()},
                                     {std::string("SDL_VIDEODRIVER=") + driver, "WAYLAND_DISPLAY=", "DISPLAY="});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(fs::exists(shot)) << run.output;
    }
}

// A game that reaches for sound: effects and music.
const char* const kNoisyGame = R"(
    local audio = SimpleAudioEngine:sharedEngine()
    audio:playEffect("missing.wav")
    audio:playBackgroundMusic("missing.ogg", true)
)";

TEST_F(CommandLineTest, WithoutASoundDeviceOneLineSaysSoundIsOff) {
    // The ALSA output of a card that is not there: the same on every machine.
    const fs::path config = dir / "alsoft.conf";
    // Naming alsa as the only driver keeps the library from falling back to another output that
    // works, which would leave sound on.
    std::ofstream(config) << "[general]\ndrivers = alsa\n[alsa]\ndevice = hw:CARD=NoSuchCard99\n";
    const fs::path game = makeGame("noisy", kNoisyGame);
    const ChildRun run = runGame({"--headless", "--frames", "3", "--size", "16x16", "--resources", game.string()},
                                 {"ALSOFT_DRIVERS=", "ALSOFT_LOGLEVEL=", "ALSOFT_CONF=" + config.string()});
    EXPECT_EQ(run.status, 0) << run.output;
    // The script asks for an effect and for music, yet the notice must come once, not once for
    // each request. The run still ends with 0, as missing sound is no failure.
    EXPECT_EQ(countOf(run.output, "sound is off"), 1u) << run.output;
    // The libraries write messages of their own under these prefixes. Both are searched for, since
    // "ALSA lib" does not contain "AL lib".
    EXPECT_EQ(run.output.find("ALSA lib"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("AL lib"), std::string::npos) << run.output;
}

TEST_F(CommandLineTest, TheSoundDeviceIsClosedAtShutDown) {
    // The null driver gives the library a device to open without any sound hardware, so that there
    // is one to close on every machine.
    const fs::path game = makeGame("noisy", kNoisyGame);
    // The library's own errors on: it reports devices left open when the process ends.
    const ChildRun run = runGame({"--headless", "--frames", "3", "--size", "16x16", "--resources", game.string()},
                                 {"ALSOFT_DRIVERS=null", "ALSOFT_LOGLEVEL=1"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("not closed"), std::string::npos) << run.output;
    // This guards the check above: had no device been opened, none could be left open and the
    // search for "not closed" would prove nothing.
    EXPECT_EQ(run.output.find("sound is off"), std::string::npos) << run.output;
}

}  // namespace
