#pragma once

// One equipment block of the service report form, the option lists its choices are recognised
// against, and the readers that turn what a stored handled instrument keeps as text back into
// the block's selections.

#include "models/equipo_intervenido_model.h"
#include "models/equipo_model.h"
#include "models/evidencia_fotografica_model.h"
#include "models/inventario_model.h"
#include "models/repuesto_utilizado_model.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace korvan {

namespace opciones_informe {
// The activities the block offers, in order (then "Otro").
const QStringList& actividades();
// What a stored work line is recognised against: the activities above, then the older names
// earlier saves wrote ("Suministro de Repuestos", "Ajuste de varible").
const QStringList& trabajosReconocidos();
// The fifteen frequent recommendations, each text exactly as offered (8 and 9 end in blanks).
const QStringList& recomendaciones();
const QStringList& magnitudes();
const QStringList& tiposServicio();
const QStringList& estadosEquipo();
inline const QString otro = QStringLiteral("Otro");
inline const QString otros = QStringLiteral("Otros");
inline const QString operativo = QStringLiteral("Operativo");
}  // namespace opciones_informe

// A photo of a block. It carries its id from the moment it joins the block (a new photo gets the
// "ev" id the photo store will keep), so that a draft keeps its bytes once under that id and a
// repeated save finds the photo an earlier attempt stored.
class FotoInforme {
public:
    explicit FotoInforme(EvidenciaFotograficaModel foto);

    const EvidenciaFotograficaModel& foto() const { return _foto; }
    const QString& id() const { return *_foto.id; }
    // The bytes of a photo whose draft held only its id.
    void ponerBytes(QByteArray bytes) { _foto.foto = std::move(bytes); }

    bool operator==(const FotoInforme& otra) const { return _foto == otra._foto; }

private:
    EvidenciaFotograficaModel _foto;
};

// The parts used on a block by category, each category's parts by stock id with a whole
// quantity; categories and parts keep the order in which they were first set.
class RepuestosBloque {
public:
    struct Parte {
        QString inventarioId;
        std::int64_t cantidad = 0;
        bool operator==(const Parte&) const = default;
    };
    struct Categoria {
        QString nombre;
        std::vector<Parte> partes;
        bool operator==(const Categoria&) const = default;
    };

    const std::vector<Categoria>& categorias() const { return _categorias; }
    bool vacio() const { return _categorias.empty(); }
    // Sets the quantity (a later one replaces an earlier one of the same part and category).
    void establecer(const QString& categoria, const QString& inventarioId, std::int64_t cantidad);
    // An empty category, kept where it is when it exists.
    void agregarCategoria(const QString& categoria);
    std::optional<std::int64_t> cantidad(const QString& categoria, const QString& inventarioId) const;
    // Every category stays, with no part selected.
    void vaciarSelecciones();
    // The part leaves the category (which stays).
    void quitar(const QString& categoria, const QString& inventarioId);

    bool operator==(const RepuestosBloque&) const = default;

private:
    std::vector<Categoria> _categorias;
};

// The catalogue instruments that match a typed serial: places in one shared copy of the
// catalogue, so a search that matches thousands of instruments copies none of them, and a copy
// of the block (a draft's values) shares the list.
class CoincidenciasCatalogo {
public:
    using Catalogo = std::shared_ptr<const std::vector<EquipoModel>>;

    CoincidenciasCatalogo() = default;
    // `filas` point into `*catalogo`, which the list keeps alive.
    CoincidenciasCatalogo(Catalogo catalogo, std::vector<const EquipoModel*> filas);

    class Iterador {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = EquipoModel;
        using difference_type = std::ptrdiff_t;
        using pointer = const EquipoModel*;
        using reference = const EquipoModel&;
        Iterador() = default;
        explicit Iterador(std::vector<const EquipoModel*>::const_iterator i) : _i(i) {}
        reference operator*() const { return **_i; }
        pointer operator->() const { return *_i; }
        Iterador& operator++() {
            ++_i;
            return *this;
        }
        Iterador operator++(int) {
            Iterador previo = *this;
            ++_i;
            return previo;
        }
        bool operator==(const Iterador&) const = default;

    private:
        std::vector<const EquipoModel*>::const_iterator _i{};
    };

    std::size_t size() const { return _filas ? _filas->size() : 0; }
    bool empty() const { return size() == 0; }
    const EquipoModel& operator[](std::size_t i) const { return *(*_filas)[i]; }
    Iterador begin() const { return Iterador(filas().begin()); }
    Iterador end() const { return Iterador(filas().end()); }
    // The matches as places in the catalogue, valid while this list (or a copy) lives.
    const std::vector<const EquipoModel*>& filas() const;
    void clear();
    // The same instruments of the same copy of the catalogue.
    bool operator==(const CoincidenciasCatalogo& otra) const;

private:
    Catalogo _catalogo;
    std::shared_ptr<const std::vector<const EquipoModel*>> _filas;
};

struct BloqueEquipo {
    QString serial{};
    QString serialInterno{};
    QString nombre{};
    QString marca{};
    QString modelo{};
    QString capacidad{};
    QString ubicacion{};
    std::optional<QString> equipoId{};
    // The id the final save reserved for the block's new catalogue instrument before writing it,
    // so that a save repeated after an interruption finds the instrument instead of adding another.
    std::optional<QString> idEquipoNuevo{};
    CoincidenciasCatalogo sugerencias{};  // catalogue matches; never part of a draft
    bool requiereCertificado = false;
    QStringList magnitudes{};
    QString otraMagnitud{};
    QStringList tiposServicio{};
    QString otroTipoServicio{};
    QStringList trabajosSeleccionados{};
    QString otraActividad{};
    QString trabajo{};
    bool utilizaRepuestos = false;
    std::optional<QString> categoriaRepuesto{};
    RepuestosBloque repuestos{};
    std::vector<FotoInforme> fotos{};
    std::optional<QString> estado = opciones_informe::operativo;
    QStringList recomendacionesSeleccionadas{};
    QString recomendaciones{};
    QString observaciones{};
    QString sello{};
    bool agregarOtro = false;

    // The untouched block a new form starts with: no linked instrument and blank serial, name,
    // make and model.
    bool sinUsar() const;
    // The identity of a catalogue instrument: serials, name, make, model, range, its location id
    // and its id; the matches are emptied and nothing else changes.
    void cargarEquipo(const EquipoModel& equipo);
};

// What a stored work text selects: the recognised activities (in their order), "Otro" with the
// text of the first "Otro:" line, and "Otros" with the text after each "Otros:" and every line
// nothing recognises, one per line, in the order met.
struct LecturaTrabajos {
    QStringList seleccionados;
    QString otraActividad;
    QString trabajo;
};
LecturaTrabajos leerTrabajos(const std::optional<QString>& texto);

// What stored recommendation lines select: the frequent recommendations whose trimmed text equals
// a trimmed line (kept as offered), then "Otros" with the text after each "Otros:" and every
// unmatched line, one per line.
struct LecturaRecomendaciones {
    QStringList seleccionadas;
    QString libre;
};
LecturaRecomendaciones leerRecomendaciones(const std::optional<QString>& texto);

// Stored magnitudes (joined with ", "): the standard ones met, in their order, and "Otro" with
// the trimmed text of the first "Otro:" item.
struct LecturaMagnitudes {
    QStringList seleccionadas;
    QString otra;
};
LecturaMagnitudes leerMagnitudes(const std::optional<QString>& texto);

// Stored service types: the items between ", " as they are; none for a missing or blank text.
QStringList leerTiposServicio(const std::optional<QString>& texto);

// A block's parts from the parts used on one handled instrument, in their order: each under its
// stock item's trimmed category with its quantity rounded (halves away from zero), a later one
// of the same item replacing the earlier; parts without a stock item or category are left out.
// `primera` is the first category placed, `alguno` whether there was any part at all.
struct LecturaRepuestos {
    RepuestosBloque repuestos;
    std::optional<QString> primera;
    bool alguno = false;
};
LecturaRepuestos agruparRepuestos(const std::vector<RepuestoUtilizadoModel>& usados, const std::vector<InventarioModel>& inventario);

// The block of a stored handled instrument with its photos and parts.
BloqueEquipo bloqueDesdeIntervenido(const EquipoIntervenidoModel& equipo, std::vector<FotoInforme> fotos,
                                    const LecturaRepuestos& repuestos);

}  // namespace korvan
