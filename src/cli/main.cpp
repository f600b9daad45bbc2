#include <QCoreApplication>
#include <iostream>

#include "Cli.h"

int main(int argc, char* argv[]) {
    // The program folder (where the word lists file lies) is the folder of
    // this executable, which Qt finds through the application object.
    QCoreApplication app(argc, argv);
    std::ios::sync_with_stdio(false);
    return velkarn::cli::RunCli(argc, argv, std::cin, std::cout, std::cerr);
}
