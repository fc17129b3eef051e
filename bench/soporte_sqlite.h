#pragma once

// The plain baselines drive SQLite's C API themselves: a step that fails ends the run with
// SQLite's message, so a broken baseline never reports a figure.

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

inline void exigirSqlite(int resultado, sqlite3* db) {
    if (resultado != SQLITE_OK && resultado != SQLITE_DONE && resultado != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}
