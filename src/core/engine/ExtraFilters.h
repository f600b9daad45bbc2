#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/FilterVerdict.h"

struct psl_ctx_st;
namespace re2 {
class RE2;
}

namespace velkarn {

struct FilterSettings;

// The filters that know about domain names beyond their bytes: conversion of
// international names, the extension (public suffix) filter, the pattern of
// the label before the suffix, the match and reject expressions, and cutting
// the whole public suffix. Prepared once per run from the settings: the
// public suffix list is loaded and the expressions compiled here, so that a
// name costs no allocation unless it has to be converted. Never changes after
// construction; threads may share it.
class ExtraFilters {
public:
    explicit ExtraFilters(const FilterSettings& settings);
    ~ExtraFilters();
    ExtraFilters(const ExtraFilters&) = delete;
    ExtraFilters& operator=(const ExtraFilters&) = delete;

    // Whether the settings ask for anything of this class at all.
    static bool Wanted(const FilterSettings& settings);

    bool ConvertsIdn() const { return m_nIdnForm != 0; }
    bool HasTests() const { return m_bHasTests; }
    bool CutsSuffix() const { return m_bCutSuffix; }

    // Converts the name in buf (length n, lower-cased) to the chosen IDN form.
    // Returns Passed with the new name in buf and n; Idn when the name cannot
    // be converted (or its converted form does not fit in space bytes); Length
    // when the converted name is longer than maxLen. buf must have a byte to
    // spare after n.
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

private:
    bool PatternMatches(std::string_view label) const;

    int m_nIdnForm = 0;
    bool m_bHasTests = false;
    bool m_bCutSuffix = false;
    const psl_ctx_st* m_psl = nullptr;
    bool m_bOwnPsl = false;
    std::vector<std::string> m_extensions;  // sorted, lower-case, without a leading full stop
    std::string m_pattern;
    std::unique_ptr<re2::RE2> m_match;
    std::unique_ptr<re2::RE2> m_reject;
};

// What would stop a run with these settings, as one line for the user: an
// expression that does not compile, an IDN Form or strip mode out of range,
// a public suffix list that cannot be loaded. Nothing when the run can start.
std::optional<std::string> CheckFilterSettings(const FilterSettings& settings);

}  // namespace velkarn
