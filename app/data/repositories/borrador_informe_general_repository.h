#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

namespace korvan {

class AppDatabase;

// The service report form's drafts on this device (table borradores_informes_generales): one
// JSON text per service, never queued, sent or downloaded. The photos of a draft are kept apart
// from its text, once each under the photo's id (table borradores_informes_fotos, made when first
// needed), so that a draft write rewrites only the text and the photos it has not kept yet.
class BorradorInformeGeneralRepository {
public:
    explicit BorradorInformeGeneralRepository(AppDatabase& db) : _db(db) {}

    // Writes the service's draft (inserted, or replacing the one of the same service) with the
    // current local time. The text is handed over as UTF-8 and stored as text without passing
    // through another encoding.
    void guardar(const QString& servicioId, const QByteArray& datosUtf8);
    void guardar(const QString& servicioId, const QString& datos) { guardar(servicioId, datos.toUtf8()); }
    // The service's draft row first, then the photos kept for it.
    void eliminar(const QString& servicioId);
    // Only the row (its photos then belong to no draft and go with the next write or restore,
    // or one by one with `eliminarFoto`).
    void eliminarTexto(const QString& servicioId);
    // The stored text; none without a row.
    std::optional<QString> obtener(const QString& servicioId);

    // ---- the drafts' photos ----
    // Keeps the photo's bytes for the service's draft (a photo's bytes never change: a second
    // call for the same id replaces them with the same).
    void guardarFoto(const QString& servicioId, const QString& fotoId, const QByteArray& bytes);
    std::optional<QByteArray> foto(const QString& servicioId, const QString& fotoId);
    // The ids of the photos kept for the service's draft.
    QSet<QString> idsFotos(const QString& servicioId);
    void eliminarFoto(const QString& servicioId, const QString& fotoId);
    // Drops the service's kept photos whose id is not in `conservar` (all of them for an empty set).
    void eliminarFotosExcepto(const QString& servicioId, const QSet<QString>& conservar);

    static const QString kSentenciaFotos;

private:
    void _asegurarFotos();

    AppDatabase& _db;
};

}  // namespace korvan
