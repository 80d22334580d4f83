#!/usr/bin/env python3
"""Builds the example program of each reference page against the library
and runs it, with each compiler the page says it runs under (the line
"Runs under gfortran, flang-22 and flang-19." after the heading): a page
whose example no longer compiles, fails or hangs has drifted from the
library it describes. A compiler the page names that this build lacks is
left out."""

import argparse
import pathlib
import re
import subprocess
import sys
import tempfile

EXAMPLE = re.compile(r'^## Example\n\nRuns under (?P<compilers>[^.\n]+)\..*?'
                     r'^```fortran\n(?P<source>.*?)^```$', re.MULTILINE | re.DOTALL)
COMPILER = re.compile(r'gfortran|flang-\d+')


def build_command(compiler, modules, work, source):
    if 'flang' in pathlib.Path(compiler).name:
        return [compiler, '-Werror', f'-I{modules}', '-module-dir', str(work), str(source)]
    return [compiler, '-Wall', '-Werror', '-fcray-pointer', f'-I{modules}', f'-J{work}',
            str(source)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--compiler', required=True)
    parser.add_argument('--library', required=True, help='the built libqel.so')
    parser.add_argument('--modules', required=True)
    parser.add_argument('--flang', action='append', default=[],
                        help='VERSION=COMPILER=MODULES: a flang, with its module folder')
    parser.add_argument('pages', nargs='+')
    args = parser.parse_args()
    library_directory = pathlib.Path(args.library).parent
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        compilers = {'gfortran': (args.compiler, args.modules)}
        for flang in args.flang:
            version, compiler, modules = flang.split('=', 2)
            compilers[f'flang-{version}'] = (compiler, modules)
        for page in map(pathlib.Path, args.pages):
            found = EXAMPLE.search(page.read_text(encoding='utf-8'))
            if found is None:
                failures.append(f'{page.name}: no "## Example" with "Runs under ..." and a '
                                'Fortran program')
                continue
            named = COMPILER.findall(found.group('compilers'))
            if not named:
                failures.append(f'{page.name}: "Runs under" names no compiler')
            for name in named:
                if name not in compilers:
                    continue
                compiler, modules = compilers[name]
                work = pathlib.Path(scratch, f'{page.stem}-{name}')
                work.mkdir()
                source = work / 'example.f90'
                source.write_text(found.group('source'), encoding='utf-8')
                build = subprocess.run(
                    build_command(compiler, modules, work, source) +
                    ['-o', str(work / 'example'), f'-L{library_directory}', '-lqel',
                     f'-Wl,-rpath,{library_directory}'],
                    capture_output=True, text=True)
                if build.returncode != 0:
                    failures.append(f'{page.name}: the example does not build with {name}:\n'
                                    f'{build.stderr}')
                    continue
                try:
                    run = subprocess.run([str(work / 'example'), 'one', 'two'], cwd=work,
                                         capture_output=True, text=True, timeout=60,
                                         stdin=subprocess.DEVNULL)
                except subprocess.TimeoutExpired:
                    failures.append(f'{page.name}: the example did not end within 60 s ({name})')
                    continue
                if run.returncode != 0:
                    failures.append(f'{page.name}: the example ended with status '
                                    f'{run.returncode} ({name}):\n{run.stdout}{run.stderr}')
                else:
                    print(f'--- {page.name} ({name})\n{run.stdout}', end='')
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
