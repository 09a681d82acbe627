// place_search.cpp: the places browser's search over the place database.
//
// Names are compared unit by unit through the folds, never copied, so no name
// length can overrun a buffer; only the search text's keys are built, in fixed
// buffers of the search text's bound.
#include "dialogs/places.h"

#include "platform/ascii_case.h"

namespace {

// How a name's units are compared with the key under the search options.
struct NameRule {
    bool lower;
    bool fold;
    bool whole;
    // With fold set, a hyphen becomes a space and é becomes e, so the text "baden baden" finds
    // "Baden-Baden" when case is ignored too.
    char16_t apply(char16_t c) const {
        if (lower) c = lowerAscii(c);
        return fold ? foldAccentUnit(c) : c;
    }
};

// Does name[0..length) match `key` (length keyLength) under `rule`?
bool nameMatches(const char16_t* name, size_t length, const char16_t* key, size_t keyLength, const NameRule& rule) {
    if (rule.whole) {
        // Both folds map one unit to one unit, so unequal lengths can never match.
        if (length != keyLength) return false;
        for (size_t i = 0; i < length; ++i)
            if (rule.apply(name[i]) != key[i]) return false;
        return true;
    }
    if (keyLength > length) return false;
    for (size_t start = 0; start + keyLength <= length; ++start) {
        size_t j = 0;
        while (j < keyLength && rule.apply(name[start + j]) == key[j]) ++j;
        if (j == keyLength) return true;
    }
    return false;
}

size_t unitLength(const char16_t* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

struct SearchKey {
    char16_t units[kPlaceSearchTextMax + 1];
    size_t length;
    NameRule rule;
};

SearchKey makeKey(const PlaceSearchState& state) {
    SearchKey key{};
    // The bound is tested before the unit is read; text cut at 40 units still leaves units[40] for
    // the terminator.
    size_t n = 0;
    while (n < static_cast<size_t>(kPlaceSearchTextMax) && state.text[n]) ++n;
    key.length = n;
    key.rule.whole = state.wholeNameSearch != 0;
    key.rule.lower = state.caseSensitiveSearch == 0;
    // Whole-name comparisons never fold accents; containment always does.
    key.rule.fold = state.wholeNameSearch == 0;
    // The key goes through the same rule as the names, so nameMatches has to fold only the name's
    // side.
    for (size_t i = 0; i < n; ++i) key.units[i] = key.rule.apply(state.text[i]);
    key.units[n] = 0;
    return key;
}

// Any nonzero filter admits both marked kinds, 1002 and 1004 alike.
bool kindPasses(const PlaceRecord& place, const PlaceSearchState& state) {
    return state.placeKindFilter == 0 || place.kind == kPlaceKindMarkedA || place.kind == kPlaceKindMarkedB;
}

// Adds at most one result per place, the main name taking precedence. An alternate hit still
// reports the main name, and these pointers last only until the database is freed.
void matchPlace(PlaceRecord* place, const SearchKey& key, const PlaceSearchState& state,
                std::vector<PlaceSearchResult>& results) {
    if (nameMatches(place->name, unitLength(place->name), key.units, key.length, key.rule)) {
        results.push_back({place->name, place, 0});
        return;
    }
    if (state.searchAlternateNames == 0 || place->alternateNames[0] == 0) return;
    const char16_t* at = place->alternateNames;
    // Empty entries are counted too: in "Rom,,Roma" the text "roma" matches as number 3.
    for (int16_t number = 1;; ++number) {
        size_t length = 0;
        while (at[length] != 0 && at[length] != u',') {
            // A name of 199 units is still compared; one reaching 200 drops itself and all
            // alternates behind it.
            if (++length >= static_cast<size_t>(kPlaceAlternateNameMax)) return;
        }
        if (nameMatches(at, length, key.units, key.length, key.rule)) {
            results.push_back({place->name, place, number});
            return;
        }
        if (at[length] == 0) return;
        at += length + 1;
    }
}

// Indices are positions in the sorted lists, so both counters advance before the filter skips a
// node. A region index without a country index picks that region in each country.
template <typename Visit>
void forEachPlaceInScope(const PlaceSearchState& state, Visit visit) {
    int countryIndex = 0;
    for (PlaceCountryNode* country = placeCountryList; country; country = country->next) {
        ++countryIndex;
        if (state.countryIndex != 0 && state.countryIndex != countryIndex) continue;
        int regionIndex = 0;
        for (PlaceRegionNode* region = country->firstRegion; region; region = region->next) {
            ++regionIndex;
            if (state.regionIndex != 0 && state.regionIndex != regionIndex) continue;
            for (PlaceRecord* place = region->firstPlace; place; place = place->next) visit(place);
        }
    }
}

}  // namespace

void searchPlaces(const PlaceSearchState& state, std::vector<PlaceSearchResult>& results,
                  PlaceSearchProgress progress, void* context) {
    results.clear();
    const bool withText = state.text && state.text[0] != 0;
    PlaceSearchState scoped = state;
    if (!scoped.text) scoped.text = u"";
    const SearchKey key = withText ? makeKey(scoped) : SearchKey{};

    // First walk: counts the places passing the kind filter, as the total for the progress
    // percentage.
    uint32_t k = 0;
    forEachPlaceInScope(scoped, [&](PlaceRecord* place) {
        if (kindPasses(*place, scoped)) ++k;
    });
    // Places of other kinds also reach the division below, so a zero total would divide by zero.
    if (k == 0) k = 1;

    uint32_t passed = 0;
    int lastPercent = 0;
    int lastWidth = -1;
    forEachPlaceInScope(scoped, [&](PlaceRecord* place) {
        float p = 100.0f * static_cast<float>(passed) / static_cast<float>(k);
        int whole = static_cast<int>(p);
        if (whole != lastPercent) {
            lastPercent = whole;
            int width = static_cast<int>(p * 248.0f / 100.0f);
            // The first percent change reports, later ones only after the 248-unit width grows by
            // more than 10. With k = 1000, calls come at 1% (width 2), then 6% (width 14), as 5%
            // gives just 12.
            if (lastWidth < 0 || width - lastWidth > 10) {
                lastWidth = width;
                if (progress) progress(p, context);
            }
        }
        if (!kindPasses(*place, scoped)) return;
        // Counted before the population test, because k includes places below the threshold.
        ++passed;
        if (place->population < scoped.populationThreshold) return;
        if (!withText) {
            results.push_back({place->name, place, 0});
            return;
        }
        matchPlace(place, key, scoped, results);
    });
    // The throttle can swallow the last steps, so completion is reported separately, even when
    // nothing was in scope.
    if (progress) progress(100.0f, context);
}
