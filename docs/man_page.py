#!/usr/bin/env python3
"""Makes man pages of the reference pages with go-md2man, and checks them.

  man_page.py page --md2man PATH --version V --section S --name NAME PAGE.md OUT
      one Markdown page as one man page, such as qel-check(1)
  man_page.py library --md2man PATH --version V --map libqel.map
                      --interfaces F90... --out-dir DIR PAGE.md...
      the library's pages, all in section 3f: qel(3f) of the index,
      qel-units(3f) and the others of the family pages, and a page of each
      routine of the export map (fgetc.3f ...). Every page but the index's
      gets a SYNOPSIS: the modules that declare its routines, with a
      routine's own interface body taken from the module sources, and the
      declarations of legacy code
  man_page.py check --groff PATH [--lexgrog PATH] DIR...
      renders every page in the folders with groff, which must not warn; the
      section of the .TH line must be the file's, and lexgrog must find the
      page's whatis entry

A page's first line, "# NAME — description", becomes the title and the NAME
section, the text before its first heading the start of DESCRIPTION;
second-level headings become upper-case sections, third-level ones
subsections; links to other pages keep their text only; characters outside
ASCII become groff escapes.

A routine page holds the routine's part of its family page: the text of the
"##" group it is in before the group's first "###", and the "###" section
that names it. Its one-line description is its row's "What it does" in the
family page's routine table, or else the family's own and the group's name.
"""

import argparse
import pathlib
import re
import subprocess
import sys
import textwrap

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from check_docs import exported_names, fortran_name  # noqa: E402

# Fortran library pages live in 3f, where `man 3f fgetc` finds ours and
# `man fgetc` still the C library's fgetc(3).
LIBRARY_SECTION = '3f'
LINK = re.compile(r'\[([^\]]+)\]\([^)#]*\.md(#[^)]*)?\)')
LIBRARY_PAGE_REFERENCE = re.compile(r'\b(qel(?:-[a-z]+)?)\(3\)')
TITLE = re.compile(r'# (\S+) — (.+)')
WIDTH = 72                     # of a code line, to fit an 80-column terminal


# --- Markdown pages -------------------------------------------------------

def page_title(markdown, source):
    title = TITLE.fullmatch(markdown.split('\n')[0])
    if title is None:
        sys.exit(f'{source}: the first line must be "# name — description"')
    return title.group(1), title.group(2)


def man_text(lines):
    """Body lines as go-md2man input: headings outside code fences in upper
    case (sections and subsections), links by their text, references to the
    library's pages in its section."""
    out = []
    fenced = False
    for line in lines:
        if line.startswith('```'):
            fenced = not fenced
        elif not fenced:
            if line.startswith('## '):
                line = '## ' + line[3:].upper()
            line = LIBRARY_PAGE_REFERENCE.sub(rf'\1({LIBRARY_SECTION})', LINK.sub(r'\1', line))
        out.append(line)
    return out


def sections(lines):
    """The page's lines split at its "##" and "###" headings outside code
    fences: [level, heading, body lines], level 0 for what comes first."""
    parts = [[0, '', []]]
    fenced = False
    for line in lines:
        if line.startswith('```'):
            fenced = not fenced
        heading = None if fenced else re.match(r'(###?) (.*)', line)
        if heading:
            parts.append([len(heading.group(1)), heading.group(2), []])
        else:
            parts[-1][2].append(line)
    return parts


def trimmed(lines):
    while lines and not lines[0].strip():
        lines = lines[1:]
    while lines and not lines[-1].strip():
        lines = lines[:-1]
    return lines


def fenced(lines, language='fortran'):
    return [f'```{language}', *lines, '```']


def plain(text):
    """Table text as plain words, for a whatis entry."""
    return text.replace('`', '').replace('\\*', '*')


def page_source(name, section, version, description, synopsis, body, see_also=()):
    """go-md2man input of a page: title, NAME, SYNOPSIS (lines, may be
    empty), the body, of which what comes before its first section is the
    start of DESCRIPTION, and SEE ALSO (lines) when the body has none."""
    out = [f'% {name.upper()} {section} "" "libqel {version}" "libqel manual"', '',
           '# NAME', '', f'{name} - {description}', '']
    if synopsis:
        out += ['# SYNOPSIS', '', *synopsis, '']
    parts = sections(body)
    own = [part for part in parts if part[:2] == [2, 'Synopsis']]
    if own and not synopsis:
        # the page's own, in its place
        out += ['# SYNOPSIS', '', *man_text(trimmed(own[0][2])), '']
        body = [line for part in parts if part is not own[0]
                for line in ([f'{"#" * part[0]} {part[1]}'] if part[0] else []) + part[2]]
    body = trimmed(body)
    if body and not body[0].startswith('## '):
        out += ['# DESCRIPTION', '']
    out += man_text(body)
    if see_also:
        out += ['', '# SEE ALSO', '', *see_also]
    return '\n'.join(out) + '\n'


# --- The module sources ---------------------------------------------------

def without_comment(line):
    quote = None
    for index, char in enumerate(line):
        if quote:
            if char == quote:
                quote = None
        elif char in '\'"':
            quote = char
        elif char == '!':
            return line[:index]
    return line


def statements(source):
    """A Fortran source's statements: comments and directives dropped,
    continued lines joined."""
    out = []
    pending = None
    for line in source.split('\n'):
        line = without_comment(line).strip()
        if not line:
            continue
        if pending is not None:
            line = pending + ' ' + line.lstrip('&').lstrip()
        if line.endswith('&'):
            pending = line[:-1].rstrip()
        else:
            out.append(line)
            pending = None
    return out


BODY_START = re.compile(r'(?P<prefix>(?:.*?\s)?)(?P<kind>function|subroutine)\s+(?P<name>\w+)\s*\(',
                        re.IGNORECASE)
BODY_END = re.compile(r'end(\s*(function|subroutine)\b.*)?$', re.IGNORECASE)
BIND = re.compile(r'\s*\bbind\s*\([^)]*\)', re.IGNORECASE)


class Body:
    """An interface body: its first statement, its declarations."""

    def __init__(self, kind, name, header):
        self.kind = kind.lower()
        self.name = name.lower()
        self.header = header
        self.declarations = []

    def lines(self, name, abstracts):
        """As a program declares the routine NAME: without the binding of a
        specific procedure to its external name, under NAME; then the
        abstract interfaces its procedure arguments name."""
        header = BIND.sub('', self.header)
        header = re.sub(rf'\b{self.name}\b', name, header, count=1, flags=re.IGNORECASE)
        out = [header, *('  ' + line for line in self.declarations), f'end {self.kind} {name}']
        for used in re.findall(r'\bprocedure\s*\(\s*(\w+)\s*\)', ' '.join(self.declarations),
                               re.IGNORECASE):
            abstract = abstracts.get(used.lower())
            if abstract:
                out += ['', 'abstract interface',
                        *('  ' + line for line in abstract.lines(abstract.name, {})),
                        'end interface']
        return out


class Module:
    def __init__(self, name):
        self.name = name
        self.bodies = {}       # routine name (upper case) -> [Body]
        self.abstracts = {}    # abstract interface name -> Body
        self.uses = []         # (module, names it takes or None for all)
        self.private = set()
        self.public = set()
        self.default_private = False

    def hides(self, routine):
        name = routine.lower()
        return name in self.private or (self.default_private and name not in self.public)


def parse_modules(paths):
    """The modules of the sources, with their interface bodies: a body in a
    generic interface counts as the generic name's (qel_btest, bound to
    btest_, is BTEST's)."""
    modules = {}
    for path in paths:
        module = None
        interface = None       # None outside, else the generic name or ''
        abstract = False
        body = None
        for statement in statements(pathlib.Path(path).read_text(encoding='utf-8')):
            lower = statement.lower()
            if body is not None:
                if BODY_END.match(lower):
                    if abstract:
                        module.abstracts[body.name] = body
                    else:
                        module.bodies.setdefault((interface or body.name).upper(), []).append(body)
                    body = None
                elif not re.match(r'import\b', lower):
                    body.declarations.append(statement)
                continue
            if module is None:
                found = re.fullmatch(r'module\s+(\w+)', lower)
                if found:
                    module = modules.setdefault(found.group(1), Module(found.group(1)))
                continue
            if re.match(r'end\s*module\b', lower):
                module = None
            elif interface is not None:
                if re.match(r'end\s*interface\b', lower):
                    interface = None
                else:
                    start = BODY_START.match(statement)
                    if start and not lower.startswith(('module procedure', 'procedure')):
                        body = Body(start.group('kind'), start.group('name'), statement)
            elif re.fullmatch(r'(abstract\s+)?interface(\s+\w+)?', lower):
                words = lower.split()
                abstract = words[0] == 'abstract'
                interface = words[1] if len(words) == 2 and not abstract else ''
            elif re.match(r'contains\b', lower):
                module = None  # module procedures: not interfaces
            elif (used := re.fullmatch(r'use(?:\s*::\s*|\s+)(\w+)\s*(?:,\s*only\s*:(.*))?', lower)):
                only = None
                if used.group(2) is not None:
                    only = {item.strip() for item in used.group(2).split(',') if '=>' not in item}
                module.uses.append((used.group(1), only))
            elif (access := re.fullmatch(r'(private|public)\s*(?:::(.*))?', lower)):
                names = access.group(2)
                if names is None:
                    module.default_private = access.group(1) == 'private'
                else:
                    target = module.private if access.group(1) == 'private' else module.public
                    target.update(name.strip() for name in names.split(','))
    return modules


def providers(modules, routine):
    """The modules whose USE gives the routine, qel first."""
    def provides(name, seen):
        module = modules.get(name)
        if module is None or name in seen or module.hides(routine):
            return False
        if routine in module.bodies:
            return True
        return any((only is None or routine.lower() in only) and provides(used, seen | {name})
                   for used, only in module.uses)
    found = [name for name in sorted(modules) if provides(name, frozenset())]
    return sorted(found, key=lambda name: name != 'qel')


def interface_lines(modules, routine):
    """The routine's interface body, from a module of its own family before
    the module qel, which may gather them."""
    declaring = [module for name, module in sorted(modules.items()) if routine in module.bodies]
    if not declaring:
        return None
    module = sorted(declaring, key=lambda module: module.name == 'qel')[0]
    out = []
    for body in module.bodies[routine]:
        out += ([''] if out else []) + body.lines(routine.lower(), module.abstracts)
    return out


# --- Legacy declarations --------------------------------------------------

LEGACY_TYPE = re.compile(r'(?P<type>(?:INTEGER|LOGICAL|REAL|COMPLEX|CHARACTER)(?:\*\d+)?'
                         r'|DOUBLE PRECISION)\s+(?P<names>[A-Z]\w*(?:\s*,\s*[A-Z]\w*)*)'
                         r'\s*(?P<comment>!.*)?')

def aligned(code, comment):
    return f'{code:<30}{comment}'.rstrip() if comment else code


def wrapped(first, names, width=WIDTH):
    """A statement naming NAMES, continued on new statements of the same
    kind where a line would pass WIDTH."""
    lines = []
    for name in names:
        if lines and len(lines[-1]) + len(name) + 2 <= width:
            lines[-1] += f', {name}'
        else:
            lines.append(f'{first} {name}')
    return lines


# --- Family pages ---------------------------------------------------------

class Routine:
    def __init__(self, name, family, group, heading, text):
        self.name = name
        self.family = family
        self.group = group
        self.heading = heading
        self.text = text
        self.symbols = []

    @property
    def is_module_procedure(self):
        return all('_MOD_' in symbol or '.' in symbol for symbol in self.symbols)


class Family:
    def __init__(self, path, routine_names):
        self.path = path
        self.markdown = path.read_text(encoding='utf-8')
        self.name, self.description = page_title(self.markdown, path)
        self.lines = self.markdown.split('\n')[1:]
        self.parts = sections(self.lines)
        self.routines = {}
        group = None
        for level, heading, body in self.parts:
            if level == 2:
                group = (heading, trimmed(body))
            elif level == 3 and group is not None:
                for name in re.findall(r'\b[A-Z][A-Z0-9_]+\b', heading):
                    if name in routine_names:
                        self.routines[name] = Routine(name, self, group[0], heading,
                                                      group[1] + [''] + trimmed(body))
        self.summaries = self._routine_table()
        self.legacy_types = self._legacy_types()

    def _routine_table(self):
        """NAME -> its "What it does", from the table of routines."""
        summaries = {}
        header = None
        for line in self.parts[0][2]:
            cells = [cell.strip() for cell in line.strip().strip('|').split('|')]
            if not line.startswith('|'):
                header = None
            elif header is None:
                header = cells
            elif header[0] == 'Routine' and 'What it does' in header and len(cells) == len(header):
                for name in re.findall(r'[A-Z][A-Z0-9_]+', cells[0]):
                    summaries[name] = plain(cells[header.index('What it does')])
        return summaries

    def _legacy_types(self):
        """The type statements of the declarations of legacy code, and
        NAME -> (type, comment) of each routine they name."""
        types = {}
        self.type_statements = []
        declaring = next((body for level, heading, body in self.parts
                          if level == 2 and heading == 'Declaring them'), [])
        for line in declaring:
            found = LEGACY_TYPE.fullmatch(line.strip())
            if found:
                self.type_statements.append(line.strip())
                for name in re.split(r'\s*,\s*', found.group('names')):
                    types[name] = (found.group('type'), found.group('comment') or '')
        return types

    def summary(self, routine):
        return self.summaries.get(routine.name) or f'{self.description}: {routine.group.lower()}'


def use_lines(modules, names):
    """USE statements of the modules that give the routines NAMES, one for
    the modules that give the same ones, with what they give when it is not
    all of them."""
    given = {}
    for name in names:
        for module in providers(modules, name):
            given.setdefault(module, []).append(name)
    alike = {}
    for module in sorted(given, key=lambda module: module != 'qel'):
        alike.setdefault(tuple(given[module]), []).append(module)
    lines = []
    for taken, group in sorted(alike.items(), key=lambda item: (item[1][0] != 'qel',
                                                                 -len(item[0]), item[1])):
        others = ', '.join(f'or use {module}' for module in group[1:])
        left = [name for name in names if name not in taken]
        if not left:
            part = ''
        elif len(left) < len(taken):
            part = f'all but {", ".join(left)}'
        else:
            part = f'only {", ".join(taken)}'
        comment = textwrap.wrap('; '.join(filter(None, [others, part])), WIDTH - 30,
                                initial_indent='! ', subsequent_indent='!   ',
                                break_on_hyphens=False)
        lines.append(aligned(f'use {group[0]}', comment[0] if comment else ''))
        lines += [aligned('', line) for line in comment[1:]]
    return lines


def legacy_lines(family, routines):
    """The type statements of the family page's legacy declarations (for one
    routine, its own type alone), and EXTERNAL statements of the routines."""
    names = [routine.name for routine in routines]
    if len(names) == 1:
        declared = family.legacy_types.get(names[0])
        lines = [aligned(f'{declared[0]} {names[0]}', declared[1])] if declared else []
    else:
        lines = [line for line in family.type_statements
                 if set(names) & set(re.split(r'\s*,\s*',
                                              LEGACY_TYPE.fullmatch(line).group('names')))]
    return lines + wrapped('EXTERNAL', names)


def synopsis(modules, family, routines, interfaces, alone):
    """The SYNOPSIS of one routine (ALONE) or of a family page."""
    names = [routine.name for routine in routines]
    out = []
    code = use_lines(modules, names)
    out += fenced(code + interfaces[names[0]] if alone else code)
    legacy = [routine for routine in routines if not routine.is_module_procedure]
    if legacy:
        out += ['', 'or, in legacy code:', '', *fenced(legacy_lines(family, legacy))]
    return out


def routine_page(modules, routine, interfaces, version):
    family = routine.family
    companions = [name for name in re.findall(r'\b[A-Z][A-Z0-9_]+\b', routine.heading)
                  if name != routine.name and name in family.routines]
    see_also = ', '.join([f'{name.lower()}({LIBRARY_SECTION})' for name in companions]
                         + [f'{family.name}({LIBRARY_SECTION})', f'qel({LIBRARY_SECTION})'])
    return page_source(routine.name.lower(), LIBRARY_SECTION, version, family.summary(routine),
                       synopsis(modules, family, [routine], interfaces, alone=True),
                       routine.text, [see_also])


def library(args):
    symbols = exported_names(pathlib.Path(args.map).read_text(encoding='utf-8'))
    names = {}
    for symbol in symbols:
        names.setdefault(fortran_name(symbol), []).append(symbol)
    modules = parse_modules(args.interfaces)
    out_dir = pathlib.Path(args.out_dir)
    out_dir.mkdir(parents=True, exist_ok=True)
    pages = {}                 # file name -> go-md2man input
    found = {}
    problems = []
    for path in map(pathlib.Path, args.pages):
        if path.stem == 'index':
            markdown = path.read_text(encoding='utf-8')
            name, description = page_title(markdown, path)
            code = fenced(['use qel']) + [''] + fenced(
                ['gfortran prog.f90 $(pkg-config --cflags --libs qel)'], 'sh')
            pages[f'{name}.{LIBRARY_SECTION}'] = page_source(
                name, LIBRARY_SECTION, args.version, description, code, markdown.split('\n')[1:])
            continue
        family = Family(path, names)
        routines = list(family.routines.values())
        for routine in routines:
            if routine.name in found:
                problems.append(f'{routine.name}: described in {found[routine.name].path.name} '
                                f'and {path.name}')
            found[routine.name] = family
            routine.symbols = names[routine.name]
        interfaces = {routine.name: interface_lines(modules, routine.name) for routine in routines}
        for name, lines in interfaces.items():
            if lines is None or not providers(modules, name):
                problems.append(f'{name}: no module of the sources given gives it an interface')
        if problems:
            continue
        # A page of no routines (the porting guide) keeps its own SYNOPSIS.
        code = synopsis(modules, family, routines, interfaces, alone=False) if routines else []
        pages[f'{family.name}.{LIBRARY_SECTION}'] = page_source(
            family.name, LIBRARY_SECTION, args.version, family.description, code, family.lines)
        for routine in routines:
            pages[f'{routine.name.lower()}.{LIBRARY_SECTION}'] = routine_page(
                modules, routine, interfaces, args.version)
    problems += [f'{name}: no "###" heading of a family page names it'
                 for name in sorted(set(names) - set(found))]
    if problems:
        sys.exit('\n'.join(problems))
    # Pages of routines that are gone must not be installed.
    for old in out_dir.glob(f'*.{LIBRARY_SECTION}'):
        if old.name not in pages:
            old.unlink()
    for file_name, source in sorted(pages.items()):
        write_page(args.md2man, source, out_dir / file_name, file_name)


# --- Rendering --------------------------------------------------------------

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


def text_apostrophes(roff):
    """A text line that starts with an apostrophe, which groff would take for
    a request, gets the zero-width escape before it."""
    return re.sub(r"^'", r"\\&'", roff, flags=re.MULTILINE)


def write_page(md2man, source, output, what):
    made = subprocess.run([md2man], input=source, capture_output=True, text=True,
                          encoding='utf-8')
    if made.returncode != 0:
        sys.exit(f'{md2man} failed on {what}:\n{made.stderr}')
    pathlib.Path(output).write_text(
        groff_escapes(text_apostrophes(wrapped_tables(unindented_code(made.stdout)))),
        encoding='ascii')


def page(args):
    markdown = pathlib.Path(args.input).read_text(encoding='utf-8')
    name, description = page_title(markdown, args.input)
    if name != args.name:
        sys.exit(f'{args.input}: the first line must be "# {args.name} — description"')
    source = page_source(name, args.section, args.version, description, [],
                         markdown.split('\n')[1:])
    write_page(args.md2man, source, args.output, args.input)


def check(args):
    pages = sorted(path for folder in args.folders for path in pathlib.Path(folder).iterdir()
                   if re.fullmatch(r'[^.]+\.\d\w*', path.name))
    problems = [] if pages else [f'no man pages in {" ".join(args.folders)}']
    for path in pages:
        name, section = path.name.split('.', 1)
        rendered = subprocess.run([args.groff, '-t', '-man', '-Tutf8', '-z', '-ww', str(path)],
                                  capture_output=True, text=True)
        if rendered.returncode != 0 or rendered.stderr:
            problems.append(f'{path.name}: groff says\n{rendered.stderr}')
        title = re.search(r'^\.TH (\S+) (\S+)', path.read_text(encoding='ascii'), re.MULTILINE)
        if title is None or title.group(2) != section or title.group(1) != name.upper():
            problems.append(f'{path.name}: its .TH line is not "{name.upper()} {section}"')
        if args.lexgrog:
            whatis = subprocess.run([args.lexgrog, str(path)], capture_output=True, text=True)
            if f': "{name} - ' not in whatis.stdout:
                problems.append(f'{path.name}: no whatis entry "{name} - ...": '
                                f'{whatis.stdout}{whatis.stderr}')
    for problem in problems:
        print(problem, file=sys.stderr)
    print(f'{len(pages)} man pages')
    return 1 if problems else 0


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest='command', required=True)
    one = commands.add_parser('page')
    one.add_argument('--section', required=True)
    one.add_argument('--name', required=True)
    one.add_argument('input')
    one.add_argument('output')
    every = commands.add_parser('library')
    every.add_argument('--map', required=True)
    every.add_argument('--interfaces', nargs='+', required=True)
    every.add_argument('--out-dir', required=True)
    every.add_argument('pages', nargs='+')
    for maker in (one, every):
        maker.add_argument('--md2man', required=True)
        maker.add_argument('--version', required=True)
    checker = commands.add_parser('check')
    checker.add_argument('--groff', required=True)
    checker.add_argument('--lexgrog')
    checker.add_argument('folders', nargs='+')
    args = parser.parse_args()
    return {'page': page, 'library': library, 'check': check}[args.command](args) or 0


if __name__ == '__main__':
    sys.exit(main())
