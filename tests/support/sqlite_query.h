#pragma once
// One number read from a server's SQLite file, for tests that check what a real server
// stored: -1 when the file or the query gives none. The file is opened for each query and
// waits for the server's writer (5 s at most).

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace testing_support {

inline int64_t QueryInt(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    int64_t out = -1;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            out = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

}  // namespace testing_support
