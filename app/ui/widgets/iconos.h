#pragma once

// The shared parts' own icons, drawn as vectors so that they are sharp at any size, and the
// tinting that gives any single-colour icon the colour a part asks for.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace korvan {

enum class Icono {
    exito,        // check mark in a circle, outlined
    error,        // exclamation mark in a circle, outlined
    advertencia,  // warning triangle
    informacion,  // letter i in a circle, outlined
    sinConexion,  // crossed-out cloud
    ojo,          // open eye
    ojoTachado,   // crossed-out eye
    atras,        // arrow pointing left
    actualizar,   // circular arrow
    persona,      // head and shoulders
    candado,      // closed padlock
    menu,         // three horizontal lines
    campana,      // bell, outlined
    tablero,      // four tiles of a dashboard
    salir,        // arrow leaving through a door
    sincronizar,  // two arrows turning round
    subir,        // arrow up onto a line
    expandir,     // chevron pointing down
    tecnico,      // person with a helmet
    calendario,   // calendar page
    instrumento,  // dial of a measuring instrument
    articulo,     // page with lines of text
    premio,       // medal with ribbons
    cajas,        // box with its lid
    actualizacionSistema,  // device with an arrow down
    edificio,     // office building with windows
    personaMas,   // head and shoulders with a plus sign
    buscar,       // magnifying glass
    opciones,     // three dots in a column
    camara,       // camera
    computador,   // desktop screen on a stand
    celular,      // mobile phone
    circulo,      // empty circle
    guardar,      // floppy disk
    restablecer,  // circular arrow turning back
    historial,    // clock with an arrow around it
    escudo,       // shield
    flecha,       // chevron pointing right
    documento,    // sheet with a folded corner
    lapiz,        // pencil
    personas,     // two people
    dispositivos, // a screen beside a phone
    campanaTachada,  // crossed-out bell
    correo,          // envelope
    bandeja,         // inbox tray
    todoLeido,       // two check marks
    filtro,          // funnel
    reloj,        // clock face (scheduled, waiting)
    ayuda,        // question mark in a circle, outlined
    nubeHecha,    // cloud with a check mark
    nubeSubir,    // cloud with an arrow up
    carpeta,      // folder
    camion,       // delivery truck
    recibo,       // receipt with a torn edge
    cotizacion,   // sheet with a dollar sign
    formulario,   // sheet with check boxes
    clip,         // paper clip
    descargar,    // arrow down onto a line
    compartir,    // three joined dots
    imprimir,     // printer
    ubicacion,    // map pin
    ciudad,       // buildings of a city
    vehiculo,     // car
    laboratorio,  // laboratory flask
    tareaHecha,   // clipboard with a check mark
    navegacion,   // navigation arrow
    reporteProblema,  // exclamation mark in an octagon
    personaAsignada,  // head and shoulders with a check mark
    mas,              // plus sign
    papelera,         // waste bin with its lid
    analitica,        // three bars of a chart on a base line
    llave,            // open-ended wrench
    menosCirculo,     // minus sign in a circle, outlined
    herramientas,     // wrench crossed with a screwdriver
    buscarTachado,    // crossed-out magnifying glass
    moto,             // motorcycle seen from the side
    arribaAbajo,      // an arrow up beside an arrow down
};

QIcon icono(Icono cual);
// `base` with every visible pixel in `color`, at any size.
QIcon iconoTenido(const QIcon& base, const QColor& color);

// `icono` drawn at `tamano` logical pixels for `proporcion` device pixels per pixel, every
// visible pixel in `color` (its shape kept through its alpha).
QPixmap pixmapTenido(const QIcon& icono, int tamano, const QColor& color, qreal proporcion = 1.0);

}  // namespace korvan
