// The follow-up list's model: one change of the item list touches only the rows of the request it
// concerns (in place, with its diagnostic lines alone), and items that come and go under a request
// are inserted and removed there, the other requests untouched.

#include "screens/laboratorio/modelo_seguimiento_ingresos.h"
#include "utils/diagnostico.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace korvan;
using TipoFila = ModeloSeguimientoIngresos::TipoFila;

namespace {

// Builds the two lists passed whole to the model on every establecer call, in the order they are
// pushed.
struct Lista {
    std::vector<SolicitudIngresoModel> solicitudes;
    std::vector<EquipoEnServicioModel> equipos;

    // Each request gets a fixed date and a consecutive made from its id. It adds its own items
    // numbered from 1, all "Ingresado al laboratorio". For example, request "a" with 3 gives items
    // a-1, a-2 and a-3.
    void solicitud(const QString& id, const QString& tipo, int items) {
        SolicitudIngresoModel s;
        s.id = id;
        s.consecutivo = QStringLiteral("LAB-") + id;
        s.fechaSolicitud = FechaHora::local(2025, 3, 3, 9, 0);
        s.tipoSolicitud = tipo;
        s.cantidadEquipos = items;
        s.estado = QStringLiteral("SOLICITADA");
        solicitudes.push_back(s);
        for (int i = 1; i <= items; ++i) equipo(id, i, QStringLiteral("Ingresado al laboratorio"));
    }
    void equipo(const QString& solicitudId, int n, const QString& estado) {
        EquipoEnServicioModel e;
        // Item n of request "b" gets the id "b-2" and the consecutive "LAB-b.2" when n is 2,
        // matching the text-built ids.
        e.id = solicitudId + u'-' + QString::number(n);
        e.solicitudId = solicitudId;
        e.consecutivo = QStringLiteral("LAB-") + solicitudId + u'.' + QString::number(n);
        e.estado = estado;
        equipos.push_back(e);
    }
};

class ModeloSeguimiento : public ::testing::Test {
protected:
    void SetUp() override {
        // The output is captured before the first establecer so the opening's diagnostic lines are
        // counted; TearDown restores the default.
        diagnostico::establecerSalida([this](const QString& linea) { lineas << linea; });
        lista.solicitud(QStringLiteral("a"), QStringLiteral("INDIVIDUAL"), 3);
        lista.solicitud(QStringLiteral("b"), QStringLiteral("INDIVIDUAL"), 2);
        // Three requests with 3, 2 and 6 items make 11 items. In lista.equipos, indices 0-2 are
        // a's, 3-4 are b's and 5-10 are c's.
        lista.solicitud(QStringLiteral("c"), QStringLiteral("MASIVA"), 6);
        establecer();
    }
    void TearDown() override { diagnostico::restablecer(); }
    // The whole list is passed again each time, so the model must work out itself which rows
    // changed.
    void establecer() { modelo.establecer(lista.solicitudes, lista.equipos, {}, true); }
    int hijos(int fila) { return modelo.rowCount(modelo.indiceSolicitud(fila)); }

    QStringList lineas;
    Lista lista;
    ModeloSeguimientoIngresos modelo;
};

TEST_F(ModeloSeguimiento, AlAbrirCadaSolicitudNombraSoloSusEquipos) {
    // On opening, one "KORVAN MASIVA |" line per request and one "KORVAN EQUIPO |" line per item.
    // Each request also reports the total of 11 items in memory.
    EXPECT_EQ(lineas.filter(QStringLiteral("KORVAN MASIVA |")).size(), 3);
    EXPECT_EQ(lineas.filter(QStringLiteral("KORVAN EQUIPO |")).size(), 11) << "one per item, never per pair";
    EXPECT_EQ(lineas.filter(QStringLiteral("totalEquiposMemoria=11")).size(), 3);
    // Individual request "a" shows 4 child rows for its 3 items, while mass request "c" shows only
    // 2 whatever its 6 items.
    EXPECT_EQ(hijos(0), 4);
    EXPECT_EQ(hijos(2), 2) << "information and the mass button";
}

TEST_F(ModeloSeguimiento, UnCambioDeEstadoSoloTocaSuSolicitud) {
    lineas.clear();
    QSignalSpy cambios(&modelo, &QAbstractItemModel::dataChanged);
    QSignalSpy insertadas(&modelo, &QAbstractItemModel::rowsInserted);
    QSignalSpy quitadas(&modelo, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reinicios(&modelo, &QAbstractItemModel::modelReset);
    // Child 2 of request "b" is the row of item b-2 (lista.equipos[4]), as the dataChanged index
    // below shows.
    const QPersistentModelIndex tercero = modelo.indiceSolicitud(1, 2);
    lista.equipos[4].estado = QStringLiteral("Recibido");  // b-2
    establecer();
    // The state change is applied in place: no row is inserted, removed or reset.
    EXPECT_EQ(insertadas.size() + quitadas.size() + reinicios.size(), 0);
    // The request's header (its state moved back to the least advanced: still "Ingresado ...")
    // does not change; the item's row does.
    ASSERT_EQ(cambios.size(), 1);
    EXPECT_EQ(cambios[0][0].value<QModelIndex>(), modelo.indiceSolicitud(1, 2));
    // The persistent index still points at the same row after the update.
    EXPECT_EQ(tercero, modelo.indiceSolicitud(1, 2));
    EXPECT_EQ(modelo.equipoDe(tercero)->estado, QStringLiteral("Recibido"));
    // Only request "b" is diagnosed again: one request line and its two item lines.
    EXPECT_EQ(lineas.filter(QStringLiteral("KORVAN MASIVA |")).size(), 1);
    EXPECT_EQ(lineas.filter(QStringLiteral("KORVAN EQUIPO |")).size(), 2);
    EXPECT_EQ(lineas.filter(QStringLiteral("coincide=false")).size(), 0);

    // Both items received: the header changes too.
    cambios.clear();
    // lista.equipos[3] is b-1. With both items "Recibido", the header's last text changes too, so
    // three rows report a change.
    lista.equipos[3].estado = QStringLiteral("Recibido");
    establecer();
    EXPECT_EQ(modelo.textos(modelo.indiceSolicitud(1)).last(), QStringLiteral("Recibido"));
    EXPECT_EQ(cambios.size(), 3) << "the header, the information block under it and the item";
}

TEST_F(ModeloSeguimiento, EquiposQueLleganYSeVanCambianSoloSuSolicitud) {
    QSignalSpy insertadas(&modelo, &QAbstractItemModel::rowsInserted);
    QSignalSpy quitadas(&modelo, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reinicios(&modelo, &QAbstractItemModel::modelReset);
    // Child 1 of mass request "c" is followed here to check it keeps its row when the other
    // requests change.
    const QPersistentModelIndex otra = modelo.indiceSolicitud(2, 1);
    lista.equipo(QStringLiteral("a"), 4, QStringLiteral("En diagnóstico"));
    establecer();
    // The new item a-4 is inserted under request "a" at child row 4, after its existing children.
    ASSERT_EQ(insertadas.size(), 1);
    EXPECT_EQ(insertadas[0][0].value<QModelIndex>(), modelo.indiceSolicitud(0));
    EXPECT_EQ(insertadas[0][1].toInt(), 4);
    EXPECT_EQ(hijos(0), 5);
    // Items of "b" leave: the note without items takes their place.
    lista.equipos.erase(std::remove_if(lista.equipos.begin(), lista.equipos.end(),
                                       [](const EquipoEnServicioModel& e) { return e.solicitudId == u"b"; }),
                        lista.equipos.end());
    establecer();
    // With no items left, request "b" keeps two rows, and the second is the sinEquipos note.
    EXPECT_EQ(hijos(1), 2);
    EXPECT_EQ(modelo.tipoDe(modelo.indiceSolicitud(1, 1)), TipoFila::sinEquipos);
    // A new request at the end, one gone at the start.
    lista.solicitud(QStringLiteral("d"), QStringLiteral("INDIVIDUAL"), 1);
    lista.solicitudes.erase(lista.solicitudes.begin());
    // Removing "a" at the start and adding "d" at the end leaves b, c, d without a reset. The
    // persistent index into "c" moves from (2,1) to (1,1).
    establecer();
    ASSERT_EQ(modelo.rowCount(), 3);
    EXPECT_EQ(modelo.solicitudDe(modelo.indiceSolicitud(0))->id, QStringLiteral("b"));
    EXPECT_EQ(modelo.solicitudDe(modelo.indiceSolicitud(2))->id, QStringLiteral("d"));
    EXPECT_EQ(reinicios.size(), 0);
    EXPECT_EQ(otra, modelo.indiceSolicitud(1, 1)) << "the mass request's button followed its row";
}

}  // namespace
