#!/usr/bin/env python3
"""Keeps the project's notes true to the tree.

docs/ARCHITECTURE.md is a map: at most LIMITE_LINEAS lines, no benchmark figure in milliseconds
(those live in bench/README.md), and every file or folder it names in backticks or links to
exists. The README.md of every folder under app/, host/, tests/, bench/ and tools/ is held to the
same rule for the paths it names.

A name in backticks counts as a path when it starts with a top folder of the project
(`app/`, `tests/`, ...), or starts with a folder of a layer's include root (`utils/json.h`,
`screens/agenda/`) or, in a README, with a folder beside it, and names a file or a folder, or is a
bare file name with a source ending (`reglas_agenda.*`, `theme.h`). It is looked for from the project's root, from each include root
of app/ and, for a README, from the README's own folder. `*` and `?` are wildcards, `{h,cpp}`
gives alternatives; names holding a blank or `<...>` (placeholders) are not paths.

Usage: comprobar_notas.py [raiz_proyecto] | --autoprueba
Exit code 1 with one line per finding.
"""

import glob
import os
import re
import sys

LIMITE_LINEAS = 400
RAICES = ("app/", "host/", "tests/", "bench/", "tools/", "scripts/", "cmake/", "docs/")
CAPAS = ("base", "domain", "data", "network", "state", "engine", "ui", "features", "root")
TERMINACIONES = (".h", ".cpp", ".py", ".md", ".sh", ".cmake", ".qrc", ".in", ".txt", ".*")
CARPETAS_README = ("app", "host", "tests", "bench", "tools")
CON_BACKTICKS = re.compile(r"`([^`\n]+)`")
ENLACE = re.compile(r"\]\(([^)#\s]+)(?:#[^)]*)?\)")
MILISEGUNDOS = re.compile(r"\b\d+(?:[.,]\d+)?\s*(?:-\s*\d+(?:[.,]\d+)?\s*)?ms\b")


def alternativas(nombre):
    """`a.{h,cpp}` -> [`a.h`, `a.cpp`] (one pair of braces is enough for the notes)."""
    m = re.search(r"\{([^{}]*)\}", nombre)
    if not m:
        return [nombre]
    return [nombre[: m.start()] + parte + nombre[m.end():] for parte in m.group(1).split(",")]


def carpetas_de_capa(raiz):
    """Folder names directly under the include roots of app/ (utils, models, screens, ...)."""
    nombres = set()
    for capa in CAPAS:
        carpeta = os.path.join(raiz, "app", capa)
        if os.path.isdir(carpeta):
            nombres.update(n for n in os.listdir(carpeta) if os.path.isdir(os.path.join(carpeta, n)))
    return nombres


def es_ruta(nombre, carpetas):
    """Whether a name in backticks is meant as a path of the project."""
    return any(_es_ruta(variante, carpetas) for variante in alternativas(nombre))


def _es_ruta(nombre, carpetas):
    if nombre.startswith(".") or " " in nombre or "<" in nombre or "(" in nombre or nombre.startswith(("build/", "/", ":/")):
        return False
    if nombre.startswith(RAICES):
        return True
    if "/" in nombre:
        primero = nombre.split("/")[0]
        return primero in carpetas and (nombre.endswith("/") or nombre.endswith(TERMINACIONES) or "." in nombre.split("/")[-1])
    return re.fullmatch(r"[\w*?.-]+", nombre) is not None and nombre.endswith(TERMINACIONES) and nombre != "*"


def existe(nombre, raiz, carpeta_nota):
    bases = [raiz] + [os.path.join(raiz, "app", capa) for capa in CAPAS]
    if carpeta_nota:
        bases.insert(0, carpeta_nota)
    for variante in alternativas(nombre.rstrip("/")):
        for base in bases:
            if glob.glob(os.path.join(base, glob.escape(variante).replace("[*]", "*").replace("[?]", "?"))):
                return True
    return False


def revisar_nota(ruta, raiz, carpetas, es_mapa):
    faltas = []
    with open(ruta, encoding="utf-8") as f:
        lineas = f.read().splitlines()
    relativa = os.path.relpath(ruta, raiz)
    carpeta_nota = None if es_mapa else os.path.dirname(ruta)
    if carpeta_nota:
        # A README also names paths from its own folder down (`support/marco_prueba.h`).
        carpetas = carpetas | {n for n in os.listdir(carpeta_nota) if os.path.isdir(os.path.join(carpeta_nota, n))}
    if es_mapa and len(lineas) > LIMITE_LINEAS:
        faltas.append(f"{relativa}: {len(lineas)} líneas; el mapa no pasa de {LIMITE_LINEAS}")
    for numero, linea in enumerate(lineas, 1):
        for nombre in CON_BACKTICKS.findall(linea):
            nombre = nombre.strip().strip('"')
            if es_ruta(nombre, carpetas) and not existe(nombre, raiz, carpeta_nota):
                faltas.append(f"{relativa}:{numero}: `{nombre}` no existe")
        for destino in ENLACE.findall(linea):
            if "://" not in destino and not os.path.exists(os.path.join(os.path.dirname(ruta), destino)):
                faltas.append(f"{relativa}:{numero}: el enlace {destino} no lleva a nada")
        if es_mapa and MILISEGUNDOS.search(CON_BACKTICKS.sub("", linea)):
            faltas.append(f"{relativa}:{numero}: cifra en milisegundos (va en bench/README.md)")
    return faltas


def notas_de(raiz):
    notas = [os.path.join(raiz, "docs", "ARCHITECTURE.md")]
    for carpeta in CARPETAS_README:
        for actual, subcarpetas, archivos in os.walk(os.path.join(raiz, carpeta)):
            subcarpetas.sort()
            if "README.md" in archivos:
                notas.append(os.path.join(actual, "README.md"))
    return notas


def revisar(raiz):
    carpetas = carpetas_de_capa(raiz)
    faltas = []
    for n, nota in enumerate(notas_de(raiz)):
        faltas += revisar_nota(nota, raiz, carpetas, es_mapa=(n == 0))
    return faltas


def autoprueba():
    import tempfile

    casos = {
        "`app/base/utils/json.h` y `utils/json.h`, `utils/json.*`": 0,
        "`json.*` (the map names a file from the root or an include root)": 1,
        "`app/base/utils/no_existe.h`": 1,
        "`utils/` y `screens/agenda/`": 0,
        "`screens/no_hay/`": 1,
        "`utils/otro.{h,cpp}` falta; `utils/json.{h,cpp}` no": 1,
        "`certificados/carga_inicial`, `<grupo>/base`, `korvan.sync`, `build/x.h`": 0,
        "`tools/nada.py`": 1,
        "una pasada de 12 ms": 1,
        "entre 3-4,5 ms": 1,
        "`pausa_max_ms` y 2 s": 0,
        "[nota](../app/base/utils/json.h), [web](https://example.com)": 0,
        "[nota](../app/base/utils/README.md)": 1,
    }
    fallos = 0
    with tempfile.TemporaryDirectory() as raiz:
        for carpeta in ("app/base/utils", "app/features/screens/agenda", "docs", "tools"):
            os.makedirs(os.path.join(raiz, carpeta))
        for archivo in ("app/base/utils/json.h", "app/base/utils/json.cpp"):
            open(os.path.join(raiz, archivo), "w").close()
        for texto, esperadas in casos.items():
            with open(os.path.join(raiz, "docs", "ARCHITECTURE.md"), "w", encoding="utf-8") as f:
                f.write(texto + "\n")
            halladas = revisar(raiz)
            if len(halladas) != esperadas:
                fallos += 1
                print(f"{texto!r}: {len(halladas)} faltas, se esperaban {esperadas}: {halladas}")
        with open(os.path.join(raiz, "docs", "ARCHITECTURE.md"), "w", encoding="utf-8") as f:
            f.write("línea\n" * (LIMITE_LINEAS + 1))
        if len(revisar(raiz)) != 1:
            fallos += 1
            print("no detecta un mapa demasiado largo")
        with open(os.path.join(raiz, "docs", "ARCHITECTURE.md"), "w", encoding="utf-8") as f:
            f.write("nada\n")
        with open(os.path.join(raiz, "app", "base", "utils", "README.md"), "w", encoding="utf-8") as f:
            f.write("`json.h` de aquí, `utils/json.cpp`, `falta.h`, `.qrc`, y 12 ms se permiten en un README\n")
        if len(revisar(raiz)) != 1:
            fallos += 1
            print("un README: se esperaba solo `falta.h`", revisar(raiz))
    print(f"{len(casos) + 2 - fallos} de {len(casos) + 2} casos correctos")
    return 1 if fallos else 0


def main(argumentos):
    if argumentos == ["--autoprueba"]:
        return autoprueba()
    raiz = os.path.abspath(argumentos[0] if argumentos else os.path.join(os.path.dirname(__file__), ".."))
    faltas = revisar(raiz)
    for falta in faltas:
        print(falta)
    print(f"{len(faltas)} faltas en las notas")
    return 1 if faltas else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
