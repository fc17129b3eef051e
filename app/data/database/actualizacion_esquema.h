#pragma once

// The stepped upgrade of a database file written by an older version of the application. It is
// one fixed list of steps, each numbered by the schema version that introduced it and applied
// when the file's stored version is below that number, in ascending order. Tables are created
// from today's bindings, so later steps of the same run meet columns that already exist.
//
// Every step may run again over a file on which it already ran (a later step stopped the
// opening, or the program died halfway, and the stored version stayed where it was): tables are
// created and columns added only when missing, and each rebuild of a table (copy, drop, rename)
// runs inside one transaction, so a failure between its statements leaves the table as it was.
// The rebuild of the written-off parts table proves first that every row can be carried over
// and stops the opening with a message beginning "Migración 58 detenida" when it cannot.

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace korvan {

class AppDatabase;
class ColumnaBase;
class TablaBase;

class ActualizacionEsquema {
public:
    explicit ActualizacionEsquema(AppDatabase& db) : _db(db) {}

    // Runs every step numbered above `desde`. An error ends the upgrade and reaches the caller;
    // the steps already run stay applied (storing the new version is the caller's business).
    void ejecutar(int desde);

    // Tests only: called after each statement of a table rebuild, inside its transaction, with
    // the statement's text; an exception thrown from it stands for a failure at that point.
    static void establecerSondaReconstruccion(std::function<void(const QString&)> sonda);

private:
    void _recuperarReconstruccionInterrumpida();
    void _reconstruirInformesGenerales(const QString& crearCopia, const QStringList& columnas);
    bool _informesTienenParametrosVariables();
    void _migrarRepuestosDadosDeBajaV58();
    void _verificarRepuestosDadosDeBaja();

    bool _existeTabla(const QString& nombre);
    QSet<QString> _columnas(const QString& tabla);
    void _crear(const TablaBase& tabla);
    // Adds, in the given order, each column of one binding that the stored table lacks.
    void _agregarSiFaltan(const std::vector<const ColumnaBase*>& columnas);
    // Adds one column given by its plain definition when the table lacks it.
    void _agregarSiFalta(const QString& tabla, const QString& columna, const QString& definicion);
    std::int64_t _contar(const QString& sql);
    // Rows of `copia` without an identical row in `original` over `columnas` (two NULLs count as
    // equal); with no column to compare nothing can be proved and the answer is 1.
    std::int64_t _filasSinIgual(const QString& copia, const QString& original, const QStringList& columnas);
    // Runs one statement of a rebuild and hands it to the test probe.
    void _sentenciaDeReconstruccion(const QString& sql);

    AppDatabase& _db;
};

}  // namespace korvan
