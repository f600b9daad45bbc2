#pragma once

#include <string_view>

#include "gui/listctrl/ColorRef.h"
#include "gui/listctrl/LogFont.h"

namespace velkarn {

class ProfileStore;

// The 21 values of a list appearance section: row colours, the row height as
// a percentage of the font height, the tag colours and the font with its
// colour. Read whole from the store at the moment a list is set up.
struct ListAppearance {
    ColorRef m_crRow1 = MakeColorRef(255, 255, 255);  // second, fourth, ... row
    ColorRef m_crRow2 = MakeColorRef(240, 255, 255);  // first, third, ... row
    ColorRef m_crRow3 = MakeColorRef(240, 240, 240);  // marked rows
    int m_nRowHeight = 130;                           // percent of the font height
    ColorRef m_crText1 = MakeColorRef(255, 0, 0);     // tag <#!1>
    ColorRef m_crText2 = MakeColorRef(128, 0, 0);     // tag <#!2>
    LogFont m_lf;                                     // the rows' font
    ColorRef m_crText = MakeColorRef(0, 0, 0);        // the font's colour

    // Every value of the section, each with its default.
    static ListAppearance Load(const ProfileStore& store, std::string_view section);
};

}  // namespace velkarn
