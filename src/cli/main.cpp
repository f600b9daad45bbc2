#include <iostream>
#include <string_view>

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version") {
            std::cout << "velkarn-cli 0.1.0\n";
            return 0;
        }
    }
    std::cerr << "usage: velkarn-cli --version\n";
    return 2;
}
