#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/storage/ProfileStore.h"

namespace velkarn {

// Every value the program keeps in the settings store, with its kind and the
// default every reader uses. This is the one table of them.

enum class SettingKind { Integer, String };

struct SettingDef {
    std::string_view section;  // empty for the list appearance values (one section per list)
    std::string_view name;
    SettingKind kind;
    int intDefault;
    std::string_view strDefault;
};

namespace settings {

inline constexpr std::string_view kOrganization = "Quorvel Technologies";
inline constexpr std::string_view kApplication = "velkarn";

inline constexpr std::string_view kSectionSettings = "Settings";
inline constexpr std::string_view kSectionFilePath = "File Path";

// The separators of imported text when the setting is missing (CR and LF are
// always added to these).
inline constexpr std::string_view kDefaultTokens = " #;:,!^*/={}()+&%$@~\"'<>_?|\\`[]";

constexpr SettingDef Int(std::string_view section, std::string_view name, int def) {
    return {section, name, SettingKind::Integer, def, {}};
}
constexpr SettingDef Str(std::string_view section, std::string_view name, std::string_view def) {
    return {section, name, SettingKind::String, 0, def};
}

// Section "Settings".
inline constexpr SettingDef kMinimize = Int(kSectionSettings, "Minimize", 0);
inline constexpr SettingDef kTextParseTokenString =
    Str(kSectionSettings, "Text Parse Token String", kDefaultTokens);
// Off by default: text like "http://shop.com/a" gives the host alone.
inline constexpr SettingDef kImportUrls = Int(kSectionSettings, "Import URLs", 0);
inline constexpr SettingDef kIgnoreChars = Str(kSectionSettings, "Ignore Chars", "-xyz");
inline constexpr SettingDef kMaxChars = Str(kSectionSettings, "Max Chars", "20");
inline constexpr SettingDef kMinChars = Str(kSectionSettings, "Min Chars", "5");
inline constexpr SettingDef kIgnoreDoubleChar = Int(kSectionSettings, "Ignore Double Char", 0);
inline constexpr SettingDef kStartFilter = Int(kSectionSettings, "Start Filter", 0);
inline constexpr SettingDef kEndFilter = Int(kSectionSettings, "End Filter", 0);
inline constexpr SettingDef kAnyFilter = Int(kSectionSettings, "Any Filter", 0);
inline constexpr SettingDef kQualifyNames = Int(kSectionSettings, "Proc-Qualify Names", 1);
inline constexpr SettingDef kStripTld = Int(kSectionSettings, "Proc-Strip TLD", 0);
inline constexpr SettingDef kAddAtStart = Int(kSectionSettings, "Proc-Add At Start", 0);
inline constexpr SettingDef kStartWord = Str(kSectionSettings, "Proc-Start Word", "");
inline constexpr SettingDef kAddAtEnd = Int(kSectionSettings, "Proc-Add At End", 0);
inline constexpr SettingDef kEndWord = Str(kSectionSettings, "Proc-End Word", "");
inline constexpr SettingDef kAppendFullDomain = Int(kSectionSettings, "Proc-Append Full Domain", 1);
// The further filters; each is off at its default, so a run without them is
// the run of the three word filters alone.
inline constexpr SettingDef kExcludeFilter = Int(kSectionSettings, "Exclude Filter", 0);
inline constexpr SettingDef kExtensionFilter = Str(kSectionSettings, "Extension Filter", "");
inline constexpr SettingDef kStripTldMode = Int(kSectionSettings, "Proc-Strip TLD Mode", 0);
inline constexpr SettingDef kPattern = Str(kSectionSettings, "Pattern", "");
inline constexpr SettingDef kMatchExpression = Str(kSectionSettings, "Match Expression", "");
inline constexpr SettingDef kRejectExpression = Str(kSectionSettings, "Reject Expression", "");
inline constexpr SettingDef kIdnForm = Int(kSectionSettings, "IDN Form", 0);
// The public suffix list file the suffix filters use; empty: the system's.
inline constexpr SettingDef kSuffixList = Str(kSectionSettings, "Public Suffix List", "");
// The length, doubled-letter and start/any/end word tests look only at the
// label before the public suffix.
inline constexpr SettingDef kTestLabelOnly = Int(kSectionSettings, "Test Label Only", 0);
// Files of names: a name found in the reject list never passes; with a keep
// list, only names found in it pass. Empty: no such test.
inline constexpr SettingDef kRejectList = Str(kSectionSettings, "Reject List", "");
inline constexpr SettingDef kKeepList = Str(kSectionSettings, "Keep List", "");

// The dictionary words filter: the label before the public suffix must split
// into at most this many words of the dictionary file (0: no such test; an
// empty file name: the system's word list); shorter words are not used.
inline constexpr SettingDef kDictionaryWords = Int(kSectionSettings, "Dictionary Words", 0);
inline constexpr SettingDef kDictionary = Str(kSectionSettings, "Dictionary", "");
inline constexpr SettingDef kDictionaryMinLength =
    Int(kSectionSettings, "Dictionary Min Length", 3);
// The lookalikes filter over the watch words: 0 off, 1 keep only lookalikes,
// 2 reject them; the edit distance that still counts as alike.
inline constexpr SettingDef kLookalikes = Int(kSectionSettings, "Lookalikes", 0);
inline constexpr SettingDef kLookalikeDistance = Int(kSectionSettings, "Lookalike Distance", 1);
// How names are written out by the window's copies and saves and by
// velkarn-cli --export: 0, the export text (each name, a TAB, CR LF); 1, one
// name a line ended by LF, as line tools read them.
inline constexpr SettingDef kExportFormat = Int(kSectionSettings, "Export Format", 0);

// Which owners of a zone file give names: 0 every owner, 1 the delegations
// alone (owners of NS records), the registered names of a registry's zone.
inline constexpr SettingDef kZoneOwners = Int(kSectionSettings, "Zone Owners", 0);

// A text file of more watch words, one a line; empty: none.
inline constexpr SettingDef kWatchList = Str(kSectionSettings, "Watch List", "");

// The window's question at Go when the lookalikes filter keeps names while
// tests before it (Ignore Chars, the length bounds, doubled letters) are on:
// 1 asks, 0 not (its "Don't ask again"). A question of the window, not a
// value of the run, so it is none of the run's settings below.
inline constexpr SettingDef kWarnLookalikeTests = Int(kSectionSettings, "Warn Lookalike Tests", 1);

// The column of a CSV or TSV input that gives the names, its number (1 the
// first) or its header row's name; empty: inputs are read by their form.
inline constexpr SettingDef kImportColumn = Str(kSectionSettings, "Import Column", "");

// 1: reject names that are no valid host names (labels of letters, digits
// and hyphens, 63 bytes at most in their ASCII form, no address).
inline constexpr SettingDef kValidHostNames = Int(kSectionSettings, "Valid Host Names", 0);

// 1: "Proc-Qualify Names" removes http://, https:// and www. only at the start
// of a name, and the path after its host, rather than wherever they stand.
inline constexpr SettingDef kQualifyStartOnly = Int(kSectionSettings, "Qualify Start Only", 0);

// 1: the window keeps the reject and keep lists' names after a run, and the
// next Go uses them again while their files (path, size, modification time)
// and the settings that shape the names are unchanged; 0: they are freed once
// the run ends and read again at every Go. A value of the window, not of the
// run, so it is none of the run's settings below.
inline constexpr SettingDef kHoldListSets = Int(kSectionSettings, "Hold List Sets", 1);

inline constexpr std::array<SettingDef, 39> kSettingsSection = {kMinimize,
                                                                kTextParseTokenString,
                                                                kIgnoreChars,
                                                                kMaxChars,
                                                                kMinChars,
                                                                kIgnoreDoubleChar,
                                                                kStartFilter,
                                                                kEndFilter,
                                                                kAnyFilter,
                                                                kQualifyNames,
                                                                kStripTld,
                                                                kAddAtStart,
                                                                kStartWord,
                                                                kAddAtEnd,
                                                                kEndWord,
                                                                kAppendFullDomain,
                                                                kExcludeFilter,
                                                                kExtensionFilter,
                                                                kStripTldMode,
                                                                kPattern,
                                                                kMatchExpression,
                                                                kRejectExpression,
                                                                kIdnForm,
                                                                kSuffixList,
                                                                kImportUrls,
                                                                kTestLabelOnly,
                                                                kRejectList,
                                                                kKeepList,
                                                                kDictionaryWords,
                                                                kDictionary,
                                                                kDictionaryMinLength,
                                                                kLookalikes,
                                                                kLookalikeDistance,
                                                                kZoneOwners,
                                                                kExportFormat,
                                                                kWatchList,
                                                                kImportColumn,
                                                                kValidHostNames,
                                                                kQualifyStartOnly};

// Section "Window": the main window's place, kept only once the user resized
// or maximised it (the width is 0 when nothing is kept).
inline constexpr std::string_view kSectionWindow = "Window";
inline constexpr SettingDef kWindowLeft = Int(kSectionWindow, "Left", 0);
inline constexpr SettingDef kWindowTop = Int(kSectionWindow, "Top", 0);
inline constexpr SettingDef kWindowWidth = Int(kSectionWindow, "Width", 0);
inline constexpr SettingDef kWindowHeight = Int(kSectionWindow, "Height", 0);
inline constexpr SettingDef kWindowMaximized = Int(kSectionWindow, "Maximized", 0);
inline constexpr std::array<SettingDef, 5> kWindowSection = {kWindowLeft, kWindowTop, kWindowWidth,
                                                             kWindowHeight, kWindowMaximized};

// Section "File Path": the choosers' remembered folder, named after their
// default extension.
inline constexpr SettingDef kFilePathTxt = Str(kSectionFilePath, "txt", "");

// The list appearance sections, one per list, each with the same 21 values.
inline constexpr std::string_view kSectionInputList = "Input List";
inline constexpr std::string_view kSectionOutputList = "Output List";
inline constexpr std::string_view kSectionStartWordList = "Start Word List";
inline constexpr std::string_view kSectionEndWordList = "End Word List";
inline constexpr std::string_view kSectionAnyWordList = "Any Word List";
inline constexpr std::string_view kSectionExcludeWordList = "Exclude Word List";
inline constexpr std::string_view kSectionWatchWordList = "Watch Word List";

inline constexpr SettingDef kRowColor1 = Int({}, "Row Color-1", 16777215);
inline constexpr SettingDef kRowColor2 = Int({}, "Row Color-2", 16777200);
inline constexpr SettingDef kRowColor3 = Int({}, "Row Color-3", 15790320);
inline constexpr SettingDef kRowHeight = Int({}, "Row Height", 130);
inline constexpr SettingDef kTextColor1 = Int({}, "Text Color-1", 255);
inline constexpr SettingDef kTextColor2 = Int({}, "Text Color-2", 128);
inline constexpr SettingDef kFontHeight = Int({}, "Font lfHeight", 14);
inline constexpr SettingDef kFontWidth = Int({}, "Font lfWidth", 0);
inline constexpr SettingDef kFontEscapement = Int({}, "Font lfEscapement", 0);
inline constexpr SettingDef kFontOrientation = Int({}, "Font lfOrientation", 0);
inline constexpr SettingDef kFontWeight = Int({}, "Font lfWeight", 400);
inline constexpr SettingDef kFontItalic = Int({}, "Font lfItalic", 0);
inline constexpr SettingDef kFontUnderline = Int({}, "Font lfUnderline", 0);
inline constexpr SettingDef kFontStrikeOut = Int({}, "Font lfStrikeOut", 0);
inline constexpr SettingDef kFontCharSet = Int({}, "Font lfCharSet", 0);
inline constexpr SettingDef kFontOutPrecision = Int({}, "Font lfOutPrecision", 0);
inline constexpr SettingDef kFontClipPrecision = Int({}, "Font lfClipPrecision", 0);
inline constexpr SettingDef kFontQuality = Int({}, "Font lfQuality", 0);
inline constexpr SettingDef kFontPitchAndFamily = Int({}, "Font lfPitchAndFamily", 0);
inline constexpr SettingDef kFontFaceName = Str({}, "Font lfFaceName", "Arial");
inline constexpr SettingDef kFontColor = Int({}, "Font Color", 0);

inline constexpr std::array<SettingDef, 21> kAppearance = {
    kRowColor1,        kRowColor2,         kRowColor3,     kRowHeight,          kTextColor1,
    kTextColor2,       kFontHeight,        kFontWidth,     kFontEscapement,     kFontOrientation,
    kFontWeight,       kFontItalic,        kFontUnderline, kFontStrikeOut,      kFontCharSet,
    kFontOutPrecision, kFontClipPrecision, kFontQuality,   kFontPitchAndFamily, kFontFaceName,
    kFontColor};

// Section "Recent File List": the files imported last, most recent first,
// kept from the first import on (nothing is written before), in a file of
// its own beside the settings, so that an import leaves the settings file
// as it was.
inline constexpr std::string_view kRecentFilesFileName = "velkarn-recent.ini";
inline constexpr std::string_view kSectionRecentFiles = "Recent File List";
inline constexpr std::array<SettingDef, 8> kRecentFiles = {
    Str(kSectionRecentFiles, "File1", ""), Str(kSectionRecentFiles, "File2", ""),
    Str(kSectionRecentFiles, "File3", ""), Str(kSectionRecentFiles, "File4", ""),
    Str(kSectionRecentFiles, "File5", ""), Str(kSectionRecentFiles, "File6", ""),
    Str(kSectionRecentFiles, "File7", ""), Str(kSectionRecentFiles, "File8", "")};

// Reads a value with its default. The section argument is for the appearance
// values, whose section is the list's.
inline int ReadInt(const ProfileStore& store, const SettingDef& def,
                   std::string_view section = {}) {
    return store.GetProfileInt(section.empty() ? def.section : section, def.name, def.intDefault);
}
inline std::string ReadString(const ProfileStore& store, const SettingDef& def,
                              std::string_view section = {}) {
    return store.GetProfileString(section.empty() ? def.section : section, def.name,
                                  def.strDefault);
}
inline bool Write(ProfileStore& store, const SettingDef& def, int value) {
    return store.WriteProfileInt(def.section, def.name, value);
}
inline bool Write(ProfileStore& store, const SettingDef& def, std::string_view value) {
    return store.WriteProfileString(def.section, def.name, value);
}

// A value of section "Settings" by its stored name, or nullptr.
const SettingDef* FindSetting(std::string_view name);

}  // namespace settings
}  // namespace velkarn
