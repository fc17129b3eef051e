#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace korvan {

// The fixed facts about the client that the login and every API request carry. They are wire
// values the server knows ("windows", "pc"), not a description of the machine the program runs on.
class PlataformaCliente {
public:
    using Cabeceras = QList<QPair<QByteArray, QByteArray>>;

    static QString actual();           // "windows"
    static QString tipoDispositivo();  // "pc"
    // "windows " + the machine's host name, trimmed; "windows" when the name cannot be read.
    static QString nombreEquipo();
    // A new list: X-KORVAN-PLATAFORMA "windows" and X-KORVAN-APP-VERSION with the build's version.
    static Cabeceras cabeceras();
};

}  // namespace korvan
