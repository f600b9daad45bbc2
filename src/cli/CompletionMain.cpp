// Writes the bash completion of velkarn-cli to the file named, or to standard
// output, for the install step to put where bash-completion finds it.
#include <fstream>
#include <iostream>

#include "cli/BashCompletion.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::cerr << "usage: velkarn-cli-completion [FILE]\n";
        return 2;
    }
    if (argc == 1) {
        velkarn::cli::WriteBashCompletion(std::cout);
        return std::cout.flush() ? 0 : 1;
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    velkarn::cli::WriteBashCompletion(file);
    file.close();
    if (!file) {
        std::cerr << "velkarn-cli-completion: cannot write '" << argv[1] << "'\n";
        return 1;
    }
    return 0;
}
