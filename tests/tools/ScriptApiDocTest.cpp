// ScriptApiDocTest.cpp: the script reference that the build writes: what a game
// developer reads there must be the script interface, told in script terms.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CCLuaEngine.h"
#include "script/GameScriptRegistry.h"
#include "support/ChildProcess.h"

namespace {

std::string tempPath(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/" + name;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ChildRun generate(const std::string& out, const std::string& notes = SCRIPT_API_NOTES) {
    return runCapturingOutput(PYTHON3_PROGRAM,
                              {SCRIPT_API_TOOL, SCRIPT_BINDINGS_DIR, out, "--notes", notes});
}

// The page written from the current declarations and notes, once per process.
const std::string& reference() {
    static const std::string text = [] {
        const std::string out = tempPath("script-api.md");
        const ChildRun run = generate(out);
        EXPECT_EQ(run.status, 0) << run.output;
        return readFile(out);
    }();
    return text;
}

// The text of each "### Name" section (classes, and the game services).
std::map<std::string, std::string> sections(const std::string& page) {
    std::map<std::string, std::string> result;
    std::istringstream in(page);
    std::string line, name;
    while (std::getline(in, line)) {
        if (line.rfind("### ", 0) == 0) {
            name = line.substr(4);
            result[name];
            continue;
        }
        if (line.rfind("## ", 0) == 0) name.clear();
        if (!name.empty()) result[name] += line + "\n";
    }
    return result;
}

bool wordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The first place in line where text starts a word (and, with wholeWord, ends one).
bool hasWord(const std::string& line, const std::string& text, bool wholeWord) {
    for (size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + 1)) {
        const bool starts = at == 0 || !wordChar(line[at - 1]) || !wordChar(text[0]);
        const size_t end = at + text.size();
        const bool ends = !wholeWord || end == line.size() || !wordChar(line[end]);
        if (starts && ends) return true;
    }
    return false;
}

// "1.0f", "2f": a C++ float literal.
bool hasFloatLiteral(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(line[i])) || (i > 0 && wordChar(line[i - 1]))) continue;
        size_t j = i;
        while (j < line.size() && (std::isdigit(static_cast<unsigned char>(line[j])) || line[j] == '.')) ++j;
        if (j < line.size() && line[j] == 'f' && (j + 1 == line.size() || !wordChar(line[j + 1]))) return true;
        i = j;
    }
    return false;
}

// "fInterval: ", "pChild: ": an argument name with a native type letter.
bool hasTypeLetterName(const std::string& line) {
    for (size_t at = line.find(": "); at != std::string::npos; at = line.find(": ", at + 1)) {
        size_t start = at;
        while (start > 0 && wordChar(line[start - 1])) --start;
        if (at - start >= 3 && std::strchr("nfbp", line[start]) != nullptr &&
            std::isupper(static_cast<unsigned char>(line[start + 1])) &&
            std::islower(static_cast<unsigned char>(line[start + 2]))) {
            return true;
        }
    }
    return false;
}

// The global functions and the functions of the global tables in a Lua state:
// "name" and "Table.name", Lua's own libraries left out.
std::set<std::string> globalFunctions(lua_State* L, const std::set<std::string>& leaveOut) {
    std::set<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            const std::string global = lua_tostring(L, -2);
            if (leaveOut.count(global) == 0 && lua_isfunction(L, -1)) names.insert(global);
            if (leaveOut.count(global) == 0 && lua_istable(L, -1)) {
                lua_pushnil(L);
                while (lua_next(L, -2) != 0) {
                    if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1)) {
                        const std::string name = lua_tostring(L, -2);
                        // Metamethods and the binding's own entries (".call", ".collector").
                        if (name.rfind("__", 0) != 0 && name[0] != '.') names.insert(global + "." + name);
                    }
                    lua_pop(L, 1);
                }
            }
        }
        lua_pop(L, 1);
    }
    return names;
}

// Every function a script finds among the globals the client registers is on the
// page: a global function as `name(`, a table's function in the table's section (or
// as `Table.name(`). Lua's own libraries are Lua's, and `tolua`, the binding
// library's own table, is told where its functions are used.
TEST(ScriptApiDoc, ListsEveryGlobalTheClientRegisters) {
    std::set<std::string> lua = {"tolua"};
    {
        lua_State* plain = luaL_newstate();
        luaL_openlibs(plain);
        lua_pushnil(plain);
        while (lua_next(plain, LUA_GLOBALSINDEX) != 0) {
            if (lua_type(plain, -2) == LUA_TSTRING) lua.insert(lua_tostring(plain, -2));
            lua_pop(plain, 1);
        }
        lua_close(plain);
    }
    lua_State* L = CCLuaEngine::defaultEngine()->getLuaStack()->getLuaState();
    tolua_Game_open(L);
    const std::set<std::string> registered = globalFunctions(L, lua);
    ASSERT_GT(registered.size(), 1000u);

    const std::string& page = reference();
    const std::map<std::string, std::string> bySection = sections(page);
    std::vector<std::string> missing;
    for (const std::string& name : registered) {
        const size_t dot = name.find('.');
        if (dot == std::string::npos) {
            if (page.find("`" + name + "(") == std::string::npos) missing.push_back(name);
            continue;
        }
        const std::string table = name.substr(0, dot);
        const std::string function = name.substr(dot + 1);
        const auto section = bySection.find(table);
        const bool inSection = section != bySection.end() &&
                               (section->second.find("`" + function + "(") != std::string::npos ||
                                section->second.find("`" + function + "`") != std::string::npos);
        if (!inSection && page.find("`" + name + "(") == std::string::npos &&
            page.find("`" + table + ":" + function + "(") == std::string::npos) {
            missing.push_back(name);
        }
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " not on the page, the first: " << missing.front();
}

TEST(ScriptApiDoc, ShowsNoInternals) {
    const std::string& page = reference();
    ASSERT_FALSE(page.empty());
    struct Internal {
        std::function<bool(const std::string&)> found;
        const char* what;
    };
    auto word = [](const char* text, bool whole) {
        return [text, whole](const std::string& line) { return hasWord(line, text, whole); };
    };
    auto anyOf = [](std::vector<std::function<bool(const std::string&)>> tests) {
        return [tests](const std::string& line) {
            for (const auto& test : tests) {
                if (test(line)) return true;
            }
            return false;
        };
    };
    const Internal internals[] = {
        {anyOf({word("tolua_", false), word("toluafix", false), word("tolua++", false)}),
         "the binding generator's words"},
        {anyOf({word("Shims", false), word(".h", true), word(".cpp", true)}), "native file names"},
        {word(".pkg", true), "declaration file names"},
        {anyOf({word("LUA_FUNCTION", false), word("SEL_", false)}), "native handler and selector types"},
        {word("lua_", false), "native wrapper names"},
        {hasFloatLiteral, "C++ float literals"},
        {word("::", false), "C++ scope names"},
        {word("engine's value", false), "a constant without its value"},
        {hasTypeLetterName, "type letters in argument names"},
    };
    std::istringstream in(page);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        for (const Internal& internal : internals) {
            if (internal.found(line)) ADD_FAILURE() << internal.what << " on line " << lineNumber << ": " << line;
        }
    }
}

TEST(ScriptApiDoc, ListsEachConstantOnceWithItsValue) {
    const std::string& page = reference();
    // Constants of one scope (a class table, or the global table) appear once,
    // each with a number.
    std::map<std::string, int> seen;
    std::istringstream in(page);
    std::string line, scope = "global";
    bool inConstants = false, classTable = false;
    const std::regex row(R"(^\| `(\w+)` \| (.*) \|$)");
    const std::regex number(R"(^-?\d+( \(0x[0-9A-Fa-f]+\))?$|^0x[0-9A-Fa-f]+$)");
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.rfind("### ", 0) == 0) scope = line.substr(4);
        if (line.rfind("| constant", 0) == 0 || line.rfind("| name | value", 0) == 0 ||
            line.rfind("| global constant", 0) == 0) {
            inConstants = true;
            classTable = line.rfind("| constant", 0) == 0;
            continue;
        }
        if (line.empty()) inConstants = false;
        std::smatch m;
        if (!inConstants || !std::regex_match(line, m, row)) continue;
        ++rows;
        EXPECT_TRUE(std::regex_match(m[2].str(), number)) << m[1] << " has the value " << m[2];
        EXPECT_EQ(++seen[(classTable ? scope : std::string("global")) + "." + m[1].str()], 1)
            << m[1] << " is listed again under " << scope;
    }
    EXPECT_GT(rows, 500);
    for (const char* name : {"global.GL_ONE", "global.GL_SRC_ALPHA", "global.kCCTextAlignmentLeft",
                             "global.DRAGPANEL_BERTH_DIR_LFETTOP", "global.kUpdateFail", "CCImage.kFmtPng"}) {
        EXPECT_EQ(seen[name], 1) << name;
    }
}

TEST(ScriptApiDoc, EveryHandlerFunctionSaysWhatItsHandlerGets) {
    const std::map<std::string, std::string> all = sections(reference());
    int handlers = 0, selectors = 0;
    for (const auto& [cls, text] : all) {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            // A function row: "| `name(arguments) → result` | kind |".
            if (line.rfind("| `", 0) != 0 || line.find('(') == std::string::npos) continue;
            const std::string name = line.substr(3, line.find('(') - 3);
            const std::string call = line.substr(0, line.find("` |"));
            if (call.find(": function") != std::string::npos) {
                ++handlers;
                EXPECT_NE(text.find("**`" + name + "` handler:**"), std::string::npos)
                    << cls << "." << name << " takes a handler but does not say what it receives";
            }
            if (call.find("C++ selector") != std::string::npos) {
                ++selectors;
                EXPECT_NE(line.find("*not for scripts*"), std::string::npos) << cls << "." << name;
                EXPECT_NE(text.find("**`" + name + "` is not for scripts.**"), std::string::npos)
                    << cls << "." << name << " takes a C++ selector but names no script alternative";
            }
        }
    }
    EXPECT_GE(handlers, 13);
    EXPECT_GE(selectors, 6);

    // What the engine passes, by the names scripts compare against.
    const std::map<std::string, std::vector<std::string>> passes = {
        {"CCNode", {"\"enter\"", "\"exit\"", "\"cleanup\"", "handler(dt)"}},
        {"CCLayer", {"handler(phase, x, y)", "\"began\"", "\"moved\"", "\"ended\"", "\"cancelled\"",
                     "handler(phase, points)", "{x1, y1, id1", "setTouchEnabled(true)"}},
        {"CCMenuItem", {"handler(tag, item)"}},
        {"CCCallFunc", {"handler()"}},
        {"CCCallFuncN", {"handler(node)"}},
        {"CCScheduler", {"handler(elapsed)", "unscheduleScriptEntry"}},
        {"CCNotificationCenter", {"handler(name)"}},
        {"UIWidget", {"handler(event, widget)", "\"pushDown\"", "\"move\"", "\"releaseUp\"", "\"cancelUp\"",
                      "\"selected\"", "\"unSelected\"", "\"percentChanged\"", "\"scrollToTop\"",
                      "\"initChild\"", "\"updateChild\"", "\"berthToLeftTop\"", "\"attachWithIME\"",
                      "\"detachWithIME\"", "\"insertText\"", "\"deleteBackward\""}},
        {"CCArmatureAnimation", {"handler()", "once"}},
        {"SocketConnection", {"getSocketState", "getAllResponse"}},
    };
    for (const auto& [cls, words] : passes) {
        ASSERT_TRUE(all.count(cls)) << cls;
        for (const std::string& word : words) {
            EXPECT_NE(all.at(cls).find(word), std::string::npos) << cls << " does not mention " << word;
        }
    }
    EXPECT_NE(reference().find("No service calls a script function"), std::string::npos);
}

// What the signature cannot tell a new script writer: when a scene change takes
// effect and which node events follow, how long an object from `create`
// lives, and where a render texture's picture is written.
TEST(ScriptApiDoc, SceneChangesLifetimesAndSavedFilesAreTold) {
    const std::map<std::string, std::string> all = sections(reference());
    // Text as read: the line breaks of the page are spaces.
    auto flat = [](std::string text) {
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text;
    };
    // The paragraph of a function's note in a class's section; empty without one.
    auto note = [&](const std::string& cls, const std::string& name) {
        const std::string& text = all.at(cls);
        const std::string::size_type at = text.find("**`" + name + "`:**");
        if (at == std::string::npos) return std::string();
        return flat(text.substr(at, text.find("\n\n", at) - at));
    };
    ASSERT_TRUE(all.count("CCDirector"));
    struct Change {
        const char* name;
        std::vector<std::string> words;
    };
    const Change changes[] = {
        {"runWithScene", {"first frame's drawing", "\"enter\""}},
        {"pushScene", {"next frame's drawing", "\"exit\"", "\"enter\"", "no `\"cleanup\"`"}},
        {"popScene", {"next frame's drawing", "\"exit\"", "\"cleanup\"", "\"enter\"", "last scene ends the game"}},
        {"popToRootScene", {"next frame's drawing", "\"exit\"", "\"cleanup\"", "\"enter\"", "at once"}},
        {"replaceScene", {"next frame's drawing", "\"exit\"", "\"cleanup\"", "\"enter\"", "restarts it"}},
        {"endToLua", {"next frame", "\"cleanup\"", "the run ends"}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        const std::string text = note("CCDirector", c.name);
        ASSERT_FALSE(text.empty()) << "no words for CCDirector." << c.name;
        for (const std::string& word : c.words) EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
    }
    const std::string page = flat(reference());
    EXPECT_NE(page.find("the last one asked wins"), std::string::npos);

    // Said once, before the contents, for every class.
    const std::string::size_type freed = page.find("it is freed when that frame ends");
    EXPECT_LT(freed, page.find("## Contents"));
    EXPECT_NE(page.find("`retain()`"), std::string::npos);

    ASSERT_TRUE(all.count("CCRenderTexture"));
    const std::string saved = note("CCRenderTexture", "saveToFile");
    for (const char* word : {"process's current folder", "getWritablePath()", "`saveToFile(name, format)` writes into the "
                             "writable folder"}) {
        EXPECT_NE(saved.find(word), std::string::npos) << word << "\n" << saved;
    }

    // A note for a function that does not exist is refused, as a handler's is.
    const std::string notesPath = tempPath("notes-with-a-stray-function.txt");
    std::ofstream(notesPath) << readFile(SCRIPT_API_NOTES) << "\n== function CCDirector.popSceneLater\nNever.\n";
    const std::string out = tempPath("refused-function-script-api.md");
    const ChildRun run = generate(out, notesPath);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("CCDirector.popSceneLater"), std::string::npos) << run.output;
    EXPECT_FALSE(std::ifstream(out).good());
}

TEST(ScriptApiDoc, RefusesAHandlerWithoutItsText) {
    // Notes without the text of one handler: the generator names it and writes nothing.
    std::string notes = readFile(SCRIPT_API_NOTES);
    const std::string::size_type start = notes.find("== handler CCCallFuncN.create");
    ASSERT_NE(start, std::string::npos);
    const std::string::size_type end = notes.find("\n== ", start + 1);
    notes.erase(start, end - start + 1);
    const std::string notesPath = tempPath("notes-without-handler.txt");
    std::ofstream(notesPath) << notes;
    const std::string out = tempPath("refused-script-api.md");
    const ChildRun run = generate(out, notesPath);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("CCCallFuncN.create"), std::string::npos) << run.output;
    EXPECT_FALSE(std::ifstream(out).good());
}

// A block whose kind is misspelt (here the words a function's signature does not say)
// was dropped from the page without a word, and the page was written: the generator
// names the file, the line and the kind, and writes nothing.
TEST(ScriptApiDoc, RefusesANoteOfAnUnknownKind) {
    std::string notes = readFile(SCRIPT_API_NOTES);
    const std::string::size_type at = notes.find("\n== function CCDirector.runWithScene");
    ASSERT_NE(at, std::string::npos);
    notes.replace(at, std::string("\n== function").size(), "\n== fucntion");
    const int line = static_cast<int>(std::count(notes.begin(), notes.begin() + static_cast<long>(at) + 1, '\n')) + 1;
    const std::string notesPath = tempPath("notes-misspelt.txt");
    std::ofstream(notesPath) << notes;
    const std::string out = tempPath("misspelt-script-api.md");
    const ChildRun run = generate(out, notesPath);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(notesPath + ":" + std::to_string(line) + ": unknown block '== fucntion'"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(std::ifstream(out).good());
}

}  // namespace
