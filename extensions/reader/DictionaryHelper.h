// DictionaryHelper.h: the layout reader's facade over CSJsonDictionary: every
// lookup also takes a null dictionary and then gives its default.
#ifndef EXTENSIONS_READER_DICTIONARYHELPER_H
#define EXTENSIONS_READER_DICTIONARYHELPER_H

#include "reader/CSJsonDictionary.h"

class DictionaryHelper {
public:
    // Made on first use; lives until the process ends.
    static DictionaryHelper* shareHelper();

    // The caller deletes the dictionaries these two return.
    cs::CSJsonDictionary* getSubDictionary_json(cs::CSJsonDictionary* root, const char* key);
    cs::CSJsonDictionary* getDictionaryFromArray_json(cs::CSJsonDictionary* root, const char* arrayKey,
                                                      int idx);
    int getIntValue_json(cs::CSJsonDictionary* root, const char* key);
    // A value outside the float range gives 0.
    float getFloatValue_json(cs::CSJsonDictionary* root, const char* key);
    const char* getStringValue_json(cs::CSJsonDictionary* root, const char* key);
    bool getBooleanValue_json(cs::CSJsonDictionary* root, const char* key);
    int getArrayCount_json(cs::CSJsonDictionary* root, const char* key);
    const char* getStringValueFromArray_json(cs::CSJsonDictionary* root, const char* arrayKey, int idx);
    bool checkObjectExist_json(cs::CSJsonDictionary* root, const char* key);
};

#endif  // EXTENSIONS_READER_DICTIONARYHELPER_H
