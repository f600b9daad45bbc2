#include <QCoreApplication>
#include <iostream>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#endif

#include "cli/Cli.h"

int main(int argc, char* argv[]) {
#if defined(_WIN32)
    // Names and export text pass byte for byte: no CR LF translation.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // The program folder (where the word lists file lies) is the folder of
    // this executable, which Qt finds through the application object.
    QCoreApplication app(argc, argv);
    std::ios::sync_with_stdio(false);
    return velkarn::cli::RunCli(argc, argv, std::cin, std::cout, std::cerr);
}
