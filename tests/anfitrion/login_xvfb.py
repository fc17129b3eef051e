#!/usr/bin/python3
"""The real host program signs in on a private Xvfb display against a loopback stand-in.

Usage: login_xvfb.py <korvan_app_pruebas> <puerto> <carpeta_capturas>

korvan_app_pruebas is korvan_app built with its API base address on http://127.0.0.1:<puerto>.
The stand-in listens on that port. The program runs with a home folder of its own, inside a
private D-Bus session with an unlocked key store. The test passes when the start-up screen gives
way to the login screen, the credentials typed there reach the stand-in, the dashboard appears,
the window keeps the title "LUXANDRIVO" and the program exits with code 0 once the window is
closed. Captures of the three screens are left in <carpeta_capturas> (xvfb_splash.png,
xvfb_login.png, xvfb_dashboard.png).
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from Xlib import X, XK, display
from Xlib.ext import xtest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ventana_xvfb import TITULO, arrancar_xvfb, cerrar, ventanas_con_titulo  # noqa: E402

USUARIO = "tecnico1"
CLAVE = "clave-123"
USUARIO_JSON = {
    "id": "tecnico-001", "nombre": "Andrés Gómez", "usuario": USUARIO, "correo": "andres@example.com",
    "telefono": "3001234567", "rol": "tecnico", "empresa": "Metrología Andina", "cargo": "Técnico de campo",
    "activo": 1, "fecha_actualizacion": "2025-01-01 10:00:00",
}
# Colours drawn only by the dashboard's counter cards (values and icons).
COLORES_TABLERO = [(0x21, 0x96, 0xF3), (0xFF, 0x98, 0x00), (0x4C, 0xAF, 0x50), (0xFF, 0x57, 0x22),
                   (0x3F, 0x51, 0xB5), (0x00, 0x96, 0x88)]
NARANJA_BOTON = (0xF5, 0x82, 0x20)


class ApiSimulada(BaseHTTPRequestHandler):
    peticiones = []

    def log_message(self, *argumentos):
        pass

    def responder(self, estado, cuerpo):
        datos = json.dumps(cuerpo).encode()
        self.send_response(estado)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(datos)))
        self.end_headers()
        self.wfile.write(datos)

    def do_GET(self):
        ruta = urllib.parse.urlparse(self.path).path
        ApiSimulada.peticiones.append(("GET", ruta, {}))
        if ruta == "/app_version.php":
            self.responder(200, {"status": "ok", "data": {"version_minima": "1.0.0", "version_actual": "1.1.2+8"}})
        else:
            self.responder(404, {"status": "error", "message": "no encontrado"})

    def do_POST(self):
        ruta = urllib.parse.urlparse(self.path).path
        largo = int(self.headers.get("Content-Length", "0"))
        campos = dict(urllib.parse.parse_qsl(self.rfile.read(largo).decode(), keep_blank_values=True))
        ApiSimulada.peticiones.append(("POST", ruta, campos))
        if ruta == "/auth_login.php" and campos.get("usuario") == USUARIO and campos.get("password") == CLAVE:
            self.responder(200, {"status": "ok", "data": {"token": "token-xvfb-5c1e9a", "expira_en": "2030-01-01T00:00:00Z",
                                                          "usuario": USUARIO_JSON, "permisos": {}}})
        elif ruta == "/auth_login.php":
            self.responder(401, {"status": "error", "code": "credenciales_invalidas", "message": "credenciales"})
        else:
            self.responder(404, {"status": "error", "message": "no encontrado"})

    @staticmethod
    def pedidas(ruta):
        return [p for p in ApiSimulada.peticiones if p[1] == ruta]


def esperar(condicion, segundos, descripcion, app):
    limite = time.time() + segundos
    while time.time() < limite:
        if app.poll() is not None:
            raise SystemExit(f"korvan_app_pruebas terminó (código {app.returncode}) esperando {descripcion}")
        resultado = condicion()
        if resultado:
            return resultado
        time.sleep(0.1)
    raise SystemExit(f"no se alcanzó: {descripcion}")


def captura(pantalla, ventana):
    """The window's pixels as (width, height, rows of (r, g, b) bytes)."""
    g = ventana.get_geometry()
    imagen = ventana.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF)
    datos = imagen.data if isinstance(imagen.data, bytes) else imagen.data.encode("latin-1")
    filas = []
    for y in range(g.height):
        crudo = datos[y * g.width * 4:(y + 1) * g.width * 4]
        fila = bytearray(g.width * 3)
        fila[0::3], fila[1::3], fila[2::3] = crudo[2::4], crudo[1::4], crudo[0::4]
        filas.append(bytes(fila))
    return g.width, g.height, filas


def guardar_png(ruta, ancho, alto, filas):
    def bloque(tipo, contenido):
        return struct.pack(">I", len(contenido)) + tipo + contenido + struct.pack(">I", zlib.crc32(tipo + contenido))
    crudo = b"".join(b"\x00" + f for f in filas)
    png = b"\x89PNG\r\n\x1a\n" + bloque(b"IHDR", struct.pack(">IIBBBBB", ancho, alto, 8, 2, 0, 0, 0))
    png += bloque(b"IDAT", zlib.compress(crudo, 6)) + bloque(b"IEND", b"")
    with open(ruta, "wb") as archivo:
        archivo.write(png)


def contar(filas, color):
    buscado = bytes(color)
    return sum(f.count(buscado) for f in filas)  # counts aligned or not; colours are distinct enough


def es_login(filas):
    return contar(filas, NARANJA_BOTON) > 5000 and contar(filas, (255, 255, 255)) > 50000


def es_tablero(filas):
    return all(contar(filas, c) > 20 for c in COLORES_TABLERO)


def teclear(pantalla, texto):
    for caracter in texto:
        nombre = {"-": "minus", ".": "period", " ": "space"}.get(caracter, caracter)
        codigo = pantalla.keysym_to_keycode(XK.string_to_keysym(nombre))
        xtest.fake_input(pantalla, X.KeyPress, codigo)
        xtest.fake_input(pantalla, X.KeyRelease, codigo)
        pantalla.sync()
        time.sleep(0.02)


def pulsar_tecla(pantalla, nombre):
    codigo = pantalla.keysym_to_keycode(XK.string_to_keysym(nombre))
    xtest.fake_input(pantalla, X.KeyPress, codigo)
    xtest.fake_input(pantalla, X.KeyRelease, codigo)
    pantalla.sync()


def main():
    programa, puerto, carpeta = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    os.makedirs(carpeta, exist_ok=True)
    servidor = ThreadingHTTPServer(("127.0.0.1", puerto), ApiSimulada)
    threading.Thread(target=servidor.serve_forever, daemon=True).start()
    xvfb, nombre_pantalla = arrancar_xvfb()
    hogar = tempfile.TemporaryDirectory(prefix="korvan-xvfb-")
    entorno = dict(os.environ, DISPLAY=nombre_pantalla, QT_QPA_PLATFORM="xcb", HOME=hogar.name,
                   XDG_DATA_HOME=os.path.join(hogar.name, ".local", "share"))
    llavero = ('eval "$(printf "\\n" | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"; '
               'exec "$0"')
    app = subprocess.Popen(["dbus-run-session", "--", "sh", "-c", llavero, programa], env=entorno,
                           start_new_session=True)
    try:
        pantalla = display.Display(nombre_pantalla)
        ventana = esperar(lambda: (ventanas_con_titulo(pantalla) or [None])[0], 60, "la ventana principal", app)
        time.sleep(0.3)
        ancho, alto, filas = captura(pantalla, ventana)
        guardar_png(os.path.join(carpeta, "xvfb_splash.png"), ancho, alto, filas)
        if ApiSimulada.pedidas("/app_version.php"):
            raise SystemExit("la verificación de versión llegó antes de la pausa del inicio")

        def login_visible():
            _, _, f = captura(pantalla, ventana)
            return f if es_login(f) else None
        filas = esperar(login_visible, 60, "la pantalla de inicio de sesión", app)
        guardar_png(os.path.join(carpeta, "xvfb_login.png"), ancho, alto, filas)
        if not ApiSimulada.pedidas("/app_version.php"):
            raise SystemExit("el login apareció sin verificar la versión")

        # The user name field has the focus; Tab moves to the password field and on.
        ventana.set_input_focus(X.RevertToParent, X.CurrentTime)
        pantalla.sync()
        time.sleep(0.3)
        teclear(pantalla, USUARIO)
        pulsar_tecla(pantalla, "Tab")
        teclear(pantalla, CLAVE)
        # Past "Recordar sesión" to "INICIAR SESIÓN" (Enter in a field does not submit).
        pulsar_tecla(pantalla, "Tab")
        pulsar_tecla(pantalla, "Tab")
        pulsar_tecla(pantalla, "space")

        esperar(lambda: ApiSimulada.pedidas("/auth_login.php"), 60, "la petición de inicio de sesión", app)
        campos = ApiSimulada.pedidas("/auth_login.php")[-1][2]
        if campos.get("usuario") != USUARIO or campos.get("password") != CLAVE:
            raise SystemExit(f"credenciales recibidas: {campos.get('usuario')!r} / {campos.get('password')!r}")

        def tablero_visible():
            _, _, f = captura(pantalla, ventana)
            return f if es_tablero(f) else None
        filas = esperar(tablero_visible, 60, "el tablero", app)
        guardar_png(os.path.join(carpeta, "xvfb_dashboard.png"), ancho, alto, filas)
        if ventana.get_wm_name() != TITULO:
            raise SystemExit(f"la ventana cambió su título a {ventana.get_wm_name()!r}")

        cerrar(pantalla, ventana)
        codigo = app.wait(timeout=30)
        if codigo != 0:
            raise SystemExit(f"korvan_app_pruebas terminó con código {codigo}")
        print(f"inicio, login y tablero en {TITULO}; peticiones: "
              f"{[(m, r) for m, r, _ in ApiSimulada.peticiones]}; salida 0")
    finally:
        if app.poll() is None:
            # The program runs under the D-Bus session started for it: end that whole group.
            os.killpg(app.pid, 9)
            app.wait()
        xvfb.terminate()
        xvfb.wait()
        servidor.shutdown()
        hogar.cleanup()


if __name__ == "__main__":
    main()
