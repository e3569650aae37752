#include "vezured_version.h"

#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "sqlgate " << VEZURED_VERSION << "\n";
            return 0;
        }
    std::cerr << "sqlgate: not ready yet\n";
    return 1;
}
