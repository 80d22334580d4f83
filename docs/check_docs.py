#!/usr/bin/env python3
"""Checks the reference pages against the export map: every exported
routine is documented (its external name written as code, and its Fortran
name in a routine heading), and the index links every page."""

import argparse
import pathlib
import re
import sys


def exported_names(map_text):
    """The names in the global: parts of the version script."""
    text = re.sub(r'/\*.*?\*/', '', map_text, flags=re.DOTALL)
    names = []
    for node in re.finditer(r'\{(.*?)\}\s*;', text, flags=re.DOTALL):
        scope = None
        for entry in re.findall(r'"[^"]+"|[^\s;]+', node.group(1)):
            if entry in ('global:', 'local:'):
                scope = entry
            elif scope == 'global:':
                names.append(entry.strip('"'))
    return names


def fortran_name(symbol):
    """ACCESS for access_, GETENV for __getenv_, SET_IO_ERR_HANDLER for both
    external names of that module procedure."""
    name = symbol.split('.')[-1]
    name = re.sub(r'^__\w+?_MOD_', '', name)
    return name.strip('_').upper()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--map', required=True)
    parser.add_argument('docs')
    args = parser.parse_args()
    docs = pathlib.Path(args.docs)
    pages = {page.name: page.read_text(encoding='utf-8') for page in sorted(docs.glob('*.md'))}
    text = '\n'.join(pages.values())
    headings = [line[4:] for line in text.split('\n') if line.startswith('### ')]
    problems = []

    names = exported_names(pathlib.Path(args.map).read_text(encoding='utf-8'))
    if not names:
        problems.append(f'no exported names found in {args.map}')
    for symbol in names:
        if f'`{symbol}`' not in text:
            problems.append(f'{symbol}: its external name is not written as `{symbol}`')
        name = fortran_name(symbol)
        if not any(re.search(rf'(?<![\w]){re.escape(name)}(?![\w])', h) for h in headings):
            problems.append(f'{symbol}: no routine heading (###) names {name}')

    index = pages.get('index.md', '')
    # internals.md is the developers' map, linked from the README instead.
    for page in pages:
        if page not in ('index.md', 'internals.md') and f']({page})' not in index:
            problems.append(f'index.md does not link {page}')

    for problem in problems:
        print(problem, file=sys.stderr)
    print(f'{len(names)} exported names, {len(pages)} pages')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
