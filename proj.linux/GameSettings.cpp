// GameSettings.cpp: reads game.json. Every mistake is reported with the line and column
// of the value (or of the syntax error) and the key's full name, since a developer reads
// the message once, at a start that did not happen.
#include "GameSettings.h"

#include <json/json.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <system_error>

#include "platform/CCImageCodecs.h"
#include "support/ccUtf8Check.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "game.json";
// A title goes into the window's title bar, the menu and the package's summary, which
// Debian's tools want short.
constexpr size_t kMaxTitle = 80;
constexpr size_t kMaxDescription = 500;
constexpr size_t kMaxIdOrVersion = 64;
// Game files are outside input: a settings file is small, a bigger one is a mistake.
constexpr std::streamoff kMaxFileSize = 1 << 20;
// Arrays and objects nested deeper are refused: the reader would need more stack.
constexpr int kMaxDepth = 1000;
// An icon is a few kilobytes; the limit only keeps a wrong file from being read whole.
constexpr uintmax_t kMaxIconFileSize = 16u << 20;

// Line and column (both from 1) of a byte offset in text.
std::string placeOf(const std::string& text, ptrdiff_t offset) {
    const size_t end = std::min(static_cast<size_t>(std::max<ptrdiff_t>(offset, 0)), text.size());
    size_t line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return std::to_string(line) + ":" + std::to_string(end - lineStart + 1);
}

// The offset of the bracket that nests the text's arrays and objects deeper than
// kMaxDepth (brackets in strings aside); when none does (a number or a text inside
// kMaxDepth brackets is as deep), the first bracket that reaches kMaxDepth.
ptrdiff_t tooDeepAt(const std::string& text) {
    ptrdiff_t deepest = static_cast<ptrdiff_t>(text.size());
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return static_cast<ptrdiff_t>(i);
            if (depth == kMaxDepth && deepest == static_cast<ptrdiff_t>(text.size())) {
                deepest = static_cast<ptrdiff_t>(i);
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// A value as it was written, shortened, for "got ..." in a message.
std::string shown(const Json::Value& value) {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    std::string text = Json::writeString(writer, value);
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

// Whether the text is UTF-8 without control characters: it goes into a window title,
// a desktop entry and a package's description, none of which take either.
bool isPrintableUtf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    while (i < text.size()) {
        char32_t codePoint = 0;
        const size_t length = ccUtf8SequenceLength(bytes + i, text.size() - i, &codePoint);
        if (length == 0) return false;
        if (codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint < 0xA0)) return false;
        i += length;
    }
    return true;
}

bool isId(const std::string& text) {
    if (text.size() < 2 || text.size() > kMaxIdOrVersion) return false;
    if (text.front() == '-' || text.back() == '-') return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// A version a Debian package takes as its own (no revision after a dash): a digit
// first, then digits, letters, '.', '+' and '~'.
bool isVersion(const std::string& text) {
    if (text.empty() || text.size() > kMaxIdOrVersion || text[0] < '0' || text[0] > '9') return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
               c == '+' || c == '~';
    });
}

class Reader {
public:
    Reader(std::string path, std::string text) : m_path(std::move(path)), m_text(std::move(text)) {}

    // "FILE:LINE:COLUMN: key: what"
    bool fail(const Json::Value& value, const std::string& key, const std::string& what) {
        m_error = m_path + ":" + placeOf(m_text, value.getOffsetStart()) + ": " + key + ": " + what;
        return false;
    }
    const std::string& error() const { return m_error; }

    bool parse(Json::Value& root) {
        Json::CharReaderBuilder builder;
        Json::CharReaderBuilder::strictMode(&builder.settings_);
        // Some editors start a UTF-8 file with a byte order mark.
        builder.settings_["skipBom"] = true;
        builder.settings_["stackLimit"] = kMaxDepth;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        bool parsed = false;
        try {
            parsed = reader->parse(m_text.data(), m_text.data() + m_text.size(), &root, &errors);
        } catch (const Json::Exception&) {
            // The reader gives up on a value nested past its limit by throwing.
            m_error = m_path + ":" + placeOf(m_text, tooDeepAt(m_text)) +
                      ": not JSON: arrays and objects nested more than " + std::to_string(kMaxDepth) + " deep";
            return false;
        }
        if (!parsed) {
            m_error = m_path + ":" + syntaxError(errors);
            return false;
        }
        if (!root.isObject()) {
            m_error = m_path + ":" + placeOf(m_text, root.getOffsetStart()) +
                      ": not a JSON object: the file holds one object of settings, { ... }";
            return false;
        }
        return true;
    }

    bool text(const Json::Value& value, const std::string& key, size_t maxLength, std::string& out) {
        if (!value.isString()) return fail(value, key, "must be a text in quotes, got " + shown(value));
        const std::string given = value.asString();
        if (given.empty()) return fail(value, key, "must not be empty");
        if (given.size() > maxLength) {
            return fail(value, key, "is " + std::to_string(given.size()) + " bytes long, at most " +
                                        std::to_string(maxLength) + " are allowed");
        }
        if (!isPrintableUtf8(given)) {
            return fail(value, key, "must be UTF-8 text on one line (no control characters or line breaks)");
        }
        out = given;
        return true;
    }

    bool side(const Json::Value& value, const std::string& key, int& out) {
        if (!value.isInt() || value.asInt() < 1 || value.asInt() > kGameSettingsMaxSide) {
            return fail(value, key,
                        "must be a whole number of pixels 1.." + std::to_string(kGameSettingsMaxSide) + ", got " +
                            shown(value));
        }
        out = value.asInt();
        return true;
    }

    bool flag(const Json::Value& value, const std::string& key, bool& out) {
        if (!value.isBool()) return fail(value, key, "must be true or false, got " + shown(value));
        out = value.asBool();
        return true;
    }

private:
    // jsoncpp reports "* Line L, Column C\n  message\n...": the first one, as "L:C: message".
    static std::string syntaxError(const std::string& errors) {
        std::istringstream in(errors);
        std::string place;
        std::string message;
        std::getline(in, place);
        std::getline(in, message);
        unsigned line = 0;
        unsigned column = 0;
        if (std::sscanf(place.c_str(), "* Line %u, Column %u", &line, &column) != 2) {
            return " not JSON: " + errors;
        }
        message.erase(0, message.find_first_not_of(' '));
        return std::to_string(line) + ":" + std::to_string(column) + ": not JSON: " + message;
    }

    std::string m_path;
    std::string m_text;
    std::string m_error;
};

// The object's keys in the order they are written, so that the first mistake reported
// is the first one in the file.
std::vector<std::string> keysInFileOrder(const Json::Value& object) {
    std::vector<std::string> keys = object.getMemberNames();
    std::stable_sort(keys.begin(), keys.end(), [&](const std::string& a, const std::string& b) {
        return object[a].getOffsetStart() < object[b].getOffsetStart();
    });
    return keys;
}

bool readIcon(Reader& reader, const Json::Value& value, const fs::path& folder, GameSettings& settings) {
    std::string name;
    if (!reader.text(value, "icon", 4096, name)) return false;
    const fs::path relative = fs::path(name).lexically_normal();
    if (relative.is_absolute() || relative.empty() || *relative.begin() == "..") {
        return reader.fail(value, "icon", "'" + name + "' must be a path inside the game folder");
    }
    const fs::path file = folder / relative;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return reader.fail(value, "icon", file.string() + " is not a file");
    if (fs::file_size(file, ec) > kMaxIconFileSize) {
        return reader.fail(value, "icon", file.string() + " is larger than 16 MiB: not an icon");
    }
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    image_codecs::Decoded image;
    if (!image_codecs::isPng(data.data(), data.size()) || !image_codecs::decodePng(data.data(), data.size(), image)) {
        return reader.fail(value, "icon", file.string() + " is not a PNG image that can be read");
    }
    const std::unique_ptr<unsigned char[]> owned(image.pixels);
    const size_t count = static_cast<size_t>(image.width) * image.height;
    settings.iconPixels.assign(image.pixels, image.pixels + count * 4);
    if (image.premultiplied) {
        // A window icon is blended by the desktop, which expects straight alpha.
        for (size_t i = 0; i < count; ++i) {
            unsigned char* pixel = &settings.iconPixels[i * 4];
            const unsigned alpha = pixel[3];
            if (alpha == 0 || alpha == 255) continue;
            for (int c = 0; c < 3; ++c) pixel[c] = static_cast<unsigned char>(std::min(255u, pixel[c] * 255u / alpha));
        }
    }
    settings.icon = relative.generic_string();
    settings.iconWidth = static_cast<int>(image.width);
    settings.iconHeight = static_cast<int>(image.height);
    return true;
}

bool readWindow(Reader& reader, const Json::Value& window, GameSettings& settings) {
    if (!window.isObject()) {
        return reader.fail(window, "window", "must be an object { \"width\", \"height\", \"fullscreen\", "
                                             "\"resizable\" }, got " + shown(window));
    }
    bool widthGiven = false;
    bool heightGiven = false;
    for (const std::string& key : keysInFileOrder(window)) {
        const Json::Value& value = window[key];
        const std::string name = "window." + key;
        bool ok = true;
        if (key == "width") {
            ok = reader.side(value, name, settings.width);
            widthGiven = true;
        } else if (key == "height") {
            ok = reader.side(value, name, settings.height);
            heightGiven = true;
        } else if (key == "fullscreen") {
            ok = reader.flag(value, name, settings.fullscreen);
        } else if (key == "resizable") {
            ok = reader.flag(value, name, settings.resizable);
        } else {
            ok = reader.fail(value, name, "unknown key (known: width, height, fullscreen, resizable)");
        }
        if (!ok) return false;
    }
    // One side alone would give a shape nobody asked for.
    if (widthGiven != heightGiven) {
        return reader.fail(window, "window", widthGiven ? "has a width but no height" : "has a height but no width");
    }
    settings.sizeGiven = widthGiven;
    return true;
}

}  // namespace

std::string gameIdFromFolderName(const std::string& name) {
    std::string id;
    for (const char c : name) {
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
            id += lower;
        } else if (!id.empty() && id.back() != '-') {
            id += '-';
        }
    }
    while (!id.empty() && id.back() == '-') id.pop_back();
    if (id.size() > kMaxIdOrVersion) id.resize(kMaxIdOrVersion);
    while (!id.empty() && id.back() == '-') id.pop_back();
    // A package name has at least two characters.
    if (id.size() < 2) id = id.empty() ? "game" : id + "-game";
    return id;
}

bool loadGameSettings(const std::string& folder, GameSettings& settings, std::string& error) {
    const fs::path folderPath(folder);
    const std::string folderName = folderPath.filename().empty() ? folder : folderPath.filename().string();
    settings = GameSettings();
    settings.id = gameIdFromFolderName(folderName);
    settings.title = folderName;

    const fs::path path = folderPath / kFileName;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) return true;
    if (status.type() != fs::file_type::regular) {
        error = path.string() + ": not a file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path.string() + ": cannot be read";
        return false;
    }
    in.seekg(0, std::ios::end);
    if (in.tellg() > kMaxFileSize) {
        error = path.string() + ": larger than " + std::to_string(kMaxFileSize) + " bytes: not a settings file";
        return false;
    }
    in.seekg(0);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    Reader reader(path.string(), text);
    Json::Value root;
    bool ok = reader.parse(root);
    for (const std::string& key : ok ? keysInFileOrder(root) : std::vector<std::string>()) {
        const Json::Value& value = root[key];
        if (key == "id") {
            ok = reader.text(value, key, kMaxIdOrVersion, settings.id);
            if (ok && !isId(settings.id)) {
                ok = reader.fail(value, key,
                                 "'" + settings.id + "' must be 2 to 64 lower-case letters, digits and dashes, "
                                                     "starting and ending with a letter or digit");
            }
            settings.idGiven = true;
        } else if (key == "title") {
            ok = reader.text(value, key, kMaxTitle, settings.title);
        } else if (key == "version") {
            ok = reader.text(value, key, kMaxIdOrVersion, settings.version);
            if (ok && !isVersion(settings.version)) {
                ok = reader.fail(value, key,
                                 "'" + settings.version + "' must start with a digit and hold only digits, "
                                                          "letters, '.', '+' and '~' (for example 1.2.0)");
            }
        } else if (key == "description") {
            ok = reader.text(value, key, kMaxDescription, settings.description);
        } else if (key == "icon") {
            ok = readIcon(reader, value, folderPath, settings);
        } else if (key == "window") {
            ok = readWindow(reader, value, settings);
        } else {
            ok = reader.fail(value, key, "unknown key (known: id, title, version, description, icon, window)");
        }
        if (!ok) break;
    }
    if (!ok) {
        error = reader.error();
        settings = GameSettings();
        return false;
    }
    return true;
}
