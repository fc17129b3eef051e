#pragma once

// A thin owner of one SQLite connection and its prepared statements (SQLite's C API).
// Everything runs on the thread that made the connection (the GUI thread).

#include "database/valor_sql.h"
#include "utils/errores.h"
#include "utils/fecha_hora.h"

#include <QString>

#include <exception>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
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

// One use of a prepared statement. Statements come from the connection's cache: when the use
// ends the statement is reset, its bindings cleared and it goes back to the cache (a statement
// prepared outside the cache is finalized instead).
class SentenciaSqlite {
public:
    SentenciaSqlite(SentenciaSqlite&& otra) noexcept;
    SentenciaSqlite& operator=(SentenciaSqlite&&) = delete;
    SentenciaSqlite(const SentenciaSqlite&) = delete;
    ~SentenciaSqlite();

    // Binds the values to the parameters 1..n; their count must match the statement's.
    void vincular(const std::vector<ValorSql>& valores);
    // Binds the values of a column map, then `resto`, to the parameters 1..n.
    void vincular(const MapaValores& columnas, const std::vector<ValorSql>& resto);
    // Binds, to the parameters 1..`cantidad`, the values a companion or row record writes, as its
    // `paraCadaValor` gives them (each of its field's type), without a map of them.
    template <class Valores>
    void vincularValores(const Valores& valores, std::size_t cantidad) {
        comprobarCantidad(cantidad);
        qsizetype bytes = 0;
        valores.paraCadaValor([&bytes](const auto& v) { bytes += espacioTexto(v); });
        reservarTextos(bytes);
        int posicion = 1;
        valores.paraCadaValor([this, &posicion](const auto& v) { vincularCampo(posicion++, v); });
    }
    // Runs one step: true when a row is ready, false when the statement has finished.
    bool paso();
    FilaSql fila();
    // One column of the row the statement stands on (0 is the first).
    ValorSql valor(int columna) const;
    // Runs the statement to its end and collects its rows.
    std::vector<FilaSql> todas();

    struct Preparada;

private:
    friend class ConexionSqlite;
    SentenciaSqlite(sqlite3* db, Preparada* preparada, bool enCache);

    void vincularValor(int posicion, const ValorSql& valor);
    void comprobarCantidad(std::size_t recibidos) const;
    void reservarTextos(qsizetype bytes);

    // One field value, as its column stores it (see tabla_tipada.h).
    void vincularCampo(int posicion, const QString& texto);
    void vincularCampo(int posicion, std::int64_t entero);
    void vincularCampo(int posicion, double real);
    void vincularCampo(int posicion, bool booleano) { vincularCampo(posicion, std::int64_t{booleano ? 1 : 0}); }
    void vincularCampo(int posicion, const FechaHora& fecha) { vincularCampo(posicion, fecha.segundosDesdeEpoca()); }
    void vincularCampo(int posicion, const QByteArray& bytes);
    void vincularNulo(int posicion);
    template <class T>
    void vincularCampo(int posicion, const std::optional<T>& valor) {
        if (valor) {
            vincularCampo(posicion, *valor);
        } else {
            vincularNulo(posicion);
        }
    }
    // Room the UTF-8 form of a text value takes at most (three bytes per UTF-16 unit).
    static qsizetype espacioTexto(const QString& texto) { return texto.size() * 3; }
    static qsizetype espacioTexto(const std::optional<QString>& texto) { return texto ? texto->size() * 3 : 0; }
    template <class T>
    static qsizetype espacioTexto(const T&) {
        return 0;
    }

    sqlite3* _db;
    Preparada* _preparada;
    bool _enCache;  // false: the statement is this use's own and is finalized with it
    qsizetype _escrito = 0;  // bytes of the text buffer taken by the texts bound so far
};

class ConexionSqlite {
public:
    // How many prepared statements the connection keeps for reuse.
    static constexpr std::size_t kCapacidadCache = 256;
    // How long a statement waits for a lock that another connection holds before it fails
    // with SQLITE_BUSY.
    static constexpr int kEsperaBloqueoMs = 5000;

    // Opens an existing file for reading and writing (SQLite does not create it: the caller
    // creates the file with the permissions it wants first).
    explicit ConexionSqlite(const QString& ruta);
    ConexionSqlite(const ConexionSqlite&) = delete;
    ConexionSqlite& operator=(const ConexionSqlite&) = delete;
    ~ConexionSqlite();

    // Prepares exactly one statement, or takes it from the cache when the same text was prepared
    // before; text after the statement other than blanks and comments is refused.
    SentenciaSqlite preparar(const QString& sql);
    // The same for a caller that runs one text many times: `recordada` keeps the cached statement
    // so that it is found again without looking the text up (it expires when the cache gives the
    // statement up).
    SentenciaSqlite preparar(const QString& sql, std::weak_ptr<SentenciaSqlite::Preparada>& recordada);
    // Rows changed by the last INSERT, UPDATE or DELETE.
    std::int64_t cambios() const;
    // Whether SQLite holds a transaction open (it leaves one by itself when it rolls the whole
    // transaction back after certain errors).
    bool enTransaccion() const;
    // Statements kept in the cache now.
    std::size_t sentenciasEnCache() const { return _cache.size(); }

private:
    // How many of the most recently used statements `preparar` first compares by the identity of
    // their text.
    static constexpr std::size_t kRecientesPorIdentidad = 4;

    std::unique_ptr<SentenciaSqlite::Preparada> prepararNueva(const QString& sql);
    SentenciaSqlite usarGuardada(SentenciaSqlite::Preparada& preparada);

    sqlite3* _db = nullptr;
    // Most recently used first.
    std::list<std::shared_ptr<SentenciaSqlite::Preparada>> _cache;
    struct HashTexto {
        std::size_t operator()(const QString& texto) const noexcept;
    };
    std::unordered_map<QString, std::list<std::shared_ptr<SentenciaSqlite::Preparada>>::iterator, HashTexto> _porTexto;
};

}  // namespace korvan
