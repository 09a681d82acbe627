// xml_scan.h: a pull tokenizer over XML text held in memory, for readers that
// walk a document without building a tree of it (private to kst_files).
//
// The text is a zero-terminated buffer whose last character the caller has
// replaced by the terminator and kept aside (`last`): a closing '>' may be that
// character. Tokens follow the track readers' rules for XML: comments,
// processing instructions and CDATA sections are content of their own, text
// that is only white space (blank, tab, CR, LF) is not, the XML declaration
// and a DOCTYPE are skipped, entities are decoded when text is read, names
// are compared exactly as written (namespace prefixes included).
#pragma once

#include <cstddef>
#include <string>

enum class XmlTokenKind {
    End,      // the end of the text
    Open,     // a start tag whose element has content to come
    Empty,    // a start tag closed by "/>"
    Close,    // an end tag
    Text,     // text with more than white space in it, up to the next '<'
    CData,    // a CDATA section; `text` is its content as written
    Comment,  // a comment
    Pi,       // a processing instruction
    Skipped,  // white space, the declaration, a DOCTYPE, text outside elements
    Error,    // the text is not well formed here
};

struct XmlToken {
    XmlTokenKind kind = XmlTokenKind::End;
    const char* name = nullptr;  // Open, Empty, Close: the element name
    size_t nameLength = 0;
    const char* text = nullptr;  // Text, CData: the raw characters
    size_t textLength = 0;
};

struct XmlText {
    const char* begin = nullptr;  // after a UTF-8 byte order mark
    const char* end = nullptr;    // the terminator that replaced the last character
    char last = 0;                // the character it replaced
    bool checked = false;         // xmlWellFormed found the whole text well formed
};

// The token at `s` (a position returned by an earlier call, or `begin`);
// returns the position after it. `inElement`: `s` lies inside an element.
const char* xmlNextToken(const XmlText& x, const char* s, bool inElement, XmlToken& token);

// True when the whole text is one well-formed document as the readers take
// it: every element closed in order, at least one element, no stray '<'.
// When false and `stoppedAt` is given, it receives the position where the
// check stopped (the faulty token, or `end` when the text ends too early).
bool xmlWellFormed(const XmlText& x, const char** stoppedAt = nullptr);

// The name of the first element of the text (null when there is none before
// the end or an error), its length in `length`.
const char* xmlFirstElementName(const XmlText& x, size_t& length);

// In a checked text: from the position after the start tag of an element
// with content to the position after its end tag (what lies between is only
// looked at as far as needed to find that end tag).
const char* xmlSkipContent(const XmlText& x, const char* s);

// The attribute `name` of the start tag whose name ends at `afterName`
// (the first one of that name), decoded into `out`; false when absent.
bool xmlAttribute(const char* afterName, const char* name, std::string& out);

// Appends the text [s, up to `stop` or the terminator) to `out` with entities
// decoded (&lt; &gt; &amp; &apos; &quot; and numeric references; anything else
// stays as written). A reference to character 0 puts a zero byte in `out`.
void xmlDecode(const char* s, char stop, std::string& out);
