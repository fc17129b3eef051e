/*
 * Writes one document save the bare way. The document and payload are serialised to text first,
 * then one BEGIN IMMEDIATE transaction holds two statements: an upsert into modulo_documentos and
 * a queue row in sync_pendientes. Each statement is prepared, bound, stepped once and finalized
 * before the next one. Any failing SQLite call prints the connection's message and aborts the
 * process.
 */
#pragma once

// What the benchmarks of module documents share: the bare baseline of one save, the document
// upserted into the store's table and its queue row inserted, in one transaction through
// SQLite's C API (the texts serialised in the step).

#include "utils/ids.h"
#include "utils/json.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace korvan::bench {

inline void guardarDocumentoPlano(sqlite3* db, const char* modulo, const char* endpoint, const char* operacion,
                                  const Json& documento, const Json& payload) {
    // SQLITE_ROW is accepted beside OK and DONE; any other result code aborts.
    const auto exigirPaso = [db](int resultado) {
        if (resultado != SQLITE_OK && resultado != SQLITE_DONE && resultado != SQLITE_ROW) {
            std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
            std::abort();
        }
    };
    // These strings must outlive the steps below, since SQLITE_STATIC binds point at their buffers
    // without SQLite copying them.
    const std::string id = documento["id"].get<std::string>();
    const std::string texto = documento.dump();
    const std::string cola = payload.dump();
    const std::string op = Ids::operacion().toStdString();
    exigirPaso(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    sqlite3_stmt* s = nullptr;
    // OR REPLACE makes saving the same document again overwrite its row; the timestamp and origin
    // are fixed literals.
    exigirPaso(sqlite3_prepare_v2(db,
                                  "INSERT OR REPLACE INTO modulo_documentos (modulo, id, datos, actualizado_en, origen) "
                                  "VALUES (?, ?, ?, '2025-03-05T08:09:10.000', 'local')",
                                  -1, &s, nullptr));
    sqlite3_bind_text(s, 1, modulo, -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 2, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 3, texto.data(), static_cast<int>(texto.size()), SQLITE_STATIC);
    exigirPaso(sqlite3_step(s));
    sqlite3_finalize(s);
    // The statement handle is reused after finalize, and creado_en is always 0 here.
    exigirPaso(sqlite3_prepare_v2(db, "INSERT INTO sync_pendientes (id, entidad, registro_id, operacion, endpoint, payload, "
                                      "creado_en) VALUES (?, ?, ?, ?, ?, ?, 0)",
                                  -1, &s, nullptr));
    // The queue row's own id is the operation id, while registro_id carries the document's id.
    sqlite3_bind_text(s, 1, op.data(), static_cast<int>(op.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 2, modulo, -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 3, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 4, operacion, -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 5, endpoint, -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 6, cola.data(), static_cast<int>(cola.size()), SQLITE_STATIC);
    exigirPaso(sqlite3_step(s));
    sqlite3_finalize(s);
    exigirPaso(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
}

}  // namespace korvan::bench
