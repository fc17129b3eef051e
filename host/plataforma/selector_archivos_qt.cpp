/*
 * Shows the system file dialog for opening one file, several files or saving one, all through
 * mostrar, which awaits the window-modal dialog with QCoro and returns the chosen paths. An empty
 * list means cancelled or dialog gone; the single-file calls turn it into nullopt and otherwise
 * keep the first path.
 */
#include "selector_archivos_qt.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

#include <qcoro/qcorosignal.h>

namespace korvan::anfitrion {

namespace {

// Builds the name filter: {"pdf", "csv"} gives "Archivos (*.pdf *.csv)"; an empty list allows
// every file.
QString filtro(const QStringList& extensiones) {
    if (extensiones.isEmpty()) return QStringLiteral("Todos los archivos (*)");
    QStringList patrones;
    for (const QString& e : extensiones) patrones << QStringLiteral("*.") + e;
    return QStringLiteral("Archivos (%1)").arg(patrones.join(u' '));
}

QCoro::Task<QStringList> mostrar(QString titulo, QStringList extensiones, QFileDialog::AcceptMode modo,
                                 QFileDialog::FileMode archivos, QString nombreSugerido) {
    QPointer<QFileDialog> dialogo = new QFileDialog(QApplication::activeWindow(), titulo);
    // Closing must not delete the dialog, or selectedFiles could not be read after finished.
    dialogo->setAttribute(Qt::WA_DeleteOnClose, false);
    dialogo->setAcceptMode(modo);
    dialogo->setFileMode(archivos);
    dialogo->setNameFilter(filtro(extensiones));
    // Every dialog starts in the user's Documents folder.
    dialogo->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (!nombreSugerido.isEmpty()) dialogo->selectFile(nombreSugerido);
    dialogo->setWindowModality(Qt::WindowModal);
    dialogo->open();
    const auto resultado = co_await qCoro(dialogo.data(), &QFileDialog::finished);
    // A dialog destroyed during the await is treated as cancelled.
    if (!dialogo) co_return QStringList{};
    // Anything but Accepted yields an empty list.
    QStringList elegidos = resultado == QDialog::Accepted ? dialogo->selectedFiles() : QStringList{};
    dialogo->deleteLater();
    co_return elegidos;
}

}  // namespace

QCoro::Task<std::optional<QString>> SelectorArchivosQt::abrirArchivo(QString titulo, QStringList extensiones) {
    const QStringList elegidos =
        co_await mostrar(titulo, extensiones, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, {});
    if (elegidos.isEmpty()) co_return std::nullopt;
    co_return elegidos.first();
}

QCoro::Task<QStringList> SelectorArchivosQt::abrirArchivos(QString titulo, QStringList extensiones) {
    // Multiple selection returns the list as is, empty when cancelled.
    co_return co_await mostrar(titulo, extensiones, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles, {});
}

QCoro::Task<std::optional<QString>> SelectorArchivosQt::guardarArchivo(QString titulo, QString nombreSugerido,
                                                                       QStringList extensiones) {
    const QStringList elegidos =
        co_await mostrar(titulo, extensiones, QFileDialog::AcceptSave, QFileDialog::AnyFile, nombreSugerido);
    if (elegidos.isEmpty()) co_return std::nullopt;
    co_return elegidos.first();
}

}  // namespace korvan::anfitrion
