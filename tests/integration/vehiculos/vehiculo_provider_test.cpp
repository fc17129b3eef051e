// The vehicles' holder as the new-service form reads it: every row of the table with its
// documents' names and dates, in table order, and a technician's active vehicles from the loaded list.

#include "../sync/base_cola.h"

#include "database/tablas/vehiculos.h"
#include "providers/vehiculo_provider.h"

#include <QSignalSpy>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Fixture on the queue test base. Rows go straight into the vehicles table, and a VehiculoProvider
// reads them back.
class Vehiculos : public BaseCola {
protected:
    // Inserts a minimal row with a fixed brand and type, and the given plate, technician and
    // state. The remaining fields stay empty.
    void agregar(const char* id, const char* placa, const std::optional<QString>& tecnico, const QString& estado) {
        Vehiculo v;
        v.id = QString::fromUtf8(id);
        v.placa = QString::fromUtf8(placa);
        v.marca = QStringLiteral("Honda");
        v.tipo = QStringLiteral("Moto");
        v.tecnicoId = tecnico;
        v.estado = estado;
        db.insertar(db.vehiculos(), v);
    }
    // Plates in list order, so a test can compare both content and order.
    static QStringList placas(const std::vector<VehiculoModel>& vehiculos) {
        QStringList r;
        for (const VehiculoModel& v : vehiculos) r << v.placa;
        return r;
    }
};

TEST_F(Vehiculos, CargaLaTablaEnSuOrdenConDocumentosYFechas) {
    Vehiculo completo;
    completo.id = QStringLiteral("v9");
    completo.placa = QStringLiteral("KTR-482");
    completo.marca = QStringLiteral("Toyota");
    completo.modelo = QStringLiteral("Hilux");
    completo.tipo = QStringLiteral("Camioneta");
    completo.tecnicoId = QStringLiteral("t1");
    completo.estado = QStringLiteral("Activo");
    // The row holds document bytes and a file name. Below, the list keeps only the name and a
    // has-document mark, while a read by id returns the bytes.
    completo.soat = QByteArray("%PDF-1.4 soat");
    completo.soatNombre = QStringLiteral("soat.pdf");
    completo.fechaVencimientoSoat = FechaHora::local(2026, 6, 30);
    completo.anio = 2020;
    completo.observaciones = QStringLiteral("no se lee");
    // v9 is inserted before v1, so a list in table order puts KTR-482 first even though its id
    // sorts last.
    db.insertar(db.vehiculos(), completo);
    agregar("v1", "ABC-123", std::nullopt, QStringLiteral("Inactivo"));

    VehiculoProvider vehiculos(db);
    QSignalSpy cambios(&vehiculos, &VehiculoProvider::cambiado);
    // A single load emits `cambiado` exactly once.
    vehiculos.cargarVehiculos();
    EXPECT_EQ(cambios.count(), 1);
    ASSERT_EQ(placas(vehiculos.vehiculos()), (QStringList{"KTR-482", "ABC-123"}));
    const VehiculoModel& v = vehiculos.vehiculos().front();
    EXPECT_EQ(v.id, QStringLiteral("v9"));
    EXPECT_EQ(v.modelo, QStringLiteral("Hilux"));
    EXPECT_EQ(v.tecnicoId, QStringLiteral("t1"));
    // The list carries the documents' names and whether they hold bytes; a read by id the bytes.
    EXPECT_EQ(v.soat, std::nullopt);
    EXPECT_TRUE(v.tieneDocumento(DocumentoVehiculo::soat));
    EXPECT_FALSE(v.tieneDocumento(DocumentoVehiculo::tarjetaPropiedad));
    // Reading by id returns the full row, including the bytes the list leaves out.
    EXPECT_EQ(vehiculos.obtenerVehiculo(QStringLiteral("v9")).value_or(VehiculoModel{}).soat, QByteArray("%PDF-1.4 soat"));
    EXPECT_EQ(v.soatNombre, QStringLiteral("soat.pdf"));
    EXPECT_EQ(v.fechaVencimientoSoat, FechaHora::local(2026, 6, 30));
    EXPECT_EQ(v.tarjetaPropiedad, std::nullopt);
    // A row stored without a technician reads back with no technician id.
    EXPECT_EQ(vehiculos.vehiculos().back().tecnicoId, std::nullopt);
}

TEST_F(Vehiculos, LosActivosDelTecnicoEnElOrdenDeLaLista) {
    agregar("v1", "INA-001", QStringLiteral("t1"), QStringLiteral("Inactivo"));
    agregar("v2", "MOT-002", QStringLiteral("t1"), QStringLiteral("Activo"));
    agregar("v3", "OTR-003", QStringLiteral("t2"), QStringLiteral("Activo"));
    agregar("v4", "CAM-004", QStringLiteral("t1"), QStringLiteral("Activo"));
    // State matching is case-sensitive: "activo" in lowercase does not count as active, just like
    // "Inactivo".
    agregar("v5", "MIN-005", QStringLiteral("t1"), QStringLiteral("activo"));
    VehiculoProvider vehiculos(db);
    // Before `cargarVehiculos` the query sees nothing, because it filters only the loaded list.
    EXPECT_TRUE(vehiculos.obtenerVehiculosDeTecnico(QStringLiteral("t1")).empty()) << "solo la lista cargada, nunca la tabla";
    vehiculos.cargarVehiculos();
    // Only t1's active vehicles remain, in the order they were inserted.
    EXPECT_EQ(placas(vehiculos.obtenerVehiculosDeTecnico(QStringLiteral("t1"))), (QStringList{"MOT-002", "CAM-004"}));
    EXPECT_EQ(placas(vehiculos.obtenerVehiculosDeTecnico(QStringLiteral("t2"))), (QStringList{"OTR-003"}));
    EXPECT_TRUE(vehiculos.obtenerVehiculosDeTecnico(QStringLiteral("t3")).empty());
}

}  // namespace
