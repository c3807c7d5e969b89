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
    snprintf(buf, sizeof(buf), "%lf", p->getValue());
    _result += buf;
}

void CCPrettyPrinter::visit(const CCString* p) {
    _result += p->m_sString;
}

void CCPrettyPrinter::visit(const CCArray* p) {
    _result += "\n";
    _result += _indentStr;
    _result += "<array>\n";

    setIndentLevel(_indentLevel + 1);
    char buf[50] = {0};
    for (unsigned int i = 0; i < p->data->num && p->data->arr[i] != nullptr; ++i) {
        if (i > 0) {
            _result += "\n";
        }
        snprintf(buf, sizeof(buf), "%02u: ", i);
        _result += _indentStr;
        _result += buf;
        CCPrettyPrinter v(_indentLevel);
        p->data->arr[i]->acceptVisitor(v);
        _result += v.getResult();
    }
    setIndentLevel(_indentLevel - 1);

    _result += "\n";
    _result += _indentStr;
    _result += "</array>";
}

void CCPrettyPrinter::visit(const CCDictionary* p) {
    _result += "\n";
    _result += _indentStr;
    _result += "<dict>\n";

    setIndentLevel(_indentLevel + 1);
    bool bFirst = true;
    CCDictElement* pElement = nullptr;
    CCDICT_FOREACH(p, pElement) {
        if (!bFirst) {
            _result += "\n";
        }
        bFirst = false;
        _result += _indentStr;
        _result += pElement->getStrKey();
        _result += ": ";
        CCPrettyPrinter v(_indentLevel);
        pElement->getObject()->acceptVisitor(v);
        _result += v.getResult();
    }
    setIndentLevel(_indentLevel - 1);

    _result += "\n";
    _result += _indentStr;
    _result += "</dict>";
}

void CCPrettyPrinter::visit(const CCSet* p) {
    _result += "\n";
    _result += _indentStr;
    _result += "<set>\n";

    setIndentLevel(_indentLevel + 1);
    CCSet* pSet = const_cast<CCSet*>(p);
    for (CCSetIterator it = pSet->begin(); it != pSet->end(); ++it) {
        if (it != pSet->begin()) {
            _result += "\n";
        }
        _result += _indentStr;
        CCPrettyPrinter v(_indentLevel);
        (*it)->acceptVisitor(v);
        _result += v.getResult();
    }
    setIndentLevel(_indentLevel - 1);

    _result += "\n";
    _result += _indentStr;
    _result += "</set>\n";
}

void CCPrettyPrinter::setIndentLevel(int indentLevel) {
    _indentLevel = indentLevel;
    _indentStr.assign(indentLevel > 0 ? static_cast<size_t>(indentLevel) : 0, '\t');
}
