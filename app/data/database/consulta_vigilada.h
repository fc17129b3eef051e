#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>

namespace korvan {

class AppDatabase;

// A query that is read again whenever a write through the database touches one of its tables.
// The first reading and every later one run on the event loop (never inside the write that
// caused them); a burst of changes before the next turn of the loop gives one reading. A failed
// reading goes to `alFallar` (or to the log when there is none) and the watch goes on.
// Destroying the object ends the watch.
class ConsultaVigilada : public QObject {
    Q_OBJECT
public:
    ConsultaVigilada(AppDatabase& db, QSet<QString> tablas, std::function<void()> leer,
                     std::function<void(std::exception_ptr)> alFallar);

private:
    void programar();
    void leerAhora();

    QSet<QString> _tablas;
    std::function<void()> _leer;
    std::function<void(std::exception_ptr)> _alFallar;
    bool _programada = false;
};

}  // namespace korvan
