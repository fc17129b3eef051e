#!/usr/bin/python3
"""Runs a capture program on a private Xvfb display (no window manager, no compositor).

Usage: captura_xvfb.py <programa> [argumentos ...]
The test passes when the program exits with code 0.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "anfitrion"))
from ventana_xvfb import arrancar_xvfb  # noqa: E402


def main():
    xvfb, nombre_pantalla = arrancar_xvfb()
    try:
        entorno = dict(os.environ, DISPLAY=nombre_pantalla, QT_QPA_PLATFORM="xcb")
        resultado = subprocess.run(sys.argv[1:], env=entorno, timeout=120)
        sys.exit(resultado.returncode)
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
