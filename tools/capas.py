#!/usr/bin/env python3
"""Lists the includes of app/ that run up the layers.

The build already refuses an include of a higher layer (each layer sees only the folders of the
layers below it); this check also keeps the order of the folders inside a layer and reports
every offending line at once. Exit code 1 when there is one.

Usage: capas.py [carpeta_app]
"""
import os
import re
import sys

# Layers from the bottom up; inside a layer, folders on a higher step may include lower ones
# (and their own step), never higher ones. A folder not named takes its layer's last step.
CAPAS = [
    ("base", [["utils", "plataforma", ""], ["pdf"]]),
    ("domain", [["certificados", "laboratorio", "reportes"]]),
    ("data", [["database"], ["models"], ["cola"], ["repositories"]]),
    ("network", [["services"]]),
    ("state", [["providers"], ["informes"]]),
    ("engine", [["sync"]]),
    ("ui", [["widgets", ""]]),
    ("features", [["screens"]]),
    ("root", [[""]]),
]


def piso(capa, ruta_en_capa):
    """(layer index, step index) of a file given by its path inside its layer folder."""
    indice = [c for c, _ in CAPAS].index(capa)
    pasos = CAPAS[indice][1]
    carpeta = ruta_en_capa.split("/")[0] if "/" in ruta_en_capa else ""
    for n, paso in enumerate(pasos):
        if carpeta in paso:
            return (indice, n)
    return (indice, len(pasos) - 1)


def main():
    app = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "app"))
    archivos = {}
    for capa, _ in CAPAS:
        raiz = os.path.join(app, capa)
        for carpeta, _, nombres in os.walk(raiz):
            for nombre in nombres:
                if nombre.endswith((".h", ".cpp")):
                    completo = os.path.join(carpeta, nombre)
                    archivos[completo] = (capa, os.path.relpath(completo, raiz))

    def resolver(origen, incluido):
        candidatos = [os.path.join(os.path.dirname(origen), incluido)]
        candidatos += [os.path.join(app, capa, incluido) for capa, _ in CAPAS]
        for candidato in candidatos:
            candidato = os.path.normpath(candidato)
            if candidato in archivos:
                return candidato
        return None

    faltas = []
    for origen, (capa, ruta) in sorted(archivos.items()):
        desde = piso(capa, ruta)
        with open(origen, encoding="utf-8") as f:
            for numero, linea in enumerate(f, 1):
                m = re.match(r'\s*#\s*include\s+"([^"]+)"', linea)
                if not m:
                    continue
                destino = resolver(origen, m.group(1))
                if destino is None:
                    continue
                hacia = piso(*archivos[destino])
                if hacia > desde:
                    faltas.append(f"{os.path.relpath(origen, app)}:{numero}: incluye {os.path.relpath(destino, app)}")
    for falta in faltas:
        print(falta)
    print(f"{len(faltas)} inclusiones hacia arriba")
    return 1 if faltas else 0


if __name__ == "__main__":
    sys.exit(main())
