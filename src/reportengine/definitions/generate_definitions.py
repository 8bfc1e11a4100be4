#!/usr/bin/python3
"""Writes the report definitions of resources/RPTS_CORVAXIS.

Every report name the ranking can ask for gets one small file that names
its template (plantillas/<base>.json) and the variations its name carries:
"Mes" (monthly statistics), "RD"/"PreRM" (daily summary), "RM"/"PreDM"
(monthly summary), the ranking criterion (Costos, Ventas, Utilidad,
PorcUtilidad), the order ("Asc" ascending, "_desc_" descending) and "Pre"
(the price list join). Run: /usr/bin/python3 generate_definitions.py NAMES_FILE OUT_DIR
"""
import json
import os
import re
import sys

NAME = re.compile(r'^(CorvaxComparativoNivel|CorvaxComparativo|CorvaxFamiliaNIVELTotalizado|CorvaxFamiliaNIVEL|'
                  r'CorvaxAnalisisRentabilidad|CorvaxCategoria|CorvaxReal|CorvaxG)(Mes)?(RM|RD)?'
                  r'(Costos|Ventas|Utilidad|PorcUtilidad)?(Asc|_desc_)?(PreRM|PreDM|Pre)?$', re.IGNORECASE)

SORT = {'costos': 'c1h', 'ventas': 'c2h', 'utilidad': 'uh', 'porcutilidad': 'ph'}


TEMPLATES = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'resources', 'RPTS_CORVAXIS',
                         'plantillas')


def template_charts(base):
    """The charts of a template, following its includes."""
    path = os.path.join(TEMPLATES, base + '.json')
    while True:
        with open(path, encoding='utf-8') as f:
            t = json.load(f)
        if 'charts' in t:
            return t['charts']
        if 'include' not in t:
            return []
        path = os.path.join(os.path.dirname(path), t['include'])


def definition(name):
    m = NAME.match(name)
    if not m:
        raise SystemExit('nombre no reconocido: ' + name)
    base, mes, summary, criterion, order, pre = m.groups()
    d = {'include': 'plantillas/%s.json' % base}
    formulas = {}
    monthly = bool(mes) or (pre or '').lower() == 'predm' or (summary or '').lower() == 'rm'
    if not base.startswith('CorvaxComparativo'):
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
    if column is None and (order or base == 'CorvaxReal'):
        column = 'st' if base == 'CorvaxAnalisisRentabilidad' else 'cnth'
    if column:
        d['sort'] = {'column': column, 'descending': (order or '').lower() != 'asc'}
        # A ranking's charts plot its own criterion.
        charts = template_charts(base)
        if charts:
            d['charts'] = [dict(c, column=column) for c in charts]
    if pre:
        d['extraJoins'] = [{'alias': 'V_MA_PRECIOS', 'kind': 'left',
                            'on': [['VT_Corvax.IDARTICULO', 'IdArticulo']]}]
    return d


def main():
    names_file, out_dir = sys.argv[1], sys.argv[2]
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
                json.dump(definition(stem), out, ensure_ascii=False, indent=1)
                out.write('\n')


if __name__ == '__main__':
    main()
