/*
 * Cuts cell text into coloured pieces and loads a list's colours, row height and font, checking
 * both against fixed results. For the tags, Describe turns the pieces from SplitTaggedText back
 * into one string, so that a case is a plain pair of texts. For the settings, one in-memory store
 * is loaded while empty, which gives the defaults, and again after values are written to two
 * sections.
 */
#include "gui/listctrl/ListAppearance.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "core/storage/MemoryProfileStore.h"
#include "core/storage/Settings.h"
#include "gui/listctrl/TaggedText.h"

using namespace velkarn;

namespace {

using Pen = TaggedPiece::Pen;

// A piece as text: "[pen]text" with "|" after a piece that a tag follows.
std::string Describe(const std::vector<TaggedPiece>& pieces) {
    std::string out;
    for (const TaggedPiece& p : pieces) {
        switch (p.pen) {
            // Keep leaves no mark, so an expected text shows where a piece sets a pen of its own.
            case Pen::Keep:
                break;
            case Pen::Rgb: {
                // The stored order shows in the digits: #102030 has red 0x10 in the lowest byte,
                // so it prints as [302010].
                char buf[16];
                std::snprintf(buf, sizeof buf, "[%06X]", static_cast<unsigned>(p.rgb));
                out += buf;
                break;
            }
            case Pen::Text:
                out += "[0]";
                break;
            case Pen::Text1:
                out += "[1]";
                break;
            case Pen::Text2:
                out += "[2]";
                break;
            case Pen::Highlight:
                out += "[h]";
                break;
        }
        out += p.text.toString().toStdString();
        if (p.beforeTag)
            out += "|";
    }
    return out;
}

}  // namespace

TEST(TaggedText, SplitsACellAtItsColourTags) {
    // Colours read as stored: red in the lowest byte.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"plain.com", "plain.com"},
        {"<#0000FF>blue.com", "|[FF0000]blue.com"},
        {"<#00ff00>green.com", "|[00FF00]green.com"},
        {"a<#102030>b", "a|[302010]b"},
        {"<#!0>x<#!1>y<#!2>z", "|[0]x|[1]y|[2]z"},
        {"<#!7>other", "|[h]other"},
        {"<#12345G>badhex", "|badhex"},  // dropped: not six hex digits
        {"<b>bold</b>", "|bold|"},       // unknown tags vanish
        {"<#0000FF", "|"},               // an unclosed tag hides the rest
        {"keep<#0000FF hidden", "keep|"},
        {"end<#!1>", "end|"},  // nothing after the tag
        {"a>b", "a>b"},
        {"<>x", "|x"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Describe(SplitTaggedText(QString::fromUtf8(text))), expected) << text;
}

TEST(ListAppearance, ReadsTheSectionsValuesWithTheirDefaults) {
    MemoryProfileStore store;
    // Nothing has been written yet, so these are the defaults. The decimal colours have red in the
    // lowest byte too: 16777200 is 0xFFFFF0, 15790320 is 0xF0F0F0 and 255 is full red.
    const ListAppearance d = ListAppearance::Load(store, "Input List");
    EXPECT_EQ(d.m_crRow1, 16777215u);
    EXPECT_EQ(d.m_crRow2, 16777200u);
    EXPECT_EQ(d.m_crRow3, 15790320u);
    EXPECT_EQ(d.m_nRowHeight, 130);
    EXPECT_EQ(d.m_crText1, 255u);
    EXPECT_EQ(d.m_crText2, 128u);
    EXPECT_EQ(d.m_crText, 0u);
    EXPECT_EQ(d.m_lf.lfHeight, 14);
    EXPECT_EQ(d.m_lf.lfWeight, 400);
    EXPECT_EQ(d.m_lf.lfFaceName, "Arial");

    // Only the named section counts; bytes keep their lowest byte; the face
    // name is cut to 31 bytes.
    store.WriteProfileInt("Input List", "Row Color-3", 42);
    // 257 is 0x101, whose lowest byte is 1, the value expected below.
    store.WriteProfileInt("Input List", "Font lfItalic", 257);
    store.WriteProfileInt("Input List", "Font Color", 0x0000FF);
    store.WriteProfileString("Input List", "Font lfFaceName", std::string(40, 'f'));
    // A height in another section: the loaded one has to stay at its default of 130.
    store.WriteProfileInt("Output List", "Row Height", 300);
    const ListAppearance a = ListAppearance::Load(store, "Input List");
    EXPECT_EQ(a.m_crRow3, 42u);
    EXPECT_EQ(a.m_lf.lfItalic, 1);
    EXPECT_EQ(a.m_crText, 0x0000FFu);
    EXPECT_EQ(a.m_lf.lfFaceName, std::string(31, 'f'));
    EXPECT_EQ(a.m_nRowHeight, 130);
}
