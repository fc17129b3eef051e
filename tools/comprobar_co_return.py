#!/usr/bin/env python3
"""Finds `co_return` statements that hand QCoro an lvalue living outside the coroutine's frame.

QCoro's promise takes a returned lvalue through `return_value(U&&)` and moves from it. Returning
a member, a cache, a capture or anything reached through a reference or a pointer therefore
empties the original: the next call finds it moved-from. The rule this script enforces: the
operand of `co_return` is
  - a temporary (a call, a construction, a literal, an operator expression, `co_await ...`),
  - an explicit `std::move(...)` (the coroutine owns what it gives away), or
  - a name declared by value in the coroutine itself (a local or a by-value parameter), or a
    member or element of one (`local.campo`, `local[i]`, `local.metodo()`).
Anything else (`*algo`, `_miembro`, `this->x`, `p->x`, a reference, a capture, a name from
outside) must be returned as a copy: `co_return QString(*_cache);`.

Usage: comprobar_co_return.py DIRECTORIO... | --autoprueba
Exit code 1 with one line per finding, 0 when there is none.
"""

import pathlib
import re
import sys

PALABRAS_CONTROL = {"if", "for", "while", "switch", "catch"}
NO_TIPOS = {"return", "co_return", "co_await", "co_yield", "case", "throw", "delete", "new", "else", "do",
            "goto", "sizeof", "not", "and", "or"}
CALIFICADORES = re.compile(r"(?:\s*\b(?:mutable|noexcept|const|override|final|constexpr)\b)+\s*$")
TIPO_RETORNO = re.compile(r"->\s*[\w:<>,\s\*&]+$")
LITERAL = re.compile(r"""^(?:[-+]?[0-9][\w.'+-]*|(?:u8|u|U|L)?"[^"]*"|'[^']*'|true|false|nullptr|std::nullopt)$""")
RAIZ = re.compile(r"^(?:::)?(?:this|~?[A-Za-z_]\w*)(?:\s*::\s*~?[A-Za-z_]\w*)*")
PARES = {"(": ")", "[": "]", "{": "}"}


def sin_comentarios_ni_textos(texto):
    """The source with comments and the contents of string and character literals blanked
    (newlines and positions kept)."""
    salida = list(texto)
    i, n = 0, len(texto)

    def blanquear(desde, hasta):
        for k in range(desde, hasta):
            if salida[k] != "\n":
                salida[k] = " "

    while i < n:
        c = texto[i]
        if texto.startswith("//", i):
            fin = texto.find("\n", i)
            fin = n if fin < 0 else fin
            blanquear(i, fin)
            i = fin
        elif texto.startswith("/*", i):
            fin = texto.find("*/", i + 2)
            fin = n if fin < 0 else fin + 2
            blanquear(i, fin)
            i = fin
        elif c == "R" and texto.startswith('"', i + 1) and (i == 0 or not (texto[i - 1].isalnum() or texto[i - 1] == "_")
                                                             or texto[i - 1] in "uUL8"):
            abre = texto.find("(", i + 2)
            delimitador = texto[i + 2:abre]
            fin = texto.find(")" + delimitador + '"', abre)
            fin = n if fin < 0 else fin
            blanquear(abre + 1, fin)
            i = fin + len(delimitador) + 2
        elif c in "\"'":
            if c == "'" and i > 0 and texto[i - 1].isalnum():  # digit separator 1'000
                i += 1
                continue
            k = i + 1
            while k < n and texto[k] != c:
                k += 2 if texto[k] == "\\" else 1
            blanquear(i + 1, min(k, n))
            i = k + 1
        else:
            i += 1
    return "".join(salida)


def cierre(texto, inicio):
    """Index of the bracket closing the one at `inicio` (or len(texto))."""
    abre = texto[inicio]
    cierra = PARES.get(abre, ">" if abre == "<" else None)
    profundidad = 0
    for k in range(inicio, len(texto)):
        if texto[k] == abre:
            profundidad += 1
        elif texto[k] == cierra:
            profundidad -= 1
            if profundidad == 0:
                return k
        elif abre == "<" and texto[k] in ";{}":
            return -1
    return -1


def apertura(texto, fin):
    """Index of the bracket opening the one that closes at `fin`."""
    cierra = texto[fin]
    abre = {")": "(", "]": "[", "}": "{"}[cierra]
    profundidad = 0
    for k in range(fin, -1, -1):
        if texto[k] == cierra:
            profundidad += 1
        elif texto[k] == abre:
            profundidad -= 1
            if profundidad == 0:
                return k
    return -1


def partir_nivel_cero(texto, separador):
    partes, profundidad, desde = [], 0, 0
    for k, c in enumerate(texto):
        if c in "([{":
            profundidad += 1
        elif c in ")]}":
            profundidad -= 1
        elif c == separador and profundidad == 0:
            partes.append(texto[desde:k])
            desde = k + 1
    partes.append(texto[desde:])
    return partes


def operando(texto, desde):
    """The text after `co_return` up to its `;` at depth zero."""
    profundidad = 0
    for k in range(desde, len(texto)):
        c = texto[k]
        if c in "([{":
            profundidad += 1
        elif c in ")]}":
            profundidad -= 1
        elif c == ";" and profundidad == 0:
            return texto[desde:k]
    return texto[desde:]


def sin_parentesis(e):
    e = e.strip()
    while e.startswith("(") and cierre(e, 0) == len(e) - 1:
        e = e[1:-1].strip()
    return e


class Funcion:
    def __init__(self, parametros, cuerpo, capturas):
        self.parametros = parametros
        self.cuerpo = cuerpo
        self.capturas = capturas


def sin_final(patron, texto, ventana=512):
    """`texto` without what `patron` (anchored at the end) matches there, trailing blanks removed.
    Only the last `ventana` characters are searched: qualifiers and a trailing return type are
    short, and a pattern anchored at the end would otherwise be tried from every position of a
    whole file's prefix."""
    corte = max(0, len(texto) - ventana)
    return (texto[:corte] + patron.sub("", texto[corte:])).rstrip()


def funcion_que_contiene(texto, llaves, posicion):
    """The innermost function or lambda whose body holds `posicion`, or None."""
    for abre, cierra in sorted(((a, c) for a, c in llaves if a < posicion < c), reverse=True):
        antes = texto[:abre].rstrip()
        for _ in range(3):
            antes = sin_final(CALIFICADORES, antes)
            antes = sin_final(TIPO_RETORNO, antes)
        if antes.endswith("]"):  # a lambda without parameters
            return Funcion("", texto[abre:posicion], texto[apertura(antes, len(antes) - 1) + 1:len(antes) - 1])
        if not antes.endswith(")"):
            continue  # a block, a class, a namespace or an initializer
        inicio = apertura(antes, len(antes) - 1)
        previo = antes[:inicio].rstrip()
        palabra = re.search(r"(\w+)$", previo)
        if palabra and palabra.group(1) in PALABRAS_CONTROL:
            continue
        capturas = ""
        if previo.endswith("]"):
            capturas = previo[apertura(previo, len(previo) - 1) + 1:-1]
        return Funcion(antes[inicio + 1:-1], texto[abre:posicion], capturas)
    return None


def declaracion(funcion, nombre):
    """'valor', 'referencia' or None: how `nombre` is declared in the function before the return."""
    for parametro in partir_nivel_cero(funcion.parametros, ","):
        parametro = parametro.split("=")[0].strip()
        if re.search(r"\b" + re.escape(nombre) + r"$", parametro):
            return "referencia" if "&" in parametro[: -len(nombre)] else "valor"
    hallada = None
    # Structured bindings: auto [a, b] = ...; auto& [a, b] = ...
    for m in re.finditer(r"\bauto\s*(&{0,2})\s*\[([^\]]*)\]", funcion.cuerpo):
        if nombre in [n.strip() for n in m.group(2).split(",")]:
            hallada = (m.start(), "referencia" if m.group(1) else "valor")
    for m in re.finditer(r"\b" + re.escape(nombre) + r"\b\s*(?=[=;({\[:,)])", funcion.cuerpo):
        antes = funcion.cuerpo[:m.start()].rstrip()
        referencia = False
        while antes.endswith(("&", "*")):
            referencia = referencia or antes.endswith("&")
            antes = antes[:-1].rstrip()
        if antes.endswith("->") or antes.endswith("."):
            continue
        tipo = re.search(r"(\w+)$", antes)
        if not (antes.endswith(">") or (tipo and tipo.group(1) not in NO_TIPOS)):
            continue
        if re.search(r"\bstatic\b[^;{}]*$", antes):
            referencia = True  # a static local outlives the call like a member
        if hallada is None or m.start() > hallada[0]:
            hallada = (m.start(), "referencia" if referencia else "valor")
    return hallada[1] if hallada else None


def motivo(expresion, funcion):
    """Why this operand must be copied, or None when it may be returned as it is."""
    e = sin_parentesis(expresion)
    if not e or e.startswith("co_await") or LITERAL.match(e):
        return None
    ternario = partir_nivel_cero(e, "?")
    if len(ternario) > 1:
        ramas = partir_nivel_cero("?".join(ternario[1:]), ":")
        ramas = [r for r in ramas if r.strip()]
        for rama in ramas[-2:]:
            razon = motivo(rama, funcion)
            if razon:
                return razon
        return None
    if e[0] in "!-~+":
        return None
    if e[0] == "*":
        return "devuelve lo que apunta un puntero, un opcional o una referencia compartida"
    if e[0] == "&":
        return None
    if re.match(r"^std\s*::\s*(?:move|forward)\b", e):
        return None
    raiz = RAIZ.match(e)
    if not raiz:
        return None
    nombre = raiz.group(0).replace(" ", "")
    resto = e[raiz.end():].lstrip()
    if resto.startswith("<"):
        fin = cierre(resto, 0)
        if fin > 0:
            resto = resto[fin + 1:].lstrip()
            if resto[:1] and resto[0] in "({":
                return None  # a construction or a call of a template
    if resto[:1] and resto[0] in "({":
        return None  # a call or a construction: a temporary
    cadena = resto
    while cadena[:1] and cadena[0] in ".[-" and not re.match(r"^-(?!>)", cadena):
        if cadena.startswith("->"):
            return "devuelve algo alcanzado a través de un puntero"
        if cadena[0] == "[" or cadena[0] == "(":
            fin = cierre(cadena, 0)
            cadena = cadena[fin + 1:].lstrip() if fin > 0 else ""
        else:
            m = re.match(r"^\.\s*\w+\s*", cadena)
            if not m:
                break
            cadena = cadena[m.end():]
            if cadena.startswith("("):
                fin = cierre(cadena, 0)
                cadena = cadena[fin + 1:].lstrip() if fin > 0 else ""
    if cadena.strip() and not cadena.lstrip().startswith((".", "[", "->")):
        return None  # an operator expression gives a temporary
    if nombre == "this":
        return "devuelve un miembro del objeto"
    if "::" in nombre:
        return "devuelve un valor de fuera de la corrutina"
    if nombre.startswith("_"):
        return "devuelve un miembro del objeto"
    if funcion is None:
        return "devuelve un nombre que no es de la corrutina"
    forma = declaracion(funcion, nombre)
    if forma == "referencia":
        return "devuelve una referencia o un valor estático"
    if forma is None:
        return "devuelve un miembro, una captura o un nombre de fuera de la corrutina"
    return None


def hallazgos(texto):
    """(line, statement, reason) of every co_return that needs a copy."""
    limpio = sin_comentarios_ni_textos(texto)
    pila, llaves = [], []
    for k, c in enumerate(limpio):
        if c == "{":
            pila.append(k)
        elif c == "}" and pila:
            llaves.append((pila.pop(), k))
    resultado = []
    for m in re.finditer(r"\bco_return\b", limpio):
        expresion = operando(limpio, m.end())
        if not expresion.strip():
            continue
        razon = motivo(expresion, funcion_que_contiene(limpio, llaves, m.start()))
        if razon:
            linea = limpio.count("\n", 0, m.start()) + 1
            resultado.append((linea, "co_return " + " ".join(expresion.split()) + ";", razon))
    return resultado


CASOS = [
    # (fragment, flagged)
    ("QCoro::Task<QString> A::f() { if (_cache) co_return *_cache; co_return {}; }", True),
    ("QCoro::Task<QString> A::f() { co_return _nombre; }", True),
    ("QCoro::Task<QString> A::f() { co_return this->nombre; }", True),
    ("QCoro::Task<QString> A::f() { co_return yo->_nombre; }", True),
    ("QCoro::Task<QString> A::f() { co_return nombre; }", True),
    ("QCoro::Task<QString> A::f() { co_return _cache.value(); }", True),
    ("QCoro::Task<QString> f(const QString& x) { co_return x; }", True),
    ("QCoro::Task<QString> f(Mapa m) { const QString& v = m.valor; co_return v; }", True),
    ("QCoro::Task<E> f() { try { g(); } catch (const E& e) { co_return e; } co_return E(); }", True),
    ("QCoro::Task<Json> f(Json r) { const Json* datos = &r; co_return *datos; }", True),
    ("auto g = [dato]() -> QCoro::Task<Json> { co_return dato; };", True),
    ("auto g = [this]() mutable -> QCoro::Task<Json> { co_return c ? _a : b; };", True),
    ("QCoro::Task<int> f() { static int n = 0; co_return n; }", True),
    ("QCoro::Task<QString> A::f() { co_return QString(*_cache); }", False),
    ("QCoro::Task<QString> A::f() { QString nuevo = g(); _cache = nuevo; co_return nuevo; }", False),
    ("QCoro::Task<V> f(V v) { co_return v; }", False),
    ("QCoro::Task<V> f() { auto r = std::make_shared<V>(); co_return std::move(*r); }", False),
    ("QCoro::Task<bool> f() { co_return !dialogo.isNull(); }", False),
    ("QCoro::Task<bool> f(int a) { co_return a > 3; }", False),
    ("QCoro::Task<X> f() { const Guardado guardado = g(); co_return guardado.documento; }", False),
    ("QCoro::Task<X> f() { co_return co_await std::move(t); }", False),
    ("QCoro::Task<X> f() { co_return std::vector<Json>(a.begin(), a.end()); }", False),
    ("QCoro::Task<X> f() { co_return Json{{\"id\", 1}}; }", False),
    ("QCoro::Task<X> f() { for (const auto& [k, v] : m) { if (k) co_return v; } co_return X(); }", True),
    ("QCoro::Task<X> f() { auto [k, v] = g(); co_return v; }", False),
    ("QCoro::Task<QString> f() { co_return \"texto\"; } // co_return _x;", False),
]


def autoprueba():
    fallos = 0
    for fragmento, esperado in CASOS:
        hallado = bool(hallazgos(fragmento))
        if hallado != esperado:
            fallos += 1
            print(("no detecta: " if esperado else "detecta de más: ") + fragmento)
    print(f"{len(CASOS) - fallos} de {len(CASOS)} casos correctos")
    return 1 if fallos else 0


def main(argumentos):
    if argumentos == ["--autoprueba"]:
        return autoprueba()
    if not argumentos:
        print(__doc__)
        return 2
    total = 0
    for carpeta in argumentos:
        for archivo in sorted(pathlib.Path(carpeta).rglob("*")):
            if archivo.suffix not in (".h", ".cpp") or not archivo.is_file():
                continue
            for linea, sentencia, razon in hallazgos(archivo.read_text(encoding="utf-8")):
                total += 1
                print(f"{archivo}:{linea}: {sentencia} {razon}; devuelva una copia")
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
