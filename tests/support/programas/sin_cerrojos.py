#!/usr/bin/python3
# A folder on a file system that keeps no locks, as some network shares
# mounted without them: every flock on it fails (ENOLCK). A passthrough of
# the folder `origen`, mounted at `punto` through FUSE (fusepy on libfuse 2),
# in the foreground until it is unmounted.
#
#   sin_cerrojos.py ORIGEN PUNTO
import ctypes
import errno
import os
import sys

import fusepy

# fusepy's table of operations stops at ioctl; libfuse 2.9 has four more,
# flock among them. A file system that sets flock gets every flock call (the
# kernel forwards them instead of keeping the locks itself).
_campos = list(fusepy.fuse_operations._fields_) + [
    ('poll', ctypes.c_voidp),
    ('write_buf', ctypes.c_voidp),
    ('read_buf', ctypes.c_voidp),
    ('flock', ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_char_p,
                               ctypes.POINTER(fusepy.fuse_file_info), ctypes.c_int)),
    ('fallocate', ctypes.c_voidp),
]


class _Operaciones(ctypes.Structure):
    _fields_ = _campos


fusepy.fuse_operations = _Operaciones


class _Fuse(fusepy.FUSE):
    def flock(self, path, fip, op):
        return self.operations('flock', path, fip, op)


class Paso(fusepy.Operations):
    def __init__(self, origen):
        self.origen = origen

    def _r(self, ruta):
        return os.path.join(self.origen, ruta.lstrip('/'))

    def getattr(self, ruta, fh=None):
        st = os.lstat(self._r(ruta)) if fh is None else os.fstat(fh)
        return {k: getattr(st, k) for k in ('st_mode', 'st_nlink', 'st_uid', 'st_gid', 'st_size',
                                            'st_atime', 'st_mtime', 'st_ctime')}

    def readdir(self, ruta, fh):
        return ['.', '..'] + os.listdir(self._r(ruta))

    def access(self, ruta, modo):
        if not os.access(self._r(ruta), modo):
            raise fusepy.FuseOSError(errno.EACCES)

    def chmod(self, ruta, modo):
        os.chmod(self._r(ruta), modo)

    def chown(self, ruta, uid, gid):
        os.chown(self._r(ruta), uid, gid)

    def readlink(self, ruta):
        return os.readlink(self._r(ruta))

    def mkdir(self, ruta, modo):
        os.mkdir(self._r(ruta), modo)

    def rmdir(self, ruta):
        os.rmdir(self._r(ruta))

    def unlink(self, ruta):
        os.unlink(self._r(ruta))

    def symlink(self, ruta, destino):
        os.symlink(destino, self._r(ruta))

    def rename(self, de, a):
        os.rename(self._r(de), self._r(a))

    def link(self, ruta, destino):
        os.link(self._r(destino), self._r(ruta))

    def utimens(self, ruta, veces=None):
        os.utime(self._r(ruta), veces)

    def statfs(self, ruta):
        s = os.statvfs(self._r(ruta))
        return {k: getattr(s, k) for k in ('f_bavail', 'f_bfree', 'f_blocks', 'f_bsize', 'f_favail',
                                           'f_ffree', 'f_files', 'f_flag', 'f_frsize', 'f_namemax')}

    def open(self, ruta, flags):
        return os.open(self._r(ruta), flags)

    def create(self, ruta, modo, fi=None):
        return os.open(self._r(ruta), os.O_WRONLY | os.O_CREAT | os.O_EXCL, modo)

    def read(self, ruta, largo, desde, fh):
        return os.pread(fh, largo, desde)

    def write(self, ruta, datos, desde, fh):
        return os.pwrite(fh, datos, desde)

    def truncate(self, ruta, largo, fh=None):
        if fh is None:
            os.truncate(self._r(ruta), largo)
        else:
            os.ftruncate(fh, largo)

    def flush(self, ruta, fh):
        return 0

    def release(self, ruta, fh):
        os.close(fh)

    def fsync(self, ruta, solo_datos, fh):
        os.fsync(fh)

    def flock(self, ruta, fip, op):
        raise fusepy.FuseOSError(errno.ENOLCK)


if __name__ == '__main__':
    _Fuse(Paso(sys.argv[1]), sys.argv[2], foreground=True, nothreads=True, allow_other=True)
