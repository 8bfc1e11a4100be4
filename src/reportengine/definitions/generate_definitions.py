#!/usr/bin/python3
"""Writes the report definitions of resources/RPTS_CORVAXIS.

Every report name the ranking can ask for gets one small file that names
its template (plantillas/<base>.json) and the variations its name carries:
"Mes" (monthly statistics), "RD"/"PreRM" (daily summary), "RM"/"PreDM"
(monthly summary), the ranking criterion (Costos, Ventas, Utilidad,
PorcUtilidad), the order ("Asc" ascending, "_desc_" descending) and "Pre"
(the price list join).

The names are the lines of report_file_names.txt beside this script. A
name's base is the template of plantillas/ its name starts with (the longest
one whose rest is made of the variations above), so a new ranking kind is
its lines in the list and its template.

Run: /usr/bin/python3 generate_definitions.py [NAMES_FILE OUT_DIR]
(by default the list beside this script and resources/RPTS_CORVAXIS).
"""
import json
import os
import re
import sys

# The variations a name carries after its base, in this order.
VARIATIONS = re.compile(r'^(Mes)?(RM|RD)?(Costos|Ventas|Utilidad|PorcUtilidad)?(Asc|_desc_)?(PreRM|PreDM|Pre)?$',
                        re.IGNORECASE)

SORT = {'costos': 'c1h', 'ventas': 'c2h', 'utilidad': 'uh', 'porcutilidad': 'ph'}

# What each sort column is called in the heading's "por ..." (a formula):
# the value columns by the titles the request gives them.
SORT_CAPTION = {'cnth': "'Cantidad'", 'st': "'Total'", 'c1h': '{@TCol1}', 'c2h': '{@TCol2}',
                'uh': "'Utilidad'", 'ph': "'% Utilidad'"}


HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(HERE, '..', '..', '..', 'resources', 'RPTS_CORVAXIS')
TEMPLATES = os.path.join(RESOURCES, 'plantillas')
NAMES = os.path.join(HERE, 'report_file_names.txt')


def template_names():
    """The bases a name may start with: the templates, longest first (so
    "CorvaxComparativoNivel" is tried before "CorvaxComparativo")."""
    bases = [f[:-5] for f in os.listdir(TEMPLATES) if f.endswith('.json')]
    return sorted(bases, key=lambda b: (-len(b), b.lower()))


def split_name(name, bases):
    """(base, mes, summary, criterion, order, pre) of a name, or None."""
    for base in bases:
        if name.lower().startswith(base.lower()):
            m = VARIATIONS.match(name[len(base):])
            if m:
                return (base,) + m.groups()
    return None


def template_value(base, key, default=None):
    """A key of a template, following its includes (a template's own keys
    replace those of the file it includes)."""
    path = os.path.join(TEMPLATES, base + '.json')
    while True:
        with open(path, encoding='utf-8') as f:
            t = json.load(f)
        if key in t:
            return t[key]
        if 'include' not in t:
            return default
        path = os.path.join(os.path.dirname(path), t['include'])


def template_charts(base):
    """The charts of a template, following its includes."""
    return template_value(base, 'charts', [])


def quantity_column(base):
    """The column an order without a criterion sorts by: the template's own
    sort, else the quantity total ("cnth"), else the row total ("st") of a
    template without quantities."""
    sort = template_value(base, 'sort')
    if sort:
        return sort['column']
    ids = [c.get('id') for c in template_value(base, 'columns', [])]
    return 'cnth' if 'cnth' in ids or 'st' not in ids else 'st'


def definition(name, bases):
    parts = split_name(name, bases)
    if not parts:
        raise SystemExit('nombre no reconocido: ' + name)
    base, mes, summary, criterion, order, pre = parts
    d = {'include': 'plantillas/%s.json' % base}
    formulas = {}
    monthly = bool(mes) or (pre or '').lower() == 'predm' or (summary or '').lower() == 'rm'
    # A template with a row filter of its own (the comparatives, over their
    # three periods) keeps it; the others read the daily or monthly rows.
    if template_value(base, 'where') is None:
        d['where'] = "{VT_Corvax.TIPOREG} = '%s'" % ('M' if monthly else 'D')
    if (summary or '').lower() == 'rd' or (pre or '').lower() == 'prerm':
        formulas['ResumenMensual'] = '1'
        formulas['RESUMIDO'] = '1'
    if (summary or '').lower() == 'rm' or (pre or '').lower() == 'predm':
        formulas['DetalleMensual'] = '1'
        formulas['RESUMIDO'] = '1'
    if formulas:
        d['formulas'] = formulas
    column = SORT.get((criterion or '').lower())
    # A ranking (a template sorted of its own) and any ordered name sort.
    if column is None and (order or template_value(base, 'sort')):
        column = quantity_column(base)
    if column:
        descending = (order or '').lower() != 'asc'
        d['sort'] = {'column': column, 'descending': descending}
        # The heading says what the groups are sorted by, and in which order.
        formulas['Orden'] = "'por ' & Trim(%s) & '%s'" % (
            SORT_CAPTION.get(column, "'%s'" % column), ', de mayor a menor' if descending else ', de menor a mayor')
        d['formulas'] = formulas
        # A ranking's charts plot its own criterion.
        charts = template_charts(base)
        if charts:
            d['charts'] = [dict(c, column=column) for c in charts]
    if pre:
        d['extraJoins'] = [{'alias': 'V_MA_PRECIOS', 'kind': 'left',
                            'on': [['VT_Corvax.IDARTICULO', 'IdArticulo']]}]
    return d


def main():
    if len(sys.argv) not in (1, 3):
        raise SystemExit('uso: generate_definitions.py [NAMES_FILE OUT_DIR]')
    names_file, out_dir = (sys.argv[1], sys.argv[2]) if len(sys.argv) == 3 else (NAMES, RESOURCES)
    bases = template_names()
    seen = {}
    with open(names_file, encoding='utf-8') as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            file_name = os.path.basename(line.replace('\\', '/'))
            stem = file_name[:-4] if file_name.upper().endswith('.RPT') else file_name
            key = file_name.lower()
            if key in seen:
                continue
            seen[key] = True
            with open(os.path.join(out_dir, file_name), 'w', encoding='utf-8') as out:
                json.dump(definition(stem, bases), out, ensure_ascii=False, indent=1)
                out.write('\n')


if __name__ == '__main__':
    main()
