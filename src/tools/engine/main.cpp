// hanvel-engine: the computer opponent over the UCI protocol, for both variants, so that it
// can play other engines and be driven by match runners.

#include <cstdio>
#include <iostream>
#include <string>

#include "tools/engine/uci_session.h"

int main() {
    std::ios::sync_with_stdio(false);
    uci::UciSession session([](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!session.Handle(line)) return 0;
    }
    session.WaitForSearch();
    return 0;
}
