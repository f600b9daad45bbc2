#pragma once

#include "core/list/SerStringArray.h"

namespace velkarn {

// The word lists of the word filters: the three of the Filter Setup dialog,
// the exclude words (a name holding one anywhere is rejected) and the watch
// words (the brands the lookalikes filter looks for). Each refuses a word
// equal to one already there, ignoring case, and keeps the words as they were
// typed.
struct WordLists {
    CSerStringArray m_startWords{true};
    CSerStringArray m_endWords{true};
    CSerStringArray m_anyWords{true};
    CSerStringArray m_excludeWords{true};
    CSerStringArray m_watchWords{true};
    // Set when these lists could not be saved to their file: for the rest of
    // the session they, not the older file, are the user's word lists, so
    // nothing loads the file over them.
    bool m_bUnsaved = false;
};

}  // namespace velkarn
