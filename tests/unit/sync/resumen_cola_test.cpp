// What the general synchronisation panel derives from the queue: the state of each operation, the
// counts, the overall status, the groups and the texts, with every secret masked.

#include "sync/resumen_cola.h"
#include "utils/secretos.h"

#include <gtest/gtest.h>

using namespace korvan;

namespace {

// Builds a queue row where only the id, endpoint, attempt count and last error vary. The entity,
// operation, payload and creation time are fixed, and registroId is "r-" followed by the id, so
// each test sets just the fields that decide classification and text.
SyncPendiente filaPanel(const QString& id, const QString& endpoint = QStringLiteral("empresas.php"), std::int64_t intentos = 0,
                        std::optional<QString> error = std::nullopt) {
    SyncPendiente f;
    f.id = id;
    f.entidad = QStringLiteral("Empresa");
    f.registroId = QStringLiteral("r-") + id;
    f.operacion = QStringLiteral("CREAR");
    f.endpoint = endpoint;
    f.payload = QStringLiteral("{}");
    // This fixed creation time is what the detail text "Creada 04/03 09:05" is compared against in
    // GruposEtiquetasYTextosDeLasFilas.
    f.creadoEn = FechaHora::local(2025, 3, 4, 9, 5, 7);
    f.intentos = intentos;
    f.ultimoError = std::move(error);
    return f;
}

// Pairs a new row with a given state. The function-local static counter gives every call a new id
// ("1", "2", …) for as long as the test process runs. Rows never share an id, but the ids depend
// on call order, so no test should assert them.
OperacionPanel op(EstadoOperacionCola estado, const QString& endpoint = QStringLiteral("empresas.php")) {
    static int n = 0;
    return {filaPanel(QString::number(++n), endpoint), estado};
}

}  // namespace

TEST(ResumenCola, ClasificaCadaOperacionPorLaPrimeraReglaQueAplica) {
    using E = EstadoOperacionCola;
    const QString ana = QStringLiteral("ana"), beto = QStringLiteral("beto");
    const QString conflicto = QStringLiteral("CONFLICTO_PERMANENTE: NIT duplicado");
    // deAna names ana as owner and leaves the first field empty; sinDueno leaves both fields
    // empty.
    const MetadatosPendiente deAna{std::nullopt, ana}, sinDueno{std::nullopt, std::nullopt};
    struct Caso {
        const char* nombre;
        SyncPendiente fila;
        std::optional<MetadatosPendiente> meta;  // none: the row is missing from the metadata
        std::optional<QString> activo;
        bool enCurso;
        E esperado;
    };
    // The rows follow the order of precedence. A missing metadata entry or a missing owner gives
    // sinPropietario, even while in course. A known owner with no active user, or with a different
    // active user, gives otroUsuario, even while in course. An own row in course beats a conflict.
    // A conflict text beats a plain error. Otherwise, any attempt or any non-empty error gives
    // error. An empty error with zero attempts stays pendiente, while "HTTP 500" with zero
    // attempts is an error.
    const Caso casos[] = {
        {"sin metadatos", filaPanel("a"), std::nullopt, ana, false, E::sinPropietario},
        {"sin dueño, aun en curso y tras cerrar sesión", filaPanel("a"), sinDueno, std::nullopt, true, E::sinPropietario},
        {"sin usuario activo (tras cerrar sesión)", filaPanel("a"), deAna, std::nullopt, false, E::otroUsuario},
        {"de otro usuario, aunque esté en curso", filaPanel("a"), deAna, beto, true, E::otroUsuario},
        {"propia en curso con conflicto", filaPanel("a", "empresas.php", 3, conflicto), deAna, ana, true, E::enProceso},
        {"conflicto", filaPanel("a", "empresas.php", 1, conflicto), deAna, ana, false, E::conflicto},
        {"nunca intentada", filaPanel("a"), deAna, ana, false, E::pendiente},
        {"un intento sin texto de error", filaPanel("a", "empresas.php", 1), deAna, ana, false, E::error},
        {"error sin intentos contados", filaPanel("a", "empresas.php", 0, QStringLiteral("HTTP 500")), deAna, ana, false, E::error},
        {"error vacío sin intentos", filaPanel("a", "empresas.php", 0, QString()), deAna, ana, false, E::pendiente},
    };
    for (const Caso& c : casos) {
        // Passes a pointer into the optional, or null when the row has no metadata entry; null is
        // the "sin metadatos" case.
        EXPECT_EQ(clasificarOperacion(c.fila, c.meta ? &*c.meta : nullptr, c.activo, c.enCurso), c.esperado) << c.nombre;
    }

    // The whole list keeps its order and asks the registry per row.
    const QHash<QString, MetadatosPendiente> metadatos{{"1", deAna}, {"2", deAna}, {"3", MetadatosPendiente{std::nullopt, beto}}};
    // The predicate marks only row 2 as in course. The expected states, in input order, are
    // therefore pendiente, enProceso, otroUsuario and sinPropietario.
    const auto ops = clasificarCola({filaPanel("1"), filaPanel("2"), filaPanel("3"), filaPanel("4")}, metadatos, ana,
                                    [](const SyncPendiente& f) { return f.id == QLatin1String("2"); });
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].estado, E::pendiente);
    EXPECT_EQ(ops[1].estado, E::enProceso);
    EXPECT_EQ(ops[2].estado, E::otroUsuario);
    EXPECT_EQ(ops[3].estado, E::sinPropietario);
}

TEST(ResumenCola, CuentasYEstadoGeneral) {
    using E = EstadoOperacionCola;
    using G = EstadoGeneralCola;
    struct Caso {
        const char* nombre;
        std::vector<E> estados;
        std::optional<bool> conectado;
        bool sincronizando;
        G estado;
        const char* subtitulo;
    };
    // An empty queue is synchronised, and an unknown network (nullopt) does not count as offline.
    // Rows that belong only to others or to no owner leave the state synchronised. A conflict
    // counts as an error. A running pass shows Sincronizando over an error, but conectado == false
    // overrides everything. An enProceso row counts as the user's own, so the state is pending
    // even when no pass is running.
    const Caso casos[] = {
        {"cola vacía", {}, true, false, G::sincronizado, "Sincronizado · cola vacía"},
        {"red desconocida no es sin conexión", {}, std::nullopt, false, G::sincronizado, "Sincronizado · cola vacía"},
        {"una propia y una de otro", {E::pendiente, E::otroUsuario}, true, false, G::pendiente, "Pendiente · 2 en cola · 0 con error"},
        {"solo de otros y sin dueño", {E::otroUsuario, E::sinPropietario}, true, false, G::sincronizado,
         "Sincronizado · 2 en cola · 0 con error"},
        {"conflicto cuenta como error", {E::conflicto, E::pendiente}, true, false, G::error, "Error · 2 en cola · 1 con error"},
        {"pasada en curso", {E::error}, true, true, G::sincronizando, "Sincronizando · 1 en cola · 1 con error"},
        {"sin conexión manda", {E::error}, false, true, G::sinConexion, "Sin conexión · 1 en cola · 1 con error"},
        {"en proceso es propia", {E::enProceso}, std::nullopt, false, G::pendiente, "Pendiente · 1 en cola · 0 con error"},
    };
    for (const Caso& c : casos) {
        std::vector<OperacionPanel> ops;
        // Each state gets its own new row, so the counts see distinct operations.
        for (E e : c.estados) ops.push_back(op(e));
        const CuentasCola cuentas = contarCola(ops);
        const G estado = estadoGeneralCola(cuentas, c.conectado, c.sincronizando);
        EXPECT_EQ(estado, c.estado) << c.nombre;
        // The subtitle is the general state's label followed by the total and error counts, or by
        // "cola vacía" when the total is 0.
        EXPECT_EQ(subtituloPanelCola(estado, cuentas), QString::fromUtf8(c.subtitulo)) << c.nombre;
    }
    // The eight states give a total of 8, with 2 pending and 1 in process. Error and conflicto
    // both count as errors (2), and there is 1 row of another user and 2 unowned rows. That leaves
    // propias = 8 − 1 − 2 = 5.
    const CuentasCola todas = contarCola({op(E::pendiente), op(E::pendiente), op(E::enProceso), op(E::error), op(E::conflicto),
                                          op(E::otroUsuario), op(E::sinPropietario), op(E::sinPropietario)});
    EXPECT_EQ(std::vector<int>({todas.total, todas.pendientes, todas.enProceso, todas.conError, todas.otroUsuario,
                                todas.sinPropietario, todas.propias}),
              std::vector<int>({8, 2, 1, 2, 1, 2, 5}));
    // The group subtitle lists only the total, pending, in-process and error counts; rows of other
    // users and unowned rows are left out.
    EXPECT_EQ(subtituloGrupoCola(todas), QStringLiteral("8 en cola · 2 pendientes · 1 en proceso · 2 con error"));
}

TEST(ResumenCola, ElMensajeMostradoNuncaLlevaSecretosYSeRecorta) {
    const QString largo = QString(200, u'x');
    // A missing or empty error shows the default text. Leading tags such as "CONFLICTO_PERMANENTE:
    // ", "Exception: " and "ApiException:" are stripped, along with the spaces after them. Secrets
    // are rewritten as name=***. Text longer than 160 characters is cut to 160 and followed by an
    // ellipsis.
    const std::pair<std::optional<QString>, QString> casos[] = {
        {std::nullopt, "Pendiente de enviar"},
        {QString(), "Pendiente de enviar"},
        {"CONFLICTO_PERMANENTE: NIT duplicado", "NIT duplicado"},
        {"Exception: sin conexión", "sin conexión"},
        {"ApiException:   (500) caído", "(500) caído"},
        {"falló con token=abc123 y Password: hunter2", "falló con token=*** y Password=***"},
        {"Contraseña=secreta", "Contraseña=***"},
        {"rechazado KORVAN-ABC-123-XYZ por el servidor", "rechazado *** por el servidor"},
        // Forms the panel must mask too: quoted JSON keys, the session header, longer names.
        {R"(respuesta {"token": "t-1", "ok": false})", R"(respuesta {"token": "***", "ok": false})"},
        {"X-KORVAN-SESSION: 9f8e7d6c5b", "X-KORVAN-SESSION=***"},
        {"X-KORVAN-TOKEN: KORVAN-EMPRESAS-1", "X-KORVAN-TOKEN=***"},
        {"access_token=abcdef", "access_token=***"},
        {largo, QString(160, u'x') + QStringLiteral("…")},
        {QStringLiteral("Exception: ") + largo, QString(160, u'x') + QStringLiteral("…")},
    };
    for (const auto& [entrada, salida] : casos) {
        EXPECT_EQ(mensajeSeguroCola(entrada), salida) << entrada.value_or(QStringLiteral("<none>")).toStdString();
    }
    // A cut never leaves half a character.
    const QString emojis = QString(159, u'a') + QString::fromUtf8("😀😀");
    EXPECT_EQ(mensajeSeguroCola(emojis), QString(159, u'a') + QStringLiteral("…"));
    // The text is masked before it is cut: a session value across the 160th character is hidden
    // whole, not cut into a piece the masking no longer knows.
    const QString sesion = QStringLiteral("f00dfeedcafe1234abcd");
    secretos::registrar(sesion);
    const QString cruzado = mensajeSeguroCola(QString(150, u'x') + u' ' + sesion + QStringLiteral(" fin"));
    // Undoes the registration, so later tests see no registered value.
    secretos::olvidar(sesion);
    EXPECT_EQ(cruzado, QString(150, u'x') + QStringLiteral(" *** fin"));
}

TEST(ResumenCola, GruposEtiquetasYTextosDeLasFilas) {
    using E = EstadoOperacionCola;
    // Groups keep the order in which each endpoint first appears: vehiculos.php with 2 rows, then
    // empresas.php, then otro_modulo.php.
    const auto grupos = agruparPorEndpoint({op(E::pendiente, "vehiculos.php"), op(E::error, "empresas.php"),
                                            op(E::pendiente, "vehiculos.php"), op(E::pendiente, "otro_modulo.php")});
    ASSERT_EQ(grupos.size(), 3u);
    EXPECT_EQ(grupos[0].endpoint, QStringLiteral("vehiculos.php"));
    EXPECT_EQ(grupos[0].operaciones.size(), 2u);
    EXPECT_EQ(grupos[1].endpoint, QStringLiteral("empresas.php"));
    // Known endpoints map to display labels; an unknown one, such as otro_modulo.php, is shown
    // unchanged.
    EXPECT_EQ(etiquetaEndpoint(grupos[0].endpoint), QStringLiteral("Vehículos"));
    EXPECT_EQ(etiquetaEndpoint(QStringLiteral("ubicaciones.php")), QStringLiteral("Sedes"));
    EXPECT_EQ(etiquetaEndpoint(QStringLiteral("solicitudes_ingresos.php")), QStringLiteral("Solicitudes LAB"));
    EXPECT_EQ(etiquetaEndpoint(grupos[2].endpoint), QStringLiteral("otro_modulo.php"));

    // An absent time is shown as a dash.
    EXPECT_EQ(textoHoraCola(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(textoHoraCola(FechaHora::local(2025, 3, 4, 9, 5)), QStringLiteral("04/03 09:05"));
    // The UTC time is shifted five hours back to local time, which crosses into the previous day,
    // month and year.
    EXPECT_EQ(textoHoraCola(FechaHora::utc(2025, 1, 1, 2, 30)), QStringLiteral("31/12 21:30"));  // Bogotá, UTC-5

    // A conflict row with 2 attempts and a password in its error. It is reused below with each
    // state in turn.
    OperacionPanel fila{filaPanel("9", "empresas.php", 2, QStringLiteral("CONFLICTO_PERMANENTE: password=x")), E::conflicto};
    EXPECT_EQ(tituloOperacionCola(fila), QStringLiteral("CREAR · Empresa"));
    // The first line joins the creation time and the attempt count. For a conflict, the tag in the
    // second line is replaced by "Requiere revisión:" and the secret is masked.
    EXPECT_EQ(detalleOperacionCola(fila), QStringLiteral("Creada 04/03 09:05 · 2 intento(s)\nRequiere revisión: password=***"));
    // The rows of other users, unowned rows and rows in process get fixed texts; the error state
    // shows the masked message with its tag stripped.
    const std::pair<E, const char*> estados[] = {
        {E::otroUsuario, "Creada por otro usuario: se enviará cuando él inicie sesión."},
        {E::sinPropietario,
         "Pendiente de identificación: sin dueño registrado. Aislada; no se enviará hasta resolver su propietario."},
        {E::enProceso, "Enviando…"},
        {E::error, "password=***"},
    };
    for (const auto& [estado, texto] : estados) {
        fila.estado = estado;
        EXPECT_EQ(textoEstadoOperacion(fila), QString::fromUtf8(texto));
    }
    // Once the error is cleared, a pending row falls back to the same default text that
    // mensajeSeguroCola gives when there is no error.
    fila.estado = E::pendiente;
    fila.fila.ultimoError.reset();
    EXPECT_EQ(textoEstadoOperacion(fila), QStringLiteral("Pendiente de enviar"));
}
