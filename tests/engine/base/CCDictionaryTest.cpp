// CCDictionaryTest.cpp: the keyed container under string and integer keys.
#include <string>
#include <vector>

#include "BaseTestSupport.h"
#include "base/CCDictionary.h"
#include "base/CCInteger.h"

namespace {

using DictionaryTest = PoolTest;

// Reads each element's string key, so it suits dictionaries with string keys and not those with
// integer keys.
std::vector<std::string> keyOrder(CCDictionary* dict) {
    std::vector<std::string> keys;
    CCDictElement* el = nullptr;
    CCDICT_FOREACH(dict, el) { keys.push_back(el->getStrKey()); }
    return keys;
}

TEST_F(DictionaryTest, AnEmptyDictionaryAnswersNothing) {
    CCDictionary* dict = CCDictionary::create();
    EXPECT_EQ(dict->count(), 0u);
    EXPECT_EQ(dict->objectForKey("a"), nullptr);
    EXPECT_EQ(dict->objectForKey(1), nullptr);
    // An empty dictionary gives a null key list, not an empty array, so callers must check before
    // using it. A filled dictionary in which no value matches gives an empty array instead, as the
    // next test shows.
    EXPECT_EQ(dict->allKeys(), nullptr);
    EXPECT_EQ(dict->allKeysForObject(dict), nullptr);
    // valueForKey answers a missing key with an empty string object and not null, so its result
    // can be used directly.
    EXPECT_STREQ(dict->valueForKey("a")->getCString(), "");
    dict->removeObjectForKey("a");
    dict->removeObjectForKey(3);
    dict->removeObjectsForKeys(nullptr);
    // Lookups and removals leave the key kind undecided; the first insertion sets it.
    EXPECT_EQ(dict->m_eDictType, kCCDictUnknown);
}

TEST_F(DictionaryTest, StringKeysKeepInsertionOrderAndReplacementMovesTheKeyLast) {
    int deaths = 0;
    CCDictionary* dict = CCDictionary::create();
    Probe* a = Probe::create(&deaths);
    Probe* b = Probe::create(&deaths);
    dict->setObject(a, "one");
    dict->setObject(b, "two");
    dict->setObject(a, "three");
    EXPECT_EQ(dict->m_eDictType, kCCDictStr);
    EXPECT_EQ(dict->objectForKey("one"), a);
    // One reference from the pool and one for each of the two keys that hold it.
    EXPECT_EQ(a->retainCount(), 3u);

    dict->setObject(a, "one");  // the same object again: nothing changes
    EXPECT_EQ(dict->count(), 3u);
    EXPECT_EQ(keyOrder(dict), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(a->retainCount(), 3u);

    // Replacing takes the old entry out and adds a new one at the end, so "one" moves behind
    // "three". The probe a loses one reference, from 3 to 2.
    dict->setObject(b, "one");
    EXPECT_EQ(keyOrder(dict), (std::vector<std::string>{"two", "three", "one"}));
    EXPECT_EQ(a->retainCount(), 2u);  // released exactly once
    EXPECT_EQ(dict->objectForKey("one"), b);

    CCArray* keys = dict->allKeysForObject(b);
    ASSERT_EQ(keys->count(), 2u);
    EXPECT_STREQ(static_cast<CCString*>(keys->objectAtIndex(0))->getCString(), "two");
    EXPECT_STREQ(static_cast<CCString*>(keys->objectAtIndex(1))->getCString(), "one");
    EXPECT_EQ(dict->allKeysForObject(CCInteger::create(1))->count(), 0u);
    EXPECT_EQ(dict->allKeys()->count(), 3u);
    // The list is sized from the entry count. Growing by doubling from 1 would have ended at 4.
    EXPECT_EQ(dict->allKeys()->capacity(), 3u);

    // The absent key "zzz" is skipped and does not stop the removal of the other.
    dict->removeObjectsForKeys(CCArray::create(CCString::create("two"), CCString::create("zzz"), nullptr));
    EXPECT_EQ(keyOrder(dict), (std::vector<std::string>{"three", "one"}));
    dict->removeAllObjects();
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(b->retainCount(), 1u);
    // Drained here and not left to TearDown, because the probes write to deaths when they die and
    // that local is gone once the test body returns. The dictionary dies with the pool too, so
    // none of these pointers may be used afterwards.
    drain();
    EXPECT_EQ(deaths, 2);
}

TEST_F(DictionaryTest, IntegerKeysAndValueForKey) {
    CCDictionary* dict = CCDictionary::create();
    // A negative number is an ordinary key, with no value set aside to mean "none".
    dict->setObject(CCString::create("minus"), -1);
    dict->setObject(CCInteger::create(5), 5);
    EXPECT_EQ(dict->m_eDictType, kCCDictInt);
    EXPECT_STREQ(dict->valueForKey(-1)->getCString(), "minus");
    EXPECT_STREQ(dict->valueForKey(5)->getCString(), "");  // not a string: a new empty one
    EXPECT_EQ(dict->valueForKey(6)->length(), 0u);

    // The key list holds CCInteger objects here and CCString objects for string keys, so the
    // caller must know the kind before casting.
    CCArray* keys = dict->allKeys();
    ASSERT_EQ(keys->count(), 2u);
    EXPECT_EQ(static_cast<CCInteger*>(keys->objectAtIndex(0))->getValue(), -1);
    EXPECT_EQ(static_cast<CCInteger*>(keys->objectAtIndex(1))->getValue(), 5);

    dict->removeObjectForKey(-1);
    EXPECT_EQ(dict->objectForKey(-1), nullptr);
    EXPECT_EQ(dict->count(), 1u);
}

TEST_F(DictionaryTest, TheKeyKindOutlivesRemoveAll) {
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCString::create("v"), "k");
    // Emptying the dictionary does not reset its kind to unknown, so it does not behave like a
    // newly created one.
    dict->removeAllObjects();
    EXPECT_EQ(dict->m_eDictType, kCCDictStr);
    EXPECT_EQ(dict->objectForKey(1), nullptr);
    dict->setObject(CCString::create("w"), 1);  // accepted; the kind stays
    EXPECT_EQ(dict->m_eDictType, kCCDictStr);
    EXPECT_EQ(dict->count(), 1u);
}

// Keys are stored whole, so a long key is found again and not added twice.
TEST_F(DictionaryTest, LongKeysAreStoredWhole) {
    CCDictionary* dict = CCDictionary::create();
    // 300 characters: 44 of p and then 256 of k. Looking up substr(44) below asks for just the 256
    // k's, which would match if the key had been cut to its last 256 characters.
    const std::string longKey = std::string(44, 'p') + std::string(256, 'k');
    Probe* a = Probe::create();
    dict->setObject(a, longKey);
    dict->setObject(a, longKey);
    EXPECT_EQ(dict->count(), 1u);
    EXPECT_EQ(dict->objectForKey(longKey), a);
    EXPECT_EQ(dict->objectForKey(longKey.substr(44)), nullptr);
    EXPECT_EQ(dict->allKeys()->count(), 1u);
    EXPECT_EQ(static_cast<CCString*>(dict->allKeys()->objectAtIndex(0))->m_sString, longKey);

    dict->setObject(CCString::create(""), "");  // the empty key is a key too
    EXPECT_NE(dict->objectForKey(""), nullptr);
}

// A key holding a zero byte (a JSON key with "\u0000") is stored whole too: found
// again, not added twice, and no other key's.
TEST_F(DictionaryTest, KeysHoldingAZeroByteAreStoredWhole) {
    CCDictionary* dict = CCDictionary::create();
    // The length is given because a string built from the literal alone would end at the zero byte
    // and hold just "a".
    const std::string zeroKey("a\0b", 3);
    Probe* a = Probe::create();
    Probe* b = Probe::create();
    dict->setObject(a, zeroKey);
    dict->setObject(a, zeroKey);
    // "a" is what the other key would turn into if it were cut at its zero byte. Two entries show
    // that the keys stay apart, and the removal below must not take this one.
    dict->setObject(b, "a");
    EXPECT_EQ(dict->count(), 2u);
    EXPECT_EQ(dict->objectForKey(zeroKey), a);
    EXPECT_EQ(dict->objectForKey("a"), b);
    dict->removeObjectForKey(zeroKey);
    EXPECT_EQ(dict->count(), 1u);
    EXPECT_EQ(dict->objectForKey("a"), b);
}

TEST_F(DictionaryTest, CopiesHoldCopiesOfTheValuesInTheSameOrder) {
    CCDictionary* src = CCDictionary::create();
    CCString* text = CCString::create("text");
    CCInteger* number = CCInteger::create(3);
    // "b" goes in before "a" so that a copy in sorted order would differ from one in insertion
    // order.
    src->setObject(text, "b");
    src->setObject(number, "a");

    CCDictionary* copy = CCDictionary::createWithDictionary(src);
    EXPECT_EQ(keyOrder(copy), (std::vector<std::string>{"b", "a"}));
    EXPECT_NE(copy->objectForKey("b"), text);
    EXPECT_TRUE(copy->objectForKey("b")->isEqual(text));
    // The copied string belongs to the new dictionary alone, so changing it does not touch the
    // source. The integer is the same object in both.
    EXPECT_EQ(copy->objectForKey("b")->retainCount(), 1u);
    EXPECT_EQ(copy->objectForKey("a"), number);  // does not copy: shared

    // copy() returns a reference the caller must release. Copying an empty dictionary leaves the
    // kind undecided, so the copy can still take either kind of key.
    CCDictionary* owned = static_cast<CCDictionary*>(CCDictionary::create()->copy());
    EXPECT_EQ(owned->retainCount(), 1u);
    EXPECT_EQ(owned->m_eDictType, kCCDictUnknown);
    owned->release();

    CCDictionary* ints = CCDictionary::create();
    ints->setObject(CCString::create("x"), 9);
    CCDictionary* intsCopy = CCDictionary::createWithDictionary(ints);
    EXPECT_STREQ(intsCopy->valueForKey(9)->getCString(), "x");
}

TEST_F(DictionaryTest, RemovingTheCurrentElementWhileWalking) {
    CCDictionary* dict = CCDictionary::create();
    for (int i = 0; i < 10; ++i) dict->setObject(CCInteger::create(i), std::to_string(i));
    CCDictElement* el = nullptr;
    // The body removes the entry the walk stands on, so the step to the next one must not depend
    // on el still being in the dictionary. The keys "0" to "8" with even values go, and the five
    // odd ones keep their order.
    CCDICT_FOREACH(dict, el) {
        if (static_cast<CCInteger*>(el->getObject())->getValue() % 2 == 0) {
            dict->removeObjectForKey(el->getStrKey());
        }
    }
    EXPECT_EQ(keyOrder(dict), (std::vector<std::string>{"1", "3", "5", "7", "9"}));
}

TEST_F(DictionaryTest, AMissingFileGivesNull) {
    // A file that is not there gives null and not an empty container, for dictionaries and arrays
    // alike. A null path to the thread-safe loader is answered the same way.
    EXPECT_EQ(CCDictionary::createWithContentsOfFile("/nonexistent/file.plist"), nullptr);
    EXPECT_EQ(CCDictionary::createWithContentsOfFileThreadSafe(nullptr), nullptr);
    EXPECT_EQ(CCArray::createWithContentsOfFile("/nonexistent/file.plist"), nullptr);
}

}  // namespace
