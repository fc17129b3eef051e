#pragma once

#include "models/usuario_documento_model.h"
#include "utils/tareas.h"
#include "widgets/lista_responsiva.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>

namespace korvan {

class AvatarPerfil;
class UserProvider;
class UsuarioDocumentoProvider;
class UsuarioDocumentoRepository;
namespace plataforma {
class SelectorArchivos;
}

// "Mi Perfil": the signed-in user's own data and four personal documents (photo, identity card,
// social-security certificate, signature), which the user adds, replaces and views. Documents
// are read from the local table; a change is stored and queued at once and handed to the push
// engine (UsuarioDocumentoProvider).
class PerfilScreen : public QWidget {
    Q_OBJECT
public:
    struct FilaDocumento {
        enum class Estado { cargando, vacio, presente, ilegible };
        QString tipo;
        QString etiqueta;
        Estado estado = Estado::cargando;
        std::optional<UsuarioDocumentoModel> documento;
        bool operator==(const FilaDocumento& otra) const;
    };
    using Lista = ListaResponsiva<FilaDocumento>;

    // The holders, the repository, the provider and the platform's file selection (from which
    // documents are picked) must outlive the screen.
    PerfilScreen(UserProvider& usuarios, UsuarioDocumentoRepository& repositorio, UsuarioDocumentoProvider& documentos,
                 plataforma::SelectorArchivos& selector, QWidget* padre = nullptr);

    // The documents list ("Carnet", "Seguridad social", "Firma"); none without a signed-in user.
    Lista* lista() const { return _lista; }
    AvatarPerfil* avatar() const { return _avatar; }
    // The document of a type as the screen holds it, and whether it is still loading.
    std::optional<UsuarioDocumentoModel> documento(const QString& tipo) const;
    bool cargando(const QString& tipo) const;

    // Starts the pick of a document of that type (file dialog, read, save and queue); the
    // signature offers the drawing pad too. As tapping its row does.
    void elegir(const QString& tipo) { tocar(tipo); }

private:
    // The flows, tied to the screen as their owner (see utils/tareas.h).
    struct Flujos;
    void cargar();
    void cargarTipo(const QString& tipo);
    void mostrar(const QString& tipo, FilaDocumento::Estado estado, std::optional<UsuarioDocumentoModel> documento);
    void actualizarLista();
    void tocar(const QString& tipo);
    void ver(const UsuarioDocumentoModel& documento);

    QPointer<UserProvider> _usuarios;
    UsuarioDocumentoRepository& _repositorio;
    QPointer<UsuarioDocumentoProvider> _documentos;
    plataforma::SelectorArchivos& _selector;
    QString _usuarioId;
    std::map<QString, FilaDocumento> _filas;
    AvatarPerfil* _avatar = nullptr;
    Lista* _lista = nullptr;
};

// The round photo of the profile: the "FOTO" document's image when its MIME type is an image,
// else a person icon; a turning arc while the photo loads; a camera button with the menu
// "Cambiar foto". A tap on the circle or on that menu entry emits `cambiarFoto`.
class AvatarPerfil : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDiametro = 104;
    explicit AvatarPerfil(QWidget* padre = nullptr);

    void establecer(bool cargando, const std::optional<UsuarioDocumentoModel>& foto);
    bool muestraFoto() const { return !_foto.isNull(); }
    bool cargando() const { return _cargando; }
    QSize sizeHint() const override { return QSize(kDiametro + 8, kDiametro + 8); }

signals:
    void cambiarFoto();

protected:
    void paintEvent(QPaintEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;

private:
    QPixmap _foto;
    bool _cargando = true;
    int _angulo = 0;
    QTimer* _giro;
};

}  // namespace korvan
