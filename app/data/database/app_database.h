#pragma once

// The one store of all offline data: the SQLite file "korvan_database.sqlite" in the user's
// documents folder, reached through the typed table layer (generated bindings, row records and
// companions) and through plain SQL with bound values.
//
// Every call runs synchronously on the GUI thread. The file is opened (created, upgraded and
// given its queue support) by the first statement; a failed opening is final for the process and
// every later statement fails with the same error. A transaction takes a synchronous block, so
// no caller can keep one open across a co_await.

#include "database/consulta_vigilada.h"
#include "database/conexion_sqlite.h"
#include "database/esquema_korvan.h"
#include "database/tabla_tipada.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvan {

enum class ModoInsercion {
    Insertar,             // a primary-key clash is an error
    InsertarOIgnorar,     // a clash leaves the stored row as it is
    InsertarOActualizar,  // a clash on the primary key overwrites the stored row with the present values
};

// What a typed write of a table accepts: its companion or its row record.
template <class V, class Tabla>
concept ValoresDeTabla = requires(const Tabla& t, const V& v) {
    t.integridad(v, true);
    { v.mapaColumnas() } -> std::same_as<MapaValores>;
    { v.texto() } -> std::same_as<QString>;
};

namespace detalle {
template <class T>
struct EsTarea : std::false_type {};
template <class T>
struct EsTarea<QCoro::Task<T>> : std::true_type {};
}  // namespace detalle

class AppDatabase : public QObject, public EsquemaKorvan {
    Q_OBJECT
public:
    static constexpr int schemaVersion = 70;
    static constexpr const char* nombreArchivo = "korvan_database.sqlite";

    // `carpeta` holds the file; empty means the user's documents folder. Nothing is read yet.
    explicit AppDatabase(QString carpeta = {}, QObject* padre = nullptr);
    ~AppDatabase() override;

    const QString& ruta() const { return _ruta; }

    // The statement that creates the plain-SQL table of module documents; the creation step and
    // the document store both run it.
    static QString sentenciaModuloDocumentos();

    // ---- typed statements ----

    template <class Tabla>
    std::vector<typename Tabla::Registro> seleccionar(const Tabla& tabla, const Consulta& consulta = {}) {
        std::vector<typename Tabla::Registro> registros;
        for (const FilaSql& fila : _seleccionarFilas(tabla, consulta)) registros.push_back(tabla.mapearFila(fila));
        return registros;
    }

    // The single matching row or none; ErrorEstado when more than one row matches.
    template <class Tabla>
    std::optional<typename Tabla::Registro> seleccionarUno(const Tabla& tabla, const Consulta& consulta = {}) {
        auto registros = seleccionar(tabla, consulta);
        if (registros.size() > 1) _demasiadasFilas(registros.size());
        if (registros.empty()) return std::nullopt;
        return std::move(registros.front());
    }

    // Delivers the matching rows now and again after every write through this object that
    // touches the table (see ConsultaVigilada).
    template <class Tabla>
    std::unique_ptr<ConsultaVigilada> vigilar(const Tabla& tabla, Consulta consulta,
                                              std::function<void(const std::vector<typename Tabla::Registro>&)> alRecibir,
                                              std::function<void(std::exception_ptr)> alFallar = {}) {
        auto leer = [this, tabla, consulta = std::move(consulta), alRecibir = std::move(alRecibir)] {
            alRecibir(seleccionar(tabla, consulta));
        };
        return std::make_unique<ConsultaVigilada>(*this, QSet<QString>{tabla.nombreTabla()}, std::move(leer),
                                                  std::move(alFallar));
    }

    // Inserts one row after the integrity check; returns the number of rows written (0 when an
    // insert-or-ignore met an existing key). A temporary companion or record gives its values
    // to the statement instead of copying them.
    template <class Tabla, class Valores>
        requires ValoresDeTabla<std::remove_cvref_t<Valores>, Tabla>
    std::int64_t insertar(const Tabla& tabla, Valores&& valores, ModoInsercion modo = ModoInsercion::Insertar) {
        using V = std::remove_cvref_t<Valores>;
        const V& v = valores;
        _exigirIntegridad(tabla.integridad(v, true), v);
        if constexpr (requires { v.columnasEscritas(); }) {
            // A companion or record binds its values where they lie: no map of them is made.
            return _insertarColumnas(
                tabla, v.columnasEscritas(), modo,
                [](SentenciaSqlite& sentencia, const void* escritos, std::size_t cantidad) {
                    sentencia.vincularValores(*static_cast<const V*>(escritos), cantidad);
                },
                &v);
        } else {
            return _insertar(tabla, std::forward<Valores>(valores).mapaColumnas(), modo);
        }
    }

    // Writes the present values into every row that matches (all rows without a condition)
    // after the integrity check in update mode; returns the number of rows changed.
    template <class Tabla, class Valores>
        requires ValoresDeTabla<std::remove_cvref_t<Valores>, Tabla>
    std::int64_t actualizar(const Tabla& tabla, Valores&& valores, const std::optional<Condicion>& donde = std::nullopt) {
        _exigirIntegridad(tabla.integridad(std::as_const(valores), false), valores);
        return _actualizar(tabla, std::forward<Valores>(valores).mapaColumnas(), donde);
    }

    // Deletes the matching rows (all rows without a condition); returns their number.
    std::int64_t eliminar(const TablaBase& tabla, const std::optional<Condicion>& donde = std::nullopt);

    // ---- plain SQL (values always bound, never written into the text) ----

    // Runs one statement; watched queries are not refreshed.
    void ejecutar(const QString& sql, const std::vector<ValorSql>& valores = {});
    // The result rows of one statement, each readable by column name.
    std::vector<FilaSql> consultar(const QString& sql, const std::vector<ValorSql>& valores = {});
    // The same rows handed one at a time, as the statement stands on each (read by position,
    // with no generic row made); returns their number.
    std::int64_t recorrer(const QString& sql, const std::vector<ValorSql>& valores,
                          const std::function<void(const SentenciaSqlite& fila)>& alLeer);
    // Runs one statement that changes the given tables; returns the number of rows changed and
    // refreshes the watched queries of those tables.
    std::int64_t ejecutarCambio(const QString& sql, const std::vector<ValorSql>& valores,
                                const std::vector<const TablaBase*>& tablas);

    // ---- transactions ----

    // Runs `bloque` (a synchronous callable) as one transaction ("BEGIN IMMEDIATE" ...
    // "COMMIT TRANSACTION"). An exception rolls everything back and reaches the caller unchanged.
    // Called inside another transaction it becomes a savepoint: an exception undoes only this
    // block and then reaches the outer block, which may catch it and go on.
    // Some errors make SQLite roll the whole transaction back by itself (a conflict clause such
    // as ON CONFLICT ROLLBACK, a full disk, an I/O error): from then on every statement of the
    // transaction, its commit included, fails with ErrorBaseDatos, so nothing of it is kept.
    template <class F>
    std::invoke_result_t<F&> transaccion(F&& bloque) {
        using Resultado = std::invoke_result_t<F&>;
        static_assert(!detalle::EsTarea<Resultado>::value,
                      "Una transacción no puede abarcar un co_await: escriba en un bloque síncrono.");
        const int nivel = _iniciarTransaccion();
        try {
            if constexpr (std::is_void_v<Resultado>) {
                bloque();
                _confirmarTransaccion(nivel);
            } else {
                Resultado resultado = bloque();
                _confirmarTransaccion(nivel);
                return resultado;
            }
        } catch (...) {
            _revertirTransaccion(nivel);
            throw;
        }
    }
    bool enTransaccion() const { return !_cambiosPorNivel.empty(); }
    // What must follow the transaction's fate, such as a list held in memory that may show a
    // write only once it is kept: `alTerminar(true)` runs after the outermost commit (after
    // `tablasCambiadas`), `alTerminar(false)` as soon as the level it was given at (or one below)
    // is rolled back. Outside a transaction it runs at once with true. A committed savepoint
    // hands its calls to the level below. An exception of a call after the commit is logged.
    void trasTransaccion(std::function<void(bool confirmada)> alTerminar);

    // A test hook: called with the table's name after every typed or announced write that
    // changed rows (a crash test ends the process there, inside the transaction).
    void establecerSondaEscritura(std::function<void(const QString& tabla)> sonda) { _sondaEscritura = std::move(sonda); }

Q_SIGNALS:
    // Tables changed by a write through this object; inside a transaction, sent once after the
    // outermost commit (not at all after a rollback, and without the tables of a savepoint that
    // was rolled back).
    void tablasCambiadas(const QSet<QString>& tablas);

private:
    // The stepped upgrade of older files uses the opening's own pieces.
    friend class ActualizacionEsquema;
    // What a typed insert's text depends on: the table, the mode and which columns it writes.
    struct ClaveInsercion {
        const DescripcionTabla* tabla;
        ModoInsercion modo;
        ColumnasEscritas columnas;
        bool operator==(const ClaveInsercion&) const = default;
    };
    struct HashClaveInsercion {
        std::size_t operator()(const ClaveInsercion& c) const noexcept;
    };

    ConexionSqlite& _conexion();
    void _abrir();
    void _crearEsquema();
    void _actualizarEsquema(int desde);
    void _crearSoporteCola();
    void _asegurarTipoUbicacion();
    void _crearTablaDocumentos();
    QSet<QString> _columnasDe(const QString& tabla);

    std::vector<FilaSql> _seleccionarFilas(const TablaBase& tabla, const Consulta& consulta);
    // ErrorIntegridad (quoting the values' text form) when the check found failures.
    template <class Valores>
    static void _exigirIntegridad(std::vector<FalloIntegridad> fallos, const Valores& valores) {
        if (!fallos.empty()) throw ErrorIntegridad(valores.texto(), std::move(fallos));
    }
    // The writes of values already checked.
    std::int64_t _insertar(const TablaBase& tabla, const MapaValores& valores, ModoInsercion modo);
    using Vinculador = void (*)(SentenciaSqlite& sentencia, const void* valores, std::size_t cantidad);
    std::int64_t _insertarColumnas(const TablaBase& tabla, const ColumnasEscritas& columnas, ModoInsercion modo,
                                   Vinculador vincular, const void* valores);
    // A typed insert's text and the statement the connection keeps for it.
    struct SentenciaInsercion {
        QString sql;
        std::weak_ptr<SentenciaSqlite::Preparada> preparada;
    };
    SentenciaInsercion& _sentenciaInsercion(const TablaBase& tabla, const MapaValores& valores, ModoInsercion modo);
    SentenciaInsercion& _sentenciaDeColumnas(const TablaBase& tabla, const ColumnasEscritas& columnas, ModoInsercion modo);
    std::int64_t _actualizar(const TablaBase& tabla, const MapaValores& valores, const std::optional<Condicion>& donde);
    // The one way of every data write: runs the statement with the column values (if any), then
    // the other values, and announces the tables when it changed rows.
    std::int64_t _escribir(const QString& sql, const MapaValores* columnas, const std::vector<ValorSql>& valores,
                           std::span<const QString> tablas, std::weak_ptr<SentenciaSqlite::Preparada>* recordada = nullptr);
    // The same with the values bound by `vincular(sentencia)`.
    template <class Vincular>
    std::int64_t _escribirVinculando(const QString& sql, std::weak_ptr<SentenciaSqlite::Preparada>* recordada, Vincular vincular,
                                     std::span<const QString> tablas);
    void _anunciar(std::span<const QString> tablas);
    [[noreturn]] static void _demasiadasFilas(std::size_t cantidad);
    [[noreturn]] static void _transaccionDeshecha();

    int _iniciarTransaccion();
    void _confirmarTransaccion(int nivel);
    void _revertirTransaccion(int nivel);
    void _llamarTrasTransaccion(const std::function<void(bool)>& llamada, bool confirmada);

    QString _ruta;
    // The thread that made this object, the only one that may use it (the database is never
    // moved to another thread). Compared at every call: reading the current thread's id costs
    // nothing, where finding its QThread object cost about a twentieth of a bulk upsert.
    Qt::HANDLE _hilo;
    std::unique_ptr<ConexionSqlite> _db;
    std::exception_ptr _errorApertura;
    // One entry per open level (the transaction, then each savepoint): the tables its writes
    // changed. A level that commits hands its tables to the one below; the outermost announces
    // them; a level rolled back drops them.
    std::vector<QSet<QString>> _cambiosPorNivel;
    // One entry per open level too: the calls of `trasTransaccion` given at it.
    std::vector<std::vector<std::function<void(bool)>>> _trasTransaccionPorNivel;
    QString _ultimaAnunciada;  // the one table the innermost level's last write recorded
    std::function<void(const QString&)> _sondaEscritura;
    std::unordered_map<ClaveInsercion, SentenciaInsercion, HashClaveInsercion> _sqlInserciones;
    std::pair<const ClaveInsercion, SentenciaInsercion>* _ultimaInsercion = nullptr;  // the entry last asked for
    SentenciaInsercion _insercionSuelta;  // the text of an insert whose columns come out of order
};

}  // namespace korvan
