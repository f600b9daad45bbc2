/*
 * Holds the one table that describes the filter tests to the rest of the program, and the checks
 * its rows point to. Statistics, reports and preparation walk the rows or look one up by verdict,
 * then use its labels, its needs and its two function pointers: isOn says whether the settings
 * turn the test on, check returns the one line that stops a run. The order of the rows is the
 * order of the statistics, while testPlace gives the order in which a name meets the tests.
 * Everything here is constant, so the functions depend on their arguments alone.
 */
#include "core/filters/FilterTable.h"

#include <algorithm>

#include "core/filters/EditDistance.h"
#include "core/filters/ExpressionFilter.h"
#include "core/filters/FilterSettings.h"

namespace velkarn {

namespace {

namespace s = settings;

// A setting as a message names it: "Max Chars" in quotes.
std::string Named(const SettingDef& def) {
    return "\"" + std::string(def.name) + "\"";
}

// The length test is on in every run, so these bounds matter whatever else is set. Only the first
// problem found is returned, here and in the other checks.
std::optional<std::string> CheckLength(const FilterSettings& fs) {
    // Such bounds would empty the output list and fill it with nothing.
    const int32_t minChars = fs.MinChars();
    const int32_t maxChars = fs.MaxChars();
    // Tested before the comparison below: with bounds 0 and -1 both conditions hold, and the
    // message should blame the maximum alone. A maximum of 0 is accepted here.
    if (maxChars < 0)
        return Named(s::kMaxChars) + " is " + std::to_string(maxChars) +
               ", below 0: no name can pass";
    // Equal bounds are accepted: 5 and 5 ask for names of exactly 5 characters, while 6 and 5 stop
    // the run.
    if (minChars > maxChars)
        return Named(s::kMinChars) + " (" + std::to_string(minChars) + ") is greater than " +
               Named(s::kMaxChars) + " (" + std::to_string(maxChars) + "): no name can pass";
    return std::nullopt;
}

// Shared by the match and the reject expression; def only decides which setting the message names.
// The reason after the colon is the text ExpressionFilter::Error gives, and no text means the
// expression can be used.
std::optional<std::string> CheckExpression(const SettingDef& def, const std::string& text) {
    if (std::optional<std::string> error = ExpressionFilter::Error(text))
        return Named(def) + " is not a valid expression: " + *error;
    return std::nullopt;
}

// IdnConversion turns a form it does not know into 0 without a word, so a value such as 3 has to
// be caught here to reach the user. The range test relies on the values between kIdnAsTyped and
// kIdnToUnicode being the accepted ones; a new form outside them needs this line and its message
// changed.
std::optional<std::string> CheckIdnForm(const FilterSettings& fs) {
    if (fs.m_nIdnForm < kIdnAsTyped || fs.m_nIdnForm > kIdnToUnicode)
        return Named(s::kIdnForm) + " must be 0, 1 or 2, not " + std::to_string(fs.m_nIdnForm);
    return std::nullopt;
}

// A negative count leaves the test off by its isOn, which asks for more than 0, yet it is still
// reported here: -1 is a mistake in the settings, 0 is the way to switch the test off.
std::optional<std::string> CheckDictionaryWords(const FilterSettings& fs) {
    if (fs.m_nDictionaryWords < 0 || fs.m_nDictionaryWords > kMaxDictionaryWords)
        return Named(s::kDictionaryWords) + " must be 0 to " + std::to_string(kMaxDictionaryWords) +
               ", not " + std::to_string(fs.m_nDictionaryWords);
    // The minimum length only counts while the test is on. With 0 dictionary words, a minimum
    // length of 0 stops nothing.
    if (fs.m_nDictionaryWords > 0 && fs.m_nDictionaryMinLength < 1)
        return Named(s::kDictionaryMinLength) + " must be 1 or more, not " +
               std::to_string(fs.m_nDictionaryMinLength);
    return std::nullopt;
}

// The mode is judged first because isOn takes any value but kLookalikesOff as on, so an unknown
// mode such as 3 would otherwise pass for a working filter.
std::optional<std::string> CheckLookalikes(const FilterSettings& fs) {
    if (fs.m_nLookalikes < kLookalikesOff || fs.m_nLookalikes > kLookalikesReject)
        return Named(s::kLookalikes) + " must be 0, 1 or 2, not " +
               std::to_string(fs.m_nLookalikes);
    // The distance is left unjudged while the filter is off, so a stale value there cannot block a
    // run that does not use it. Distance 0 is allowed, and so is kMaxEditDistance itself.
    if (fs.m_nLookalikes != kLookalikesOff &&
        (fs.m_nLookalikeDistance < 0 || fs.m_nLookalikeDistance > kMaxEditDistance))
        return Named(s::kLookalikeDistance) + " must be 0 to " + std::to_string(kMaxEditDistance) +
               ", not " + std::to_string(fs.m_nLookalikeDistance);
    return std::nullopt;
}

// A row's settings member is a span that only points at one of these arrays, so they stand at
// namespace scope and last as long as the table does. Listing kTestLabelOnly here has an effect
// beyond the reports: NeedsSuffixList then asks for the suffix list whenever that setting and the
// test are both on.
constexpr const SettingDef* kLengthSettings[] = {&s::kMinChars, &s::kMaxChars, &s::kTestLabelOnly};
constexpr const SettingDef* kIgnoreCharsSettings[] = {&s::kIgnoreChars};
constexpr const SettingDef* kDoubleCharSettings[] = {&s::kIgnoreDoubleChar, &s::kTestLabelOnly};
constexpr const SettingDef* kAnyWordsSettings[] = {&s::kAnyFilter, &s::kTestLabelOnly};
constexpr const SettingDef* kStartWordsSettings[] = {&s::kStartFilter, &s::kTestLabelOnly};
constexpr const SettingDef* kEndWordsSettings[] = {&s::kEndFilter, &s::kTestLabelOnly};
// Without kTestLabelOnly, unlike the other three word lists, so that setting alone gives this test
// no need of the suffix list.
constexpr const SettingDef* kExcludeWordsSettings[] = {&s::kExcludeFilter};
constexpr const SettingDef* kExtensionSettings[] = {&s::kExtensionFilter};
constexpr const SettingDef* kPatternSettings[] = {&s::kPattern};
constexpr const SettingDef* kMatchSettings[] = {&s::kMatchExpression};
constexpr const SettingDef* kRejectSettings[] = {&s::kRejectExpression};
constexpr const SettingDef* kIdnSettings[] = {&s::kIdnForm};
constexpr const SettingDef* kRejectListSettings[] = {&s::kRejectList};
constexpr const SettingDef* kKeepListSettings[] = {&s::kKeepList};
// The dictionary file is listed here as a setting of the test and also named by the row's file
// member, which tells a run what to read.
constexpr const SettingDef* kDictionarySettings[] = {&s::kDictionaryWords, &s::kDictionary,
                                                     &s::kDictionaryMinLength};
constexpr const SettingDef* kLookalikeSettings[] = {&s::kLookalikes, &s::kLookalikeDistance};
constexpr const SettingDef* kHostNameSettings[] = {&s::kValidHostNames};

// The statistics show the rows in this order, so the rows of a run without
// the lists and the word filters read as they always have; those come only
// once they rejected something. The checks before a run go in this order too.
constexpr FilterRow kRows[] = {
    {.verdict = FilterVerdict::Length,
     .name = "length",
     .statsLabel = "rejected by length",
     .jsonKey = "rejected by length",
     .testPlace = 1,
     .settings = kLengthSettings,
     .isOn = [](const FilterSettings&) { return true; },
     .check = &CheckLength},
    {.verdict = FilterVerdict::IgnoreChars,
     .name = "ignore chars",
     .statsLabel = "rejected by ignore chars",
     .jsonKey = "rejected by ignore chars",
     .testPlace = 2,
     .settings = kIgnoreCharsSettings,
     .isOn = [](const FilterSettings& fs) { return !fs.m_strIgnoreChars.empty(); }},
    {.verdict = FilterVerdict::DoubleChar,
     .name = "double char",
     .statsLabel = "rejected by double char",
     .jsonKey = "rejected by double char",
     .testPlace = 3,
     .settings = kDoubleCharSettings,
     .isOn = [](const FilterSettings& fs) { return fs.m_bIgnoreDoubleChar; }},
    {.verdict = FilterVerdict::AnyWords,
     .name = "any words",
     .statsLabel = "rejected by any words",
     .jsonKey = "rejected by any words",
     .testPlace = 4,
     .needs = kNeedsWordList,
     .wordList = &WordLists::m_anyWords,
     .settings = kAnyWordsSettings,
     .isOn = [](const FilterSettings& fs) { return fs.m_bAnyFilter; }},
    {.verdict = FilterVerdict::StartWords,
     .name = "start words",
     .statsLabel = "rejected by start words",
     .jsonKey = "rejected by start words",
     .testPlace = 5,
     .needs = kNeedsWordList,
     .wordList = &WordLists::m_startWords,
     .settings = kStartWordsSettings,
     .isOn = [](const FilterSettings& fs) { return fs.m_bStartFilter; }},
    {.verdict = FilterVerdict::EndWords,
     .name = "end words",
     .statsLabel = "rejected by end words",
     .jsonKey = "rejected by end words",
     .testPlace = 6,
     .needs = kNeedsWordList,
     .wordList = &WordLists::m_endWords,
     .settings = kEndWordsSettings,
     .isOn = [](const FilterSettings& fs) { return fs.m_bEndFilter; }},
    {.verdict = FilterVerdict::ExcludeWords,
     .name = "exclude words",
     .statsLabel = "rejected by exclude words",
     .jsonKey = "rejected by exclude words",
     .testPlace = 7,
     .needs = kNeedsWordList,
     .wordList = &WordLists::m_excludeWords,
     .settings = kExcludeWordsSettings,
     .isOn = [](const FilterSettings& fs) { return fs.m_bExcludeFilter; }},
    {.verdict = FilterVerdict::Extension,
     .name = "extension",
     .statsLabel = "rejected by extension",
     .jsonKey = "rejected by extension",
     .testPlace = 8,
     .needs = kNeedsSuffixList,
     .settings = kExtensionSettings,
     .isOn = [](const FilterSettings& fs) { return !fs.m_strExtensionFilter.empty(); }},
    {.verdict = FilterVerdict::Pattern,
     .name = "pattern",
     .statsLabel = "rejected by pattern",
     .jsonKey = "rejected by pattern",
     .testPlace = 9,
     .needs = kNeedsSuffixList,
     .settings = kPatternSettings,
     .isOn = [](const FilterSettings& fs) { return !fs.m_strPattern.empty(); }},
    {.verdict = FilterVerdict::MatchExpression,
     .name = "match expression",
     .statsLabel = "rejected by match expression",
     .jsonKey = "rejected by match expression",
     .testPlace = 10,
     .settings = kMatchSettings,
     .isOn = [](const FilterSettings& fs) { return !fs.m_strMatchExpression.empty(); },
     .check =
         [](const FilterSettings& fs) {
             // The lambda binds the setting to its text, as check takes the settings alone and
             // could not tell CheckExpression which of the two expressions is meant.
             return CheckExpression(s::kMatchExpression, fs.m_strMatchExpression);
         }},
    {.verdict = FilterVerdict::RejectExpression,
     .name = "reject expression",
     .statsLabel = "rejected by reject expression",
     .jsonKey = "rejected by reject expression",
     .testPlace = 11,
     .settings = kRejectSettings,
     .isOn = [](const FilterSettings& fs) { return !fs.m_strRejectExpression.empty(); },
     .check =
         [](const FilterSettings& fs) {
             return CheckExpression(s::kRejectExpression, fs.m_strRejectExpression);
         }},
    // Before any other test: both spellings of a name are one name to them.
    {.verdict = FilterVerdict::Idn,
     .name = "idn conversion",
     .statsLabel = "rejected by idn conversion",
     .jsonKey = "rejected by idn conversion",
     .testPlace = 0,
     .settings = kIdnSettings,
     .isOn = [](const FilterSettings& fs) { return fs.m_nIdnForm != kIdnAsTyped; },
     .check = &CheckIdnForm},
    // The lists last of the tests: a lookup costs more than most of them, and
    // the other tests count the same with a list as without.
    {.verdict = FilterVerdict::RejectList,
     .name = "reject list",
     .statsLabel = "rejected by reject list",
     .jsonKey = "rejected by reject list",
     .shown = StatsLine::IfAny,
     .testPlace = 15,
     .needs = kNeedsFile,
     .file = &s::kRejectList,
     .settings = kRejectListSettings,
     .isOn =
         [](const FilterSettings& fs) {
             // Either a list already in memory or a non-empty setting turns the test on. The
             // second part makes the row count as on before the file has been read, when the
             // pointer is still null.
             return fs.m_rejectNames != nullptr || !fs.m_strRejectList.empty();
         }},
    {.verdict = FilterVerdict::KeepList,
     .name = "keep list",
     .statsLabel = "rejected by keep list",
     .jsonKey = "rejected by keep list",
     .shown = StatsLine::IfAny,
     .testPlace = 16,
     .needs = kNeedsFile,
     .file = &s::kKeepList,
     .settings = kKeepListSettings,
     .isOn =
         [](const FilterSettings& fs) {
             // On under the same two conditions as the reject list, so the needed file is known
             // before its names are loaded.
             return fs.m_keepNames != nullptr || !fs.m_strKeepList.empty();
         }},
    {.verdict = FilterVerdict::DictionaryWords,
     .name = "dictionary words",
     .statsLabel = "rejected by dictionary words",
     .jsonKey = "rejected by dictionary words",
     .shown = StatsLine::IfAny,
     .testPlace = 12,
     .needs = kNeedsSuffixList | kNeedsFile,
     .file = &s::kDictionary,
     .settings = kDictionarySettings,
     .isOn = [](const FilterSettings& fs) { return fs.m_nDictionaryWords > 0; },
     .check = &CheckDictionaryWords},
    {.verdict = FilterVerdict::Lookalike,
     .name = "lookalikes",
     .statsLabel = "rejected by lookalikes",
     .jsonKey = "rejected by lookalikes",
     .shown = StatsLine::IfAny,
     .testPlace = 13,
     .needs = kNeedsSuffixList | kNeedsWordList,
     .wordList = &WordLists::m_watchWords,
     .settings = kLookalikeSettings,
     .isOn = [](const FilterSettings& fs) { return fs.m_nLookalikes != kLookalikesOff; },
     .check = &CheckLookalikes},
    // Before the lists, for their lookups' sake.
    {.verdict = FilterVerdict::HostName,
     .name = "valid host names",
     .statsLabel = "rejected by valid host names",
     .jsonKey = "rejected by valid host names",
     .shown = StatsLine::IfAny,
     .testPlace = 14,
     .settings = kHostNameSettings,
     .isOn = [](const FilterSettings& fs) { return fs.m_bValidHostNames; }},
};

}  // namespace

// Definitions are matched by section and name together, not by their own address, since a name
// alone need not be unique across sections.
bool FilterRow::Has(const SettingDef& def) const {
    return std::any_of(settings.begin(), settings.end(), [&def](const SettingDef* d) {
        return d->section == def.section && d->name == def.name;
    });
}

std::span<const FilterRow> FilterTable() {
    // The span refers to the constant table itself, so callers may keep it, and pointers to its
    // rows, for the life of the program.
    return kRows;
}

// Searches instead of indexing by the verdict's number, so the enum and the table can each be
// reordered freely. Passed and Count have no row and give null, which callers must expect.
const FilterRow* FindFilterRow(FilterVerdict verdict) {
    for (const FilterRow& row : kRows)
        if (row.verdict == verdict)
            return &row;
    return nullptr;
}

// Passed is answered first because it has no row. Any other value without one, such as Count,
// reads as "unknown" instead of following a null pointer.
std::string_view VerdictName(FilterVerdict verdict) {
    if (verdict == FilterVerdict::Passed)
        return "passed";
    const FilterRow* row = FindFilterRow(verdict);
    return row ? row->name : "unknown";
}

// Walks the tests that are on and stops at the first that needs the list. Rows that are off are
// skipped, so a pattern left empty asks for nothing.
bool NeedsSuffixList(const FilterSettings& fs) {
    for (const FilterRow& row : kRows) {
        if (!row.isOn(fs))
            continue;
        // The need is either fixed in the row or comes from the label setting. As the length test
        // is on in every run and lists kTestLabelOnly, setting m_bTestLabelOnly is by itself
        // enough to return true.
        if ((row.needs & kNeedsSuffixList) || (fs.m_bTestLabelOnly && row.Has(s::kTestLabelOnly)))
            return true;
    }
    // Beside the tests, the output names may lose their whole public suffix.
    return fs.m_bStripTld && fs.m_nStripTldMode == 1;
}

}  // namespace velkarn
