// InputScriptTest.cpp: input files as written by hand and by a recording: what a line
// means, what reads back as itself, and the line each mistake is reported at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/InputScript.h"

namespace {

// The events as their lines, for comparing whole files at once.
std::vector<std::string> linesOf(const InputScript& script) {
    std::vector<std::string> lines;
    for (const InputEvent& event : script.events()) {
        lines.push_back(std::to_string(event.line) + ": " + InputScript::format(event));
    }
    return lines;
}

TEST(InputScriptTest, EventsCommentsAndBlankLinesReadAsWritten) {
    // The lines have to be valid together as well as one by one, since parse() follows what is
    // down and what is connected. A key may go down again while held, which a touch or mouse
    // button may not. The file may also end with things still held: lshift, mouse button 2 and pad
    // 0 are never let go.
    const std::string text =
        "# a tap, a drag and some typing\n"
        "\n"
        "10 touch down 0 160 284     # frame, touch id, x and y\n"
        "12\ttouch  move 0 170.5 290\r\n"
        "14 touch up 0 170.5 290\n"
        "14 touch down 3 1e2 0\n"
        "15 touch cancel 3 100 0\n"
        "20 key back\n"
        "20 key menu\n"
        "21 key backspace\n"
        "21 key return\n"
        "22 key down lshift\n"
        "22 key down a\n"
        "22 key down a   # held: a repeat\n"
        "23 key up a\n"
        "23 mouse wheel 0 -1 10 20\n"
        "23 mouse wheel -0.5 2.25 -3 16384\n"
        "24 mouse down 3 5 6\n"
        "24 mouse down 2 5 6\n"
        "25 mouse up 3 7 8\n"
        "25 mouse move 1.5 2\n"
        "26 pad connect 0\n"
        "26 pad connect 15\n"
        "27 pad down 15 dpup\n"
        "27 pad axis 0 righttrigger 1\n"
        "27 pad axis 0 leftx -0.25\n"
        "28 pad up 15 dpup\n"
        "28 pad disconnect 15\n"
        "   # indented comment\n"
        "30 text hello world  \n"
        "31 text \\s\\#1 \\\\ 中文\\s # the spaces are kept only where escaped\n"
        "40 screenshot shot.png\n";
    InputScript script;
    std::string error;
    // An assertion, not an expectation: the checks below index into events(), which would be out
    // of range after a failed parse.
    ASSERT_TRUE(script.parse(text, "play.input", error)) << error;
    EXPECT_EQ(script.name(), "play.input");
    // Comment and blank lines give no event but still count, so numbers 1, 2 and 29 are absent
    // here. The fields are in the spelling of format(), not of the source: 1e2 comes back as 100,
    // and the unescaped blanks after "hello world" are gone.
    EXPECT_EQ(linesOf(script), (std::vector<std::string>{
                                   "3: 10 touch down 0 160 284",
                                   "4: 12 touch move 0 170.5 290",
                                   "5: 14 touch up 0 170.5 290",
                                   "6: 14 touch down 3 100 0",
                                   "7: 15 touch cancel 3 100 0",
                                   "8: 20 key back",
                                   "9: 20 key menu",
                                   "10: 21 key backspace",
                                   "11: 21 key return",
                                   "12: 22 key down lshift",
                                   "13: 22 key down a",
                                   "14: 22 key down a",
                                   "15: 23 key up a",
                                   "16: 23 mouse wheel 0 -1 10 20",
                                   "17: 23 mouse wheel -0.5 2.25 -3 16384",
                                   "18: 24 mouse down 3 5 6",
                                   "19: 24 mouse down 2 5 6",
                                   "20: 25 mouse up 3 7 8",
                                   "21: 25 mouse move 1.5 2",
                                   "22: 26 pad connect 0",
                                   "23: 26 pad connect 15",
                                   "24: 27 pad down 15 dpup",
                                   "25: 27 pad axis 0 righttrigger 1",
                                   "26: 27 pad axis 0 leftx -0.25",
                                   "27: 28 pad up 15 dpup",
                                   "28: 28 pad disconnect 15",
                                   "30: 30 text hello world",
                                   "31: 31 text \\s\\#1 \\\\ 中文\\s",
                                   "32: 40 screenshot shot.png",
                               }));
    EXPECT_EQ(script.events()[26].text, "hello world");
    EXPECT_EQ(script.events()[27].text, " #1 \\ 中文 ");
    EXPECT_EQ(script.events()[3].id, 3);
    EXPECT_FLOAT_EQ(script.events()[1].x, 170.5f);
}

// A coordinate too small for a double (it underflows) is still a number: the
// window pixel 0, as one too small for a float is.
TEST(InputScriptTest, CoordinatesTooSmallToHoldReadAsZero) {
    // This is 1e-47 in plain notation, which a double holds but a float does not: the smallest
    // float above zero is about 1.4e-45. It is a named string because the loop keeps its c_str(),
    // which must stay valid through every pass.
    const std::string digits = "0." + std::string(46, '0') + "1";
    for (const char* tiny : {"1e-320", "-1e-320", "1e-400", "1e-50", digits.c_str()}) {
        SCOPED_TRACE(tiny);
        InputScript script;
        std::string error;
        // The values underflow at different stages: 1e-400 is zero already as a double, 1e-320 is
        // a double of reduced precision, and 1e-50 is lost only on the way to float. Too large a
        // number is a mistake instead: 1e999 is refused in the table of mistakes below, so the two
        // range errors must be told apart.
        ASSERT_TRUE(script.parse(std::string("12 touch down 0 ") + tiny + " " + tiny + "\n", "tiny.input", error))
            << error;
        ASSERT_EQ(script.events().size(), 1u);
        // The negative case may give -0.0f, which compares equal to 0.0f, so this check holds for
        // either sign of zero.
        EXPECT_EQ(script.events()[0].x, 0.0f);
        EXPECT_EQ(script.events()[0].y, 0.0f);
    }
}

// A recording writes what it receives; reading it back gives the same events, to the
// last bit of a finger's coordinates.
TEST(InputScriptTest, WrittenEventsReadBackAsThemselves) {
    // The list is written out as one file and parsed in one go, so it must itself obey the rules
    // of a file: frames that never fall, a down before its move or up, a pad connected before it
    // is used. An event added here has to fit between its neighbours.
    std::vector<InputEvent> events;
    InputEvent touch;
    // The phase is left at its default, which has to be the down phase, as the move that follows
    // would be refused without a touch down before it. push_back copies, so the same variable can
    // be changed and pushed again.
    touch.kind = InputEvent::Kind::Touch;
    touch.frame = 1;
    // Neither this value nor 0.1f has an exact float, so format() must write enough digits to find
    // the same float again. Nine significant digits are enough for any float.
    touch.x = 123.456789f;
    touch.y = 0.1f;
    events.push_back(touch);
    // A drag that leaves the window: the window goes on reporting the mouse while its
    // button is held, past its edges.
    touch.phase = PlatformTouchPhase::Moved;
    touch.x = -35.5f;
    touch.y = 1200;
    events.push_back(touch);
    touch.phase = PlatformTouchPhase::Ended;
    touch.frame = 2;
    // Both ends of the allowed range, which are included: 16385 and -16385 are refused in the
    // table of mistakes below.
    touch.x = 16384;
    touch.y = -16384;
    events.push_back(touch);
    // Each text would be damaged if written as it stands: blanks at either end would be trimmed, #
    // would start a comment and a backslash would open an escape. The one ending in a backslash
    // and an s checks that the backslash itself is escaped, or the pair would read back as a
    // blank.
    for (const char* text : {" ", "#", "\\", "a b", " lead", "trail ", "x#y\\s", "中"}) {
        InputEvent typed;
        typed.kind = InputEvent::Kind::Text;
        typed.frame = 7;
        typed.text = text;
        events.push_back(typed);
    }
    // Every key, the mouse and pads, with the raw values a window reports.
    InputEvent named;
    named.frame = 8;
    // A key given by name, with a down and an up, is another kind of event than the single "key
    // return" pushed last, which carries a PlatformKey and no action. The first push relies on
    // Down being the default action, as the up after it needs a key that is down.
    named.kind = InputEvent::Kind::KeyboardKey;
    named.name = "kp_enter";
    events.push_back(named);
    named.action = InputEvent::Action::Up;
    events.push_back(named);
    InputEvent mouse;
    mouse.frame = 8;
    mouse.kind = InputEvent::Kind::Mouse;
    mouse.action = InputEvent::Action::Wheel;
    // The float nearest to minus one third; writing it with fewer digits could read back as a
    // neighbouring float and fail the exact comparison.
    mouse.dx = -0.333333343f;
    mouse.dy = 1.5f;
    mouse.x = 99.75f;
    mouse.y = -2;
    events.push_back(mouse);
    mouse.action = InputEvent::Action::Down;
    // A button line has no place for the wheel's dx and dy. Left at their old values they would be
    // lost in the file, read back as 0 and fail the comparison, which looks at them for every kind
    // of event.
    mouse.dx = mouse.dy = 0;
    mouse.id = 3;
    events.push_back(mouse);
    mouse.action = InputEvent::Action::Up;
    events.push_back(mouse);
    mouse.action = InputEvent::Action::Move;
    // Cleared for the same reason: a move line names no button, so an id of 3 would not come back.
    mouse.id = 0;
    events.push_back(mouse);
    InputEvent pad;
    pad.frame = 9;
    pad.kind = InputEvent::Kind::Pad;
    // The connect has to come first, because an axis or button of a pad that is not connected is
    // refused.
    pad.action = InputEvent::Action::Connect;
    pad.id = 2;
    events.push_back(pad);
    pad.action = InputEvent::Action::Axis;
    pad.name = "lefty";
    pad.value = -0.999969482f;  // -32767 / 32767 as a float
    events.push_back(pad);
    pad.action = InputEvent::Action::Down;
    pad.name = "start";
    // Only an axis line carries a value, so it goes back to 0 before the button is written.
    pad.value = 0;
    events.push_back(pad);
    pad.action = InputEvent::Action::Disconnect;
    // A disconnect line names no button, so the name is emptied. The start button is still down at
    // this point: a pad may go away without an up for what it holds.
    pad.name.clear();
    events.push_back(pad);
    // The game time of frames, to the microsecond: a first frame after a slow start, a
    // frame that advanced nothing, the longest one.
    for (const std::int64_t micros : {std::int64_t{16667}, std::int64_t{812345}, std::int64_t{0},
                                      std::int64_t{1000000}, InputScript::kMaxFrameMicros}) {
        InputEvent time;
        time.kind = InputEvent::Kind::Time;
        // The list grows with every push, so each time event gets a frame of its own, in rising
        // order. 21 events precede these, which makes the first frame 28, safely after the pad's
        // frame 9.
        time.frame = 7 + static_cast<long>(events.size());
        // Kept in whole microseconds and written as seconds with up to six decimals, so 16667
        // becomes 0.016667 and nothing is rounded. The list spells its literals as std::int64_t
        // because a braced list in a loop needs one common type, that of kMaxFrameMicros.
        time.micros = micros;
        events.push_back(time);
    }
    // The window losing its focus and having it again.
    for (const bool focused : {false, true}) {
        InputEvent focus;
        focus.kind = InputEvent::Kind::Focus;
        // The frames carry on from the time events: 26 events are in the list by now, so the two
        // focus changes fall on frames 33 and 34.
        focus.frame = 7 + static_cast<long>(events.size());
        focus.focused = focused;
        events.push_back(focus);
    }
    // The window resized, with the game time of the frame it drew, and without one.
    for (const bool timed : {true, false}) {
        InputEvent resize;
        resize.kind = InputEvent::Kind::Resize;
        resize.frame = 9 + static_cast<long>(events.size());
        // The two passes put each side at its smallest size, 1, and between them the largest
        // width, 16384. Width and height differ in both, so swapping them on the way out or in
        // would show.
        resize.width = timed ? 16384 : 1;
        resize.height = timed ? 1 : 600;
        resize.timed = timed;
        // An untimed resize writes no time and must read back as 0 microseconds. The timed flag is
        // what tells it from a resize whose frame took no time at all; 4167 is written as
        // 0.004167.
        resize.micros = timed ? 4167 : 0;
        events.push_back(resize);
    }
    InputEvent key;
    key.kind = InputEvent::Kind::Key;
    key.key = PlatformKey::Return;
    // The largest frame number a line may have. This event has to stay last, since any lower frame
    // after it would break the frame order.
    key.frame = 2147483647;
    events.push_back(key);

    std::string file;
    for (const InputEvent& event : events) file += InputScript::format(event) + "\n";
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse(file, "recorded", error)) << error << "\n" << file;
    // The sizes must agree before the loop uses one index for both lists.
    ASSERT_EQ(script.events().size(), events.size()) << file;
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(InputScript::format(events[i]));
        // Every field is compared for every kind, including those its line does not write. That
        // also shows that reading leaves unused fields at their defaults. The source line is left
        // out, as the events built here never had one.
        const InputEvent& got = script.events()[i];
        EXPECT_EQ(got.kind, events[i].kind);
        EXPECT_EQ(got.frame, events[i].frame);
        EXPECT_EQ(got.phase, events[i].phase);
        EXPECT_EQ(got.x, events[i].x);  // exactly
        EXPECT_EQ(got.y, events[i].y);
        EXPECT_EQ(got.key, events[i].key);
        EXPECT_EQ(got.text, events[i].text);
        EXPECT_EQ(got.action, events[i].action);
        EXPECT_EQ(got.id, events[i].id);
        EXPECT_EQ(got.name, events[i].name);
        EXPECT_EQ(got.dx, events[i].dx);
        EXPECT_EQ(got.dy, events[i].dy);
        EXPECT_EQ(got.value, events[i].value);
        EXPECT_EQ(got.micros, events[i].micros);
        EXPECT_EQ(got.focused, events[i].focused);
        EXPECT_EQ(got.width, events[i].width);
        EXPECT_EQ(got.height, events[i].height);
        EXPECT_EQ(got.timed, events[i].timed);
    }
    // The file holds time events, and a resize with a time as well, so the script must report that
    // it carries game times.
    EXPECT_TRUE(script.hasTimes());
}

TEST(InputScriptTest, AMistakeNamesTheFileTheLineAndWhatIsWrong) {
    const struct {
        // One line of a file, without its newline; the loop puts it between two good lines. Many
        // rows sit just past a limit: touch id 11, coordinate 16385, pad id 16, tolerance 256,
        // frame 2147483648, or a time one microsecond over 3600 seconds.
        const char* line;
        // A part of the message, without the file and line in front. Some rows stop early where
        // another row already checks the rest of the same wording.
        const char* error;
    } cases[] = {
        {"touch down 0 1 2", "'touch' is not a frame number 1..2147483647 (a line is: FRAME EVENT FIELDS...)"},
        {"0 key back", "'0' is not a frame number 1..2147483647"},
        {"-4 key back", "'-4' is not a frame number"},
        {"2147483648 key back", "'2147483648' is not a frame number"},
        {"1.5 key back", "'1.5' is not a frame number"},
        {"12", "frame 12 has no event (touch, key, mouse, pad, text, screenshot, expect, time, focus or resize)"},
        {"12 tuch down 0 1 2",
         "unknown event 'tuch' (touch, key, mouse, pad, text, screenshot, expect, time, focus or resize)"},
        {"12 touch", "touch needs a phase (down, move, up or cancel)"},
        {"12 touch press 0 1 2", "unknown touch phase 'press' (down, move, up or cancel)"},
        {"12 touch down 0 1", "touch down needs a touch id, x and y"},
        {"12 touch down 11 1 2", "touch id '11' is not 0..10 (0 is the mouse, 1..10 fingers)"},
        {"12 touch down a 1 2", "touch id 'a' is not 0..10"},
        {"12 touch down 0 x 2", "x 'x' is not a number"},
        {"12 touch down 0 1 nan", "y 'nan' is not a number"},
        {"12 touch down 0 1 0x10", "y '0x10' is not a number"},
        {"12 touch down 0 1e999 2", "x '1e999' is not a number"},
        {"12 touch down 0 -16385 2", "x -16385 is outside -16384..16384 (window pixels from the top left)"},
        {"12 touch down 0 3 16385", "y 16385 is outside -16384..16384"},
        {"12 touch down 0 1 2 3", "unexpected '3' after touch down 0 1 2"},
        {"12 touch move 0 1 2", "touch 0 is not down (no 'touch down 0' before it)"},
        {"12 touch up 4 1 2", "touch 4 is not down"},
        {"12 key", "key needs a key (back, menu, backspace, return, or down or up and a key name)"},
        {"12 key escape", "unknown key 'escape' (back, menu, backspace, return, or down or up and a key name)"},
        {"12 key back twice", "unexpected 'twice' after key back"},
        {"12 key down", "key down needs a key name (a, left, space, f5, lshift, ...)"},
        {"12 key up Left", "unknown key name 'Left' (lower case, as docs/script-api.md lists them"},
        {"12 key down leftarrow", "unknown key name 'leftarrow'"},
        {"12 key down a b", "unexpected 'b' after key down a"},
        {"12 mouse", "mouse needs an action (wheel, down, up or move)"},
        {"12 mouse click 3 1 2", "unknown mouse action 'click' (wheel, down, up or move)"},
        {"12 mouse wheel 0", "dy is missing"},
        {"12 mouse wheel 0 x 1 2", "dy 'x' is not a number"},
        {"12 mouse wheel 1001 0 1 2", "dx 1001 is outside -1000..1000 (notches)"},
        {"12 mouse wheel 0 1 1", "y is missing"},
        {"12 mouse wheel 0 1 1 2 3", "unexpected '3' after mouse wheel 0 1 1 2"},
        {"12 mouse down 1 5 5", "mouse button '1' is not 2 or 3 (the middle and right buttons; the first is touch 0)"},
        {"12 mouse up 4 5 5", "mouse button '4' is not 2 or 3"},
        {"12 mouse down 3 5 16385", "y 16385 is outside -16384..16384 (window pixels from the top left)"},
        {"12 mouse move 5", "y is missing"},
        {"12 mouse move 5 5 5", "unexpected '5' after mouse move 5 5"},
        {"12 pad", "pad needs an action (connect, disconnect, down, up or axis)"},
        {"12 pad plug 0", "unknown pad action 'plug' (connect, disconnect, down, up or axis)"},
        {"12 pad connect", "pad id '' is not 0..15"},
        {"12 pad connect 16", "pad id '16' is not 0..15"},
        {"12 pad connect 0 a", "unexpected 'a' after pad connect 0"},
        {"12 pad down 0", "pad down needs a button"},
        {"12 pad down 0 A", "unknown pad button 'A' (a, b, x, y, start, back, dpup, leftshoulder, ...)"},
        {"12 pad axis 0 leftx", "axis value is missing"},
        {"12 pad axis 0 a 1", "unknown pad axis 'a' (leftx, lefty, rightx, righty, lefttrigger, righttrigger)"},
        {"12 pad axis 0 leftx 1.5", "axis value 1.5 is outside -1..1 (-1..1)"},
        {"12 text", "text needs the text to type"},
        {"12 text # only a comment", "text needs the text to type"},
        {"12 text a\\qb", "text: unknown escape '\\q' (\\\\, \\# and \\s are known)"},
        {"12 text a\\", "text: unknown escape '\\'"},
        {"12 text \xC3", "text '\\xC3' is not valid UTF-8"},
        {"12 text \xE4\xB8\xAD\xFF", "text '\\xE4\\xB8\\xAD\\xFF' is not valid UTF-8"},
        {"12 text \xED\xA0\x80", "is not valid UTF-8"},
        {"12 text a\x01", "text holds a control character (Backspace and Return are keys: key backspace, key return)"},
        {"12 time", "time needs the seconds the frame advanced, for example 0.016667"},
        {"12 time -0.5", "time '-0.5' is not seconds 0..3600 with at most six decimals (for example 0.016667)"},
        {"12 time 0.0000001", "time '0.0000001' is not seconds 0..3600"},
        {"12 time 1e-3", "time '1e-3' is not seconds 0..3600"},
        {"12 time .5", "time '.5' is not seconds 0..3600"},
        {"12 time 5.", "time '5.' is not seconds 0..3600"},
        {"12 time 3600.000001", "time '3600.000001' is not seconds 0..3600"},
        {"12 time 99999999999", "time '99999999999' is not seconds 0..3600"},
        {"12 time 0.5 s", "unexpected 's' after time 0.5"},
        {"12 focus", "focus needs what it did (gained or lost)"},
        {"12 focus away", "unknown focus change 'away' (gained or lost)"},
        {"12 focus lost now", "unexpected 'now' after focus lost"},
        {"12 resize", "resize needs the window's width and height, for example 600 400"},
        {"12 resize 600", "resize needs the window's width and height"},
        {"12 resize 0 400", "resize width '0' is not 1..16384"},
        {"12 resize 600 16385", "resize height '16385' is not 1..16384"},
        {"12 resize 600.5 400", "resize width '600.5' is not 1..16384"},
        {"12 resize 600 -4", "resize height '-4' is not 1..16384"},
        {"12 resize 600 400 -1", "resize time '-1' is not seconds 0..3600 with at most six decimals"},
        {"12 resize 600 400 nan", "resize time 'nan' is not seconds 0..3600"},
        {"12 resize 600 400 0.5 x", "unexpected 'x' after resize 600 400 0.5"},
        {"12 screenshot", "screenshot needs a file name"},
        {"12 screenshot /nonexistent-folder-of-input-test/shot.png",
         "screenshot /nonexistent-folder-of-input-test/shot.png: its folder /nonexistent-folder-of-input-test does "
         "not exist"},
        {"12 expect", "expect needs what to expect (log TEXT, no log TEXT, no error or screenshot FILE.png "
                      "[TOLERANCE])"},
        {"12 expect logs hi", "unknown expectation 'logs' (log TEXT, no log TEXT, no error or screenshot"},
        {"12 expect log", "expect log needs the text to look for"},
        {"12 expect log # a comment", "expect log needs the text to look for"},
        {"12 expect log a\\qb", "expect log: unknown escape '\\q'"},
        {"12 expect log \xC3", "expect log '\\xC3' is not valid UTF-8"},
        {"12 expect no log", "expect no log needs the text to look for"},
        {"12 expect no", "expect no needs log TEXT or error"},
        {"12 expect no errors", "unknown expectation 'no errors'"},
        {"12 expect no error now", "unexpected 'now' after expect no error"},
        {"12 expect screenshot", "expect screenshot needs a reference FILE.png"},
        {"12 expect screenshot ref.jpg", "expect screenshot 'ref.jpg' is not a FILE.png name"},
        {"12 expect screenshot .png", "expect screenshot '.png' is not a FILE.png name"},
        {"12 expect screenshot ref.png 256", "tolerance '256' is not 0..255 (the largest difference allowed in a "
                                             "colour channel)"},
        {"12 expect screenshot ref.png -1", "tolerance '-1' is not 0..255"},
        {"12 expect screenshot ref.png 2.5", "tolerance '2.5' is not 0..255"},
        {"12 expect screenshot ref.png 2 3", "unexpected '3' after expect screenshot ref.png 2"},
        {"12 expect screenshot /nonexistent-folder-of-input-test/ref.png",
         "expect screenshot /nonexistent-folder-of-input-test/ref.png: its folder /nonexistent-folder-of-input-test "
         "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The mistake on line 3, after a comment and a good line.
        const std::string text = "# start\n5 key menu\n" + std::string(c.line) + "\n20 key back\n";
        // A new script and message for each row, so that nothing left by one mistake can hide or
        // cause another.
        InputScript script;
        std::string error;
        EXPECT_FALSE(script.parse(text, "tests/play.input", error));
        EXPECT_EQ(error.rfind("tests/play.input:3: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // The good line before the mistake, "5 key menu", must not remain either: a refused file
        // leaves no events behind, so a caller cannot play half of one.
        EXPECT_TRUE(script.events().empty());
        EXPECT_TRUE(script.expectations().empty());
    }
}

// Expect lines are checks of the run, not input: they are kept apart from the events,
// in their order, and read back as written.
TEST(InputScriptTest, ExpectLinesAreReadApartFromTheEvents) {
    // The expect lines share the frame order and the escapes of the events. A blank inside a file
    // name is written \s, because an unescaped one would end the name and start the tolerance.
    const std::string text =
        "1 expect log ready\n"
        "2 key back\n"
        "3 expect no log  Oops, \\# not\\s  # a comment\n"
        "3 expect no error\n"
        "4 expect screenshot shot\\sone.png\n"
        "4 expect screenshot ref.png 12\n"
        "4 expect screenshot ref.png 0\n";
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse(text, "play.input", error)) << error;
    // Only "2 key back" is input. The other six lines must be found in expectations() alone.
    ASSERT_EQ(script.events().size(), 1u);
    std::vector<std::string> lines;
    for (const InputEvent& event : script.expectations()) {
        lines.push_back(std::to_string(event.line) + ": " + InputScript::format(event));
        // Each reads back as itself.
        InputScript again;
        // Each expectation is parsed again as a file of its own, which works because no expect
        // line depends on an earlier line. The source line number is not compared, as it is 1 in
        // every such file.
        ASSERT_TRUE(again.parse(InputScript::format(event), "again", error)) << error;
        ASSERT_EQ(again.expectations().size(), 1u);
        EXPECT_EQ(again.expectations()[0].text, event.text);
        EXPECT_EQ(again.expectations()[0].tolerance, event.tolerance);
        EXPECT_EQ(again.expectations()[0].check, event.check);
    }
    // Number 2 is missing, being the event's line. The last entry has lost its tolerance: 0 is the
    // default and is not written, and the loop above has checked that it still reads back as 0.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "1: 1 expect log ready",
                         "3: 3 expect no log Oops, \\# not\\s",
                         "4: 3 expect no error",
                         "5: 4 expect screenshot shot\\sone.png",
                         "6: 4 expect screenshot ref.png 12",
                         "7: 4 expect screenshot ref.png",
                     }));
    // The \s keeps the blank at the end, while the two blanks before the comment and the extra one
    // after "log" are dropped.
    EXPECT_EQ(script.expectations()[1].text, "Oops, # not ");
    EXPECT_EQ(script.expectations()[3].text, "shot one.png");
    EXPECT_EQ(script.expectations()[4].tolerance, 12);
}

// What a message quotes of a line shows every byte that is there, to the message's end:
// a byte that would not show (binary data, a NUL, a no-break space pasted between two
// words) is written out, and a long field is cut.
TEST(InputScriptTest, AMistakeShowsTheBytesThatAreThereAndEnds) {
    const struct {
        // A std::string, because one row has a NUL in the middle and a C string would end there.
        // The no-break space and the word after it are separate literals: in a single one the d of
        // "down" would be taken as another digit of the hex escape.
        std::string line;
        std::string error;
    } cases[] = {
        {std::string("1 key back") + '\0' + "junk", "unknown key 'back\\x00junk' (back, menu, backspace, return, or down or up and a key name)"},
        {"1 touch\xC2\xA0" "down 0 1 2", "unknown event 'touch\\xC2\\xA0down' (touch, key, mouse, pad, text, screenshot, expect, time, focus or resize)"},
        {"\x01\x02 key back", "'\\x01\\x02' is not a frame number"},
        {"1 touch down 0 1 2 \x7F", "unexpected '\\x7F' after touch down 0 1 2"},
        {"1 text a\\\xFF", "text: unknown escape '\\\\xFF'"},
        {"1 " + std::string(100000, 'x'),
         "unknown event '" + std::string(40, 'x') + "...' (touch, key, mouse, pad, text, screenshot, expect, time, focus or resize)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        InputScript script;
        std::string error;
        EXPECT_FALSE(script.parse(c.line + "\n", "play.input", error));
        // A raw NUL would cut the message short wherever it is printed as a C string, so it must
        // appear as \x00 in text.
        EXPECT_EQ(error.find('\0'), std::string::npos);
        EXPECT_EQ(error.rfind("play.input:1: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Holds for the row with 100000 letters too, of which the message quotes 40 and then three
        // dots.
        EXPECT_LT(error.size(), 200u);
    }
    // A byte-order mark in front of the first line, as some editors write one, is no
    // part of its frame number.
    InputScript script;
    std::string error;
    EXPECT_TRUE(script.parse("\xEF\xBB\xBF" "1 key back\n2 key menu\n", "play.input", error)) << error;
    EXPECT_EQ(script.events().size(), 2u);
}

// Lines that are each fine but cannot follow the lines before them.
TEST(InputScriptTest, LinesThatContradictEarlierOnesAreRefused) {
    const struct {
        const char* text;
        // The beginning of the message, with the file and the line of the later of the two lines
        // in conflict. For frames out of order the message also names the earlier line.
        const char* error;
    } cases[] = {
        {"20 key back\n10 key menu\n",
         "play.input:2: frame 10 comes after frame 20 (line 1): the lines go in frame order"},
        {"1 touch down 2 5 5\n2 touch down 2 6 6\n", "play.input:2: touch 2 goes down again before it went up"},
        {"1 touch down 2 5 5\n2 touch up 2 6 6\n\n3 touch move 2 1 1\n", "play.input:4: touch 2 is not down"},
        {"1 touch down 2 5 5\n2 touch cancel 2 6 6\n3 touch up 2 1 1\n", "play.input:3: touch 2 is not down"},
        {"1 key down a\n2 key up a\n3 key up a\n", "play.input:3: key a is not down (no 'key down a' before it)"},
        {"1 mouse down 3 1 1\n2 mouse down 3 1 1\n", "play.input:2: mouse button 3 goes down again before it went up"},
        {"1 mouse down 3 1 1\n2 mouse up 2 1 1\n", "play.input:2: mouse button 2 is not down (no 'mouse down 2' "},
        {"1 pad connect 0\n2 pad connect 0\n", "play.input:2: pad 0 is connected already"},
        {"1 pad down 0 a\n", "play.input:1: pad 0 is not connected (no 'pad connect 0' before it)"},
        {"1 pad connect 0\n2 pad disconnect 0\n3 pad axis 0 leftx 1\n", "play.input:3: pad 0 is not connected"},
        {"1 pad connect 1\n2 pad up 1 b\n", "play.input:2: pad 1 button b is not down (no 'pad down 1 b' before it)"},
        {"1 pad disconnect 3\n", "play.input:1: pad 3 is not connected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        InputScript script;
        std::string error;
        EXPECT_FALSE(script.parse(c.text, "play.input", error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    // Two touches at once, each with its own id, and one frame for several events.
    InputScript script;
    std::string error;
    // Touch 1 goes up before touch 0 though it came later, and then goes down again: an id is free
    // for use once its touch has ended. Equal frame numbers in a row are in order; only a falling
    // one is refused.
    EXPECT_TRUE(script.parse("1 touch down 0 1 1\n1 touch down 1 2 2\n2 touch up 1 2 2\n2 touch up 0 1 1\n"
                             "3 touch down 1 0 0\n",
                             "play.input", error))
        << error;
}

// A file is read a line at a time and holds what its limits allow: past one, it is
// refused at that line, whatever follows it.
TEST(InputScriptTest, WhatAFileMayHoldIsBounded) {
    std::string manyEvents;
    // The loop runs to kMaxEvents inclusive, which makes one event too many, so the refusal is
    // expected at line kMaxEvents + 1.
    for (size_t i = 0; i <= InputScript::kMaxEvents; ++i) manyEvents += "1 key back\n";
    std::string muchText;
    const size_t lineText = 1000000;
    // One line more than fits. With a limit of 16777216 bytes, 16 lines hold 16000000 and the 17th
    // goes past it. Each line is about a million bytes, under the 1048576 a line may hold, so the
    // limit on lines does not strike first.
    const size_t lines = InputScript::kMaxTextBytes / lineText + 1;
    for (size_t i = 0; i < lines; ++i) muchText += "1 text " + std::string(lineText, 'a') + "\n";
    const struct {
        // The long line of the first row is a comment, which shows that the length is limited
        // whatever the line holds, even where it would give no event.
        std::string text;
        std::string error;
    } cases[] = {
        {"1 key back\n# " + std::string(InputScript::kMaxLineBytes, 'x') + "\n",
         "play.input:2: the line is longer than 1048576 bytes, the most a line may hold"},
        {manyEvents, "play.input:" + std::to_string(InputScript::kMaxEvents + 1) +
                         ": more than 1000000 events, the most a file may hold"},
        {muchText, "play.input:" + std::to_string(lines) +
                       ": more than 16777216 bytes of text and file names, the most a file may hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        InputScript script;
        std::string error;
        // The added line is a mistake of its own. Getting the message of the limit instead shows
        // that reading ended there.
        EXPECT_FALSE(script.parse(c.text + "junk after the limit\n", "play.input", error));
        // The whole message is compared here, so a change to its wording or to the value of a
        // limit has to be made in this table too.
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(script.events().empty());
    }
    // At the limits, a file is read.
    InputScript script;
    std::string error;
    // "1 text " takes 7 bytes, so the line comes to exactly kMaxLineBytes: the limit itself is
    // allowed, and the newline is not counted.
    EXPECT_TRUE(script.parse("1 text " + std::string(InputScript::kMaxLineBytes - 7, 'a') + "\n", "play.input", error))
        << error.substr(0, 200);
    // Takes the last event off again, which leaves exactly kMaxEvents of them.
    manyEvents.resize(manyEvents.size() - std::string("1 key back\n").size());
    // The script still holds the text event of the parse before. Were that one counted, the total
    // would be one over the limit, so this also shows that parse() starts afresh.
    EXPECT_TRUE(script.parse(manyEvents, "play.input", error)) << error;
}

TEST(InputScriptTest, AFileThatCannotBeReadIsNamed) {
    InputScript script;
    std::string error;
    EXPECT_FALSE(script.load("/nonexistent-folder-of-input-test/play.input", error));
    // The reason in brackets is the system's own text for a missing file, and the comparison is
    // exact.
    EXPECT_EQ(error, "/nonexistent-folder-of-input-test/play.input: cannot be read (No such file or directory)");
    // A folder gets a message of its own, as on some systems it can be opened like a file and
    // fails only when it is read.
    EXPECT_FALSE(script.load("/", error));
    EXPECT_EQ(error, "/: is a folder, not an input file");

    // The process id in the name keeps test processes running at the same time from writing each
    // other's file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("input-" + std::to_string(getpid()))).string();
    // The stream is a temporary, closed at the end of this statement, so the lines are in the file
    // before load() opens it. The screenshot goes to the temporary folder because a screenshot
    // line is refused when its folder does not exist.
    std::ofstream(path) << "1 key back\n2 screenshot " << std::filesystem::temp_directory_path().string()
                        << "/shot.png\n";
    // The same script is used after two failed loads, which must not stop it from reading a good
    // file.
    ASSERT_TRUE(script.load(path, error)) << error;
    EXPECT_EQ(script.name(), path);
    EXPECT_EQ(script.events().size(), 2u);
    std::remove(path.c_str());
}

}  // namespace
