#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/filters/FilterVerdict.h"
#include "core/filters/WordMatcher.h"

namespace re2 {
class RE2;
}

namespace velkarn {

struct FilterSettings;
class PublicSuffixIndex;

// The filters that know about domain names beyond their bytes: conversion of
// international names, the extension (public suffix) filter, the pattern of
// the label before the suffix, the match and reject expressions, and cutting
// the whole public suffix. Prepared once per run from the settings: the
// expressions are compiled here and the public suffix list (loaded once per
// process) found, so that a name costs no allocation unless it has to be
// converted. Never changes after construction; threads may share it.
//
// The libraries cost far more per call than the rest of a run spends on a
// name, so each filter first settles what it can without them, where the
// answer is provably the library's: a plain host name is its own ASCII form,
// most tails of a name cannot be a public suffix (PublicSuffixIndex), a name
// whose last label ends none of the extensions cannot have one of them, and
// an expression that needs some literal text cannot match a name without it.
class ExtraFilters {
public:
    // Without shortcuts every answer comes from the libraries (for comparison).
    explicit ExtraFilters(const FilterSettings& settings, bool shortcuts = true);
    ~ExtraFilters();
    ExtraFilters(const ExtraFilters&) = delete;
    ExtraFilters& operator=(const ExtraFilters&) = delete;

    // Whether the settings ask for anything of this class at all.
    static bool Wanted(const FilterSettings& settings);

    bool ConvertsIdn() const { return m_nIdnForm != 0; }
    bool HasTests() const { return m_bHasTests; }
    bool CutsSuffix() const { return m_bCutSuffix; }
    bool TestsLabelOnly() const { return m_bLabelOnly; }

    // The label before the public suffix (shop of www.shop.co.uk) as offset
    // and length; the whole name when no label precedes a suffix. name[n]
    // must be a zero byte.
    std::pair<size_t, size_t> LabelBeforeSuffix(const char* name, size_t n) const;

    // Converts the name in buf (length n, lower-cased) to the chosen IDN form.
    // Returns Passed with the new name in buf and n; Idn when the name cannot
    // be converted (or its converted form does not fit in space bytes); Length
    // when the converted name has more than maxLen characters. buf must have a
    // byte to spare after n.
    FilterVerdict ConvertIdn(char* buf, size_t& n, size_t space, int64_t maxLen) const;

    // The extension, pattern, match and reject tests, in that order. name[n]
    // must be a zero byte.
    FilterVerdict Test(const char* name, size_t n) const;

    // The length of the name without its public suffix and the full stop
    // before it (example.co.uk: 7); n when no label precedes the suffix.
    // name[n] must be a zero byte.
    size_t CutSuffix(const char* name, size_t n) const;

    // Where the name's public suffix starts: n when the name is empty, 0 when
    // the whole name is a public suffix. name[n] must be a zero byte.
    size_t SuffixStart(const char* name, size_t n) const;

    // Whether libidn2 takes this name as it is (a plain host name: labels of
    // a-z, 0-9 and hyphens, 1 to 63 bytes, no hyphen at either end or in the
    // third and fourth place, 253 bytes at most): then both forms of it are
    // the name itself.
    static bool IsPlainHostName(std::string_view name);

private:
    // A match or reject expression, with what it cannot match without.
    struct Expression {
        std::unique_ptr<re2::RE2> re;
        // Set when no match is possible in a text that holds none of the
        // expression's literal pieces (as RE2's own analysis finds them).
        bool needsAtom = false;
        WordMatcher atoms;
    };
    static Expression MakeExpression(const std::string& text, bool shortcuts);
    bool Matches(const Expression& e, const char* name, size_t n) const;
    bool PatternMatches(std::string_view label) const;
    bool PatternCharMatches(char32_t code, char32_t c) const;
    bool LastLabelFits(const char* name, size_t n) const;

    // A few short strings (extensions, labels), each compared as a length and
    // one word of its bytes where it has eight or fewer.
    struct ShortList {
        std::vector<std::string> items;
        std::vector<uint64_t> words;
        void Assign(std::vector<std::string> list);
        bool Holds(std::string_view s) const;
    };

    bool m_bShortcuts = true;
    int m_nIdnForm = 0;
    bool m_bHasTests = false;
    bool m_bCutSuffix = false;
    bool m_bLabelOnly = false;
    const PublicSuffixIndex* m_suffixes = nullptr;
    // Case-folded, without a leading full stop, each in both its ASCII (xn--)
    // and its Unicode form, so a name matches in whichever form it has.
    ShortList m_extensions;
    ShortList m_lastLabels;    // the extensions' last labels
    std::u32string m_pattern;  // codes L N C V, other characters folded
    Expression m_match;
    Expression m_reject;
};

// What would stop a run with these settings, as one line for the user:
// length bounds that no name can meet, an expression that does not compile, an IDN Form or strip
// mode out of range, a public suffix list that cannot be loaded. Nothing when the run can start.
std::optional<std::string> CheckFilterSettings(const FilterSettings& settings);

}  // namespace velkarn
