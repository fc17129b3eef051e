#pragma once

// Writing many downloaded records without holding the window: the records go in batches, each
// batch one transaction, and the event loop gets a turn between two batches. A batch ends once
// it has run for the database's batch time (ContextoSincronizacion::duracionLoteDescarga, 20 ms),
// so its length follows the machine and the records' cost.

#include "cola/modulos_api.h"
#include "database/tabla_tipada.h"
#include "utils/tareas.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace korvan {

class AppDatabase;
class SentenciaSqlite;
class FilaSql;

struct LotesEscritura {
    // Runs at the start of every batch, inside its transaction (reads what the batch needs to
    // know of the tables, such as the records that still have queued operations).
    std::function<void()> alIniciarLote;
    // Writes record `indice`. An exception ends the writing: the batch's records written before
    // it are committed, then the exception reaches the caller.
    std::function<void(std::size_t indice)> escribir;
    // Runs at the end of every batch that wrote all its records, inside its transaction.
    std::function<void()> alTerminarLote;
};

// Batches of a download whose records keep their local row while they have queued operations:
// at the start of each batch the ids of the records with queued rows of the module's endpoint and
// entity are read, and `escribir` gets them with the index of each record.
LotesEscritura lotesProtegidos(QPointer<AppDatabase> db, const ModuloApi& modulo,
                               std::function<void(std::size_t indice, const QSet<QString>& conPendientes)> escribir);

// Writes records 0 .. cantidad-1 in order through `lotes`. Between batches it checks that
// `dueno` and the database still exist (TareaAbandonada otherwise): the callbacks may use both.
QCoro::Task<> escribirPorLotes(QPointer<QObject> dueno, QPointer<AppDatabase> db, std::size_t cantidad,
                               LotesEscritura lotes);

// Reading a whole large table back the same way: `consulta` (a SELECT of one table without
// WHERE, ORDER or LIMIT) runs in slices in table order, each row handed to `leer`, with a turn of
// the event loop between slices. The first slice takes a few hundred rows, each next one as many
// as the last one's pace fits in the batch time, at most `filasPorTramo` (a table of wide rows
// reads fewer per slice). Rows are taken by rowid, so a row is never given twice.
inline constexpr int kFilasPorTramo = 5000;
QCoro::Task<> leerPorTramos(QPointer<QObject> dueno, QPointer<AppDatabase> db, QString consulta,
                            std::function<void(const FilaSql& fila)> leer, int filasPorTramo = kFilasPorTramo);

// The number of rows of `consulta`, to reserve room for them (0 without the database).
std::size_t filasDeConsulta(QPointer<AppDatabase> db, const QString& consulta);

// A whole table read the same way, each row handed to `leer` as the statement stands on it: its
// rowid in column 0, then the table's columns in declaration order (what `leerSentencia` of the
// table's binding reads from column 1).
QCoro::Task<> recorrerTablaPorTramos(QPointer<QObject> dueno, QPointer<AppDatabase> db, const DescripcionTabla& tabla,
                                     std::function<void(const SentenciaSqlite& fila)> leer, int filasPorTramo = kFilasPorTramo);

// Every row of the table `Tabla` binds, read straight into its row type and turned into a record
// by `convertir`, in rowid order. Room for the rows is reserved first (see below).
template <class Tabla, class T>
QCoro::Task<std::vector<T>> leerTablaPorTramos(QPointer<QObject> dueno, QPointer<AppDatabase> db,
                                               std::function<T(typename Tabla::Registro&& fila)> convertir,
                                               int filasPorTramo = kFilasPorTramo) {
    auto registros = std::make_shared<std::vector<T>>();
    registros->reserve(filasDeConsulta(db, QStringLiteral("SELECT rowid FROM ") + identificadorCitado(Tabla::descripcionTabla().nombre)));
    auto lectura = recorrerTablaPorTramos(std::move(dueno), std::move(db), Tabla::descripcionTabla(),
                                          [registros, convertir = std::move(convertir)](const SentenciaSqlite& fila) {
                                              registros->push_back(convertir(Tabla::leerSentencia(fila, 1)));
                                          },
                                          filasPorTramo);
    co_await std::move(lectura);
    co_return std::move(*registros);
}

// The rows of `consulta` read by `leerPorTramos`, each turned into a record by `convertir`. Room
// for the rows the table holds is reserved first: a list of wide records that grew by doubling
// would move all of them, in one turn, at each step.
template <class T>
QCoro::Task<std::vector<T>> leerRegistrosPorTramos(QPointer<QObject> dueno, QPointer<AppDatabase> db, QString consulta,
                                                  std::function<T(const FilaSql& fila)> convertir,
                                                  int filasPorTramo = kFilasPorTramo) {
    auto registros = std::make_shared<std::vector<T>>();
    registros->reserve(filasDeConsulta(db, consulta));
    auto lectura = leerPorTramos(std::move(dueno), std::move(db), std::move(consulta),
                                 [registros, convertir = std::move(convertir)](const FilaSql& fila) {
                                     registros->push_back(convertir(fila));
                                 },
                                 filasPorTramo);
    co_await std::move(lectura);
    co_return std::move(*registros);
}

}  // namespace korvan
