#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "core/filters/ExpressionFilter.h"
#include "core/filters/ExtensionFilter.h"
#include "core/filters/FilterVerdict.h"
#include "core/filters/IdnConversion.h"
#include "core/filters/PatternFilter.h"

namespace velkarn {

struct FilterSettings;
class PublicSuffixIndex;

// The filters that know about domain names beyond their bytes: conversion of
// international names, the extension (public suffix) filter, the pattern of
// the label before the suffix, the match and reject expressions (each in a
// class and file of its own), and the public suffix they and the word
// filters look for, and cutting it. Prepared once per run from the settings: the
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

    bool ConvertsIdn() const { return m_idn.Form() != 0; }
    bool HasTests() const { return m_bHasTests; }
    bool CutsSuffix() const { return m_bCutSuffix; }
    bool TestsLabelOnly() const { return m_bLabelOnly; }

    // The label before the public suffix (shop of www.shop.co.uk) as offset
    // and length; the whole name when no label precedes a suffix. name[n]
    // must be a zero byte.
    std::pair<size_t, size_t> LabelBeforeSuffix(const char* name, size_t n) const;

    // The IDN Form step (IdnConversion::Convert).
    FilterVerdict ConvertIdn(char* buf, size_t& n, size_t space, int64_t maxLen) const {
        return m_idn.Convert(buf, n, space, maxLen);
    }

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

    static bool IsPlainHostName(std::string_view name) {
        return IdnConversion::IsPlainHostName(name);
    }

private:
    bool m_bShortcuts = true;
    IdnConversion m_idn;
    bool m_bHasTests = false;
    bool m_bCutSuffix = false;
    bool m_bLabelOnly = false;
    const PublicSuffixIndex* m_suffixes = nullptr;
    ExtensionFilter m_extensions;
    PatternFilter m_pattern;
    ExpressionFilter m_match;
    ExpressionFilter m_reject;
};

}  // namespace velkarn
