#!/usr/bin/python3
"""Starts korvan_app on a private Xvfb display, checks its main window and closes it.

Usage: ventana_xvfb.py <korvan_app> [captura.png]
Passes when exactly one top-level window titled "LUXANDRIVO" appears at (10, 10) with
1280 x 720 pixels, and the program exits with code 0 after the window is closed.
"""
import os
import subprocess
import sys
import time

from Xlib import X, display, protocol

TITULO = "LUXANDRIVO"
ESPERADO = (10, 10, 1280, 720)


def arrancar_xvfb():
    lectura, escritura = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(escritura), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
        pass_fds=(escritura,), stderr=subprocess.DEVNULL)
    os.close(escritura)
    numero = b""
    while not numero.endswith(b"\n"):
        trozo = os.read(lectura, 16)
        if not trozo:
            raise SystemExit("Xvfb no arrancó")
        numero += trozo
    os.close(lectura)
    return xvfb, ":" + numero.decode().strip()


def ventanas_con_titulo(pantalla):
    raiz = pantalla.screen().root
    halladas = []
    for v in raiz.query_tree().children:
        try:
            atributos = v.get_attributes()
            nombre = v.get_wm_name()
        except Exception:
            continue
        if nombre == TITULO and atributos.map_state == X.IsViewable:
            halladas.append(v)
    return halladas


def geometria(pantalla, ventana):
    g = ventana.get_geometry()
    origen = ventana.translate_coords(pantalla.screen().root, 0, 0)
    return (-origen.x, -origen.y, g.width, g.height)


def cerrar(pantalla, ventana):
    wm_protocols = pantalla.intern_atom("WM_PROTOCOLS")
    wm_delete = pantalla.intern_atom("WM_DELETE_WINDOW")
    evento = protocol.event.ClientMessage(window=ventana, client_type=wm_protocols,
                                          data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
    ventana.send_event(evento)
    pantalla.flush()


def main():
    programa = sys.argv[1]
    captura = sys.argv[2] if len(sys.argv) > 2 else None
    xvfb, nombre_pantalla = arrancar_xvfb()
    entorno = dict(os.environ, DISPLAY=nombre_pantalla, QT_QPA_PLATFORM="xcb")
    app = subprocess.Popen([programa, "uno", "dos"], env=entorno)
    try:
        pantalla = display.Display(nombre_pantalla)
        limite = time.time() + 60
        ventanas = []
        while time.time() < limite and not ventanas:
            if app.poll() is not None:
                raise SystemExit(f"korvan_app terminó antes de mostrar la ventana (código {app.returncode})")
            ventanas = ventanas_con_titulo(pantalla)
            time.sleep(0.1)
        if len(ventanas) != 1:
            raise SystemExit(f"se esperaba una ventana {TITULO}, hay {len(ventanas)}")
        time.sleep(0.5)
        obtenida = geometria(pantalla, ventanas[0])
        if obtenida != ESPERADO:
            raise SystemExit(f"geometría {obtenida}, se esperaba {ESPERADO}")
        if captura:
            subprocess.run(["import", "-display", nombre_pantalla, "-window", "root", captura], check=False)
        cerrar(pantalla, ventanas[0])
        codigo = app.wait(timeout=30)
        if codigo != 0:
            raise SystemExit(f"korvan_app terminó con código {codigo}")
        print(f"ventana {TITULO} {obtenida}; salida 0")
    finally:
        if app.poll() is None:
            app.kill()
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
