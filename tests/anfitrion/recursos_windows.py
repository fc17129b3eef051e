#!/usr/bin/env python3
"""Reads korvan_app's compiled resources (the .res file MinGW's resource compiler made of its
resource script) and checks what Windows and the update's installer script read of them:

- the version resource: the fixed file and product versions, and the texts "FileVersion" and
  "ProductVersion" of its one translation (Spanish (Colombia), Unicode), both the application's
  version;
- icon group 101: seven 32-bit images of 16, 24, 32, 48, 64, 128 and 256 pixels, each an icon
  resource of its own whose image has that size;
- the manifest: "asInvoker" without UI access, "PerMonitorV2", Windows 10 among the supported
  systems.

    recursos_windows.py <korvan_app.res> <version>
"""

import re
import struct
import sys
import xml.etree.ElementTree as ET

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
LADOS = [16, 24, 32, 48, 64, 128, 256]
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
fallos = []


def comprobar(condicion, texto):
    print(("bien: " if condicion else "MAL: ") + texto)
    if not condicion:
        fallos.append(texto)
    return condicion


def alinear(posicion):
    return (posicion + 3) & ~3


def identificador(datos, posicion):
    """A type or name of a resource header: an ordinal (0xFFFF, number) or a UTF-16 text."""
    (primero,) = struct.unpack_from("<H", datos, posicion)
    if primero == 0xFFFF:
        return struct.unpack_from("<H", datos, posicion + 2)[0], posicion + 4
    fin = posicion
    while struct.unpack_from("<H", datos, fin)[0] != 0:
        fin += 2
    return datos[posicion:fin].decode("utf-16-le"), fin + 2


def recursos(datos):
    """Every resource of a .res file: (type, name, language) -> bytes."""
    tabla = {}
    posicion = 0
    while posicion + 8 <= len(datos):
        tamano, cabecera = struct.unpack_from("<II", datos, posicion)
        tipo, siguiente = identificador(datos, posicion + 8)
        nombre, siguiente = identificador(datos, siguiente)
        siguiente = alinear(siguiente)
        (idioma,) = struct.unpack_from("<H", datos, siguiente + 6)
        inicio = posicion + cabecera
        if tamano or tipo:
            tabla[(tipo, nombre, idioma)] = datos[inicio:inicio + tamano]
        posicion = alinear(inicio + tamano)
    return tabla


def de_tipo(tabla, tipo):
    return {nombre: valor for (t, nombre, _), valor in tabla.items() if t == tipo}


def nodo_version(datos, posicion):
    """One node of a version resource: (key, value, children)."""
    largo, largo_valor, tipo = struct.unpack_from("<HHH", datos, posicion)
    fin_clave = posicion + 6
    while struct.unpack_from("<H", datos, fin_clave)[0] != 0:
        fin_clave += 2
    clave = datos[posicion + 6:fin_clave].decode("utf-16-le")
    valor_inicio = alinear(fin_clave + 2)
    if tipo == 1:  # text, its length in characters with the final NUL
        valor = datos[valor_inicio:valor_inicio + 2 * largo_valor].decode("utf-16-le").rstrip("\0")
        valor_fin = valor_inicio + 2 * largo_valor
    else:
        valor = datos[valor_inicio:valor_inicio + largo_valor]
        valor_fin = valor_inicio + largo_valor
    hijos = []
    hijo = alinear(valor_fin)
    while hijo < posicion + largo:
        h = nodo_version(datos, hijo)
        hijos.append(h[:3])
        hijo = alinear(h[3])
    return clave, valor, hijos, posicion + largo


def revisar_version(tabla, version):
    versiones = de_tipo(tabla, RT_VERSION)
    if not comprobar(list(versiones) == [1], "un recurso de versión (1)"):
        return
    clave, fija, hijos, _ = nodo_version(versiones[1], 0)
    comprobar(clave == "VS_VERSION_INFO", "la versión empieza por VS_VERSION_INFO")
    firma, _, arch_ms, arch_ls, prod_ms, prod_ls = struct.unpack_from("<IIIIII", fija, 0)
    numeros = [int(n) for n in re.split(r"[.+]", version)] + [0]
    esperado_ms = (numeros[0] << 16) | numeros[1]
    esperado_ls = (numeros[2] << 16) | numeros[3]
    comprobar(firma == 0xFEEF04BD, "VS_FIXEDFILEINFO con su firma")
    comprobar((arch_ms, arch_ls) == (esperado_ms, esperado_ls), "versión fija del archivo %d,%d,%d,%d" % tuple(numeros[:4]))
    comprobar((prod_ms, prod_ls) == (esperado_ms, esperado_ls), "versión fija del producto %d,%d,%d,%d" % tuple(numeros[:4]))

    textos = {}
    traducciones = []
    for nombre, _, bloques in hijos:
        if nombre == "StringFileInfo":
            for idioma, _, valores in bloques:
                textos[idioma] = {k: v for k, v, _ in valores}
        elif nombre == "VarFileInfo":
            for k, v, _ in bloques:
                if k == "Translation":
                    traducciones += [struct.unpack_from("<HH", v, i) for i in range(0, len(v), 4)]
    comprobar(traducciones == [(0x240A, 1200)], "una traducción: español (Colombia), Unicode")
    bloque = textos.get("240A04B0", {})
    comprobar(list(textos) == ["240A04B0"], "los textos en el bloque de esa traducción")
    comprobar(bloque.get("FileVersion") == version, 'FileVersion "%s" (es "%s")' % (version, bloque.get("FileVersion")))
    comprobar(bloque.get("ProductVersion") == version,
              'ProductVersion "%s" (es "%s")' % (version, bloque.get("ProductVersion")))
    comprobar(bloque.get("OriginalFilename") == "korvan_app.exe", "OriginalFilename korvan_app.exe")


def lado_de_imagen(datos):
    if datos[:8] == b"\x89PNG\r\n\x1a\n":
        ancho, alto = struct.unpack_from(">II", datos, 16)
        profundidad, color = datos[24], datos[25]
        return ancho, alto, 32 if (profundidad, color) == (8, 6) else 0
    _, ancho, alto, _, bits = struct.unpack_from("<IiiHH", datos, 0)
    return ancho, alto // 2, bits


def revisar_iconos(tabla):
    grupos = de_tipo(tabla, RT_GROUP_ICON)
    iconos = de_tipo(tabla, RT_ICON)
    if not comprobar(list(grupos) == [101], "un grupo de iconos, el 101 (hay %s)" % list(grupos)):
        return
    grupo = grupos[101]
    reservado, tipo, cuenta = struct.unpack_from("<HHH", grupo, 0)
    comprobar((reservado, tipo) == (0, 1), "el grupo es de iconos")
    lados = []
    for i in range(cuenta):
        ancho, alto, colores, _, planos, bits, tamano, ident = struct.unpack_from("<BBBBHHIH", grupo, 6 + 14 * i)
        lado = ancho or 256
        lados.append(lado)
        comprobar(alto == ancho and planos == 1 and bits == 32 and colores == 0, "imagen de %d px: cuadrada, 32 bits" % lado)
        imagen = iconos.get(ident)
        if comprobar(imagen is not None and len(imagen) == tamano, "la imagen de %d px está entre los iconos (%s)" % (lado, ident)):
            comprobar(lado_de_imagen(imagen) == (lado, lado, 32), "la imagen de %d px lo mide y tiene 32 bits" % lado)
    comprobar(lados == LADOS, "los siete tamaños %s (son %s)" % (LADOS, lados))


def revisar_manifiesto(tabla):
    manifiestos = de_tipo(tabla, RT_MANIFEST)
    if not comprobar(list(manifiestos) == [1], "un manifiesto (1)"):
        return
    raiz = ET.fromstring(manifiestos[1])
    nivel = [e for e in raiz.iter() if e.tag.endswith("}requestedExecutionLevel")]
    comprobar(len(nivel) == 1 and nivel[0].get("level") == "asInvoker" and nivel[0].get("uiAccess") == "false",
              'requestedExecutionLevel "asInvoker" sin acceso a la interfaz')
    dpi = [e.text for e in raiz.iter() if e.tag.endswith("}dpiAwareness")]
    comprobar(dpi == ["PerMonitorV2"], 'dpiAwareness "PerMonitorV2"')
    sistemas = [e.get("Id") for e in raiz.iter() if e.tag.endswith("}supportedOS")]
    comprobar(WINDOWS_10 in sistemas, "Windows 10 entre los sistemas declarados")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    with open(sys.argv[1], "rb") as archivo:
        tabla = recursos(archivo.read())
    revisar_version(tabla, sys.argv[2])
    revisar_iconos(tabla)
    revisar_manifiesto(tabla)
    print("%d failed" % len(fallos) if fallos else "todos los recursos están bien")
    return 1 if fallos else 0


if __name__ == "__main__":
    sys.exit(main())
