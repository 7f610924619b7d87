#!/usr/bin/env python3
"""Draws the two tax-agency logos of the fiscal QR (AFIP.PNG, ARCA.PNG):
a framed band with the agency's initials in a 5x7 block font. Run it in this
folder to write the files again; it needs only the standard library."""
import struct
import zlib

FUENTE = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
}


def png(ancho, alto, pixeles):
    filas = b"".join(b"\x00" + bytes(c for p in fila for c in p) for fila in pixeles)

    def bloque(tipo, datos):
        return struct.pack(">I", len(datos)) + tipo + datos + struct.pack(">I", zlib.crc32(tipo + datos) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + bloque(b"IHDR", struct.pack(">IIBBBBB", ancho, alto, 8, 2, 0, 0, 0))
            + bloque(b"IDAT", zlib.compress(filas, 9)) + bloque(b"IEND", b""))


def logo(texto, color):
    escala, ancho, alto = 4, 128, 48
    blanco = (255, 255, 255)
    pixeles = [[blanco] * ancho for _ in range(alto)]
    for x in range(ancho):
        for y in (0, 1, alto - 2, alto - 1):
            pixeles[y][x] = color
    for y in range(alto):
        for x in (0, 1, ancho - 2, ancho - 1):
            pixeles[y][x] = color
    izquierda = (ancho - len(texto) * 6 * escala + escala) // 2
    arriba = (alto - 7 * escala) // 2
    for i, letra in enumerate(texto):
        for fy, fila in enumerate(FUENTE[letra]):
            for fx, bit in enumerate(fila):
                if bit == "1":
                    for dy in range(escala):
                        for dx in range(escala):
                            pixeles[arriba + fy * escala + dy][izquierda + (i * 6 + fx) * escala + dx] = color
    return png(ancho, alto, pixeles)


if __name__ == "__main__":
    with open("AFIP.PNG", "wb") as f:
        f.write(logo("AFIP", (0, 82, 155)))
    with open("ARCA.PNG", "wb") as f:
        f.write(logo("ARCA", (0, 120, 90)))
