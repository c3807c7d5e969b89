// JsonDictionaryTest.cpp: typed lookups with their defaults, sub-dictionaries and
// arrays, the null-tolerant facade, and hostile texts that must read as empty or
// as defaults without an exception escaping.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "reader/CSJsonDictionary.h"
#include "reader/DictionaryHelper.h"

using cs::CSJsonDictionary;

namespace {

// Checks how the JSON dictionary and its facade answer when a member is present, absent, of
// another kind, out of range or part of a broken text. Each text goes through this helper, which
// asserts nothing about the read itself, so a refused text still gives an object whose lookups can
// be tested. The text is passed as a C string and therefore ends at its first NUL.
// Sub-dictionaries come back as raw pointers that the caller must free, hence the unique_ptr
// around each non-null one.
std::unique_ptr<CSJsonDictionary> parse(const std::string& text) {
    std::unique_ptr<CSJsonDictionary> d(new CSJsonDictionary());
    d->initWithDescription(text.c_str());
    return d;
}

}  // namespace

TEST(JsonDictionaryTest, LookupsGiveTheirDefaultForMissingOrWrongKinds) {
    auto empty = parse("{}");
    EXPECT_FALSE(empty->isKeyExist("a"));
    EXPECT_EQ(empty->getItemIntValue("a", 7), 7);

    auto d = parse(R"({"n": null, "t": true, "one": 1, "up": 2.9, "down": -2.9, "five": 5,
                      "s": "text", "obj": {"x": 1, "y": 2, "z": 3},
                      "arr": ["str", 4, {"k": 1}], "big": 3000000000, "neg": -3000000000,
                      "huge": 1e300, "frac": 0.5})");
    EXPECT_TRUE(d->isKeyExist("n"));
    // Presence and value are separate questions: the key exists, yet its null holds no number, so
    // the caller's 7 comes back.
    EXPECT_EQ(d->getItemIntValue("n", 7), 7);
    EXPECT_EQ(d->getArrayItemCount("n"), 0);
    // A null member still gives a dictionary object, one without keys, whereas a string member
    // gives a null pointer.
    std::unique_ptr<CSJsonDictionary> nullDict(d->getSubDictionary("n"));
    ASSERT_NE(nullDict, nullptr);
    EXPECT_FALSE(nullDict->isKeyExist("n"));

    // The conversion runs one way: true reads as the number 1, but the number 1 does not read as
    // true.
    EXPECT_EQ(d->getItemIntValue("t", 0), 1);
    EXPECT_DOUBLE_EQ(d->getItemFloatValue("t", 0), 1.0);
    EXPECT_TRUE(d->getItemBoolValue("t", false));
    EXPECT_FALSE(d->getItemBoolValue("one", false)) << "a number is not a boolean";
    // Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2, where rounding down would
    // give -3.
    EXPECT_EQ(d->getItemIntValue("up", 0), 2);
    EXPECT_EQ(d->getItemIntValue("down", 0), -2);
    EXPECT_EQ(d->getItemStringValue("five"), nullptr);
    EXPECT_STREQ(d->getItemStringValue("s"), "text");
    EXPECT_EQ(d->getItemIntValue("s", 9), 9);
    // The count also covers an object's members, here x, y and z, although fetching an item by
    // index from the same object gives null.
    EXPECT_EQ(d->getArrayItemCount("obj"), 3);
    EXPECT_EQ(d->getArrayItemCount("s"), 0);

    // Out of the 32-bit range: the default.
    EXPECT_EQ(d->getItemIntValue("big", 4), 4);
    EXPECT_EQ(d->getItemIntValue("neg", 4), 4);
    EXPECT_EQ(d->getItemIntValue("huge", 4), 4);
    EXPECT_DOUBLE_EQ(d->getItemFloatValue("huge", 0), 1e300);
    // 0.5 is within range, so it is cut to 0 and the default of 4 is not used.
    EXPECT_EQ(d->getItemIntValue("frac", 4), 0);

    EXPECT_STREQ(d->getStringValueFromArray("arr", 0), "str");
    EXPECT_EQ(d->getStringValueFromArray("arr", 1), nullptr);
    std::unique_ptr<CSJsonDictionary> item(d->getSubItemFromArray("arr", 2));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getItemIntValue("k", 0), 1);
    // The array's indices run from 0 to 2, so these are one past the end and one before the start.
    for (int index : {3, -1}) {
        EXPECT_EQ(d->getStringValueFromArray("arr", index), nullptr);
        EXPECT_EQ(d->getSubItemFromArray("arr", index), nullptr);
    }
    EXPECT_EQ(d->getSubItemFromArray("obj", 0), nullptr) << "an object is no array";

    // A sub-dictionary holding an array (or a scalar) finds no key.
    std::unique_ptr<CSJsonDictionary> array(d->getSubDictionary("arr"));
    ASSERT_NE(array, nullptr);
    EXPECT_FALSE(array->isKeyExist("k"));
    EXPECT_EQ(array->getItemIntValue("k", 5), 5);
    EXPECT_EQ(d->getSubDictionary("s"), nullptr);
}

TEST(JsonDictionaryTest, TheFacadeTakesANullDictionary) {
    DictionaryHelper* h = DictionaryHelper::shareHelper();
    EXPECT_EQ(h, DictionaryHelper::shareHelper());
    EXPECT_EQ(h->getSubDictionary_json(nullptr, "a"), nullptr);
    EXPECT_EQ(h->getIntValue_json(nullptr, "a"), 0);
    EXPECT_EQ(h->getFloatValue_json(nullptr, "a"), 0.0f);
    EXPECT_EQ(h->getStringValue_json(nullptr, "a"), nullptr);
    EXPECT_FALSE(h->getBooleanValue_json(nullptr, "a"));
    EXPECT_EQ(h->getArrayCount_json(nullptr, "a"), 0);
    EXPECT_EQ(h->getStringValueFromArray_json(nullptr, "a", 0), nullptr);
    EXPECT_EQ(h->getDictionaryFromArray_json(nullptr, "a", 0), nullptr);
    EXPECT_FALSE(h->checkObjectExist_json(nullptr, "a"));

    auto d = parse(R"({"f": 1.5, "wide": 1e300, "b": true})");
    EXPECT_FLOAT_EQ(h->getFloatValue_json(d.get(), "f"), 1.5f);
    // 1e300 fits a double but exceeds the largest float, about 3.4e38, and converting it unchecked
    // would be undefined behaviour in C++.
    EXPECT_EQ(h->getFloatValue_json(d.get(), "wide"), 0.0f) << "beyond float: the default";
    EXPECT_FLOAT_EQ(h->getFloatValue_json(d.get(), "b"), 1.0f);
    EXPECT_EQ(h->getIntValue_json(d.get(), nullptr), 0);
}

TEST(JsonDictionaryTest, HostileTextsReadAsEmpty) {
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    // This text is well formed and has "a" at its top level, so finding no key shows that the
    // whole text was refused for its depth.
    const std::string deepObject = [] {
        std::string s;
        for (int i = 0; i < 3000; ++i) s += "{\"a\":";
        s += "1";
        for (int i = 0; i < 3000; ++i) s += "}";
        return s;
    }();
    // The cut-off texts show that members read before the error are not kept. The last entry needs
    // its explicit length of 9, since the string constructor would otherwise stop at the NUL;
    // through parse the reader then sees only the five characters before it.
    const std::string texts[] = {"",
                                 "not json",
                                 "{\"a\": 1,",
                                 "{\"a\": [1, 2",
                                 "[1, 2, 3]",
                                 "42",
                                 "\"text\"",
                                 deep,
                                 deepObject,
                                 "{\"a\": 1e999999}",
                                 "{\"a\": \"\\ud800\"}",
                                 std::string("{\"a\":\0 1}", 9)};
    for (const std::string& text : texts) {
        // Only the first 20 characters label a failure, as the deepest texts run to thousands.
        SCOPED_TRACE(text.substr(0, 20));
        auto d = parse(text);
        EXPECT_FALSE(d->isKeyExist("a"));
        EXPECT_EQ(d->getItemIntValue("a", 3), 3);
        EXPECT_EQ(d->getArrayItemCount("a"), 0);
        EXPECT_EQ(d->getSubDictionary("a"), nullptr);
    }
    CSJsonDictionary d;
    d.initWithDescription(nullptr);
    EXPECT_FALSE(d.isKeyExist("a"));
    EXPECT_FALSE(d.isKeyExist(nullptr));
}
