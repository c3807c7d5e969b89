// RunFilesBadInputTest.cpp: the game executable given files it cannot use as the
// command line, an input file and game.json name them: each is refused with the
// option or the line that named it, before the run, and never leaves the run waiting
// for ever; and the packaging of a game whose game.json the client takes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/SmallPng.h"

namespace fs = std::filesystem;

namespace {

// The exit status timeout gives a run it had to stop.
constexpr int kHung = 124;

class RunFilesBadInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/run-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        fs::create_directories(dir / "game/script");
        std::ofstream(dir / "game/script/Main.lua") << "CCLuaLog('ready')\n";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs the game headless for two frames with the arguments; a run that waits for
    // ever is stopped after a minute (status kHung).
    ChildRun runGame(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"60", GAME_EXECUTABLE, (dir / "game").string(), "--headless", "--size",
                                        "16x16", "--frames", "2"};
        all.insert(all.end(), args.begin(), args.end());
        return runCapturingOutput("/usr/bin/timeout", all);
    }

    fs::path dir;
};

// Opening a FIFO to write (or to read a reference) waits until another program opens
// its other end: a run told to write its screenshot or profile there would wait at
// that file for ever, after the whole run or before its first frame.
TEST_F(RunFilesBadInputTest, AFifoNamedAsAnOutputIsRefusedBeforeTheRun) {
    const std::string fifo = (dir / "pipe.png").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{"--screenshot", fifo}, "--screenshot '" + fifo + "' is a FIFO"},
        {{"--profile", fifo}, "--profile '" + fifo + "' is a FIFO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        const ChildRun run = runGame(c.args);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.named), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("ready"), std::string::npos) << "the game ran:\n" << run.output;
    }
}

// The same for the input file's lines: a screenshot line writing to a FIFO, and an
// expect screenshot line reading its reference from one, are named with their line.
TEST_F(RunFilesBadInputTest, AFifoNamedByAnInputLineIsRefusedWithItsLine) {
    const std::string fifo = (dir / "pipe.png").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string input = (dir / "play.input").string();
    for (const std::string& line : {"1 screenshot " + fifo, "1 expect screenshot " + fifo}) {
        for (const bool update : {false, true}) {
            SCOPED_TRACE(line + (update ? " --update-references" : ""));
            std::ofstream(input) << "# a comment\n" << line << "\n";
            std::vector<std::string> args = {"--input", input};
            if (update) args.push_back("--update-references");
            const ChildRun run = runGame(args);
            EXPECT_EQ(run.status, 2) << run.output;
            EXPECT_NE(run.output.find(input + ":2: " + line.substr(2) + ": it is a FIFO"), std::string::npos)
                << run.output;
            EXPECT_EQ(run.output.find("ready"), std::string::npos) << "the game ran:\n" << run.output;
        }
    }
}

// A FIFO where the difference from a reference goes (FILE.diff.png) is refused with the
// line too: a frame that differed from the reference had its difference written there,
// and the run waited at it for ever.
TEST_F(RunFilesBadInputTest, AFifoWhereADifferenceGoesIsRefusedWithItsLine) {
    const fs::path reference = dir / "ref.png";
    writeTwoPixelPng(reference);
    const std::string fifo = (dir / "ref.diff.png").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string input = (dir / "play.input").string();
    std::ofstream(input) << "2 expect screenshot " << reference.string() << "\n";
    // The black frame of the same size as the reference differs from it.
    const ChildRun run = runCapturingOutput("/usr/bin/timeout", {"60", GAME_EXECUTABLE, (dir / "game").string(),
                                                                 "--headless", "--size", "2x1", "--frames", "2",
                                                                 "--input", input});
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find(input + ":1: expect screenshot " + reference.string() + ": " + fifo +
                              ", where a difference from it is written, is no file to write: it is a FIFO"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("ready"), std::string::npos) << "the game ran:\n" << run.output;
}

// A reference that cannot be read when its frame comes (a folder, or a read error: a
// link to the memory file of the process that opens it) fails its check with the
// reason, as any other failed check does, also when missing references are written;
// the client ended with an uncaught exception.
TEST_F(RunFilesBadInputTest, AReferenceThatCannotBeReadFailsItsCheck) {
    fs::create_directories(dir / "folder.png");
    fs::create_symlink("/proc/self/mem", dir / "memory.png");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"folder.png", "it is a folder, not a picture"},
        {"memory.png", "Input/output error"},
    };
    const std::string input = (dir / "play.input").string();
    for (const auto& c : cases) {
        for (const bool update : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (update ? " --update-references" : ""));
            const std::string reference = (dir / c.name).string();
            std::ofstream(input) << "2 expect screenshot " << reference << "\n";
            std::vector<std::string> args = {"--input", input};
            if (update) args.push_back("--update-references");
            const ChildRun run = runGame(args);
            EXPECT_EQ(run.status, 4) << run.output;
            EXPECT_NE(run.output.find(input + ":1: failed: 2 expect screenshot " + reference + ": the reference " +
                                      reference + " cannot be read: " + c.reason),
                      std::string::npos)
                << run.output;
        }
    }
}

// A game.json nested deeper than the reader goes (a generated file gone wrong, a
// damaged one) is a mistake named with its file and place, like any other: the start
// stops with status 2 instead of the client aborting.
TEST_F(RunFilesBadInputTest, AGameJsonNestedTooDeeplyIsNamedWithItsPlace) {
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    const std::string json = (dir / "game/game.json").string();
    const struct {
        std::string text;
        std::string place;  // where the nesting went too deep
    } cases[] = {
        {deep, ":1:1001: "},
        {"{\n  \"window\": " + deep + "\n}\n", ":2:1012: "},
        {"{\"title\": \"[[[\\\"[\",\n\"window\": {\"width\": " + deep + "}}", ":2:1019: "},
        // A number as deep as a bracket past the limit: the place is where the limit is reached.
        {std::string(1000, '[') + "1" + std::string(1000, ']'), ":1:1000: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        std::ofstream(json) << c.text;
        const ChildRun run = runGame({});
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(json + c.place + "not JSON: arrays and objects nested more than 1000 deep"),
                  std::string::npos)
            << run.output;
    }
}

// What the client takes in game.json, the packaging takes too: a description with a
// run of spaces wider than a line of the package's description (a pasted text, say)
// makes a package, as one line of its words.
TEST_F(RunFilesBadInputTest, ADescriptionWithLongRunsOfSpacesIsPackaged) {
    const struct {
        std::string description;
        std::string extended;  // the package's description past its summary
    } cases[] = {
        {"start" + std::string(200, ' ') + "end", "\n start end"},
        {std::string(100, ' '), "\n game, packaged with the game client it runs on."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.description + "'");
        std::ofstream(dir / "game/game.json") << R"({ "id": "spaced", "description": ")" << c.description << "\" }";
        const fs::path out = dir / "out";
        fs::remove_all(out);
        const ChildRun run = runCapturingOutput(
            "/usr/bin/timeout",
            {"300", "/usr/bin/bash", PACKAGE_SCRIPT, (dir / "game").string(), GAME_EXECUTABLE, GAME_INFO_EXECUTABLE,
             out.string()},
            {"PACKAGE_COMPRESSION=fast", "MAINTAINER=Me <me@example.org>"});
        ASSERT_EQ(run.status, 0) << run.output;
        const ChildRun field =
            runCapturingOutput("/usr/bin/dpkg-deb", {"-f", (out / "spaced_0.0.0_amd64.deb").string(), "Description"});
        EXPECT_EQ(field.status, 0) << field.output;
        EXPECT_EQ(field.output, "game, a game" + c.extended + "\n");
    }
}

// A screenshot written where an expect screenshot line finds its reference would
// replace the picture that was looked at and committed with the frame being checked:
// the check that failed would pass from the next run on; a recording or a profile,
// emptied when the run starts, would destroy it before the check read it. Refused
// before the run, with the line of the reference, however the file is named; the
// reference is kept.
TEST_F(RunFilesBadInputTest, AnOutputOverTheReferenceOfACheckIsRefused) {
    const fs::path shots = dir / "shots";
    fs::create_directories(shots);
    const std::string reference = (shots / "ref.png").string();
    // Any bytes: the run must not get as far as reading them.
    std::ofstream(reference) << "committed";
    fs::create_hard_link(reference, shots / "linked.png");
    const std::string input = (dir / "play.input").string();
    const std::string check = "# the check\n2 expect screenshot " + reference + "\n";
    const std::string line = " is the reference of line 2 (expect screenshot " + reference + "): it would be overwritten";
    const struct {
        std::string lines;
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {"1 screenshot " + reference + "\n2 expect screenshot " + reference + "\n", {},
         ":1: screenshot " + reference + " is the reference of line 2 (expect screenshot " + reference + ")"},
        {"2 expect screenshot " + reference + "\n2 screenshot " + (shots / "." / "ref.png").string() + "\n", {},
         ":2: screenshot " + (shots / "." / "ref.png").string() + " is the reference of line 1"},
        {"2 expect screenshot " + (shots / "linked.png").string() + " 3\n", {"--screenshot", reference},
         "--screenshot '" + reference + "' is the reference of line 1 (expect screenshot " +
             (shots / "linked.png").string() + ")"},
        {check, {"--record", reference}, "--record '" + reference + "'" + line},
        {check, {"--profile", reference}, "--profile '" + reference + "'" + line},
        {check, {"--record", (shots / "linked.png").string()},
         "--record '" + (shots / "linked.png").string() + "'" + line},
        {check, {"--profile", (shots / "." / "ref.png").string()},
         "--profile '" + (shots / "." / "ref.png").string() + "'" + line},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        std::ofstream(input) << c.lines;
        std::vector<std::string> args = {"--input", input};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ChildRun run = runGame(args);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.named), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("ready"), std::string::npos) << "the game ran:\n" << run.output;
        std::ifstream in(reference);
        const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(kept, "committed");
    }
}

// The difference from a reference (FILE.diff.png, written when the frame differs) that
// is another check's reference, the input file or the recording would replace it with
// the difference: refused before the run, with the line; the file is kept.
TEST_F(RunFilesBadInputTest, ADifferenceOverAnotherReferenceIsRefused) {
    const fs::path reference = dir / "ref.png";
    writeTwoPixelPng(reference);
    const std::string difference = (dir / "ref.diff.png").string();
    const std::string check = "2 expect screenshot " + reference.string() + "\n";
    const std::string named = ":1: expect screenshot " + reference.string() + ": its difference " + difference;
    const struct {
        std::string input;  // the input file's name
        std::string lines;
        bool recorded;  // --record difference
        std::string said;
    } cases[] = {
        {"play.input", check + "3 expect screenshot " + difference + "\n", false,
         named + " is the reference of line 2 (expect screenshot " + difference + "): it would be overwritten"},
        {"ref.diff.png", check, false, named + " is the input file: it would be overwritten"},
        {"play.input", check, true, named + " is the recording (--record '" + difference + "'): it would be overwritten"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const std::string input = (dir / c.input).string();
        std::ofstream(difference) << "committed";
        std::ofstream(input) << c.lines;
        const std::string kept = c.input == "ref.diff.png" ? c.lines : "committed";
        // The black frame of the same size as the reference differs from it.
        std::vector<std::string> args = {"60",     GAME_EXECUTABLE, (dir / "game").string(), "--headless", "--size",
                                         "2x1",    "--frames",      "3",                     "--input",    input};
        if (c.recorded) args.insert(args.end(), {"--record", difference});
        const ChildRun run = runCapturingOutput("/usr/bin/timeout", args);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(input + c.said), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("ready"), std::string::npos) << "the game ran:\n" << run.output;
        std::ifstream in(difference);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), kept);
    }
}

// Log files are named by the local time a run started: after the clock is turned back
// (the end of summer time, another time zone) the folder may hold ten files whose names
// come after the new run's. The run's own file stays, with what the run logs; the
// oldest of the others go.
TEST_F(RunFilesBadInputTest, ARunKeepsItsLogFileWhenOthersAreNamedLater) {
    const fs::path logs = dir / "state/game-client/game/logs";
    fs::create_directories(logs);
    for (int i = 0; i < 10; ++i) {
        std::ofstream(logs / ("2999-01-01_00-00-0" + std::to_string(i) + ".000_1.log")) << "later\n";
    }
    std::vector<std::string> all = {"60", GAME_EXECUTABLE, (dir / "game").string(), "--headless", "--size", "16x16",
                                    "--frames", "1"};
    const ChildRun run = runCapturingOutput("/usr/bin/timeout", all, {"XDG_STATE_HOME=" + (dir / "state").string()});
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> names;
    std::string own;
    for (const auto& entry : fs::directory_iterator(logs)) {
        names.push_back(entry.path().filename().string());
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("ready") != std::string::npos) own = names.back();
    }
    EXPECT_EQ(names.size(), 10u);
    EXPECT_FALSE(own.empty()) << "the run's log file is gone";
    EXPECT_FALSE(fs::exists(logs / "2999-01-01_00-00-00.000_1.log"));
    EXPECT_TRUE(fs::exists(logs / "2999-01-01_00-00-01.000_1.log"));
}

// A second --screenshot names a second picture, of the same last frame: the run used
// to write only the last one named and exit 0. Refused, as a second --input, --record
// or --profile is.
TEST_F(RunFilesBadInputTest, AScreenshotGivenTwiceIsRefused) {
    const std::string first = (dir / "first.png").string();
    const std::string second = (dir / "second.png").string();
    const ChildRun run = runGame({"--screenshot", first, "--screenshot", second});
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("--screenshot is given twice"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
}

}  // namespace
