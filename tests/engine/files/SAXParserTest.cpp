// SAXParserTest.cpp: the event walk over XML text and files.
#include <gtest/gtest.h>

#include <cstring>

#include "FilesTestSupport.h"
#include "platform/CCFileUtils.h"
#include "platform/CCSAXParser.h"

namespace {

// Records each event as one line of text.
class Recorder : public CCSAXDelegator {
public:
    std::vector<std::string> events;
    // Stays null until the first event; parse() below compares it with the parser's own address,
    // which every handler is expected to receive as its context.
    void* lastContext = nullptr;

    void startElement(void* ctx, const char* name, const char** atts) override {
        lastContext = ctx;
        std::string line = std::string("start ") + name + " [";
        // The attributes come as one flat array, name then value, closed by a null pointer: a="1"
        // b="2" is recorded as "a;1;b;2;". The array itself must not be null even for an element
        // without attributes, as it is read at once.
        for (const char** a = atts; *a != nullptr; ++a) line += std::string(*a) + ";";
        events.push_back(line + "]");
    }
    void endElement(void* ctx, const char* name) override {
        lastContext = ctx;
        events.push_back(std::string("end ") + name);
    }
    void textHandler(void* ctx, const char* s, int len) override {
        lastContext = ctx;
        // The text must end in a zero byte exactly at len, so a handler may use it as a C string
        // too.
        EXPECT_EQ(static_cast<int>(std::strlen(s)), len);
        events.push_back("text " + std::string(s, len) + " " + std::to_string(len));
    }
};

using Events = std::vector<std::string>;

Events parse(const std::string& xml) {
    CCSAXParser parser;
    EXPECT_TRUE(parser.init("UTF-8"));
    Recorder recorder;
    parser.setDelegator(&recorder);
    // The result is not checked, so that malformed texts can go through this helper as well.
    parser.parse(xml.data(), static_cast<unsigned int>(xml.size()));
    // A text that raises no event leaves the context null, so it is compared only once something
    // was recorded.
    if (!recorder.events.empty()) {
        EXPECT_EQ(recorder.lastContext, &parser);
    }
    return recorder.events;
}

TEST(SAXParser, EventsInDocumentOrder) {
    EXPECT_EQ(parse("<?xml version=\"1.0\"?><!-- note --><root a=\"1\" b=\"2\">x</root>"),
              (Events{"start root [a;1;b;2;]", "text x 1", "end root"}));
    // An empty element such as <layer/> still gives a start and an end, and the length counts
    // decoded bytes: "a&amp;b" arrives as 3.
    EXPECT_EQ(parse("<map><layer/><data enc=\"&lt;b&gt;\">a&amp;b</data><!--c--></map>"),
              (Events{"start map []", "start layer []", "end layer", "start data [enc;<b>;]",
                      "text a&b 3", "end data", "end map"}));
}

TEST(SAXParser, BadInputRaisesNoCrash) {
    EXPECT_TRUE(parse("").empty());
    // The explicit length keeps the zero bytes; without it the string would be empty and repeat
    // the case above.
    EXPECT_TRUE(parse(std::string("\0\0\0", 3)).empty());
    // Whatever the XML parser kept of a malformed text may be walked; the
    // walk must stay balanced.
    for (const char* bad : {"<a><b>text", "<a x=\"1></a>", "</a>", "<a><b></a></b>", "<<<>>>"}) {
        SCOPED_TRACE(bad);
        const Events events = parse(bad);
        int starts = 0;
        int ends = 0;
        for (const std::string& e : events) {
            // A match at position 0 adds 1; text events count on neither side, and a text with no
            // events balances at 0 and 0.
            starts += e.rfind("start", 0) == 0;
            ends += e.rfind("end", 0) == 0;
        }
        EXPECT_EQ(starts, ends);
    }
    CCSAXParser parser;
    EXPECT_FALSE(parser.parse(nullptr, 4));
    parser.parse("<a/>", 4);  // no delegator: nothing to call
}

// A text that is not well-formed XML is refused, with the line of its first
// error kept for the reader's log; nothing of it is walked, and the next
// parse forgets the error.
TEST(SAXParser, MalformedTextIsRefusedWithItsLine) {
    const struct {
        const char* text;
        int line;
    } cases[] = {{"<a>\n<b>text", 2}, {"<a>\n<b></a>", 2}, {"<a/>\ntrailing", 2}, {"hello", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CCSAXParser parser;
        Recorder recorder;
        parser.setDelegator(&recorder);
        EXPECT_FALSE(parser.parse(c.text, static_cast<unsigned int>(std::strlen(c.text))));
        EXPECT_TRUE(parser.hasError());
        EXPECT_EQ(parser.getErrorLine(), c.line);
        EXPECT_EQ(parser.getError().rfind("XML_ERROR", 0), 0u) << parser.getError();
        // Must come before the good parse below, which records events in the same recorder.
        EXPECT_TRUE(recorder.events.empty());
        EXPECT_TRUE(parser.parse("<a/>", 4));
        EXPECT_FALSE(parser.hasError());
    }
}

TEST(SAXParser, Files) {
    files_test::TempDir dir;
    files_test::resetFileUtils(dir.path());
    dir.write("maps/level.tmx", "<map version=\"1.0\"><tileset name=\"t\"/></map>");
    dir.write("maps/empty.tmx", "");

    CCSAXParser parser;
    Recorder recorder;
    parser.setDelegator(&recorder);
    EXPECT_TRUE(parser.parse("maps/level.tmx"));
    EXPECT_EQ(recorder.events, (Events{"start map [version;1.0;]", "start tileset [name;t;]",
                                       "end tileset", "end map"}));
    // Events pile up across parses, so they are cleared for the last check to cover the three
    // refused files alone.
    recorder.events.clear();
    EXPECT_FALSE(parser.parse("maps/empty.tmx"));
    EXPECT_FALSE(parser.parse("maps/missing.tmx"));
    EXPECT_FALSE(parser.parse(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(recorder.events.empty());
    CCFileUtils::purgeFileUtils();
}

}  // namespace
