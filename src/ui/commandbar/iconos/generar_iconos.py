#!/usr/bin/env python3
"""Draws the command bar's own icon set: one picture per standard item key in
three variants (KEY.png normal, KEY_over.png hovered or active, KEY_dis.png
disabled), 48 x 48 pixels with transparency, and writes iconos.qrc, which
embeds them under :/img_menu/.

Run from this folder: python3 generar_iconos.py. Standard library only: the
shapes are filled on a 4x finer grid and averaged down (anti-aliasing)."""
import math
import struct
import zlib

N = 48
SS = 4
M = N * SS


def png(path, rgba):
    raw = b"".join(b"\x00" + bytes(rgba[y * N * 4:(y + 1) * N * 4]) for y in range(N))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


class Lienzo:
    """Coverage mask on the fine grid; shapes in 48-pixel units."""

    def __init__(self):
        self.m = bytearray(M * M)

    def _scan(self, inside, x0, y0, x1, y1, valor=1):
        for fy in range(max(0, int(y0 * SS)), min(M, int(math.ceil(y1 * SS)))):
            y = (fy + 0.5) / SS
            for fx in range(max(0, int(x0 * SS)), min(M, int(math.ceil(x1 * SS)))):
                if inside((fx + 0.5) / SS, y):
                    self.m[fy * M + fx] = valor

    def rect(self, x0, y0, x1, y1, valor=1):
        self._scan(lambda x, y: True, x0, y0, x1, y1, valor)

    def circle(self, cx, cy, r, valor=1):
        self._scan(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, cx - r, cy - r, cx + r, cy + r, valor)

    def ring(self, cx, cy, r, w, valor=1):
        ri = r - w
        self._scan(lambda x, y: ri * ri <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r, cx - r, cy - r, cx + r, cy + r, valor)

    def poly(self, pts, valor=1):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]

        def inside(x, y):
            c = False
            j = len(pts) - 1
            for i in range(len(pts)):
                (xi, yi), (xj, yj) = pts[i], pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c

        self._scan(inside, min(xs), min(ys), max(xs), max(ys), valor)

    def line(self, x0, y0, x1, y1, w, valor=1):
        dx, dy = x1 - x0, y1 - y0
        l = math.hypot(dx, dy) or 1
        nx, ny = -dy / l * w / 2, dx / l * w / 2
        self.poly([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], valor)
        self.circle(x0, y0, w / 2, valor)
        self.circle(x1, y1, w / 2, valor)

    def frame(self, x0, y0, x1, y1, w, valor=1):
        self.rect(x0, y0, x1, y0 + w, valor)
        self.rect(x0, y1 - w, x1, y1, valor)
        self.rect(x0, y0, x0 + w, y1, valor)
        self.rect(x1 - w, y0, x1, y1, valor)

    def rgba(self, color, acento):
        out = bytearray(N * N * 4)
        for y in range(N):
            for x in range(N):
                n = [0, 0, 0]
                for sy in range(SS):
                    fila = (y * SS + sy) * M + x * SS
                    for sx in range(SS):
                        v = self.m[fila + sx]
                        if v:
                            n[v - 1] += 1
                total = sum(n)
                if not total:
                    continue
                r = (color[0] * n[0] + acento[0] * n[1]) / total
                g = (color[1] * n[0] + acento[1] * n[1]) / total
                b = (color[2] * n[0] + acento[2] * n[1]) / total
                a = 255 * total / (SS * SS)
                o = (y * N + x) * 4
                out[o:o + 4] = bytes((int(r + .5), int(g + .5), int(b + .5), int(a * color[3] / 255 + .5)))
        return out


# Value 1 is the glyph colour, 2 the accent.
def hoja(c):
    c.poly([(10, 5), (30, 5), (38, 13), (38, 43), (10, 43)])
    c.poly([(13, 8), (28, 8), (28, 15), (35, 15), (35, 40), (13, 40)], 0)
    c.poly([(30, 5), (38, 13), (30, 13)])


def nuevo(c):
    hoja(c)
    c.rect(22, 20, 26, 36, 2)
    c.rect(16, 26, 32, 30, 2)


def borrar(c):
    c.rect(9, 10, 39, 14)
    c.rect(19, 5, 29, 10)
    c.rect(21, 8, 27, 10, 0)
    c.poly([(12, 16), (36, 16), (33, 43), (15, 43)])
    c.poly([(15, 19), (33, 19), (31, 40), (17, 40)], 0)
    for x in (20.5, 24, 27.5):
        c.rect(x - 1, 22, x + 1, 37, 2)


def reporte(c):
    hoja(c)
    for i, y in enumerate((19, 25, 31, 36)):
        c.rect(16, y, 32 if i % 2 == 0 else 27, y + 2.4, 2)


def consultar(c):
    c.ring(20, 20, 13, 4)
    c.line(29.5, 29.5, 41, 41, 6)
    c.circle(20, 20, 5, 2)


def planilla(c):
    c.frame(6, 9, 42, 39, 3)
    c.rect(6, 9, 42, 17)
    for x in (18, 30):
        c.rect(x - 1.2, 17, x + 1.2, 39)
    c.rect(6, 26.8, 42, 29.2)
    c.rect(9, 12, 15, 14, 2)


def cancelar(c):
    c.ring(24, 24, 18, 4)
    c.line(17, 17, 31, 31, 5, 2)
    c.line(31, 17, 17, 31, 5, 2)


def grabar(c):
    c.poly([(6, 6), (36, 6), (42, 12), (42, 42), (6, 42)])
    c.rect(13, 6, 33, 17, 0)
    c.rect(26, 8, 31, 15)
    c.rect(11, 24, 37, 42, 0)
    c.rect(14, 28, 34, 31, 2)
    c.rect(14, 34, 34, 37, 2)


def cerrar(c):
    c.frame(7, 7, 41, 41, 3.5)
    c.line(16, 16, 32, 32, 5, 2)
    c.line(32, 16, 16, 32, 5, 2)


def cliente(c):
    c.circle(24, 15, 9)
    c.poly([(8, 43), (10, 33), (16, 27), (32, 27), (38, 33), (40, 43)])
    c.circle(24, 15, 5, 2)


def pedido(c):
    c.rect(10, 8, 38, 43)
    c.rect(13, 13, 35, 40, 0)
    c.rect(17, 5, 31, 11, 2)
    for y in (18, 25, 32):
        c.rect(16, y, 19, y + 3, 2)
        c.rect(22, y, 32, y + 3)


def remito(c):
    c.rect(3, 13, 29, 33)
    c.poly([(29, 19), (38, 19), (45, 26), (45, 33), (29, 33)])
    c.poly([(32, 22), (37, 22), (41, 26), (32, 26)], 0)
    for x in (12, 37):
        c.circle(x, 36, 5)
        c.circle(x, 36, 2.2, 2)


def cajero(c):
    c.poly([(6, 24), (42, 24), (44, 42), (4, 42)])
    c.rect(10, 10, 30, 22)
    c.rect(13, 13, 27, 19, 0)
    c.rect(15, 15, 25, 17, 2)
    c.rect(32, 14, 38, 22)
    for x in (12, 20, 28, 36):
        c.rect(x - 2, 29, x + 2, 32, 0)
        c.rect(x - 2, 35, x + 2, 38, 0)


def unidad(c):
    c.rect(8, 10, 26, 42)
    c.rect(26, 20, 40, 42)
    for y in (14, 21, 28):
        for x in (11, 19):
            c.rect(x, y, x + 4, y + 4, 0)
    for y in (24, 31):
        c.rect(31, y, 35, y + 4, 2)
    c.rect(14, 35, 20, 42, 0)


def importar(c):
    c.rect(6, 30, 10, 42)
    c.rect(38, 30, 42, 42)
    c.rect(6, 38, 42, 42)
    c.rect(21, 5, 27, 22, 2)
    c.poly([(13, 20), (35, 20), (24, 33)], 2)


def procesaria(c):
    def estrella(cx, cy, r, v):
        pts = []
        for i in range(8):
            a = math.pi / 4 * i - math.pi / 2
            rr = r if i % 2 == 0 else r * 0.28
            pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
        c.poly(pts, v)

    estrella(20, 26, 17, 1)
    estrella(36, 11, 8, 2)


def pantalla(c):
    c.frame(4, 7, 44, 35, 3.5)
    c.rect(8, 11, 40, 31, 2)
    c.rect(21, 35, 27, 40)
    c.rect(14, 40, 34, 43)


def impresora(c):
    c.rect(14, 5, 34, 17)
    c.rect(17, 8, 31, 17, 0)
    c.poly([(4, 17), (44, 17), (44, 35), (4, 35)])
    c.rect(14, 28, 34, 44)
    c.rect(17, 31, 31, 41, 0)
    c.rect(19, 34, 29, 36, 2)
    c.circle(38, 22, 2, 2)


def compartir(c):
    c.line(13, 24, 35, 11, 3.5)
    c.line(13, 24, 35, 37, 3.5)
    c.circle(13, 24, 7)
    c.circle(35, 11, 7)
    c.circle(35, 37, 7)
    c.circle(13, 24, 3, 2)
    c.circle(35, 11, 3, 2)
    c.circle(35, 37, 3, 2)


def ajustes(c):
    pts = []
    for i in range(32):
        a = 2 * math.pi * i / 32
        r = 19 if (i // 2) % 2 == 0 else 14
        pts.append((24 + r * math.cos(a + math.pi / 16), 24 + r * math.sin(a + math.pi / 16)))
    c.poly(pts)
    c.circle(24, 24, 7, 0)
    c.ring(24, 24, 7, 2.5, 2)


ICONOS = {
    "NUEVO": nuevo, "BORRAR": borrar, "REPORTE": reporte, "CONSULTAR": consultar,
    "PLANILLA": planilla, "CANCELAR": cancelar, "GRABAR": grabar, "CERRAR": cerrar,
    "CLIENTE": cliente, "PEDIDO": pedido, "REMITO": remito, "CAJERO": cajero,
    "UNIDADNEGOCIO": unidad, "IMPORTAR": importar, "PROCESARIA": procesaria,
    "PANTALLA": pantalla, "IMPRESORA": impresora, "COMPARTIR": compartir, "AJUSTES": ajustes,
}

# (glyph colour with alpha, accent colour)
VARIANTES = {
    "": ((228, 228, 228, 255), (120, 190, 250)),
    "_over": ((255, 255, 255, 255), (255, 200, 60)),
    "_dis": ((150, 150, 150, 170), (150, 150, 150)),
}

if __name__ == "__main__":
    nombres = []
    for clave, dibujo in ICONOS.items():
        c = Lienzo()
        dibujo(c)
        for sufijo, (color, acento) in VARIANTES.items():
            nombre = clave + sufijo + ".png"
            png(nombre, c.rgba(color, acento + (255,)))
            nombres.append(nombre)
    with open("iconos.qrc", "w") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/img_menu">\n')
        for n in nombres:
            f.write("    <file>%s</file>\n" % n)
        f.write("</qresource>\n</RCC>\n")
