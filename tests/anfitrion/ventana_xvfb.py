#!/usr/bin/python3
"""Starts korvan_app on a private Xvfb display, checks its main window and closes it.

Usage: ventana_xvfb.py <korvan_app> <korvan_app.ico> [captura.png]
Passes when exactly one top-level window titled "LUXANDRIVO" appears at (10, 10) with
1280 x 720 pixels, carrying the icon file the build drew (every size of it in the window's
_NET_WM_ICON, each bitmap the same picture), and the program exits with code 0 after the window
is closed.
"""
import os
import struct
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


def imagenes_ico(ruta):
    """The images of an icon file: side -> pixels 0xAARRGGBB from the top row down (None for an
    image stored as PNG)."""
    with open(ruta, "rb") as archivo:
        datos = archivo.read()
    _, _, cuenta = struct.unpack_from("<HHH", datos, 0)
    imagenes = {}
    for i in range(cuenta):
        ancho, _, _, _, _, _, _, posicion = struct.unpack_from("<BBBBHHII", datos, 6 + 16 * i)
        lado = ancho or 256
        if datos[posicion:posicion + 8] == b"\x89PNG\r\n\x1a\n":
            imagenes[lado] = None
            continue
        cabecera = struct.unpack_from("<I", datos, posicion)[0]
        filas = [struct.unpack_from("<%dI" % lado, datos, posicion + cabecera + 4 * lado * y) for y in range(lado)]
        imagenes[lado] = [p for fila in reversed(filas) for p in fila]
    return imagenes


def iconos_de_ventana(pantalla, ventana):
    """The window's _NET_WM_ICON: side -> pixels 0xAARRGGBB from the top row down."""
    propiedad = ventana.get_full_property(pantalla.intern_atom("_NET_WM_ICON"), X.AnyPropertyType)
    valores = list(propiedad.value) if propiedad else []
    iconos = {}
    i = 0
    while i + 2 <= len(valores):
        ancho, alto = valores[i], valores[i + 1]
        iconos[(ancho, alto)] = [v & 0xFFFFFFFF for v in valores[i + 2:i + 2 + ancho * alto]]
        i += 2 + ancho * alto
    return iconos


def premultiplicado(pixel):
    alfa = pixel >> 24
    return alfa, [((pixel >> d) & 0xFF) * alfa // 255 for d in (16, 8, 0)]


def revisar_icono(pantalla, ventana, ruta_ico):
    """The same picture: each pixel with the same alpha and its colour, premultiplied by it,
    within 2 (the toolkit keeps its pixmaps premultiplied)."""
    esperadas = imagenes_ico(ruta_ico)
    obtenidas = iconos_de_ventana(pantalla, ventana)
    lados = sorted(esperadas)
    if sorted(obtenidas) != [(lado, lado) for lado in lados]:
        raise SystemExit(f"el icono de la ventana tiene los tamaños {sorted(obtenidas)}, se esperaba {lados}")
    for lado, pixeles in esperadas.items():
        if pixeles is None:
            continue
        for n, (esperado, obtenido) in enumerate(zip(pixeles, obtenidas[(lado, lado)])):
            (a1, c1), (a2, c2) = premultiplicado(esperado), premultiplicado(obtenido)
            if a1 != a2 or max(abs(x - y) for x, y in zip(c1, c2)) > 2:
                raise SystemExit(f"icono de {lado} px: el píxel ({n % lado}, {n // lado}) es {obtenido:08X}, "
                                 f"el archivo dice {esperado:08X}")
    return lados


def cerrar(pantalla, ventana):
    wm_protocols = pantalla.intern_atom("WM_PROTOCOLS")
    wm_delete = pantalla.intern_atom("WM_DELETE_WINDOW")
    evento = protocol.event.ClientMessage(window=ventana, client_type=wm_protocols,
                                          data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
    ventana.send_event(evento)
    pantalla.flush()


def main():
    programa, ruta_ico = sys.argv[1], sys.argv[2]
    captura = sys.argv[3] if len(sys.argv) > 3 else None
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
        lados = revisar_icono(pantalla, ventanas[0], ruta_ico)
        if captura:
            subprocess.run(["import", "-display", nombre_pantalla, "-window", "root", captura], check=False)
        cerrar(pantalla, ventanas[0])
        codigo = app.wait(timeout=30)
        if codigo != 0:
            raise SystemExit(f"korvan_app terminó con código {codigo}")
        print(f"ventana {TITULO} {obtenida}; icono de {lados} px; salida 0")
    finally:
        if app.poll() is None:
            app.kill()
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
