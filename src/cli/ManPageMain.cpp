// Writes the manual page velkarn-cli.1 to the file named, or to standard
// output, for a packaging step to install.
#include <fstream>
#include <iostream>

#include "cli/HelpText.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::cerr << "usage: velkarn-cli-man [FILE]\n";
        return 2;
    }
    if (argc == 1) {
        velkarn::cli::WriteManPage(std::cout);
        return std::cout.flush() ? 0 : 1;
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    velkarn::cli::WriteManPage(file);
    file.close();
    if (!file) {
        std::cerr << "velkarn-cli-man: cannot write '" << argv[1] << "'\n";
        return 1;
    }
    return 0;
}
