// CCDataVisitor.cpp: the default visits and the indented-text printer.
#include "base/CCDataVisitor.h"

#include <cstdio>

#include "base/CCArray.h"
#include "base/CCBool.h"
#include "base/CCDictionary.h"
#include "base/CCDouble.h"
#include "base/CCFloat.h"
#include "base/CCInteger.h"
#include "base/CCSet.h"
#include "base/CCString.h"

// Turns a tree of containers and boxed values into indented text. By default, each typed visit
// falls back to visitObject, so a visitor has to supply only that one; the printer overrides them
// all and appends to _result. Containers go through appendBlock, which hands each item a fresh
// printer one level deeper via acceptVisitor and then takes over its text. Output from successive
// visits accumulates until clear.
void CCDataVisitor::visit(const CCBool* value) { visitObject(value); }
void CCDataVisitor::visit(const CCInteger* value) { visitObject(value); }
void CCDataVisitor::visit(const CCFloat* value) { visitObject(value); }
void CCDataVisitor::visit(const CCDouble* value) { visitObject(value); }
void CCDataVisitor::visit(const CCString* value) { visitObject(value); }
void CCDataVisitor::visit(const CCArray* value) { visitObject(value); }
void CCDataVisitor::visit(const CCDictionary* value) { visitObject(value); }
void CCDataVisitor::visit(const CCSet* value) { visitObject(value); }

CCPrettyPrinter::CCPrettyPrinter(int indentLevel) : _indentLevel(0) {
    setIndentLevel(indentLevel);
}

// Only the text goes; the indent level stays for the next visit.
void CCPrettyPrinter::clear() {
    _result.clear();
}

std::string CCPrettyPrinter::getResult() {
    return _result;
}

void CCPrettyPrinter::visitObject(const CCObject* p) {
    char buf[50] = {0};
    snprintf(buf, sizeof(buf), "%p", static_cast<const void*>(p));
    _result += buf;
}

void CCPrettyPrinter::visit(const CCBool* p) {
    _result += p->getValue() ? "true" : "false";
}

void CCPrettyPrinter::visit(const CCInteger* p) {
    char buf[50] = {0};
    snprintf(buf, sizeof(buf), "%d", p->getValue());
    _result += buf;
}

void CCPrettyPrinter::visit(const CCFloat* p) {
    char buf[64] = {0};
    snprintf(buf, sizeof(buf), "%f", static_cast<double>(p->getValue()));
    _result += buf;
}

void CCPrettyPrinter::visit(const CCDouble* p) {
    // Large magnitudes print hundreds of digits with %f.
    char buf[400] = {0};
    // The longest finite value takes a sign, 309 digits, the point and 6 decimals: 317 characters,
    // which fits.
    snprintf(buf, sizeof(buf), "%lf", p->getValue());
    _result += buf;
}

void CCPrettyPrinter::visit(const CCString* p) {
    _result += p->m_sString;
}

// The opening tags end in a line break, so only the second and later items put one before
// themselves. Strings a and b in an array at level 0 give a line break, <array>, then tab "00: a",
// tab "01: b" and </array>, each on its own line.
template <class EachItem>
void CCPrettyPrinter::appendBlock(const char* open, const char* close, EachItem eachItem) {
    _result += "\n";
    _result += _indentStr;
    _result += open;

    setIndentLevel(_indentLevel + 1);
    bool first = true;
    eachItem([this, &first](const std::string& prefix, CCObject* object) {
        if (!first) {
            _result += "\n";
        }
        first = false;
        _result += _indentStr;
        _result += prefix;
        CCPrettyPrinter v(_indentLevel);
        object->acceptVisitor(v);
        _result += v.getResult();
    });
    setIndentLevel(_indentLevel - 1);

    _result += "\n";
    _result += _indentStr;
    _result += close;
}

void CCPrettyPrinter::visit(const CCArray* p) {
    appendBlock("<array>\n", "</array>", [p](auto add) {
        char buf[50] = {0};
        // Stops at the first null slot as well as at the count.
        for (unsigned int i = 0; i < p->data->num && p->data->arr[i] != nullptr; ++i) {
            snprintf(buf, sizeof(buf), "%02u: ", i);
            add(buf, p->data->arr[i]);
        }
    });
}

void CCPrettyPrinter::visit(const CCDictionary* p) {
    appendBlock("<dict>\n", "</dict>", [p](auto add) {
        CCDictElement* pElement = nullptr;
        CCDICT_FOREACH(p, pElement) {
            add(std::string(pElement->getStrKey()) + ": ", pElement->getObject());
        }
    });
}

void CCPrettyPrinter::visit(const CCSet* p) {
    // The closing text has its own line break, so an item that follows a nested set comes after a
    // blank line.
    appendBlock("<set>\n", "</set>\n", [p](auto add) {
        CCSet* pSet = const_cast<CCSet*>(p);
        for (CCSetIterator it = pSet->begin(); it != pSet->end(); ++it) {
            add("", *it);
        }
    });
}

void CCPrettyPrinter::setIndentLevel(int indentLevel) {
    _indentLevel = indentLevel;
    // A negative level gives no tabs; cast directly to size_t it would become a huge length.
    _indentStr.assign(indentLevel > 0 ? static_cast<size_t>(indentLevel) : 0, '\t');
}
