// LayoutFileCheck.h: what the layout reader says about the mistakes of the
// document it reads. Layout files are often written by hand and arrive with
// updates; the reader reads on past most mistakes (a missing or wrong value
// reads as its default), so without a line a mistake shows only as a widget
// that is missing or looks wrong. Every line names the file and, for a
// widget's mistake, the widget (class, name and its place in the tree) and
// the key. A document rebuilt every frame says each line once.
#ifndef EXTENSIONS_READER_LAYOUTFILECHECK_H
#define EXTENSIONS_READER_LAYOUTFILECHECK_H

#include <memory>
#include <string>
#include <vector>

#include "support/ccLogOnce.h"

namespace cs {
class CSJsonDictionary;
}

class LayoutFileCheck {
public:
    // Starts and ends the report of one read of the named document; a read
    // says at most CCDataFileLog::kMaxLines lines.
    void beginRead(const std::string& fileName);
    void endRead();

    // The format decides which image keys are read (see checkOptions).
    void setOlderFormat(bool older) { m_older = older; }

    // The widget the next lines are about, by its place in the tree
    // ("widgetTree.children[2]") and what its node gives; clearWidget: the
    // lines are about the document again. The place is the caller's text,
    // read when a line is said: it names the widget's place until clearWidget
    // or the next setWidget (a copy for every widget would cost as much as
    // the widget's depth).
    void setWidget(const std::string* path, const cs::CSJsonDictionary* node);
    void clearWidget() {
        m_widget.clear();
        m_path = nullptr;
    }

    // "CCSGUIReader: FILE: MESSAGE", followed by " (WIDGET)" while a widget is
    // set.
    void say(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // A document just parsed: false, said, when it is to be refused (its text
    // is not JSON, or not an object); else its own keys ("version",
    // "textures", "widgetTree") and text after its end.
    bool checkDocument(const cs::CSJsonDictionary& document);
    // A node's "classname", "options" and "children"; false, unsaid, when the
    // node is not an object (its parent's check, or the document's, said so).
    bool checkNode(const cs::CSJsonDictionary& node);
    // The options the class reads: each present key of the wrong kind, keys
    // the class needs that are missing, and image keys of the other format.
    void checkOptions(const char* className, const cs::CSJsonDictionary* options);

    // Every key of a widget's options that some class reads (the common ones
    // and each class's), once each, sorted.
    static std::vector<std::string> optionKeys();

    // A member for a line: a number as written ("0", "-2.5"), else its kind
    // ("a text", "null"); "missing" when there is none.
    static std::string describe(const cs::CSJsonDictionary* dictionary, const char* key);

private:
    std::unique_ptr<CCDataFileLog> m_log;  // while a read lasts
    std::string m_widget;                  // "Button \"ok\"", or "the widget"
    const std::string* m_path = nullptr;   // the widget's place, while one is set
    bool m_older = false;
};

#endif  // EXTENSIONS_READER_LAYOUTFILECHECK_H
