// The sorted name list: sorts the first n "|"-separated items of the list
// text buffer alphabetically, ignoring case and accents, through a doubly
// linked list kept in key order, and returns where each item came from.
//
// Each item is cut to kNameListItemUnits units before it is copied, and each
// sort key to kNameSortKeyUnits: no item, however long, can overrun a key.
#include "gui/gui.h"

#include "platform/ascii_case.h"
#include "platform/platform.h"

#include <cstring>

char16_t listTextBuffer[kListTextBufferUnits];
NameListEntry* nameListHead = nullptr;

namespace {

// Accented letters and their base letters, one table row per base letter.
struct AccentRow {
    const char16_t* accented;
    char16_t base;
};
const AccentRow kAccentRows[] = {
    {u"\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5\u0100\u0102\u0104", u'A'},
    {u"\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5\u0101\u0103\u0105", u'a'},
    {u"\u00C7\u0106\u0108\u010A\u010C", u'C'},
    {u"\u00E7\u0107\u0109\u010B\u010D", u'c'},
    {u"\u00C8\u00C9\u00CA\u00CB\u0112\u0116\u0118\u011A", u'E'},
    {u"\u00E8\u00E9\u00EA\u00EB\u0113\u0117\u0119\u011B", u'e'},
    {u"\u00CC\u00CD\u00CE\u00CF\u012A\u012E\u0130", u'I'},
    {u"\u00EC\u00ED\u00EE\u00EF\u012B\u012F\u0131", u'i'},
    {u"\u00D1\u0143\u0147", u'N'},
    {u"\u00F1\u0144\u0148", u'n'},
    {u"\u00D2\u00D3\u00D4\u00D5\u00D6\u00D8\u014C\u0150", u'O'},
    {u"\u00F2\u00F3\u00F4\u00F5\u00F6\u00F8\u014D\u0151", u'o'},
    {u"\u0160\u015A\u015E", u'S'},
    {u"\u0161\u015B\u015F", u's'},
    {u"\u00D9\u00DA\u00DB\u00DC\u016A\u016E\u0170\u0172", u'U'},
    {u"\u00F9\u00FA\u00FB\u00FC\u016B\u016F\u0171\u0173", u'u'},
    {u"\u00DD\u0178", u'Y'},
    {u"\u00FD\u00FF", u'y'},
    {u"\u017D\u0179\u017B", u'Z'},
    {u"\u017E\u017A\u017C", u'z'},
    {u"-", u' '},
};

char16_t foldAccent(char16_t c) {
    if (c < 0x80 && c != u'-') return c;
    for (const AccentRow& row : kAccentRows)
        for (const char16_t* p = row.accented; *p; ++p)
            if (*p == c) return row.base;
    return c;
}

// German letters as they sort: umlauts as their vowel (a-umlaut is left to the
// accent fold), sharp s as "ss".
int32_t foldGerman(char16_t c, char16_t out[2]) {
    switch (c) {
    case u'\u00C4': out[0] = u'A'; return 1;
    case u'\u00D6': out[0] = u'O'; return 1;
    case u'\u00DC': out[0] = u'U'; return 1;
    case u'\u00F6': out[0] = u'o'; return 1;
    case u'\u00FC': out[0] = u'u'; return 1;
    case u'\u00DF': out[0] = out[1] = u's'; return 2;
    default: out[0] = c; return 1;
    }
}

int32_t compareKeys(const char16_t* a, const char16_t* b) { return compareText16(a, b); }

}  // namespace

void nameSortKey(const char16_t* text, char16_t* key, int32_t capacity) {
    if (!key || capacity <= 0) return;
    int32_t n = 0;
    for (int32_t i = 0; text && text[i] && i < kNameListItemUnits; ++i) {
        char16_t folded[2];
        const int32_t count = foldGerman(text[i], folded);
        for (int32_t k = 0; k < count && n < capacity - 1; ++k) {
            key[n++] = foldAccent(lowerAscii(folded[k]));
        }
    }
    key[n] = 0;
}

void insertNameSorted(char16_t* text, int32_t value) {
    auto* entry = static_cast<NameListEntry*>(memAlloc(sizeof(NameListEntry)));
    if (!entry) {
        memFree(text);
        return;
    }
    *entry = NameListEntry{nullptr, nullptr, text, value};
    if (!nameListHead) {
        nameListHead = entry;
        return;
    }
    static char16_t newKey[kNameSortKeyUnits], entryKey[kNameSortKeyUnits];
    nameSortKey(text, newKey, kNameSortKeyUnits);
    NameListEntry* last = nullptr;
    for (NameListEntry* e = nameListHead; e; e = e->next) {
        nameSortKey(e->text, entryKey, kNameSortKeyUnits);
        if (compareKeys(entryKey, newKey) > 0) {  // before the first greater key: equal keys keep their order
            entry->prev = e->prev;
            entry->next = e;
            if (e->prev) e->prev->next = entry;
            else nameListHead = entry;
            e->prev = entry;
            return;
        }
        last = e;
    }
    last->next = entry;
    entry->prev = last;
}

int32_t nameListValueAt(int32_t k) {
    NameListEntry* e = nameListHead;
    for (int32_t i = 0; e && i < k; ++i) e = e->next;
    return e && k >= 0 ? e->value : -1;
}

void freeNameList() {
    while (nameListHead) {
        NameListEntry* next = nameListHead->next;
        memFree(nameListHead->text);
        memFree(nameListHead);
        nameListHead = next;
    }
}

// Writes the entries' texts joined by "|" into the list text buffer.
static void rewriteListText() {
    int32_t n = 0;
    const int32_t cap = kListTextBufferUnits;
    for (NameListEntry* e = nameListHead; e; e = e->next) {
        if (e != nameListHead && n < cap - 1) listTextBuffer[n++] = u'|';
        for (const char16_t* p = e->text; *p && n < cap - 1; ++p) listTextBuffer[n++] = *p;
    }
    listTextBuffer[n] = 0;
}

int32_t* sortListText(int32_t n, int32_t keepFirst) {
    freeNameList();
    const char16_t* item = listTextBuffer;
    char16_t* first = nullptr;
    char16_t firstUnits[2] = {};
    for (int32_t i = 0; i < n; ++i) {
        int32_t length = 0;
        while (item[length] && item[length] != u'|') ++length;
        const int32_t kept = length < kNameListItemUnits ? length : kNameListItemUnits;  // longer items are cut
        auto* copy = static_cast<char16_t*>(memAlloc(size_t(kept + 4) * sizeof(char16_t)));
        if (copy) {
            std::memcpy(copy, item, size_t(kept) * sizeof(char16_t));
            std::memset(copy + kept, 0, 4 * sizeof(char16_t));
            if (i == 0 && keepFirst == 1) {  // U+0001 sorts before every item that does not start with it
                first = copy;
                firstUnits[0] = copy[0];
                firstUnits[1] = copy[1];
                copy[0] = 1;
                copy[1] = 0;
            }
            insertNameSorted(copy, i);
        }
        item += length;
        if (*item == u'|') ++item;
    }
    if (first) {
        first[0] = firstUnits[0];
        first[1] = firstUnits[1];
    }
    if (nameListHead) rewriteListText();
    auto* table = static_cast<int32_t*>(memAlloc(size_t(n > 0 ? n : 1) * sizeof(int32_t)));
    for (int32_t k = 0; table && k < n; ++k) table[k] = nameListValueAt(k);
    freeNameList();
    return table;
}
