#!/usr/bin/env python3
"""Makes a section-3 man page of one reference page with go-md2man.

The page's first line, "# NAME — description", becomes the title and the
NAME section; second-level headings become upper-case sections, third-level
ones subsections; links to other pages keep their text only; characters
outside ASCII become groff escapes.
"""

import argparse
import re
import subprocess
import sys
import tempfile

LINK = re.compile(r'\[([^\]]+)\]\([^)#]*\.md(#[^)]*)?\)')


def man_source(markdown, name, version):
    lines = markdown.split('\n')
    title = re.fullmatch(r'# (\S+) — (.+)', lines[0])
    if title is None or title.group(1) != name:
        sys.exit(f'{name}: the first line must be "# {name} — description"')
    out = [f'% {name.upper()} 3 "" "libqel {version}" "libqel manual"', '',
           '# NAME', '', f'{name} - {title.group(2)}']
    fenced = False
    for line in lines[1:]:
        if line.startswith('```'):
            fenced = not fenced
        elif not fenced:
            if line.startswith('## '):
                line = '## ' + line[3:].upper()
            line = LINK.sub(r'\1', line)
        out.append(line)
    return '\n'.join(out)


FONT = re.compile(r'\\f[BCIRP]')


def table_rows(lines):
    """The cells of each row of a table's data lines. A cell may be a text
    block, T{ to T}; go-md2man puts the rest of such a row on a line of its
    own that starts with a tab."""
    rows = []
    pending = list(reversed(lines))
    while pending:
        line = pending.pop()
        if rows and line.startswith('\t'):
            line = line[1:]
        else:
            rows.append([])
        parts = line.split('\t')
        for index, part in enumerate(parts):
            if part == 'T{' and index == len(parts) - 1:
                block = []
                while not pending[-1].startswith('T}'):
                    block.append(pending.pop())
                rest = pending.pop()[2:]
                if rest:
                    pending.append(rest)
                rows[-1].append('\n'.join(block))
            else:
                rows[-1].append(part)
    return rows


def text_block(cell, longest):
    """A long cell as a text block, filled ragged-right and unhyphenated so
    that no routine name is broken."""
    if '\n' in cell or len(FONT.sub('', cell)) > longest:
        return f'T{{\n.na\n.nh\n{cell}\nT}}'
    return cell


def expanded_last_column(format_line):
    """The last column takes the width the others leave."""
    return re.sub(r'l(\s*\.?\s*)$', r'lx\1', format_line)


def wrapped_tables(roff, longest=16):
    """Writes every table again with each cell longer than a few characters
    in a text block, which tbl wraps, and its last column as wide as the
    page allows, so that no table is wider than the page."""
    out = []
    lines = iter(roff.split('\n'))
    for line in lines:
        out.append(line)
        if line != '.TS':
            continue
        for line in lines:
            out.append(line if line.endswith(';') else expanded_last_column(line))
            if line.endswith('.'):
                break
        data = []
        for line in lines:
            if line == '.TE':
                break
            data.append(line)
        out.extend('\t'.join(text_block(cell, longest) for cell in row)
                   for row in table_rows(data))
        out.append('.TE')
    return '\n'.join(out)


def unindented_code(roff):
    """Code blocks at the indentation of the text around them, where lines
    of up to 73 characters fit an 80-column terminal."""
    return re.sub(r'^\.RS\n\n\.nf\n(.*?)^\.fi\n\.RE$', r'.nf\n\1.fi', roff,
                  flags=re.MULTILINE | re.DOTALL)


def groff_escapes(text):
    return ''.join(c if ord(c) < 128 else f'\\[u{ord(c):04X}]' for c in text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--md2man', required=True)
    parser.add_argument('--name', required=True)
    parser.add_argument('--version', required=True)
    parser.add_argument('input')
    parser.add_argument('output')
    args = parser.parse_args()
    with open(args.input, encoding='utf-8') as page:
        source = man_source(page.read(), args.name, args.version)
    with tempfile.NamedTemporaryFile('w', suffix='.md', encoding='utf-8') as staged:
        staged.write(source)
        staged.flush()
        made = subprocess.run([args.md2man, '-in', staged.name, '-out', '/dev/stdout'],
                              capture_output=True, text=True, encoding='utf-8')
    if made.returncode != 0:
        sys.exit(f'{args.md2man} failed on {args.input}:\n{made.stderr}')
    with open(args.output, 'w', encoding='ascii') as page:
        page.write(groff_escapes(wrapped_tables(unindented_code(made.stdout))))


if __name__ == '__main__':
    main()
