#pragma once
// Reads the stored perft oracle table: one "FEN <tab> depth <tab> nodes" line per position,
// counted by an independent engine under tournament legality.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace rules_test {

struct PerftRow {
    std::string fen;
    int depth = 0;
    std::uint64_t nodes = 0;
};

inline std::vector<PerftRow> ReadPerftTable(const std::string& path) {
    std::vector<PerftRow> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        PerftRow row;
        std::string depth, nodes;
        if (std::getline(fields, row.fen, '\t') && std::getline(fields, depth, '\t') &&
            std::getline(fields, nodes, '\t')) {
            row.depth = std::stoi(depth);
            row.nodes = std::stoull(nodes);
            rows.push_back(row);
        }
    }
    return rows;
}

inline std::string PerftTablePath() {
    return std::string(HANVEL_TEST_DATA) + "/perft_legal.tsv";
}

}  // namespace rules_test
