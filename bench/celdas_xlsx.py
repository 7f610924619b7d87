# The cells of the first sheet of an .xlsx file, one a line: reference,
# value, number format, font (bold 0/1 and colour), solid fill colour and
# border; before them the number of sheets, and the columns, filter and view
# as they come. Used by the spreadsheet export benchmark to compare two
# workbooks.
import sys, zipfile
import xml.etree.ElementTree as ET
N = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
st = ET.fromstring(z.read('xl/styles.xml'))
fmts = {int(e.get('numFmtId')): e.get('formatCode') for e in st.iter(N + 'numFmt')}
builtin = {0: 'General', 2: '0.00', 3: '#,##0', 4: '#,##0.00', 14: 'mm-dd-yy', 49: '@'}
def fuente(f):
    b = f.find(N + 'b')
    c = f.find(N + 'color')
    return '%d %s' % (b is not None and b.get('val', '1') not in ('0', 'false'), c.get('rgb') if c is not None else '')
def borde(b):
    l = b.find(N + 'left')
    return l.get('style', '') if l is not None else ''
fonts = [fuente(f) for f in st.find(N + 'fonts')]
borders = [borde(b) for b in st.find(N + 'borders')]
fills = []
for f in st.find(N + 'fills'):
    p = f.find(N + 'patternFill')
    c = p.find(N + 'fgColor') if p is not None else None
    fills.append(c.get('rgb') if p is not None and p.get('patternType') == 'solid' and c is not None else '')
xfs = []
for x in st.find(N + 'cellXfs'):
    n = int(x.get('numFmtId', 0))
    xfs.append((fmts.get(n, builtin.get(n, str(n))), fonts[int(x.get('fontId', 0))], fills[int(x.get('fillId', 0))],
                borders[int(x.get('borderId', 0))]))
ss = []
if 'xl/sharedStrings.xml' in names:
    for si in ET.fromstring(z.read('xl/sharedStrings.xml')).iter(N + 'si'):
        ss.append(''.join(t.text or '' for t in si.iter(N + 't')))
out = sys.stdout
sheets = [n for n in names if n.startswith('xl/worksheets/sheet')]
out.write('sheets %d\n' % len(sheets))
for ev, e in ET.iterparse(z.open('xl/worksheets/sheet1.xml')):
    if e.tag == N + 'c':
        t = e.get('t')
        v = e.find(N + 'v')
        if t == 's':
            val = ss[int(v.text)]
        elif t == 'inlineStr':
            val = ''.join(x.text or '' for x in e.iter(N + 't'))
        elif t in ('str', 'b', 'e'):
            val = v.text if v is not None else ''
        else:
            val = repr(float(v.text)) if v is not None else ''
        f = xfs[int(e.get('s', 0))]
        out.write('%s\t%s\t%s\t%s\t%s\t%s\n' % (e.get('r'), val, f[0], f[1], f[2], f[3]))
        e.clear()
    elif e.tag == N + 'row':
        e.clear()
    elif e.tag in (N + 'col', N + 'autoFilter', N + 'sheetView', N + 'pane'):
        out.write('%s %s\n' % (e.tag[len(N):], sorted(e.attrib.items())))
