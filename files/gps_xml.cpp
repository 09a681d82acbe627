// gps_xml.cpp: the XML track readers: GPX, TCX, CRS and KML (KMZ archives are
// unpacked into memory by gps_kmz.cpp and then read here as KML).
//
// Sections
//   1. Document loading and element helpers
//   2. GPX (tracks, routes with route-point extensions, waypoints)
//   3. TCX and CRS
//   4. KML (placemark lines, gx:Track, folders, tours)
//
// A UTF-8 document is read where it lies, token by token (xml_scan.h): the
// counting pass checks the whole text once, then both passes find each element
// by reading its parent's content, and nothing is built. Documents in other
// encodings are parsed by pugixml into a tree, in place, once for both passes,
// with the parse's memory in large blocks that live as long as it does. Both
// readings give the same results. Element names are compared exactly,
// namespace prefixes included as written ("gx:Track", "gpxx:rpt"); a missing
// element or attribute leaves its field 0.
#include "files/gps_reader.h"

#include "files/bulk_memory.h"
#include "files/xml_scan.h"

#include <pugixml.hpp>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <utility>

namespace {

// ---- 0. Memory of the parse --------------------------------------------------------

// pugixml takes its memory through one pair of functions for the whole
// program (this file is its only user). While a parse is being made on this
// thread its pages come from the parse's own blocks of huge pages, given back
// all at once with the parse; everything else comes from malloc. A tag before
// every piece tells the two apart.
class XmlArena {
public:
    XmlArena() = default;
    XmlArena(const XmlArena&) = delete;
    XmlArena& operator=(const XmlArena&) = delete;
    ~XmlArena()
    {
        while (Block* b = blocks_) {
            blocks_ = b->previous;
            freeBulk(b, b->bytes);
        }
    }
    // `bytes` rounded up to 16, or null when memory is short.
    char* take(size_t bytes)
    {
        if (bytes > left_) {
            // A piece larger than a quarter block gets a block of its own.
            const bool own = bytes > kBlockBytes / 4;
            Block* b = newBlock(own ? bytes + sizeof(Block) : kBlockBytes);
            if (!b) return nullptr;
            char* start = reinterpret_cast<char*>(b + 1);
            if (own) return start;
            next_ = start;
            left_ = kBlockBytes - sizeof(Block);
        }
        char* p = next_;
        next_ += bytes;
        left_ -= bytes;
        return p;
    }

private:
    struct alignas(16) Block {
        Block* previous;
        size_t bytes;
    };
    static constexpr size_t kBlockBytes = size_t(2) << 20;
    Block* newBlock(size_t bytes)
    {
        auto* b = static_cast<Block*>(allocateBulk(bytes));
        if (!b) return nullptr;
        b->previous = blocks_;
        b->bytes = bytes;
        blocks_ = b;
        return b;
    }
    Block* blocks_ = nullptr;
    char* next_ = nullptr;
    size_t left_ = 0;
};

thread_local XmlArena* tParseArena = nullptr;

constexpr size_t kPieceTag = 16;  // keeps malloc's alignment

void* xmlAllocate(size_t size)
{
    if (size > SIZE_MAX / 2) return nullptr;
    const size_t bytes = (size + kPieceTag + 15) & ~size_t(15);
    char* piece = tParseArena ? tParseArena->take(bytes) : static_cast<char*>(std::malloc(bytes));
    if (!piece) return nullptr;
    piece[0] = tParseArena ? 1 : 0;
    return piece + kPieceTag;
}

void xmlDeallocate(void* p)
{
    if (!p) return;
    char* piece = static_cast<char*>(p) - kPieceTag;
    if (piece[0] == 0) std::free(piece);
}

const bool kXmlMemoryInstalled = (pugi::set_memory_management_functions(xmlAllocate, xmlDeallocate), true);

// ---- 1. Loading and helpers ------------------------------------------------------

// A document is read either as text, token by token, with nothing built (the
// way UTF-8 documents are read), or through the full parse into a tree (other
// encodings, which the parse converts first). Both apply the same rules.
struct XmlLoaded {
    bool tree = false;
    XmlArena arena;           // the tree's memory
    pugi::xml_document doc;
    XmlText text;             // the text read as it stands
    std::string value;        // the element text last asked for, decoded
    std::string attribute;    // the attribute value last asked for, decoded

    // The two start tags read last (an element and one of its children, as a
    // rule), the newer first.
    struct Tag {
        const char* at = nullptr;
        XmlToken token;
        const char* after = nullptr;
    };
    Tag tags[2];

    // What is known of the content of the elements read last: the first
    // child of each name met so far, where reading goes on (null: read to the
    // end) and the position after the element's end tag once known.
    struct Child {
        const char* name;
        size_t length;
        const char* at;
    };
    struct Memo {
        static constexpr int kChildNames = 16;
        const char* memoOf = nullptr;
        Child children[kChildNames];
        int childCount = 0;
        bool tooManyNames = false;
        const char* resume = nullptr;
        bool resumeAtChild = false;  // `resume` is the start tag of a child noted above
        const char* end = nullptr;
        unsigned lastUse = 0;
    };
    static constexpr int kMemos = 4;
    Memo memos[kMemos];
    unsigned uses = 0;

    // Where some elements read to their end tag end (by start tag position).
    struct Extent {
        const char* at = nullptr;
        const char* end = nullptr;
    };
    static constexpr size_t kExtents = 64;
    Extent extents[kExtents];
    Extent& extentSlot(const char* at) { return extents[(reinterpret_cast<uintptr_t>(at) >> 2) % kExtents]; }
    void noteEnd(const char* at, const char* after) { extentSlot(at) = {at, after}; }
    const char* knownEnd(const char* at)
    {
        const Extent& e = extentSlot(at);
        return e.at == at ? e.end : nullptr;
    }
};

bool gXmlAlwaysTree = false;

// An element (or the document) of either reading: a tree node, or the
// position of its start tag in the text.
struct XmlNode {
    enum Where : uint8_t { kInElement, kTopLevel, kDocument };
    pugi::xml_node tree;
    const char* at = nullptr;
    const char* parent = nullptr;  // the start tag of its parent element (null: none)
    XmlLoaded* doc = nullptr;
    Where where = kInElement;
    XmlNode() = default;
    XmlNode(pugi::xml_node n) : tree(n) {}
    XmlNode(const char* position, XmlLoaded* d, Where w, const char* parentAt)
        : at(position), parent(parentAt), doc(d), where(w)
    {
    }
    explicit operator bool() const { return !tree.empty() || at; }
};

// Documents deeper than this are refused, as they always were; real track files
// nest < 20 deep.
constexpr int kXmlMaxDepth = 256;

bool xmlDepthWithin(std::string_view s)
{
    int depth = 0;
    const size_t n = s.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        if (s[i] == '<') {
            char c = s[i + 1];
            if (c == '/') --depth;
            else if (c != '!' && c != '?' && ++depth > kXmlMaxDepth) return false;
        } else if (s[i] == '/' && s[i + 1] == '>') {
            --depth;
        }
    }
    return true;
}

// Comments and processing instructions are kept as nodes: an element whose
// first content is one of them has no text. Text that is an element's first
// content is kept in the element itself (no node of its own). Attribute values
// and CDATA stay as written; entities are decoded.
constexpr unsigned kXmlParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_comments |
                                      pugi::parse_pi | pugi::parse_embed_pcdata;

bool isSpaceOrTab(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isNameByte(unsigned char c)
{
    return std::isalnum(c) || c >= 128 || c == '_' || c == ':' || c == '-' || c == '.';
}

// The encoding named by an XML declaration at the start of `d`, as the parse
// finds it (the first "en" after "<?xml " begins it); empty when none.
std::string_view declaredEncoding(const unsigned char* d, size_t size)
{
    if (size < 6 || std::memcmp(d, "<?xml", 5) != 0 || !isSpaceOrTab(d[5])) return {};
    for (size_t i = 6; i + 1 < size; ++i) {
        if (d[i] == '?') return {};
        if (d[i] != 'e' || d[i + 1] != 'n') continue;
        size_t at = i;
        auto take = [&](char c) { return at < size && d[at] == static_cast<unsigned char>(c) && ++at; };
        for (char c : {'e', 'n', 'c', 'o', 'd', 'i', 'n', 'g'})
            if (!take(c)) return {};
        while (at < size && isSpaceOrTab(d[at])) ++at;
        if (!take('=')) return {};
        while (at < size && isSpaceOrTab(d[at])) ++at;
        const char quote = at < size && d[at] == '"' ? '"' : '\'';
        if (!take(quote)) return {};
        const size_t start = at;
        while (at < size && isNameByte(d[at])) ++at;
        const size_t end = at;
        if (!take(quote)) return {};
        return {reinterpret_cast<const char*>(d) + start, end - start};
    }
    return {};
}

// True when the parse would take the text as UTF-8: no UTF-16 or UTF-32 byte
// order mark or pattern, no declaration of ISO-8859-1 or Latin-1.
bool readsAsUtf8(const char* text, size_t size)
{
    const auto* d = reinterpret_cast<const unsigned char*>(text);
    if (size < 4) return true;
    if ((d[0] == 0xfe && d[1] == 0xff) || (d[0] == 0xff && d[1] == 0xfe)) return false;
    if (d[0] == 0 || d[1] == 0 || d[2] == 0 || d[3] == 0) return false;
    if (d[0] == 0xef && d[1] == 0xbb && d[2] == 0xbf) return true;
    std::string_view e = declaredEncoding(d, size);
    auto is = [&](const char* name) {
        return e.size() == std::strlen(name) && strncasecmp(e.data(), name, e.size()) == 0;
    };
    // Letter case counts for the digits and dashes only, which case folding keeps.
    return !(is("iso-8859-1") || is("latin1"));
}

// A document that is not whole is damaged when its first element is the
// format's root (`root`): a file of the format that breaks off or goes wrong
// at `stop`; anything else is not a file of the format.
void noteBrokenDocument(const GpsSource& src, const char* first, size_t firstLength, const char* root, size_t stop)
{
    if (first && firstLength == std::strlen(root) && std::memcmp(first, root, firstLength) == 0)
        gpsReportDamage(src.bytes(), stop, true);
}

// The document of `src`, read on the first call of an import and kept in `src`
// for the second; a null node when the text is not a whole XML document (a
// damaged one whose first element is `root` is reported). The text ends at its
// first zero byte.
XmlNode loadXml(GpsSource& src, const char* root)
{
    auto rootOf = [](XmlLoaded* d) {
        return d->tree ? XmlNode(d->doc) : XmlNode(d->text.begin, d, XmlNode::kDocument, nullptr);
    };
    if (src.parsed) return rootOf(static_cast<XmlLoaded*>(src.parsed.get()));
    const size_t length = src.data ? strnlen(src.data, src.size) : 0;
    if (length == 0 || !xmlDepthWithin(std::string_view(src.data, length))) return {};
    std::shared_ptr<XmlLoaded> loaded;
    try {
        loaded = std::make_shared<XmlLoaded>();
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (gXmlAlwaysTree || !readsAsUtf8(src.data, length)) {
        (void)kXmlMemoryInstalled;
        loaded->tree = true;
        tParseArena = &loaded->arena;
        const pugi::xml_parse_result parsed =
            loaded->doc.load_buffer_inplace(src.data, length, kXmlParseOptions, pugi::encoding_auto);
        tParseArena = nullptr;
        if (!parsed) {
            // The parse keeps what it read before the fault.
            pugi::xml_node first = loaded->doc.first_child();
            while (first && first.type() != pugi::node_element) first = first.next_sibling();
            const char* name = first ? first.name() : nullptr;
            noteBrokenDocument(src, name, name ? std::strlen(name) : 0, root, size_t(std::max<ptrdiff_t>(parsed.offset, 0)));
            return {};
        }
    } else {
        // The last character gives way to the terminator (a closing '>' may be it).
        XmlText& x = loaded->text;
        char* last = src.data + length - 1;
        x.last = *last;
        *last = 0;
        x.end = last;
        x.begin = std::memcmp(src.data, "\xef\xbb\xbf", 3) == 0 ? src.data + 3 : src.data;
        const char* stop = nullptr;
        if (!xmlWellFormed(x, &stop)) {
            size_t firstLength = 0;
            const char* first = xmlFirstElementName(x, firstLength);
            *last = x.last;
            // The end of the text is the end of the file when no zero byte cut it.
            const size_t at = stop == x.end ? length : size_t(stop - src.data);
            noteBrokenDocument(src, first, firstLength, root, at);
            return {};
        }
        x.checked = true;
    }
    src.parsed = loaded;
    return rootOf(loaded.get());
}

// ---- Tree reading --------------------------------------------------------------

bool isElement(pugi::xml_node n, const char* name)
{
    return n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0;
}

pugi::xml_node treeChild(pugi::xml_node e, const char* name)
{
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
        if (isElement(c, name)) return c;
    return {};
}

pugi::xml_node treeNextSibling(pugi::xml_node e, const char* name)
{
    for (pugi::xml_node c = e.next_sibling(); c; c = c.next_sibling())
        if (isElement(c, name)) return c;
    return {};
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Text with its leading and trailing white space removed and every inner run
// of white space made one blank, in place (doing it again changes nothing).
const char* condensed(const char* text)
{
    char* w = const_cast<char*>(text);  // the import's own copy of the file, or our own buffer
    const char* r = text;
    while (isXmlSpace(*r)) ++r;
    bool gap = false;
    for (; *r; ++r) {
        if (isXmlSpace(*r)) {
            gap = true;
            continue;
        }
        if (gap) *w++ = ' ';
        gap = false;
        *w++ = *r;
    }
    *w = '\0';
    return text;
}

// The element's text: its first content when that is text (white space
// condensed) or CDATA (as written); null otherwise.
const char* treeText(pugi::xml_node e)
{
    if (!e) return nullptr;
    if (*e.value()) return condensed(e.value());
    pugi::xml_node first = e.first_child();
    if (first.type() == pugi::node_pcdata) return condensed(first.value());
    if (first.type() == pugi::node_cdata) return first.value();
    return nullptr;
}

const char* treeAttribute(pugi::xml_node e, const char* name)
{
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
        if (std::strcmp(a.name(), name) == 0) return a.value();
    return nullptr;
}

// ---- Text reading --------------------------------------------------------------
// An element is the position of its start tag; its children are found by
// reading its content token by token, skipping what lies deeper.

// Calls visit(token, position, next position) for every node directly in the content that
// starts at `s`, up to its element's end tag (or the end of the text), until
// visit returns true. Returns the position after that end tag (or the end of
// the text), or null when visit stopped it.
template <class Visit>
const char* eachNode(XmlLoaded& d, const char* s, bool inElement, Visit visit)
{
    size_t depth = 0;
    XmlToken t;
    for (;;) {
        const char* at = s;
        s = xmlNextToken(d.text, s, inElement || depth > 0, t);
        switch (t.kind) {
        case XmlTokenKind::End:
        case XmlTokenKind::Error:
            return s;
        case XmlTokenKind::Close:
            if (depth == 0) return s;
            --depth;
            break;
        case XmlTokenKind::Skipped:
            break;
        case XmlTokenKind::Open:
            if (depth == 0) {
                if (visit(t, at, s)) return nullptr;
                // Children are stepped over.
                const char* end = d.knownEnd(at);
                s = end ? end : xmlSkipContent(d.text, s);
                d.noteEnd(at, s);
                break;
            }
            ++depth;
            break;
        default:
            if (depth == 0 && visit(t, at, s)) return nullptr;
            break;
        }
    }
}

// The start tag at `at` (read once while it is the one asked about); `after`
// is the position after it.
void noteStartTag(XmlLoaded& d, const char* at, const XmlToken& token, const char* after)
{
    d.tags[1] = d.tags[0];
    d.tags[0] = {at, token, after};
}

const XmlToken& startTagAt(XmlLoaded& d, const char* at, const char** after)
{
    if (d.tags[0].at != at) {
        if (d.tags[1].at == at) {
            std::swap(d.tags[0], d.tags[1]);
        } else {
            XmlToken token;
            const char* next = xmlNextToken(d.text, at, true, token);
            noteStartTag(d, at, token, next);
        }
    }
    *after = d.tags[0].after;
    return d.tags[0].token;
}

// The position after the start tag of `e` when it has content, else null.
const char* contentOf(const XmlNode& e)
{
    if (e.where == XmlNode::kDocument) return e.at;
    const char* after;
    return startTagAt(*e.doc, e.at, &after).kind == XmlTokenKind::Open ? after : nullptr;
}

// The first element named `name` among the nodes from `s` on, in the element
// whose start tag is at `parentAt` (null: the document).
XmlNode elementFrom(XmlLoaded& d, const char* s, XmlNode::Where where, const char* parentAt, const char* name)
{
    XmlNode found;
    const size_t n = std::strlen(name);
    const bool inElement = where == XmlNode::kInElement;
    const char* end = eachNode(d, s, inElement, [&](const XmlToken& t, const char* at, const char* after) {
        if ((t.kind != XmlTokenKind::Open && t.kind != XmlTokenKind::Empty) || t.nameLength != n ||
            std::memcmp(t.name, name, n) != 0)
            return false;
        noteStartTag(d, at, t, after);
        found = XmlNode(at, &d, where, parentAt);
        return true;
    });
    // Read to the parent's end tag: note where the parent ends.
    if (end && parentAt) d.noteEnd(parentAt, end);
    return found;
}

// The memo of element `e` (a fresh one in place of the one used longest ago
// when it has none).
XmlLoaded::Memo& memoFor(XmlLoaded& d, const XmlNode& e)
{
    XmlLoaded::Memo* oldest = &d.memos[0];
    for (XmlLoaded::Memo& m : d.memos) {
        if (m.memoOf == e.at) {
            m.lastUse = ++d.uses;
            return m;
        }
        if (m.lastUse < oldest->lastUse) oldest = &m;
    }
    XmlLoaded::Memo& m = *oldest;
    m.lastUse = ++d.uses;
    m.memoOf = e.at;
    m.childCount = 0;
    m.tooManyNames = false;
    m.resume = contentOf(e);
    m.resumeAtChild = false;
    m.end = nullptr;
    if (!m.resume) {
        const char* after;
        startTagAt(d, e.at, &after);
        m.end = after;
    }
    return m;
}

const char* memoChild(const XmlLoaded::Memo& m, const char* name, size_t n)
{
    for (int i = 0; i < m.childCount; ++i)
        if (m.children[i].length == n && std::memcmp(m.children[i].name, name, n) == 0) return m.children[i].at;
    return nullptr;
}

// Reads on in the memo's element until a child named `name` starts (its start
// tag position) or, for a null name or none found, to the element's end.
const char* memoReadOn(XmlLoaded& d, XmlLoaded::Memo& m, const char* name, size_t n)
{
    size_t depth = 0;
    XmlToken t;
    const char* s = m.resume;
    // The child found last (noted already) may have been read to its end since.
    if (const char* end = s && m.resumeAtChild ? d.knownEnd(s) : nullptr) s = end;
    m.resumeAtChild = false;
    const char* childAt = nullptr;  // the child being read through
    while (s) {
        const char* at = s;
        s = xmlNextToken(d.text, s, true, t);
        switch (t.kind) {
        case XmlTokenKind::End:
        case XmlTokenKind::Error:
            m.resume = nullptr;
            m.end = s;
            return nullptr;
        case XmlTokenKind::Close:
            if (depth == 0) {
                m.resume = nullptr;
                m.end = s;
                d.noteEnd(m.memoOf, s);
                return nullptr;
            }
            if (--depth == 0) {
                m.resume = s;
                d.noteEnd(childAt, s);
            }
            continue;
        case XmlTokenKind::Open:
        case XmlTokenKind::Empty:
            if (depth == 0) {
                const bool known = memoChild(m, t.name, t.nameLength) != nullptr;
                if (!known && m.childCount < XmlLoaded::Memo::kChildNames)
                    m.children[m.childCount++] = {t.name, t.nameLength, at};
                else if (!known)
                    m.tooManyNames = true;
                if (name && t.nameLength == n && std::memcmp(t.name, name, n) == 0) {
                    // Reading goes on from this child's start tag next time.
                    noteStartTag(d, at, t, s);
                    m.resume = at;
                    m.resumeAtChild = true;
                    return at;
                }
            }
            if (t.kind == XmlTokenKind::Open) {
                if (depth == 0) {
                    // Children are stepped over.
                    const char* end = d.knownEnd(at);
                    s = m.resume = end ? end : xmlSkipContent(d.text, s);
                    d.noteEnd(at, s);
                    continue;
                }
                ++depth;
            } else if (depth == 0) {
                m.resume = s;
            }
            continue;
        default:
            if (depth == 0) m.resume = s;
            continue;
        }
    }
    return nullptr;
}

XmlNode textChild(const XmlNode& e, const char* name)
{
    const char* s = contentOf(e);
    if (!s) return {};
    if (e.where == XmlNode::kDocument) return elementFrom(*e.doc, s, XmlNode::kTopLevel, nullptr, name);
    XmlLoaded& d = *e.doc;
    XmlLoaded::Memo& m = memoFor(d, e);
    const size_t n = std::strlen(name);
    if (const char* at = memoChild(m, name, n)) return XmlNode(at, e.doc, XmlNode::kInElement, e.at);
    // With too many names to keep, an earlier child of this name may have gone unnoted.
    if (m.tooManyNames) return elementFrom(d, s, XmlNode::kInElement, e.at, name);
    const char* at = m.resume ? memoReadOn(d, m, name, n) : nullptr;
    return at ? XmlNode(at, e.doc, XmlNode::kInElement, e.at) : XmlNode();
}

XmlNode textNextSibling(const XmlNode& e, const char* name)
{
    XmlLoaded& d = *e.doc;
    const char* s = d.knownEnd(e.at);
    for (XmlLoaded::Memo& m : d.memos)
        if (!s && m.memoOf == e.at) {
            // Its content is read partly already.
            while (m.resume) memoReadOn(d, m, nullptr, 0);
            s = m.end;
        }
    if (!s) {
        s = contentOf(e);
        if (s) {
            s = xmlSkipContent(d.text, s);
        } else {
            startTagAt(d, e.at, &s);
        }
        d.noteEnd(e.at, s);
    }
    return elementFrom(d, s, e.where, e.parent, name);
}

const char* textOfElement(const XmlNode& e)
{
    const char* s = contentOf(e);
    if (!s || e.where == XmlNode::kDocument) return nullptr;
    XmlLoaded& d = *e.doc;
    std::string& value = d.value;
    const char* result = nullptr;
    bool first = true;
    eachNode(d, s, true, [&](const XmlToken& t, const char*, const char* next) {
        if (t.kind == XmlTokenKind::Text || t.kind == XmlTokenKind::CData) {
            // An element of text alone ends right after it: note where.
            XmlToken close;
            const char* after = xmlNextToken(d.text, next, true, close);
            if (close.kind == XmlTokenKind::Close) d.noteEnd(e.at, after);
        }
        if (t.kind == XmlTokenKind::Text) {
            value.clear();
            // Without a reference the text stands as written.
            if (std::memchr(t.text, '&', t.textLength)) xmlDecode(t.text, '<', value);
            else value.assign(t.text, t.textLength);
            // Text that decodes to nothing leaves the word to the next node.
            if (first && value.c_str()[0] == '\0') {
                first = false;
                return false;
            }
            result = condensed(value.data());
        } else if (t.kind == XmlTokenKind::CData) {
            value.assign(t.text, t.textLength);
            result = value.c_str();
        }
        return true;
    });
    return result;
}

const char* textAttribute(const XmlNode& e, const char* name)
{
    if (e.where == XmlNode::kDocument) return nullptr;
    const char* after;
    const XmlToken& t = startTagAt(*e.doc, e.at, &after);
    return xmlAttribute(t.name + t.nameLength, name, e.doc->attribute) ? e.doc->attribute.c_str() : nullptr;
}

// ---- Either reading ------------------------------------------------------------

XmlNode child(const XmlNode& e, const char* name)
{
    if (!e.tree.empty()) return treeChild(e.tree, name);
    return e.at ? textChild(e, name) : XmlNode();
}

XmlNode nextSibling(const XmlNode& e, const char* name)
{
    if (!e.tree.empty()) return treeNextSibling(e.tree, name);
    return e.at ? textNextSibling(e, name) : XmlNode();
}

const char* elementText(const XmlNode& e)
{
    if (!e.tree.empty()) return treeText(e.tree);
    return e.at ? textOfElement(e) : nullptr;
}

const char* childText(const XmlNode& e, const char* name) { return elementText(child(e, name)); }

double childNumber(const XmlNode& e, const char* name)
{
    const char* t = childText(e, name);
    return t ? gpsNumber(t) : 0.0;
}

const char* attrText(const XmlNode& e, const char* name)
{
    if (!e.tree.empty()) return treeAttribute(e.tree, name);
    return e.at ? textAttribute(e, name) : nullptr;
}

double attrNumber(const XmlNode& e, const char* name)
{
    const char* t = attrText(e, name);
    return t ? gpsNumber(t) : 0.0;
}

// ISO time as in 2019-06-21T14:05:09Z, read by character position.
void readIsoTime(GpsPoint* p, const char* text)
{
    if (!text) return;
    std::string_view s(text);
    p->year = int16_t(gpsDigitGroup(s, 0, 4));
    p->month = int16_t(gpsDigitGroup(s, 5, 2));
    p->day = int16_t(gpsDigitGroup(s, 8, 2));
    p->secondsOfDay =
        gpsDigitGroup(s, 11, 2) * 3600.0 + gpsDigitGroup(s, 14, 2) * 60.0 + gpsDigitGroup(s, 17, 2);
}

// GPX waypoint comment as in 21-JUN-19 14:05: date and time by position.
void readCommentTime(GpsPoint* p, const char* text)
{
    if (!text) return;
    std::string_view s(text);
    p->day = int16_t(gpsDigitGroup(s, 0, 2));
    p->month = int16_t(gpsMonthFromName(s, 3, kGpsMonthsUpper));
    p->year = int16_t(gpsDigitGroup(s, 7, 2) + 2000);
    p->secondsOfDay = gpsDigitGroup(s, 10, 2) * 3600.0 + gpsDigitGroup(s, 13, 2) * 60.0;
}

// ---- 2. GPX --------------------------------------------------------------------

// A "trkpt", "rtept", "gpxx:rpt" or "wpt": position, elevation, time (and name).
GpsPoint* readGpxPoint(XmlNode e, bool withName)
{
    GpsPoint* p = gpsBeginPoint();
    p->latitude = attrNumber(e, "lat");
    p->longitude = attrNumber(e, "lon");
    if (withName && childText(e, "name")) gpsSetName(p, childText(e, "name"));
    p->elevation = childNumber(e, "ele");
    return p;
}

void readGpxTracks(XmlNode root)
{
    for (XmlNode trk = child(root, "trk"); trk; trk = nextSibling(trk, "trk"))
        for (XmlNode seg = child(trk, "trkseg"); seg; seg = nextSibling(seg, "trkseg")) {
            ++gpsSegmentCount;
            gpsStartSegment(nullptr);
            for (XmlNode pt = child(seg, "trkpt"); pt; pt = nextSibling(pt, "trkpt")) {
                GpsPoint* p = readGpxPoint(pt, false);
                readIsoTime(p, childText(pt, "time"));
                gpsCountPoint();
            }
        }
}

int readGpxRoute(XmlNode rte)
{
    XmlNode pt = child(rte, "rtept");
    if (!pt) return -1;
    bool extensionsSeen = false;
    for (bool first = true; pt; pt = nextSibling(pt, "rtept"), first = false) {
        if (first || extensionsSeen) {
            ++gpsSegmentCount;
            gpsStartSegment(nullptr);
        }
        GpsPoint* p = readGpxPoint(pt, true);
        readIsoTime(p, childText(pt, "time"));
        gpsCountPoint();
        XmlNode ext = child(child(pt, "extensions"), "gpxx:RoutePointExtension");
        for (XmlNode rpt = child(ext, "gpxx:rpt"); rpt; rpt = nextSibling(rpt, "gpxx:rpt")) {
            GpsPoint* q = readGpxPoint(rpt, false);
            readIsoTime(q, childText(rpt, "time"));
            gpsCountPoint();
            extensionsSeen = true;
        }
    }
    return 0;
}

int readGpxWaypoints(XmlNode root)
{
    XmlNode wpt = child(root, "wpt");
    if (!wpt) return -1;
    gpsSegmentCount = 1;
    for (; wpt; wpt = nextSibling(wpt, "wpt")) {
        GpsPoint* p = readGpxPoint(wpt, true);
        readCommentTime(p, childText(wpt, "cmt"));
        gpsCountPoint();
    }
    return 0;
}

// ---- 3. TCX and CRS --------------------------------------------------------------

void readTrainingPoint(XmlNode tp, bool countWithoutPosition)
{
    GpsPoint* p = gpsBeginPoint();
    readIsoTime(p, childText(tp, "Time"));
    p->elevation = childNumber(tp, "AltitudeMeters");
    p->distance = childNumber(tp, "DistanceMeters");
    XmlNode pos = child(tp, "Position");
    p->latitude = childNumber(pos, "LatitudeDegrees");
    p->longitude = childNumber(pos, "LongitudeDegrees");
    // The counting pass counts every trackpoint; the filling pass leaves out
    // those without a position, so the table may hold fewer than counted.
    if (countWithoutPosition || gpsReaderPass() == 0 || p->latitude != 0.0 || p->longitude != 0.0)
        gpsCountPoint();
}

void readTrainingTracks(XmlNode track)
{
    for (; track; track = nextSibling(track, "Track"))
        for (XmlNode tp = child(track, "Trackpoint"); tp; tp = nextSibling(tp, "Trackpoint"))
            readTrainingPoint(tp, false);
}

// ---- 4. KML --------------------------------------------------------------------

XmlNode nextPlacemark(XmlNode p) { return nextSibling(p, "Placemark"); }

const char* placemarkName(XmlNode p) { return childText(p, "name"); }

// Coordinate tuples: runs of three numbers, longitude, latitude, altitude.
const char* nextCoordinateNumber(const char* c)
{
    auto inNumber = [](char ch) { return std::isdigit((unsigned char)ch) || std::strchr(".+-eE", ch); };
    auto beginsNumber = [](char ch) { return std::isdigit((unsigned char)ch) || std::strchr(".+-", ch); };
    while (*c && inNumber(*c)) ++c;
    while (*c && !beginsNumber(*c)) ++c;
    return c;
}

void readCoordinateTuples(const char* text)
{
    if (!text || !*text) return;
    const char* c = text;
    do {
        GpsPoint* p = gpsBeginPoint();
        p->longitude = gpsNumber(c);
        c = nextCoordinateNumber(c);
        p->latitude = gpsNumber(c);
        c = nextCoordinateNumber(c);
        p->elevation = gpsNumber(c);
        c = nextCoordinateNumber(c);
        gpsCountPoint();
    } while (*c);
}

// One geometry ("LineString" or "Point") of placemark `pm` as one segment.
void readKmlGeometry(XmlNode pm, XmlNode geometry)
{
    ++gpsSegmentCount;
    gpsStartSegment(placemarkName(pm));
    readCoordinateTuples(childText(geometry, "coordinates"));
}

bool hasLineString(XmlNode p) { return bool(child(p, "LineString")); }
bool hasTrack(XmlNode p) { return bool(child(p, "gx:Track")); }

// A gx:Track is skipped when its placemark's ExtendedData holds a Data named
// "distance" (any letter case) whose value is an integer of 0 or less.
bool kmlTrackSkipped(XmlNode pm)
{
    XmlNode ext = child(pm, "ExtendedData");
    for (XmlNode d = child(ext, "Data"); d; d = nextSibling(d, "Data")) {
        const char* name = attrText(d, "name");
        if (!name || strcasecmp(name, "distance") != 0) continue;
        const char* value = childText(d, "value");
        return value && std::atoi(value) <= 0;
    }
    return false;
}

void readKmlTrack(XmlNode pm)
{
    ++gpsSegmentCount;
    gpsStartSegment(placemarkName(pm));
    if (kmlTrackSkipped(pm)) return;
    XmlNode track = child(pm, "gx:Track");
    for (XmlNode c = child(track, "gx:coord"); c; c = nextSibling(c, "gx:coord"))
        readCoordinateTuples(elementText(c));
}

int readKmlTour(XmlNode folder)
{
    XmlNode playlist = child(child(folder, "gx:Tour"), "gx:Playlist");
    if (!playlist) return -1;
    ++gpsSegmentCount;
    gpsStartSegment(nullptr);
    XmlNode fly = child(playlist, "gx:FlyTo");
    if (!fly) return -1;
    for (; fly; fly = nextSibling(fly, "gx:FlyTo")) {
        XmlNode look = child(fly, "LookAt");
        if (!look) continue;
        GpsPoint* p = gpsBeginPoint();
        p->longitude = childNumber(look, "longitude");
        p->latitude = childNumber(look, "latitude");
        p->elevation = childNumber(look, "altitude");
        gpsCountPoint();
    }
    return 0;
}

// Line mode over the container C from placemark P in folder F (null: C itself).
int readKmlLines(XmlNode c, XmlNode p, XmlNode f)
{
    for (;;) {
        if (!hasLineString(p)) {
            XmlNode found;
            for (XmlNode q = nextPlacemark(p); q && !found; q = nextPlacemark(q))
                if (hasLineString(q)) found = q;
            XmlNode g = f ? nextSibling(f, "Folder") : child(c, "Folder");
            for (; g && !found; g = nextSibling(g, "Folder"))
                for (XmlNode q = child(g, "Placemark"); q && !found; q = nextPlacemark(q))
                    if (hasLineString(q)) {
                        found = q;
                        f = g;
                    }
            if (found) p = found;
        }
        if (hasLineString(p)) {
            for (XmlNode q = p; q && hasLineString(q); q = nextPlacemark(q))
                readKmlGeometry(q, child(q, "LineString"));
        } else {
            for (XmlNode q = p; q; q = nextPlacemark(q)) {
                XmlNode geometry;
                if (XmlNode multi = child(q, "MultiGeometry")) geometry = child(multi, "LineString");
                else if (!(geometry = child(q, "LineString"))) geometry = child(q, "Point");
                if (geometry) readKmlGeometry(q, geometry);
            }
        }
        XmlNode next = f ? nextSibling(f, "Folder") : child(c, "Folder");
        if (!next || !child(next, "Placemark")) return 0;
        f = next;
        p = child(f, "Placemark");
    }
}

// Track mode: every placemark from P on that holds a gx:Track; placemarks after
// the last such one are read in line mode.
int readKmlTracks(XmlNode c, XmlNode p, XmlNode f)
{
    while (p) {
        XmlNode withTrack = p;
        while (withTrack && !hasTrack(withTrack)) withTrack = nextPlacemark(withTrack);
        if (!withTrack) return readKmlLines(c, p, f);
        readKmlTrack(withTrack);
        p = nextPlacemark(withTrack);
    }
    return 0;
}

int readKmlWithoutContainer(XmlNode root)
{
    XmlNode p = child(root, "Placemark");
    if (!p) return -1;
    if (XmlNode line = child(p, "LineString")) {
        readKmlGeometry(p, line);
        return 0;
    }
    for (; p; p = nextPlacemark(p))
        if (XmlNode line = child(child(p, "MultiGeometry"), "LineString")) {
            readKmlGeometry(p, line);
            return 0;
        }
    return -1;
}

}  // namespace

void gpsXmlReadAsTree(bool on) { gXmlAlwaysTree = on; }

int readGpx(GpsSource& src, int pass)
{
    gpsPointCount = 0;
    gpsSegmentCount = 0;
    const XmlNode doc = loadXml(src, "gpx");
    if (!doc) return -1;
    XmlNode root = child(doc, "gpx");
    if (!root) return -1;
    if (child(root, "trk")) {
        readGpxTracks(root);
        return 0;
    }
    if (XmlNode rte = child(root, "rte")) return readGpxRoute(rte);
    return readGpxWaypoints(root);
}

int readTcx(GpsSource& src, int pass)
{
    gpsPointCount = 0;
    gpsSegmentCount = 1;
    const XmlNode doc = loadXml(src, "TrainingCenterDatabase");
    if (!doc) return -1;
    XmlNode root = child(doc, "TrainingCenterDatabase");
    if (!root) return -1;
    XmlNode track;
    if (XmlNode courses = child(root, "Courses"))
        track = child(child(courses, "Course"), "Track");
    else
        track = child(child(child(child(root, "Activities"), "Activity"), "Lap"), "Track");
    if (!track) return -1;
    readTrainingTracks(track);
    return 0;
}

int readCrs(GpsSource& src, int pass)
{
    gpsPointCount = 0;
    gpsSegmentCount = 1;
    const XmlNode doc = loadXml(src, "TrainingCenterDatabase");
    if (!doc) return -1;
    XmlNode e = child(doc, "TrainingCenterDatabase");
    for (const char* name : {"Courses", "CourseFolder", "Course", "Track", "Trackpoint"})
        e = child(e, name);
    if (!e) return -1;
    for (; e; e = nextSibling(e, "Trackpoint")) readTrainingPoint(e, true);
    return 0;
}

int readKml(GpsSource& src, int pass)
{
    gpsPointCount = 0;
    gpsSegmentCount = 0;
    const XmlNode doc = loadXml(src, "kml");
    if (!doc) return -1;
    XmlNode root = child(doc, "kml");
    if (!root) return -1;
    XmlNode c = child(root, "Document");
    if (!c) c = child(root, "Folder");
    if (!c) return readKmlWithoutContainer(root);

    XmlNode p = child(c, "Placemark");
    XmlNode f;
    if (!p) {
        XmlNode inner;
        for (XmlNode g = child(c, "Folder"); g && !inner; g = nextSibling(g, "Folder"))
            inner = child(g, "Folder");
        if (inner && child(inner, "gx:Tour")) return readKmlTour(inner);
        for (XmlNode g = inner ? inner : child(c, "Folder"); g && !f; g = nextSibling(g, "Folder"))
            if (child(g, "Placemark")) f = g;
        if (!f) return -1;
        p = child(f, "Placemark");
    }
    return readKmlTracks(c, p, f);
}
