#pragma once

// A thin owner of one SQLite connection and its prepared statements (SQLite's C API).
// Everything runs on the thread that made the connection (the GUI thread).

#include "database/valor_sql.h"
#include "utils/errores.h"

#include <QString>

#include <exception>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace korvan {

// An error reported by SQLite (constraint violations, syntax errors, a file that cannot be
// opened). `codigo()` is SQLite's extended result code.
class ErrorBaseDatos : public ErrorKorvan {
public:
    ErrorBaseDatos(int codigo, const QString& mensaje);
    const char* what() const noexcept override { return _texto.c_str(); }
    int codigo() const { return _codigo; }
    const QString& mensaje() const override { return _mensaje; }
    CodigoError codigoError() const noexcept override { return CodigoError::baseDatos; }
    // SQLite's own words are not for users: the Spanish text form is shown.
    QString mensajeUsuario() const override { return texto(); }

private:
    int _codigo;
    QString _mensaje;
    std::string _texto;
};

class SentenciaSqlite {
public:
    SentenciaSqlite(sqlite3* db, sqlite3_stmt* sentencia);
    SentenciaSqlite(SentenciaSqlite&& otra) noexcept;
    SentenciaSqlite& operator=(SentenciaSqlite&&) = delete;
    SentenciaSqlite(const SentenciaSqlite&) = delete;
    ~SentenciaSqlite();

    // Binds the values to the parameters 1..n; their count must match the statement's.
    void vincular(const std::vector<ValorSql>& valores);
    // Runs one step: true when a row is ready, false when the statement has finished.
    bool paso();
    FilaSql fila() const;
    // Runs the statement to its end and collects its rows.
    std::vector<FilaSql> todas();

private:
    sqlite3* _db;
    sqlite3_stmt* _sentencia;
    std::shared_ptr<const std::vector<QString>> _nombres;
};

class ConexionSqlite {
public:
    // Opens an existing file for reading and writing (SQLite does not create it: the caller
    // creates the file with the permissions it wants first).
    explicit ConexionSqlite(const QString& ruta);
    ConexionSqlite(const ConexionSqlite&) = delete;
    ConexionSqlite& operator=(const ConexionSqlite&) = delete;
    ~ConexionSqlite();

    // Prepares exactly one statement; text after it other than blanks and comments is refused.
    SentenciaSqlite preparar(const QString& sql);
    // Rows changed by the last INSERT, UPDATE or DELETE.
    std::int64_t cambios() const;
    bool enTransaccion() const;

private:
    sqlite3* _db = nullptr;
};

}  // namespace korvan
