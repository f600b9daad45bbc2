#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velkarn {

// A URL met in imported text ("Import URLs"), from its scheme to its end.
struct UrlAt {
    size_t end = 0;         // just past the URL's last byte
    std::string_view host;  // empty when it names no host (file:///, mailto:x)
};

// True when the byte ends a URL: a separator that is no URL character. A
// URL's own are - . _ ~ : / ? # [ ] @ ! $ & ' ( ) * + ; = % and \ (which
// browsers read as /); a comma is taken to end it, as lists of URLs are cut
// at commas.
inline bool EndsUrl(unsigned char c, const uint8_t* separatorClasses) {
    return separatorClasses[c] != 0 &&
           std::string_view("-._~:/?#[]@!$&'()*+;=%\\").find(static_cast<char>(c)) ==
               std::string_view::npos;
}

// Whether the text begins with a URL: a scheme (a letter, then letters,
// digits, "+", "-" or "."; 32 at most) followed by "://", or "mailto:". The URL runs to
// the first byte that ends it (EndsUrl; a line end, a blank and the zero byte
// among them). Its host is what lies between "//" and the next / ? # or \,
// without the user ("user@") and the port (":8080"); for mailto, what follows
// the last "@" of the address. A bracketed address ([::1]) is no name and
// gives no host. separatorClasses is SeparatorSet::Classes().
bool FindUrl(std::string_view text, const uint8_t* separatorClasses, UrlAt& url);

}  // namespace velkarn
