#pragma once

// Reads the file of plain branding texts: one "name=value" a line, the value
// taken as it stands up to the line end (blanks included); blank lines and
// lines starting with "#" are skipped. Shared by the build tool and the tests.

#include <istream>
#include <map>
#include <stdexcept>
#include <string>

namespace velkarn::brandtool {

using BrandingTexts = std::map<std::string, std::string, std::less<>>;

inline BrandingTexts ReadBrandingTexts(std::istream& in) {
    BrandingTexts texts;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
            throw std::runtime_error("line " + std::to_string(number) + ": expected name=value");
        std::string name = line.substr(0, equals);
        if (!texts.emplace(name, line.substr(equals + 1)).second)
            throw std::runtime_error("line " + std::to_string(number) + ": " + name +
                                     " given twice");
    }
    return texts;
}

}  // namespace velkarn::brandtool
