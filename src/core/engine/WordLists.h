#pragma once

#include "core/engine/SerStringArray.h"

namespace velkarn {

// The three word lists of the word filters. Each refuses a word equal to one
// already there, ignoring case, and keeps the words as they were typed.
struct WordLists {
    CSerStringArray m_startWords{true};
    CSerStringArray m_endWords{true};
    CSerStringArray m_anyWords{true};
};

}  // namespace velkarn
