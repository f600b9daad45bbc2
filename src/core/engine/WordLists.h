#pragma once

#include "core/engine/SerStringArray.h"

namespace velkarn {

// The word lists of the word filters: the three of the Filter Setup dialog
// and the exclude words (a name holding one anywhere is rejected). Each refuses a word equal to one
// already there, ignoring case, and keeps the words as they were typed.
struct WordLists {
    CSerStringArray m_startWords{true};
    CSerStringArray m_endWords{true};
    CSerStringArray m_anyWords{true};
    CSerStringArray m_excludeWords{true};
};

}  // namespace velkarn
